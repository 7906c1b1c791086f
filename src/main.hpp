// Entry points: the desktop `main` and, in the web build, `run_web`.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

namespace romika {

// The five-line start-up banner.
void print_banner(std::ostream& out);

// The desktop program: banner, game, frame loop, clean-up. Returns the exit status: 0 after a
// window close or a quit signal, 1 after a failure (named in one line on stderr).
int desktop_main();

// ---- The web frame loop's parts (plain logic, built in both flavours) ----------------------

// The browser calls the loop back once per display refresh, 60 to 144 times a second or more,
// but the game's countdowns count frames: this tells each callback how many game frames are
// due so that they run at `fps` on average. Callbacks that come a little early still count,
// so a 60 Hz display gets one frame per callback despite jitter; after a stall (a hidden tab,
// a slow frame) at most `max_catch_up` frames run in one callback and the rest is dropped.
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

// Remembers the pixels of the frame last shown. The browser copies every pixel of a presented
// frame into the canvas, so a frame equal to the one on show is not presented again.
class ShownFrame {
  public:
    // True (and the frame remembered) when `surface` differs from the frame last shown, or
    // none has been shown; false when it is pixel for pixel the same.
    bool changed(const SDL_Surface* surface);

  private:
    std::vector<unsigned char> pixels_;
    int w_ = -1;
    int h_ = -1;
    int pitch_ = -1;
};

#ifdef __EMSCRIPTEN__
// The web build's entry point: banner, storage, game, overlay, then the browser's frame loop.
// Returns at once; the loop runs on in the browser.
void run_web();
#endif

} // namespace romika
