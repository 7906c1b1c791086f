#include "web_frame_pacer.hpp"

#include "multi_select_engine.hpp"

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

void WebFramePacer::restart() {
    last_ms_.reset();
    owed_ms_ = 0;
}

// ---- The loop -------------------------------------------------------------------------------

WebLoop::Next WebLoop::on_animation_frame(MultiSelectGame& game, double now_ms) {
    if (ended_) {
        return Next::end;
    }
    asleep_ = false;
    const int due = pacer_.frames_due(now_ms);
    if (due > 0) {
        woken_ = false; // these frames see what woke the loop
    }
    for (int i = 0; i < due; ++i) {
        ++frames_run_;
        if (!game.step()) {
            ended_ = true;
            return Next::end;
        }
    }
    if (woken_ || game.wants_frames()) {
        return Next::frame;
    }
    asleep_ = true;
    return Next::sleep;
}

bool WebLoop::wake() {
    if (ended_) {
        return false;
    }
    woken_ = true;
    if (!asleep_) {
        return false;
    }
    asleep_ = false;
    pacer_.restart();
    return true;
}

bool event_wakes_loop(const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_FINGERMOTION:
    case SDL_POLLSENTINEL:
        return false;
    default:
        return true;
    }
}

} // namespace romika
