// Entry points: the desktop `main` and, in the web build, `run_web`.
#pragma once

#include <ostream>

namespace romika {

// The five-line start-up banner.
void print_banner(std::ostream& out);

// The desktop program: banner, game, frame loop, clean-up. Returns the exit status: 0 after a
// window close or a quit signal, 1 after a failure (named in one line on stderr).
int desktop_main();

#ifdef __EMSCRIPTEN__
// The web build's entry point: banner, storage, game, overlay, then the browser's frame loop.
// Returns at once; the loop runs on in the browser.
void run_web();
#endif

} // namespace romika
