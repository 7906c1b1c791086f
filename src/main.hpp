// Entry points: the desktop `main` and, in the web build, `run_web`.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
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

// The session file as the web build finds it after a reload: `stored`, what the browser's
// storage kept, followed by the rows of `saved`, the copy put aside as the page closed, that
// `stored` lacks (a row that occurs n times in `saved` and m times in `stored` is added n - m
// times), in their order. The first line of each is the header; with `stored` empty the
// result is `saved` unchanged. Rows end with CR LF.
std::string merge_session_rows(const std::string& stored, const std::string& saved);

#ifdef __EMSCRIPTEN__
// The web build's entry point: banner, storage, game, overlay, then the browser's frame loop.
// Returns at once; the loop runs on in the browser.
void run_web();
#endif

} // namespace romika
