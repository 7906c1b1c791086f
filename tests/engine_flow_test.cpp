// The game's state machine, driven through real SDL events on the headless video driver.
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

TEST_F(GameFlow, feedback_box_lasts_71_frames_and_the_72nd_advances) {
    reach("playing");
    const Trial* first = game->level_manager.get_current_trial();
    const std::string first_number = first->shown_number();
    for (int i = 0; i + 1 < static_cast<int>(first->digits.size()); ++i) {
        dial_next_digit(*game);
    }
    dial_next_digit(*game); // frame N: the number is complete
    ASSERT_EQ(game->state_word(), "feedback");
    EXPECT_EQ(game->state().feedback_text, "다 하셨습니다.");
    EXPECT_EQ(game->state().feedback_timer, 71);
    // Frames N+1 .. N+70 still show the box, and the board stays in "feedback".
    for (int n = 1; n <= 70; ++n) {
        frame(*game);
        ASSERT_EQ(game->state_word(), "feedback") << "frame N+" << n;
        ASSERT_GT(game->state().feedback_timer, 0);
    }
    frame(*game); // N+71
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.current_trial_index(), 1);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 0);
    EXPECT_EQ(game->state().keyboard_focus_index, 0);
}

TEST_F(GameFlow, presses_are_ignored_in_feedback_even_in_the_frame_it_ends) {
    reach("feedback");
    frames(*game, 70); // the countdown now stands at 1
    ASSERT_EQ(game->state().feedback_timer, 1);
    const int correct_before = game->state().total_found;
    push_click(game->state().cell_rects[0].center());
    push_key(SDLK_SPACE);
    frame(*game);
    EXPECT_EQ(game->state().total_found, correct_before);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 0);
}

TEST_F(GameFlow, a_new_press_replaces_the_box_and_restarts_the_countdown) {
    reach("playing");
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    EXPECT_EQ(game->state().feedback_text, "차례가 다릅니다. 다시 떠올려 보세요.");
    EXPECT_EQ(game->state().feedback_color, COLORS::ERROR);
    frames(*game, 10);
    EXPECT_EQ(game->state().feedback_timer, 61);
    dial_next_digit(*game);
    EXPECT_EQ(game->state().feedback_text, "맞았습니다.");
    EXPECT_EQ(game->state().feedback_color, COLORS::SUCCESS);
    EXPECT_EQ(game->state().feedback_timer, 71);
}

TEST_F(GameFlow, escape_keeps_the_countdown_and_drops_the_pending_advance) {
    reach("feedback");
    push_key(SDLK_ESCAPE);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(game->state().feedback_timer, 70);
    EXPECT_EQ(game->state().feedback_text, "다 하셨습니다.");
    frames(*game, 80);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(GameFlow, old_box_shows_over_a_game_started_before_it_ran_out) {
    reach("playing");
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    push_key(SDLK_ESCAPE);
    frame(*game);
    push_key(SDLK_SPACE);
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->state().feedback_timer, 69);
    EXPECT_EQ(game->state().feedback_text, "차례가 다릅니다. 다시 떠올려 보세요.");
}

TEST_F(GameFlow, keyboard_dials_and_pointer_presses_do_not_move_the_focus) {
    reach("playing");
    const Trial* trial = game->level_manager.get_current_trial();
    const int target = cell_index_of(trial->digits[0]);
    // Walk the focus to the expected key with the arrows: columns by Right, rows by Down.
    for (int i = 0; i < target % 3; ++i) {
        push_key(SDLK_RIGHT);
    }
    for (int i = 0; i < target / 3; ++i) {
        push_key(SDLK_DOWN);
    }
    frame(*game);
    ASSERT_EQ(game->state().keyboard_focus_index, target);
    push_key(SDLK_RETURN);
    frame(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 1);
    EXPECT_EQ(game->state().total_found, 1);

    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    push_click({game->state().cell_rects[0].right() + 5,
                game->state().cell_rects[0].centery()}); // in a gap
    push_click({700, 40});                               // the header
    frame(*game);
    EXPECT_EQ(game->state().keyboard_focus_index, target);
    EXPECT_EQ(game->level_manager.get_level_info().misses, 1);
}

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

TEST_F(GameFlow, wheel_scrolls_the_guide_never_below_zero_and_the_offset_is_kept) {
    reach("license");
    push_wheel(-3);
    frame(*game);
    EXPECT_EQ(game->state().license_scroll_offset, 3);
    push_wheel(2);
    push_wheel(5);
    frame(*game);
    EXPECT_EQ(game->state().license_scroll_offset, 0);
    push_wheel(-40);
    frame(*game);
    EXPECT_EQ(game->state().license_scroll_offset, 40);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_SPACE); // a game in between
    push_key(SDLK_ESCAPE);
    push_key(SDLK_i);
    frame(*game);
    EXPECT_EQ(game->state_word(), "license");
    EXPECT_EQ(game->state().license_scroll_offset, 40);
}

// Everything a screen shows or counts, to tell that an input changed nothing.
struct Snapshot {
    std::string state;
    int focus = 0;
    int scroll = 0;
    int timer = 0;
    int total = 0;
    LevelInfo level;
    int step = -1;

    static Snapshot of(const MultiSelectGame& game) {
        const Trial* trial = game.level_manager.get_current_trial();
        return {std::string(game.state_word()),     game.state().keyboard_focus_index,
                game.state().license_scroll_offset, game.state().feedback_timer,
                game.state().total_found,           game.level_manager.get_level_info(),
                trial != nullptr ? trial->step : -1};
    }
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The arrows act only while a number is being dialled, the wheel only on the guide.
TEST_F(GameFlow, arrows_and_the_wheel_change_nothing_where_they_do_not_act) {
    struct Case {
        std::string state;
        bool arrows_act;
        bool wheel_acts;
    };
    const Case cases[] = {{"menu", false, false},           {"license", false, true},
                          {"playing", true, false},         {"feedback", false, false},
                          {"level_complete", false, false}, {"game_complete", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        reach(c.state);
        if (c.state == "license") {
            push_wheel(-5); // a scrolled guide, so that a wheel turn either way would show
            frame(*game);
        }
        ASSERT_EQ(game->state_word(), c.state);
        // Counters and countdowns move on their own; only the input's frame is compared.
        game->handle_events();
        const Snapshot before = Snapshot::of(*game);
        for (SDL_Keycode key : {SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT, SDLK_UP, SDLK_DOWN}) {
            push_key(key);
        }
        game->handle_events();
        EXPECT_EQ(Snapshot::of(*game) == before, !c.arrows_act) << "arrows";
        const Snapshot after_arrows = Snapshot::of(*game);
        push_wheel(2);
        push_wheel(-3);
        game->handle_events();
        EXPECT_EQ(Snapshot::of(*game) == after_arrows, !c.wheel_acts) << "wheel";
    }
}

TEST_F(GameFlow, a_whole_game_gives_nineteen_even_summaries_and_a_completed_row) {
    reach("playing");
    std::vector<std::string> summaries;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        ASSERT_EQ(game->level_manager.current_level(), level);
        // A wrong press now and then changes neither the lines nor the total.
        push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
        frame(*game);
        for (int trial = 0; trial < 3; ++trial) {
            dial_number_and_wait(*game);
        }
        if (level + 1 < TOTAL_LEVELS) {
            ASSERT_EQ(game->state_word(), "level_complete");
            summaries.push_back(game->state().summary_lines.at(0));
            push_key(SDLK_SPACE);
            frame(*game);
        }
    }
    EXPECT_EQ(game->state_word(), "game_complete");
    ASSERT_EQ(summaries.size(), 19u);
    for (int level = 0; level < 19; ++level) {
        const int n = level <= 5 ? 12 : level <= 11 ? 18 : level <= 16 ? 24 : 30;
        EXPECT_EQ(summaries[static_cast<std::size_t>(level)],
                  "이번 단계에서 찾은 낱말 " + std::to_string(n) + " / " + std::to_string(n));
    }
    EXPECT_EQ(game->state().total_found, 390);
    EXPECT_FALSE(game->state().session_active);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    const auto fields = split_fields(all[0]);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[0], "orvel_73_romika");
    EXPECT_EQ(fields[1], "completed");
    EXPECT_EQ(fields[5], "ko");
    EXPECT_EQ(fields[6], "20");   // levels_cleared
    EXPECT_EQ(fields[7], "390");  // correct_actions
    EXPECT_EQ(fields[8], "20");   // wrong_actions
    EXPECT_EQ(fields[11], "390"); // score

    // Back to the menu writes nothing more; a new game is a new session.
    push_key(SDLK_SPACE);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    push_key(SDLK_SPACE);
    frame(*game);
    EXPECT_EQ(game->state().total_found, 0);
    EXPECT_TRUE(game->state().session_active);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(GameFlow, escape_then_a_new_game_writes_a_stopped_row_first) {
    reach("playing");
    dial_next_digit(*game);
    push_key(SDLK_ESCAPE);
    frame(*game);
    push_key(SDLK_SPACE);
    frame(*game);
    push_key(SDLK_ESCAPE);
    frame(*game);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(split_fields(all[0])[1], "stopped");
    EXPECT_EQ(split_fields(all[0])[7], "1");
    EXPECT_EQ(split_fields(all[0])[11], "1");
    EXPECT_EQ(split_fields(all[1])[7], "0");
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

TEST_F(GameFlow, close_in_the_frame_the_last_countdown_ends_writes_stopped) {
    game->start_level(19);
    dial_number_and_wait(*game);
    dial_number_and_wait(*game);
    dial_number(*game);
    frames(*game, 70);
    ASSERT_EQ(game->state().feedback_timer, 1);
    push_quit();
    EXPECT_FALSE(frame(*game));
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(split_fields(all[0])[1], "stopped");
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
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& row : all) {
        EXPECT_EQ(split_fields(row)[1], "stopped");
    }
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
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& row : all) {
        EXPECT_EQ(split_fields(row)[1], "stopped");
    }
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
