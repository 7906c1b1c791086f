// A whole web game at 1440 x 900 against a recording: every state record the page is handed,
// byte for byte, and the canvas under each, as this build has always produced them; played
// frame by frame, and through the browser's loop with the game asleep between inputs.
#include "page_double.hpp"
#include "surface_digest.hpp"
#include "web_frame_pacer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace romika {
namespace {

using namespace romika::testing;

// How the recorded game is played: `act` puts an input in (`by_page`: a page action or a
// shortcut of the test's, which the page's own wake-up call stands for) and runs the frame that
// takes it; `idle` lets the game run until nothing is left to count down, and past that.
class Player {
  public:
    virtual ~Player() = default;
    virtual void act(const char* what, const std::function<void()>& input, bool by_page) = 0;
    virtual void idle(const char* what) = 0;
};

// The recording holds, for each record handed over, a line "# <step> <canvas digest>" and
// then the record's JSON text.
class RecordedPayloads : public WebGameTest {
  protected:
    void note(const char* what) {
        while (seen_ < page->states.size()) {
            played_ << "# " << what << " " << tools::surface_digest(game->screen) << "\n"
                    << page->states[seen_++] << "\n";
        }
    }

    void play(Player& p) {
        const auto click_cell = [&](int index) {
            push_click(game->state().cell_rects[static_cast<std::size_t>(index)].center());
        };
        const auto next_cell = [&] {
            const Trial* trial = game->level_manager.get_current_trial();
            return cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)]);
        };
        const auto word = [&](const char* w) { return [this, w] { page->send(w); }; };
        const auto key = [](SDL_Keycode k) { return [k] { push_key(k); }; };
        const auto dial_level = [&](const char* digit, const char* wait) {
            for (int t = 0; t < TRIALS_PER_LEVEL; ++t) {
                const auto n = game->level_manager.get_current_trial()->digits.size();
                for (std::size_t d = 0; d < n; ++d) {
                    p.act(
                        digit, [&] { click_cell(next_cell()); }, false);
                }
                p.idle(wait);
            }
        };

        p.act(
            "menu", [] {}, true);
        p.act("license", key(SDLK_i), false);
        p.act(
            "license_wheel", [] { push_wheel(-2); }, false);
        p.act("page_menu", word("menu"), true);
        p.act("start", word("start"), true);
        p.act(
            "wrong", [&] { click_cell(wrong_cell()); }, false);
        p.act(
            "focus",
            [] {
                push_key(SDLK_RIGHT);
                push_key(SDLK_DOWN);
            },
            false);
        dial_level("digit", "wait");
        p.act("next", word("next"), true);
        p.act(
            "digit2", [&] { click_cell(next_cell()); }, false);
        p.act("escape", key(SDLK_ESCAPE), false);
        p.idle("menu_wait");
        p.act("start2", word("start"), true);
        p.act(
            "level20", [&] { game->start_level(TOTAL_LEVELS - 1); }, true);
        dial_level("digit20", "wait20");
        p.act("menu_end", word("menu"), true);
    }

    void expect_recording() {
        const std::string expected = read_file(std::filesystem::path(ROMIKA_SOURCE_DIR) /
                                               "tests/fixtures/web_payloads_1440x900.txt");
        ASSERT_FALSE(expected.empty()) << "the recording is missing";
        const std::string actual = played_.str();
        if (actual != expected) {
            // The first line that differs says more than two walls of JSON.
            std::istringstream a(actual);
            std::istringstream e(expected);
            std::string la;
            std::string le;
            int line = 1;
            while (std::getline(a, la) && std::getline(e, le) && la == le) {
                ++line;
            }
            FAIL() << "line " << line << " differs:\n  played:   " << la << "\n  recorded: " << le;
        }
    }

    std::ostringstream played_;
    std::size_t seen_ = 0;
};

// One frame per input; 40 frames to wait (the feedback's 30 and some).
class FrameByFrame final : public Player {
  public:
    FrameByFrame(MultiSelectGame& game, std::function<void(const char*)> note)
        : game_(game), note_(std::move(note)) {}
    void act(const char* what, const std::function<void()>& input, bool) override {
        input();
        frame(game_);
        note_(what);
    }
    void idle(const char* what) override {
        for (int f = 0; f < 40; ++f) {
            frame(game_);
            note_(what);
        }
    }

  private:
    MultiSelectGame& game_;
    std::function<void(const char*)> note_;
};

// The browser's loop on a 60 Hz display: an input wakes it (SDL's queue through the web
// build's event watch, anything else as the page's wake-up call does) for the next refresh;
// once the game has nothing to do it asks for no animation frame, and three seconds pass.
class ThroughTheLoop final : public Player {
  public:
    ThroughTheLoop(MultiSelectGame& game, std::function<void(const char*)> note)
        : game_(game), note_(std::move(note)) {
        SDL_AddEventWatch(on_event, &loop_);
    }
    ~ThroughTheLoop() override { SDL_DelEventWatch(on_event, &loop_); }

    void act(const char* what, const std::function<void()>& input, bool by_page) override {
        input();
        if (by_page) {
            loop_.wake();
        }
        ASSERT_FALSE(loop_.asleep()) << what << " did not wake the loop";
        const std::uint64_t before = loop_.frames_run();
        while (loop_.frames_run() == before) {
            refresh(what);
        }
    }
    void idle(const char* what) override {
        for (int guard = 0; !loop_.asleep() && guard < 1000; ++guard) {
            refresh(what);
        }
        ASSERT_TRUE(loop_.asleep()) << what << ": the loop never slept";
        now_ms_ += 3000;
    }

  private:
    static int on_event(void* loop, SDL_Event* event) {
        if (event_wakes_loop(*event)) {
            static_cast<WebLoop*>(loop)->wake();
        }
        return 0;
    }
    void refresh(const char* what) {
        now_ms_ += 1000.0 / 60;
        loop_.on_animation_frame(game_, now_ms_);
        note_(what);
    }

    MultiSelectGame& game_;
    std::function<void(const char*)> note_;
    WebLoop loop_{FPS};
    double now_ms_ = 1000;
};

TEST_F(RecordedPayloads, a_scripted_game_hands_the_page_the_recorded_records) {
    FrameByFrame player(*game, [this](const char* what) { note(what); });
    play(player);
    expect_recording();
}

TEST_F(RecordedPayloads, the_same_game_through_the_browser_loop_asleep_between_inputs) {
    ThroughTheLoop player(*game, [this](const char* what) { note(what); });
    play(player);
    expect_recording();
}

} // namespace
} // namespace romika
