// The web loop: the browser's animation frames held to the game's 60 frames a second, and no
// animation frames at all while the game has nothing to do.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace romika {

class MultiSelectGame;

// The browser calls the loop back once per display refresh, 60 to 144 times a second or more,
// but the game's countdowns count frames: this tells each callback how many game frames are
// due so that they run at `fps` on average. A display at nearly `fps` gets exactly one frame
// per callback, and callbacks that come a little early still count, so jitter neither skips
// nor doubles a frame; after a stall (a hidden tab, a slow frame) at most `max_catch_up`
// frames run in one callback and the rest is dropped.
class WebFramePacer {
  public:
    explicit WebFramePacer(int fps = 60, int max_catch_up = 2);
    // Game frames to run in the callback made at `now_ms`, a monotonic time in milliseconds.
    // The first callback runs one frame at once.
    int frames_due(double now_ms);
    // The loop slept: the next callback is a first one again (one frame at once, and the pace
    // counted from there), so that the time asleep is not caught up.
    void restart();

  private:
    double period_ms_;
    double early_ms_;
    int max_catch_up_;
    std::optional<double> last_ms_;
    double owed_ms_ = 0;
};

// The loop of the web build. Each animation frame runs the game frames due; once the game
// wants none (no countdown, nothing has happened, the frame on show stands) the loop stops
// asking for animation frames until `wake`: an input, a page action, a resize or turn of the
// page, the tab shown again.
class WebLoop {
  public:
    explicit WebLoop(int fps = 60) : pacer_(fps) {}

    enum class Next {
        frame, // ask for the next animation frame
        sleep, // ask for none until woken
        end,   // the game has quit
    };
    // One animation frame, at `now_ms` (monotonic, in milliseconds).
    Next on_animation_frame(MultiSelectGame& game, double now_ms);
    // Something the game must see has happened. True when the loop was asleep and has to ask
    // for animation frames again; the first of them runs a game frame at once.
    bool wake();

    bool asleep() const { return asleep_; }
    // Game frames run so far.
    std::uint64_t frames_run() const { return frames_run_; }

  private:
    WebFramePacer pacer_;
    bool asleep_ = false;
    bool woken_ = false; // woken since the last frame ran: the loop must not sleep yet
    bool ended_ = false;
    std::uint64_t frames_run_ = 0;
};

// Whether SDL queuing `event` must wake the web loop: everything but what never changes a
// frame (pointer and finger motion, and the end-of-poll marker SDL queues on every poll).
bool event_wakes_loop(const SDL_Event& event);

} // namespace romika
