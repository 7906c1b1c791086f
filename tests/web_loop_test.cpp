// The web loop: holding the browser's callbacks to 60 game frames a second, and asking for
// none while the game has nothing to do, in a time of the test's own.
#include "web_frame_pacer.hpp"

#include "loop_support.hpp"
#include "page_double.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace romika {
namespace {

// ---- Pacing ---------------------------------------------------------------------------------

struct Display {
    double hz;
    double jitter_ms; // callbacks come this much early or late, alternately
};

class Pacing : public ::testing::TestWithParam<Display> {};

// Ten seconds of callbacks at the display's rate: the game still runs 600 frames, and no
// callback runs more than the catch-up limit.
TEST_P(Pacing, runs_sixty_game_frames_a_second_whatever_the_display_rate) {
    const Display display = GetParam();
    WebFramePacer pacer(60, 2);
    const int callbacks = static_cast<int>(std::lround(display.hz * 10));
    int frames = 0;
    for (int i = 0; i <= callbacks; ++i) {
        const double jitter = (i % 2 == 0 ? 1 : -1) * display.jitter_ms * (i > 0 ? 1 : 0);
        const int due = pacer.frames_due(1000.0 + i * 1000.0 / display.hz + jitter);
        EXPECT_GE(due, 0);
        EXPECT_LE(due, 2);
        frames += due;
    }
    EXPECT_NEAR(frames, 601, 2); // 600 frames in ten seconds, plus the first callback's
}

INSTANTIATE_TEST_SUITE_P(Displays, Pacing,
                         ::testing::Values(Display{60, 0}, Display{60, 2.5}, Display{75, 0},
                                           Display{90, 0}, Display{120, 1}, Display{144, 0},
                                           Display{144, 1.5}, Display{165, 0}, Display{240, 0},
                                           Display{30, 0}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.hz)) + "hz_" +
                                    (info.param.jitter_ms > 0 ? "jittery" : "steady");
                         });

TEST(Pacing, a_jittery_sixty_hertz_display_gets_one_frame_per_callback) {
    WebFramePacer pacer(60, 2);
    double now = 500;
    EXPECT_EQ(pacer.frames_due(now), 1);
    const double steps[] = {16.2, 17.1, 16.9, 16.4, 15.9, 17.4, 16.6, 16.7};
    for (int round = 0; round < 20; ++round) {
        for (double step : steps) {
            now += step;
            EXPECT_EQ(pacer.frames_due(now), 1) << "after a step of " << step << " ms";
        }
    }
}

TEST(Pacing, a_display_a_hair_off_sixty_hertz_never_skips_or_doubles_a_frame) {
    for (double hz : {59.94, 60.06}) {
        WebFramePacer pacer(60, 2);
        pacer.frames_due(0);
        for (int i = 1; i <= 3600; ++i) { // a minute
            ASSERT_EQ(pacer.frames_due(i * 1000.0 / hz), 1) << hz << " Hz, callback " << i;
        }
    }
}

TEST(Pacing, a_fast_display_spreads_frames_evenly_over_its_callbacks) {
    WebFramePacer pacer(60, 2);
    pacer.frames_due(0);
    // 120 Hz: every second callback; never two frames in one callback.
    int pattern = 0;
    for (int i = 1; i <= 240; ++i) {
        const int due = pacer.frames_due(i * 1000.0 / 120);
        EXPECT_LE(due, 1);
        pattern += due;
    }
    EXPECT_EQ(pattern, 120);
}

TEST(Pacing, after_a_stall_only_the_catch_up_limit_runs_and_the_rest_is_dropped) {
    WebFramePacer pacer(60, 2);
    pacer.frames_due(0);
    EXPECT_EQ(pacer.frames_due(16.7), 1);
    EXPECT_EQ(pacer.frames_due(5016.7), 2); // a hidden tab for five seconds
    EXPECT_EQ(pacer.frames_due(5033.4), 1); // and then the usual pace again
    EXPECT_EQ(pacer.frames_due(5050.1), 1);
}

TEST(Pacing, a_clock_that_steps_back_or_is_not_a_number_runs_nothing) {
    WebFramePacer pacer(60, 2);
    EXPECT_EQ(pacer.frames_due(1000), 1);
    EXPECT_EQ(pacer.frames_due(900), 0);
    EXPECT_EQ(pacer.frames_due(std::nan("")), 0);
    EXPECT_EQ(pacer.frames_due(905), 0); // 5 ms after the step back
    EXPECT_EQ(pacer.frames_due(917), 1); // a period after it
}

// ---- The loop asleep -------------------------------------------------------------------------

using namespace romika::testing;

// The browser's part, in the test's time: a display refreshing `hz` times a second calls the
// loop back at each refresh while it asks for animation frames; SDL's queue wakes it as the
// web build's event watch does, and the page's actions as the page does.
struct BrowserRun {
    std::vector<FrameRecord> frames; // after each callback that ran a game frame
    std::vector<LoopTime> callbacks;
    std::vector<PlayerScript::Given> given;
    std::vector<bool> asleep_when_given;
    std::vector<std::string> states; // the records handed to the page
    std::vector<std::string> rows;
    std::uint64_t frames_run = 0;
};

int wake_loop_on_event(void* loop, SDL_Event* event) {
    if (event_wakes_loop(*event)) {
        static_cast<WebLoop*>(loop)->wake();
    }
    return 0;
}

double ms_of(LoopTime t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

BrowserRun play_in_browser(double hz, LoopDuration pause, bool sleep_when_idle,
                           std::vector<PlayerStep> steps) {
    drain_events();
    TempDir dir;
    PageDouble page;
    VirtualTime time;
    EngineOptions options = test_options(dir, /*web=*/true, 7, &page);
    options.clock = &time;
    options.sleep_when_idle = sleep_when_idle;
    BrowserRun run;
    {
        Game game(options);
        EXPECT_NE(apply_web_dom_overlay(game), nullptr);
        WebLoop loop(FPS);
        SDL_AddEventWatch(wake_loop_on_event, &loop);
        PlayerScript script(std::move(steps), pause);
        const LoopDuration refresh =
            std::chrono::duration_cast<LoopDuration>(std::chrono::duration<double>(1.0 / hz));
        const LoopTime origin = time.now();
        // The display's next refresh after `t`.
        const auto refresh_after = [&](LoopTime t) {
            return origin + ((t - origin) / refresh + 1) * refresh;
        };
        const auto give = [&] {
            run.asleep_when_given.push_back(loop.asleep());
            if (script.give(game, time.now()).by_page) {
                loop.wake();
            }
        };
        LoopTime next_refresh = origin;
        for (int guard = 0; guard < 200000; ++guard) {
            if (loop.asleep()) {
                if (!script.due()) {
                    ADD_FAILURE() << "the loop sleeps with nothing to wake it";
                    break;
                }
                time.advance_to(*script.due());
                give();
                EXPECT_FALSE(loop.asleep()) << run.given.back().name << " did not wake the loop";
                next_refresh = refresh_after(time.now());
                continue;
            }
            while (script.due() && *script.due() <= next_refresh) {
                time.advance_to(*script.due());
                give();
            }
            time.advance_to(next_refresh);
            const std::uint64_t before = loop.frames_run();
            const WebLoop::Next next = loop.on_animation_frame(game, ms_of(time.now()));
            run.callbacks.push_back(time.now());
            if (loop.frames_run() > before) {
                const FrameView& v = game.shown_view();
                run.frames.push_back(
                    {time.now(), true, v.feedback_shown, game.state().screen, view_text(v)});
            }
            next_refresh += refresh;
            script.after_frame(game, time.now());
            if (next == WebLoop::Next::end ||
                (script.done() && !game.counting_down() && loop.asleep())) {
                break;
            }
        }
        SDL_DelEventWatch(wake_loop_on_event, &loop);
        EXPECT_TRUE(script.done()) << "the run ended before its script";
        run.given = script.given;
        run.frames_run = loop.frames_run();
        game.stop_session();
    }
    drain_events();
    run.states = page.states;
    run.rows = csv_rows(csv_of(dir));
    return run;
}

// The game of `desktop_game_steps` as the page plays it: its buttons start games, go on to
// the next level and back to the menu; a look at the guide first.
std::vector<PlayerStep> web_game_steps() {
    const auto key = [](SDL_Keycode k) { return [k](MultiSelectGame&) { push_key(k); }; };
    const auto word = [](const char* w) {
        return [w](MultiSelectGame& g) { static_cast<PageDouble*>(g.page())->send(w); };
    };
    std::vector<PlayerStep> steps;
    steps.push_back({"guide", key(SDLK_i)});
    steps.push_back({"wheel", [](MultiSelectGame&) { push_wheel(-2); }});
    steps.push_back({"menu", word("menu"), false, true});
    steps.push_back({"start", word("start"), false, true});
    steps.push_back({"wrong", [](MultiSelectGame& g) { click_cell(g, wrong_cell()); }});
    steps.push_back({"arrow", key(SDLK_RIGHT)});
    add_level_steps(steps, 4);
    steps.push_back({"next", word("next"), false, true});
    steps.push_back({"digit", [](MultiSelectGame& g) { click_cell(g, next_digit_cell(g)); }});
    steps.push_back({"escape", key(SDLK_ESCAPE)});
    steps.push_back({"start", word("start"), false, true});
    steps.push_back({"to the last level",
                     [](MultiSelectGame& g) { g.start_level(TOTAL_LEVELS - 1); }, false, true});
    add_level_steps(steps, 10);
    steps.push_back({"menu", word("menu"), false, true});
    return steps;
}

const LoopDuration WEB_PAUSE = std::chrono::milliseconds(2500);

class WebLoopAsleep : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        for (double hz : {60.0, 120.0, 144.0}) {
            paused_.push_back(
                new BrowserRun(play_in_browser(hz, WEB_PAUSE, true, web_game_steps())));
        }
        brisk_ = new BrowserRun(play_in_browser(60, LoopDuration::zero(), true, web_game_steps()));
        awake_ = new BrowserRun(play_in_browser(60, WEB_PAUSE, false, web_game_steps()));
    }
    static void TearDownTestSuite() {
        for (BrowserRun* r : paused_) {
            delete r;
        }
        paused_.clear();
        delete brisk_;
        delete awake_;
    }
    static std::vector<BrowserRun*> paused_; // at 60, 120 and 144 Hz
    static BrowserRun* brisk_;
    static BrowserRun* awake_;
};

std::vector<BrowserRun*> WebLoopAsleep::paused_;
BrowserRun* WebLoopAsleep::brisk_ = nullptr;
BrowserRun* WebLoopAsleep::awake_ = nullptr;

TEST_F(WebLoopAsleep, every_feedback_box_stands_29_frames_about_half_a_second_on_any_display) {
    const double display_ms[] = {1000.0 / 60, 1000.0 / 120, 1000.0 / 144};
    for (std::size_t d = 0; d < paused_.size(); ++d) {
        const BrowserRun& run = *paused_[d];
        SCOPED_TRACE("display " + std::to_string(d));
        const std::vector<BoxRun> runs = box_runs(run.frames);
        ASSERT_EQ(runs.size(), 44u); // as on the desktop: presses during feedback show none
        int advances = 0;
        for (const BoxRun& box : runs) {
            EXPECT_EQ(box.frames, 29u);
            ASSERT_LT(box.after, run.frames.size());
            const double shown = std::chrono::duration<double, std::milli>(
                                     run.frames[box.after].at - run.frames[box.first].at)
                                     .count();
            EXPECT_NEAR(shown, 29 * 1000.0 / 60, display_ms[d] + 0.01);
            if (run.frames[box.first].screen == Screen::feedback) {
                ++advances;
                const FrameRecord& next = run.frames[box.after];
                EXPECT_TRUE(next.screen == Screen::playing ||
                            next.screen == Screen::level_complete ||
                            next.screen == Screen::game_complete)
                    << next.view;
            }
        }
        EXPECT_EQ(advances, 6);
    }
}

TEST_F(WebLoopAsleep, each_input_brings_a_game_frame_with_the_next_refresh) {
    const double display_ms[] = {1000.0 / 60, 1000.0 / 120, 1000.0 / 144};
    for (std::size_t d = 0; d < paused_.size(); ++d) {
        const BrowserRun& run = *paused_[d];
        for (std::size_t i = 0; i < run.given.size(); ++i) {
            const PlayerScript::Given& g = run.given[i];
            if (!g.during_countdown) {
                EXPECT_TRUE(run.asleep_when_given[i]) << g.name << ": the loop should sleep";
            }
            std::size_t f = 0;
            while (f < run.frames.size() && run.frames[f].at < g.at) {
                ++f;
            }
            ASSERT_LT(f, run.frames.size()) << g.name;
            // Asleep, the next refresh; during a countdown, the next game frame, as ever.
            const double waited =
                std::chrono::duration<double, std::milli>(run.frames[f].at - g.at).count();
            const double limit = g.during_countdown ? 1000.0 / 60 + display_ms[d] : display_ms[d];
            EXPECT_LE(waited, limit + 0.01) << g.name << " at " << d;
        }
    }
}

TEST_F(WebLoopAsleep, no_animation_frame_is_asked_for_while_nothing_changes) {
    for (const BrowserRun* run : paused_) {
        for (const PlayerScript::Given& g : run->given) {
            if (g.during_countdown) {
                continue;
            }
            // One more game frame after a page action (more words may be queued), and the
            // refreshes until it; then none at all through the 2.5 s.
            int frames = 0;
            for (const FrameRecord& f : run->frames) {
                frames += f.at > g.scheduled && f.at < g.at ? 1 : 0;
            }
            EXPECT_LE(frames, 1) << g.name;
            for (LoopTime c : run->callbacks) {
                if (c > g.scheduled && c < g.at) {
                    EXPECT_LE(c - g.scheduled, FRAME + FRAME / 10) << g.name;
                }
            }
        }
    }
    // The loop that never sleeps keeps its 60 frames a second through the pauses.
    EXPECT_GT(awake_->frames_run, paused_[0]->frames_run + 100 * paused_[0]->given.size());
}

TEST_F(WebLoopAsleep, pauses_change_neither_the_records_the_page_gets_nor_the_rows) {
    for (const BrowserRun* run : {paused_[1], paused_[2], brisk_, awake_}) {
        EXPECT_EQ(run->states, paused_[0]->states);
        ASSERT_EQ(run->rows.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(row_without_times(run->rows[i]), row_without_times(paused_[0]->rows[i]));
        }
    }
    const std::vector<std::string> stopped = split_fields(paused_[0]->rows[0]);
    EXPECT_EQ(stopped[1], "stopped");
    EXPECT_EQ(stopped[7], "13");
    EXPECT_EQ(split_fields(paused_[0]->rows[1])[1], "completed");
    // The same pace with the loop awake throughout takes as long, to within the frame or so
    // by which the sleeping loop's answers come sooner.
    for (std::size_t i = 0; i < 2; ++i) {
        const int asleep = std::stoi(split_fields(paused_[0]->rows[i])[4]);
        const int awake = std::stoi(split_fields(awake_->rows[i])[4]);
        EXPECT_LE(std::abs(asleep - awake), 1) << "row " << i;
    }
}

// ---- What wakes it ----------------------------------------------------------------------------

TEST(WebLoopWake, every_event_but_motion_and_the_end_of_a_poll_wakes_the_loop) {
    const struct {
        Uint32 type;
        bool wakes;
    } cases[] = {
        {SDL_KEYDOWN, true},       {SDL_KEYUP, true},         {SDL_MOUSEBUTTONDOWN, true},
        {SDL_FINGERDOWN, true},    {SDL_MOUSEWHEEL, true},    {SDL_WINDOWEVENT, true},
        {SDL_QUIT, true},          {SDL_TEXTINPUT, true},     {SDL_MOUSEMOTION, false},
        {SDL_FINGERMOTION, false}, {SDL_POLLSENTINEL, false},
    };
    for (const auto& c : cases) {
        SDL_Event event{};
        event.type = c.type;
        EXPECT_EQ(event_wakes_loop(event), c.wakes) << c.type;
    }
}

TEST(WebLoopWake, the_loop_sleeps_only_once_its_frames_have_seen_what_woke_it) {
    drain_events();
    TempDir dir;
    PageDouble page;
    Game game(test_options(dir, /*web=*/true, 7, &page));
    ASSERT_NE(apply_web_dom_overlay(game), nullptr);
    WebLoop loop(FPS);
    // The menu, handed over: nothing more to do.
    EXPECT_EQ(loop.on_animation_frame(game, 1000), WebLoop::Next::sleep);
    EXPECT_TRUE(loop.asleep());
    // The page queues a word and wakes the loop, which asks for animation frames again.
    page.send("start");
    EXPECT_TRUE(loop.wake());
    EXPECT_FALSE(loop.wake()); // awake already
    // Long after: the first frame runs at once, takes the word, and the loop stays up for the
    // words that may be behind it.
    EXPECT_EQ(loop.on_animation_frame(game, 9000), WebLoop::Next::frame);
    EXPECT_EQ(loop.frames_run(), 2u);
    EXPECT_EQ(game.state_word(), "playing");
    // Another word, woken for, just before a refresh with no game frame due (a 120 Hz display):
    // the loop must not sleep before a frame has taken it.
    page.send("menu");
    EXPECT_FALSE(loop.wake());
    EXPECT_EQ(loop.on_animation_frame(game, 9008.3), WebLoop::Next::frame);
    EXPECT_EQ(loop.frames_run(), 2u);
    EXPECT_EQ(page.actions.size(), 1u);
    EXPECT_EQ(loop.on_animation_frame(game, 9016.7), WebLoop::Next::frame); // takes it
    EXPECT_TRUE(page.actions.empty());
    EXPECT_EQ(loop.on_animation_frame(game, 9033.4), WebLoop::Next::sleep);
    EXPECT_EQ(loop.frames_run(), 4u);
    // A quit ends the loop for good.
    push_quit();
    EXPECT_TRUE(loop.wake());
    EXPECT_EQ(loop.on_animation_frame(game, 9500), WebLoop::Next::end);
    EXPECT_FALSE(loop.wake());
    EXPECT_EQ(loop.on_animation_frame(game, 9517), WebLoop::Next::end);
    drain_events();
}

} // namespace
} // namespace romika
