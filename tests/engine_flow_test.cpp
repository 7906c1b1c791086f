// The game's state machine as the shell drives it: real SDL events on the headless video
// driver, the window close and the system's quit requests. The rules on their own are
// tested through commands in core_flow_test.cpp.
#include "engine_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#if defined(_WIN32)
#define NOGDI // its ERROR would shadow the palette's
#include <windows.h>
#endif

namespace romika {
namespace {

using namespace romika::testing;

class GameFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        drain_events();
        game = std::make_unique<Game>(test_options(dir));
    }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    // Puts the game into `target` the way a player would get there.
    void reach(std::string_view target) {
        if (target == "menu") {
            return;
        }
        if (target == "license" || target == "records") {
            push_key(target == "license" ? SDLK_i : SDLK_r);
            frame(*game);
            return;
        }
        push_key(SDLK_SPACE);
        frame(*game);
        if (target == "playing") {
            return;
        }
        if (target == "feedback") {
            dial_number(*game);
            return;
        }
        if (target == "game_complete") {
            game->start_level(19);
        }
        for (int trial = 0; trial < 3; ++trial) {
            dial_number_and_wait(*game);
        }
    }

    std::vector<std::string> rows() const { return csv_rows(csv_of(dir)); }

    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_F(GameFlow, starts_on_the_menu_with_nothing_running) {
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_FALSE(game->state().session_active);
    EXPECT_TRUE(game->state().cell_rects.empty());
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(game->feedback_duration(), 72);
    EXPECT_FALSE(std::filesystem::exists(csv_of(dir)));
}

// Each row: the state the game is brought into, the event, and the state afterwards.
struct Transition {
    std::string from;
    std::string event;
    std::string to;
};

class InputTable : public GameFlow, public ::testing::WithParamInterface<Transition> {};

TEST_P(InputTable, event_moves_the_game_as_the_table_says) {
    const Transition& t = GetParam();
    reach(t.from);
    ASSERT_EQ(game->state_word(), t.from);
    if (t.event == "space") {
        push_key(SDLK_SPACE);
    } else if (t.event == "return") {
        push_key(SDLK_RETURN);
    } else if (t.event == "keypad_enter") {
        push_key(SDLK_KP_ENTER);
    } else if (t.event == "digit") {
        push_key(SDLK_5);
    } else if (t.event == "escape") {
        push_key(SDLK_ESCAPE);
    } else if (t.event == "i") {
        push_key(SDLK_i);
    } else if (t.event == "r") {
        push_key(SDLK_r);
    } else if (t.event == "click") {
        push_click({5, 5});
    } else if (t.event == "right_click") {
        push_click({5, 5}, SDL_BUTTON_RIGHT);
    } else if (t.event == "finger") {
        push_finger(0.01f, 0.01f);
    } else if (t.event == "wheel") {
        push_wheel(-1);
    }
    game->handle_events();
    EXPECT_EQ(game->state_word(), t.to);
}

INSTANTIATE_TEST_SUITE_P(
    States, InputTable,
    ::testing::Values(
        Transition{"menu", "space", "playing"}, Transition{"menu", "return", "playing"},
        Transition{"menu", "click", "playing"}, Transition{"menu", "finger", "playing"},
        Transition{"menu", "i", "license"}, Transition{"menu", "escape", "menu"},
        Transition{"menu", "keypad_enter", "menu"}, Transition{"menu", "digit", "menu"},
        Transition{"menu", "right_click", "menu"}, Transition{"menu", "wheel", "menu"},
        Transition{"license", "escape", "menu"}, Transition{"license", "click", "menu"},
        Transition{"license", "finger", "menu"}, Transition{"license", "space", "license"},
        Transition{"license", "return", "license"}, Transition{"license", "i", "license"},
        Transition{"playing", "escape", "menu"}, Transition{"playing", "i", "playing"},
        Transition{"playing", "click", "playing"}, Transition{"feedback", "escape", "menu"},
        Transition{"feedback", "space", "feedback"}, Transition{"feedback", "click", "feedback"},
        Transition{"feedback", "i", "feedback"}, Transition{"level_complete", "space", "playing"},
        Transition{"level_complete", "return", "playing"},
        Transition{"level_complete", "click", "playing"},
        Transition{"level_complete", "escape", "level_complete"},
        Transition{"level_complete", "i", "level_complete"},
        Transition{"game_complete", "space", "menu"}, Transition{"game_complete", "click", "menu"},
        Transition{"game_complete", "escape", "game_complete"},
        Transition{"game_complete", "i", "game_complete"},
        // The records screen: R opens it from the menu only, and it goes back as the guide.
        Transition{"menu", "r", "records"}, Transition{"records", "escape", "menu"},
        Transition{"records", "click", "menu"}, Transition{"records", "finger", "menu"},
        Transition{"records", "space", "records"}, Transition{"records", "return", "records"},
        Transition{"records", "i", "records"}, Transition{"records", "r", "records"},
        Transition{"records", "wheel", "records"}, Transition{"license", "r", "license"},
        Transition{"playing", "r", "playing"}, Transition{"feedback", "r", "feedback"},
        Transition{"level_complete", "r", "level_complete"},
        Transition{"game_complete", "r", "game_complete"}),
    [](const ::testing::TestParamInfo<Transition>& info) {
        return info.param.from + "_" + info.param.event;
    });

TEST_F(GameFlow, touches_are_scaled_to_the_surface) {
    // One tap is one press: SDL is told not to add a mouse press of its own to each touch.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    reach("playing");
    const Rect& cell = game->state().cell_rects[4];
    push_finger(static_cast<float>(cell.centerx()) / 1440.0f,
                static_cast<float>(cell.centery()) / 900.0f);
    frame(*game);
    const bool judged = game->level_manager.get_level_info().found == 1 ||
                        game->level_manager.get_level_info().misses == 1;
    EXPECT_TRUE(judged);
}

struct CloseCase {
    std::string state;
    std::size_t rows;
};

class WindowClose : public GameFlow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowClose, writes_a_stopped_row_exactly_when_a_session_runs) {
    reach(GetParam().state);
    push_quit();
    push_key(SDLK_SPACE); // behind the close: never handled
    EXPECT_FALSE(game->handle_events());
    EXPECT_EQ(game->state_word(), GetParam().state);
    const auto all = rows();
    ASSERT_EQ(all.size(), GetParam().rows);
    if (!all.empty()) {
        EXPECT_EQ(split_fields(all.back())[1],
                  GetParam().rows == 1 && GetParam().state == "game_complete" ? "completed"
                                                                              : "stopped");
    }
}

INSTANTIATE_TEST_SUITE_P(States, WindowClose,
                         ::testing::Values(CloseCase{"menu", 0}, CloseCase{"license", 0},
                                           CloseCase{"records", 0}, CloseCase{"playing", 1},
                                           CloseCase{"feedback", 1}, CloseCase{"level_complete", 1},
                                           CloseCase{"game_complete", 1}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return info.param.state;
                         });

// Every row of the file is a stopped session, and there are `count` of them.
void expect_all_stopped(const std::vector<std::string>& all, std::size_t count) {
    ASSERT_EQ(all.size(), count);
    for (const auto& row : all) {
        EXPECT_EQ(split_fields(row)[1], "stopped");
    }
}

#if defined(SIGHUP)
TEST_F(GameFlow, quit_signals_end_the_loop_like_a_window_close) {
    install_quit_signal_handlers();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        clear_quit_request();
        push_key(SDLK_SPACE);
        frame(*game);
        ASSERT_TRUE(game->state().session_active);
        std::raise(sig);
        EXPECT_FALSE(frame(*game)) << "signal " << sig;
        EXPECT_FALSE(game->state().session_active);
        push_key(SDLK_ESCAPE);
        frame(*game);
    }
    clear_quit_request();
    expect_all_stopped(rows(), 3);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}
#endif

#if defined(_WIN32)
// Ctrl+C and Ctrl+Break are answered at once; a console closing is answered only once the game
// has written its session, because Windows ends the process as soon as the answer comes.
TEST_F(GameFlow, console_events_end_the_loop_like_a_window_close) {
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
        clear_quit_request();
        push_key(SDLK_SPACE);
        frame(*game);
        ASSERT_TRUE(game->state().session_active);
        std::atomic<bool> answered{false};
        std::thread console([&] {
            EXPECT_EQ(handle_console_event(event), TRUE);
            answered = true;
        });
        if (event != CTRL_CLOSE_EVENT) {
            console.join();
        } else {
            for (int i = 0; i < 400 && !quit_requested(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_TRUE(quit_requested()) << "event " << event;
        EXPECT_FALSE(frame(*game)) << "event " << event;
        EXPECT_FALSE(game->state().session_active);
        if (event == CTRL_CLOSE_EVENT) {
            EXPECT_FALSE(answered) << "answered before the session was written";
            EXPECT_EQ(rows().size(), 3u);
            quit_finished();
            console.join();
        }
        push_key(SDLK_ESCAPE);
        frame(*game);
    }
    clear_quit_request();
    expect_all_stopped(rows(), 3);
}
#endif

TEST_F(GameFlow, the_engine_defaults_differ_from_the_game) {
    EXPECT_EQ(game->config.CAPTION, "로미카");
    EXPECT_EQ(game->config.SESSION_NAME, "orvel_73_romika");
    EXPECT_EQ(game->config.GRID_COLUMNS, 3);
    EXPECT_STREQ(SDL_GetWindowTitle(game->window()), "로미카");
    const GameConfig engine_defaults;
    EXPECT_EQ(engine_defaults.CAPTION, "인지 훈련");
    EXPECT_EQ(engine_defaults.SESSION_NAME, "multi_select_game");
    EXPECT_EQ(engine_defaults.GRID_COLUMNS, 4);
}

} // namespace
} // namespace romika
