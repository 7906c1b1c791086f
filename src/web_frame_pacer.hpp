// The web loop's pace: the browser calls back once per display refresh, the game's countdowns
// count frames at 60 a second.
#pragma once

#include <optional>

namespace romika {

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

  private:
    double period_ms_;
    double early_ms_;
    int max_catch_up_;
    std::optional<double> last_ms_;
    double owed_ms_ = 0;
};

} // namespace romika
