#include "web_frame_pacer.hpp"

#include <algorithm>
#include <cmath>

namespace romika {

WebFramePacer::WebFramePacer(int fps, int max_catch_up)
    : period_ms_(1000.0 / std::max(1, fps)), early_ms_(period_ms_ * 0.2),
      max_catch_up_(std::max(1, max_catch_up)) {}

int WebFramePacer::frames_due(double now_ms) {
    if (!std::isfinite(now_ms)) {
        return 0;
    }
    if (!last_ms_) {
        last_ms_ = now_ms;
        return 1;
    }
    const double elapsed = now_ms - *last_ms_;
    *last_ms_ = now_ms;
    if (std::abs(elapsed - period_ms_) <= period_ms_ * 0.06) {
        // A display at (nearly) the game's own rate: one frame per callback, so that a
        // display a hair faster or slower than 60 Hz never skips or doubles a frame.
        owed_ms_ += period_ms_;
    } else if (elapsed > 0) {
        owed_ms_ += elapsed; // a clock that steps back owes nothing
    }
    int due = 0;
    while (due < max_catch_up_ && owed_ms_ >= period_ms_ - early_ms_) {
        owed_ms_ -= period_ms_;
        ++due;
    }
    if (due == max_catch_up_ && owed_ms_ > 0) {
        owed_ms_ = 0; // the game slows down for a moment rather than rushing to catch up
    }
    return due;
}

} // namespace romika
