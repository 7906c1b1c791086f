// Running the game's loops in a time of the test's own: one clock for the frames and the
// session rows, a player's script whose steps come once the game has nothing left to count
// down and a pause has passed, and what each frame showed.
#pragma once

#include "engine_support.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace romika::testing {

using LoopClock = std::chrono::steady_clock;
using LoopTime = LoopClock::time_point;
using LoopDuration = LoopClock::duration;

// One game frame of a loop running at 60 a second, as the frame clock counts it.
inline constexpr LoopDuration FRAME =
    std::chrono::duration_cast<LoopDuration>(std::chrono::seconds(1)) / FPS;

// The run's time: it moves only when a loop sleeps, never while a frame runs. The session rows
// read it too, so that a run's rows (their times and durations) follow from its script alone.
class VirtualTime final : public SessionClock {
  public:
    LoopTime now() const { return now_; }
    void advance_to(LoopTime t) {
        if (t > now_) {
            now_ = t;
        }
    }
    std::chrono::system_clock::time_point wall_now() override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'767'225'600)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(now_ - start_);
    }
    LoopTime monotonic_now() override { return now_; }

  private:
    LoopTime start_{std::chrono::hours(1)};
    LoopTime now_ = start_;
};

// What the player does next: the input it puts in, and whether it waits for the game to have
// nothing left to count down (a step given during a countdown is one the game must ignore).
// SDL events wake a sleeping web loop as they are queued; anything else (a page action, a
// shortcut of the test's) is `by_page`: the page wakes it, as it does for its action words.
struct PlayerStep {
    std::string name;
    std::function<void(MultiSelectGame&)> give;
    bool during_countdown = false; // then given 0.3 s after the frame before, not after a pause
    bool by_page = false;
};

// How soon a step given during a countdown comes: well inside the shortest feedback (0.48 s).
inline constexpr LoopDuration DURING_COUNTDOWN = std::chrono::milliseconds(300);

// The steps of a game, handed out one by one: each becomes due `pause` after the first frame
// at which it may come, and is given at that time.
class PlayerScript {
  public:
    PlayerScript(std::vector<PlayerStep> steps, LoopDuration pause)
        : steps_(std::move(steps)), pause_(pause) {}

    // After every frame, at `now`.
    void after_frame(const MultiSelectGame& game, LoopTime now) {
        if (due_ || next_ >= steps_.size()) {
            return;
        }
        if (steps_[next_].during_countdown) {
            scheduled_at_ = now;
            due_ = now + DURING_COUNTDOWN;
        } else if (!game.counting_down()) {
            scheduled_at_ = now;
            due_ = now + pause_;
        }
    }
    std::optional<LoopTime> due() const { return due_; }
    // Gives the step due, at `at`.
    const PlayerStep& give(MultiSelectGame& game, LoopTime at) {
        const PlayerStep& step = steps_[next_++];
        given.push_back({step.name, scheduled_at_, at, step.during_countdown});
        due_.reset();
        step.give(game);
        return step;
    }
    bool done() const { return next_ >= steps_.size() && !due_; }

    struct Given {
        std::string name;
        LoopTime scheduled; // the frame after which it could come
        LoopTime at;
        bool during_countdown;
    };
    std::vector<Given> given;

  private:
    std::vector<PlayerStep> steps_;
    LoopDuration pause_;
    std::size_t next_ = 0;
    std::optional<LoopTime> due_;
    LoopTime scheduled_at_{};
};

// What a frame showed, as text: a recording must not keep the views' references into trials
// that are gone by the end of the game.
inline std::string view_text(const FrameView& v) {
    std::ostringstream out;
    out << state_word(v.screen) << " | " << v.level.level << " " << v.level.question << " "
        << v.level.found << "/" << v.level.targets << " | " << v.prompt << " | focus "
        << v.focus_index << " | " << (v.feedback_shown ? std::string(v.feedback_text) : "-")
        << " |";
    for (const std::string& line : v.summary_lines) {
        out << " " << line;
    }
    out << " | " << v.scroll_offset;
    return out.str();
}

struct FrameRecord {
    LoopTime at;
    bool drawn;
    bool box; // the feedback box shows
    Screen screen;
    std::string view;
    bool countdown = false; // the feedback countdown runs: presses in "feedback" are ignored
};

// The views shown, each once for as long as it stood.
inline std::vector<std::string> views_shown(const std::vector<FrameRecord>& frames) {
    std::vector<std::string> views;
    for (const FrameRecord& f : frames) {
        if (views.empty() || views.back() != f.view) {
            views.push_back(f.view);
        }
    }
    return views;
}

// A feedback box as the frames showed it: the index of its first frame and how many frames it
// stood; `after` is the first frame without it.
struct BoxRun {
    std::size_t first;
    std::size_t frames;
    std::size_t after;
};

// The runs of frames in which `in_run` holds: the feedback box's, or the countdown's.
inline std::vector<BoxRun> runs_of(const std::vector<FrameRecord>& frames,
                                   bool (*in_run)(const FrameRecord&)) {
    std::vector<BoxRun> runs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (in_run(frames[i]) && (i == 0 || !in_run(frames[i - 1]))) {
            std::size_t end = i;
            while (end < frames.size() && in_run(frames[end])) {
                ++end;
            }
            runs.push_back({i, end - i, end});
        }
    }
    return runs;
}

inline std::vector<BoxRun> box_runs(const std::vector<FrameRecord>& frames) {
    return runs_of(frames, [](const FrameRecord& f) { return f.box; });
}

inline std::vector<BoxRun> countdown_runs(const std::vector<FrameRecord>& frames) {
    return runs_of(frames, [](const FrameRecord& f) { return f.countdown; });
}

// A session row without its times (started_at, ended_at, duration_seconds), which follow the
// player's pace.
inline std::string row_without_times(const std::string& row) {
    std::vector<std::string> fields = split_fields(row);
    for (std::size_t i : {2u, 3u, 4u}) {
        if (i < fields.size()) {
            fields[i] = "*";
        }
    }
    std::string out;
    for (const std::string& f : fields) {
        out += (out.empty() ? "" : ",") + f;
    }
    return out;
}

// The player's moves.
inline void click_cell(MultiSelectGame& game, int index) {
    push_click(game.state().cell_rects[static_cast<std::size_t>(index)].center());
}

inline int next_digit_cell(const MultiSelectGame& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    return cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)]);
}

// Clicks on the digits of the current level's numbers, one step each, and after the last digit
// of each number a press while its feedback shows (which the game ignores).
inline void add_level_steps(std::vector<PlayerStep>& steps, int digits_per_number) {
    for (int trial = 0; trial < TRIALS_PER_LEVEL; ++trial) {
        for (int d = 0; d < digits_per_number; ++d) {
            steps.push_back(
                {"digit", [](MultiSelectGame& g) { click_cell(g, next_digit_cell(g)); }});
        }
        steps.push_back({"press during feedback",
                         [](MultiSelectGame& g) { click_cell(g, cell_index_of("0")); }, true});
    }
}

// A game as a player plays it, by keys and clicks: starts, presses a wrong key, dials the first
// level, goes on to the second and dials a digit there, leaves with Escape; starts again, is
// taken to the last level, dials it to the game's end, and returns to the menu. Two rows:
// "stopped" and "completed".
inline std::vector<PlayerStep> desktop_game_steps() {
    std::vector<PlayerStep> steps;
    const auto key = [](SDL_Keycode k) { return [k](MultiSelectGame&) { push_key(k); }; };
    steps.push_back({"space", key(SDLK_SPACE)});
    steps.push_back({"wrong", [](MultiSelectGame& g) { click_cell(g, wrong_cell()); }});
    steps.push_back({"arrow", key(SDLK_RIGHT)});
    add_level_steps(steps, 4);
    steps.push_back({"next level", key(SDLK_SPACE)});
    steps.push_back({"digit", [](MultiSelectGame& g) { click_cell(g, next_digit_cell(g)); }});
    steps.push_back({"escape", key(SDLK_ESCAPE)});
    steps.push_back({"space", key(SDLK_SPACE)});
    steps.push_back({"to the last level",
                     [](MultiSelectGame& g) { g.start_level(TOTAL_LEVELS - 1); }, false, true});
    add_level_steps(steps, 10);
    steps.push_back({"menu", key(SDLK_SPACE)});
    return steps;
}

} // namespace romika::testing
