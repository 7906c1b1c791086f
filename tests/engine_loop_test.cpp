// The desktop loop itself (`run`), in a time of the test's own: it sleeps while nothing
// changes and wakes for the next input, yet counts every countdown in frames at 60 a second as
// a loop that never sleeps does, and a game played with pauses gives the same frames and rows.
#include "loop_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace romika {
namespace {

using namespace romika::testing;

// The frame clock of the test's time: its sleeps move the time on, and a wait for input ends
// when the player's next step is due, which it then gives.
class ScriptedFrameClock final : public FrameClock {
  public:
    ScriptedFrameClock(VirtualTime& time, PlayerScript& script) : time_(time), script_(script) {}
    MultiSelectGame* game = nullptr;
    int waits = 0;

  protected:
    time_point now() override { return time_.now(); }
    void sleep_until(time_point when) override {
        // A step due meanwhile arrives during the sleep and waits in the queue.
        while (script_.due() && *script_.due() <= when) {
            time_.advance_to(*script_.due());
            script_.give(*game, time_.now());
        }
        time_.advance_to(when);
    }
    void wait_for_input(std::chrono::milliseconds limit) override {
        ++waits;
        const time_point end = time_.now() + limit;
        if (script_.due() && *script_.due() <= end) {
            time_.advance_to(*script_.due());
            script_.give(*game, time_.now());
            return;
        }
        time_.advance_to(end);
    }

  private:
    VirtualTime& time_;
    PlayerScript& script_;
};

// Records every frame, and tells the script that one has run.
class FrameRecorder final : public FrameObserver {
  public:
    FrameRecorder(VirtualTime& time, PlayerScript& script) : time_(time), script_(script) {}
    std::vector<FrameRecord> frames;

    void before_update(MultiSelectGame&) override {}
    void after_draw(MultiSelectGame& game, bool drawn) override {
        const FrameView& v = game.shown_view();
        frames.push_back({time_.now(), drawn, v.feedback_shown, game.state().screen, view_text(v),
                          game.state().feedback_timer > 0});
        if (script_.done() && !game.counting_down() && !quit_sent_) {
            quit_sent_ = true;
            push_quit();
        }
        script_.after_frame(game, time_.now());
    }

  private:
    VirtualTime& time_;
    PlayerScript& script_;
    bool quit_sent_ = false;
};

struct Played {
    std::vector<FrameRecord> frames;
    std::vector<PlayerScript::Given> given;
    std::vector<std::string> rows;
    int waits = 0;
};

// The desktop game played through `run` with `pause` before every step.
Played play(LoopDuration pause, bool sleep_when_idle, std::vector<PlayerStep> steps) {
    drain_events();
    TempDir dir;
    VirtualTime time;
    PlayerScript script(std::move(steps), pause);
    ScriptedFrameClock clock(time, script);
    EngineOptions options = test_options(dir);
    options.clock = &time;
    options.frame_clock = &clock;
    options.sleep_when_idle = sleep_when_idle;
    Played played;
    {
        Game game(options);
        clock.game = &game;
        auto recorder = std::make_unique<FrameRecorder>(time, script);
        FrameRecorder* frames = recorder.get();
        game.set_frame_observer(std::move(recorder));
        game.run();
        played.frames = frames->frames;
    }
    played.given = script.given;
    played.rows = csv_rows(csv_of(dir));
    played.waits = clock.waits;
    EXPECT_TRUE(script.done()) << "the game ended before its script";
    return played;
}

// The frame that handles a step given at `at`: the first that runs at or after it.
std::size_t frame_at_or_after(const std::vector<FrameRecord>& frames, LoopTime at) {
    std::size_t i = 0;
    while (i < frames.size() && frames[i].at < at) {
        ++i;
    }
    return i;
}

constexpr LoopDuration PAUSE = std::chrono::milliseconds(2500);

class DesktopLoop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The same game three ways: no pauses; pauses, the loop asleep in them; and pauses with
        // the loop running every frame, as it did before it learnt to sleep.
        brisk_ = new Played(play(LoopDuration::zero(), true, desktop_game_steps()));
        paused_ = new Played(play(PAUSE, true, desktop_game_steps()));
        awake_ = new Played(play(PAUSE, false, desktop_game_steps()));
    }
    static void TearDownTestSuite() {
        delete brisk_;
        delete paused_;
        delete awake_;
    }
    static Played* brisk_;
    static Played* paused_;
    static Played* awake_;
};

Played* DesktopLoop::brisk_ = nullptr;
Played* DesktopLoop::paused_ = nullptr;
Played* DesktopLoop::awake_ = nullptr;

TEST_F(DesktopLoop, every_feedback_countdown_runs_71_frames_of_a_sixtieth_of_a_second) {
    for (const Played* p : {brisk_, paused_, awake_}) {
        const std::vector<BoxRun> runs = countdown_runs(p->frames);
        // A box for each of the 1 + 12 + 1 + 30 presses that count; the presses during a
        // number's feedback do not count and show none.
        ASSERT_EQ(runs.size(), 44u);
        for (const BoxRun& run : runs) {
            SCOPED_TRACE("the box of frame " + std::to_string(run.first) + ": " +
                         p->frames[run.first].view);
            EXPECT_EQ(run.frames, 71u);
            ASSERT_LT(run.after, p->frames.size());
            EXPECT_EQ(p->frames[run.after].at - p->frames[run.first].at, 71 * FRAME);
            for (std::size_t i = run.first + 1; i <= run.after; ++i) {
                EXPECT_EQ(p->frames[i].at - p->frames[i - 1].at, FRAME) << "frame " << i;
            }
        }
    }
}

// The message itself stays 3 s (180 frames), counted by the sleeping loop as by one that never
// sleeps: on the board a box goes only with its level's end (the level's dialog shows none),
// or after 180 frames, or later when the next press brings another box in its place.
TEST_F(DesktopLoop, every_feedback_box_stands_3_seconds_on_the_board_asleep_or_not) {
    const std::vector<BoxRun> asleep = box_runs(paused_->frames);
    const std::vector<BoxRun> awake = box_runs(awake_->frames);
    ASSERT_EQ(asleep.size(), awake.size());
    for (std::size_t n = 0; n < asleep.size(); ++n) {
        const BoxRun& run = asleep[n];
        SCOPED_TRACE("the box of frame " + std::to_string(run.first) + ": " +
                     paused_->frames[run.first].view);
        EXPECT_EQ(run.frames, awake[n].frames);
        ASSERT_LT(run.after, paused_->frames.size());
        const Screen next = paused_->frames[run.after].screen;
        if (next == Screen::level_complete || next == Screen::game_complete) {
            EXPECT_EQ(run.frames, 71u);
        } else {
            EXPECT_GE(run.frames, 180u);
        }
        for (std::size_t i = run.first + 1; i <= run.after; ++i) {
            EXPECT_EQ(paused_->frames[i].at - paused_->frames[i - 1].at, FRAME) << "frame " << i;
        }
    }
}

TEST_F(DesktopLoop, a_finished_number_moves_on_in_its_72nd_frame_whatever_is_pressed_meanwhile) {
    for (const Played* p : {brisk_, paused_, awake_}) {
        int advances = 0;
        for (const BoxRun& run : countdown_runs(p->frames)) {
            if (p->frames[run.first].screen != Screen::feedback) {
                continue;
            }
            ++advances;
            // The press in the middle of the box changed nothing: the same view throughout.
            for (std::size_t i = run.first; i < run.after; ++i) {
                EXPECT_EQ(p->frames[i].view, p->frames[run.first].view) << "frame " << i;
            }
            const FrameRecord& next = p->frames[run.after];
            EXPECT_EQ(next.at - p->frames[run.first].at, 71 * FRAME);
            EXPECT_TRUE(next.screen == Screen::playing || next.screen == Screen::level_complete ||
                        next.screen == Screen::game_complete)
                << next.view;
            if (next.screen == Screen::playing) {
                EXPECT_NE(next.view.find("이 번호로 걸어 주세요"), std::string::npos) << next.view;
            }
        }
        EXPECT_EQ(advances, 6); // three numbers in each of the two levels
    }
}

TEST_F(DesktopLoop, each_input_is_handled_by_the_next_frame_at_once_when_the_loop_slept) {
    for (const Played* p : {brisk_, paused_, awake_}) {
        for (const PlayerScript::Given& g : p->given) {
            const std::size_t i = frame_at_or_after(p->frames, g.at);
            ASSERT_LT(i, p->frames.size()) << g.name;
            EXPECT_LE(p->frames[i].at - g.at, FRAME) << g.name;
            if (p == paused_ && !g.during_countdown) {
                EXPECT_EQ(p->frames[i].at, g.at) << g.name << ": the loop slept until it came";
            }
        }
    }
}

TEST_F(DesktopLoop, between_inputs_the_sleeping_loop_wakes_once_a_second_at_most) {
    for (const PlayerScript::Given& g : paused_->given) {
        if (g.during_countdown) {
            continue;
        }
        int woke = 0;
        for (const FrameRecord& f : paused_->frames) {
            woke += f.at > g.scheduled && f.at < g.at ? 1 : 0;
        }
        EXPECT_LE(woke, 2) << g.name << ": 2.5 s asleep";
    }
    EXPECT_GT(paused_->waits, 0);
    // The loop that never sleeps runs its 60 frames a second through the same pauses.
    EXPECT_GT(awake_->frames.size(), paused_->frames.size() + 100 * paused_->given.size());
    EXPECT_EQ(awake_->waits, 0);
}

TEST_F(DesktopLoop, pauses_change_neither_what_is_shown_nor_the_rows) {
    EXPECT_EQ(views_shown(paused_->frames), views_shown(awake_->frames));
    EXPECT_EQ(views_shown(brisk_->frames), views_shown(paused_->frames));
    ASSERT_EQ(paused_->rows.size(), 2u);
    ASSERT_EQ(awake_->rows.size(), 2u);
    ASSERT_EQ(brisk_->rows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(row_without_times(brisk_->rows[i]), row_without_times(paused_->rows[i]));
        EXPECT_EQ(row_without_times(awake_->rows[i]), row_without_times(paused_->rows[i]));
        // The same script at the same pace takes as long; the loop that slept handled each
        // input up to a frame sooner, 44 presses' worth at most.
        const int asleep = std::stoi(split_fields(paused_->rows[i])[4]);
        const int awake = std::stoi(split_fields(awake_->rows[i])[4]);
        EXPECT_LE(std::abs(asleep - awake), 1) << "row " << i;
    }
    const std::vector<std::string> stopped = split_fields(paused_->rows[0]);
    const std::vector<std::string> completed = split_fields(paused_->rows[1]);
    EXPECT_EQ(stopped[1], "stopped");
    EXPECT_EQ(stopped[7], "13"); // correct presses: the first level's 12 and one
    EXPECT_EQ(stopped[8], "1");
    EXPECT_EQ(completed[1], "completed");
    EXPECT_EQ(completed[7], "30");
    // Each pause shows in the durations of the paused game, and only there.
    EXPECT_GT(std::stoi(stopped[4]), std::stoi(split_fields(brisk_->rows[0])[4]) + 30);
}

} // namespace
} // namespace romika
