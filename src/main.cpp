#include "main.hpp"

#include "game.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace romika {

void print_banner(std::ostream& out) {
    const std::string rule(60, '=');
    out << rule << '\n'
        << GAME_TITLE << '\n'
        << GAME_SUBTITLE << '\n'
        << rule << '\n'
        << "현재 플랫폼: " << get_platform() << '\n';
    out.flush();
}

namespace {

// Writes a running session as "stopped" and shuts the media layer down; never throws, since
// it runs on the way out of every path.
void clean_up(MultiSelectGame* game) {
    if (game != nullptr) {
        try {
            game->_finish_session("stopped");
        } catch (...) {
            std::cerr << "romika: the session could not be finished\n";
        }
    }
    MultiSelectGame::shutdown_media();
}

} // namespace

int desktop_main() {
    // Our own handlers for SIGINT, SIGTERM and SIGHUP, so all three end the game alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_quit_signal_handlers();
    get_settings();
    print_banner(std::cout);

    std::unique_ptr<Game> game;
    int status = 0;
    std::string failure;
    try {
        game = std::make_unique<Game>();
        game->run();
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    } catch (...) {
        failure = "unknown failure";
        status = 1;
    }
    clean_up(game.get());
    game.reset(); // reports session rows that could not be saved, if any
    if (status != 0) {
        std::cerr << "romika: " << failure << '\n';
    }
    return status;
}

// ---- The web frame loop's parts -------------------------------------------------------------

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
    if (elapsed > 0) {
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

bool ShownFrame::changed(const SDL_Surface* surface) {
    if (surface == nullptr || surface->pixels == nullptr || surface->pitch <= 0 ||
        surface->h <= 0) {
        return true;
    }
    const std::size_t size =
        static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
    if (surface->w == w_ && surface->h == h_ && surface->pitch == pitch_ &&
        pixels_.size() == size && std::memcmp(pixels_.data(), pixels, size) == 0) {
        return false;
    }
    pixels_.assign(pixels, pixels + size);
    w_ = surface->w;
    h_ = surface->h;
    pitch_ = surface->pitch;
    return true;
}

} // namespace romika

#ifdef __EMSCRIPTEN__

// ---- The web entry point --------------------------------------------------------------------

// The session file lives in the browser's IndexedDB, mounted at `dir`. Loading it is
// asynchronous; the game starts only once it has finished, so that earlier rows are kept.
EM_JS(void, romika_js_mount_storage, (const char* dir), {
    var storage = {state : "loading", busy : false, again : false};
    Module["romikaStorage"] = storage;
    try {
        var path = UTF8ToString(dir);
        try {
            FS.mkdir(path);
        } catch (e) {
            // already there
        }
        FS.mount(IDBFS, {}, path);
        FS.syncfs(true, function(err) { storage.state = err ? "failed" : "ready"; });
    } catch (e) {
        storage.state = "failed";
    }
});

// 0 while loading, 1 once loaded, 2 when there is no usable storage.
EM_JS(int, romika_js_storage_state, (), {
    var storage = Module["romikaStorage"];
    if (!storage) {
        return 2;
    }
    return storage.state == "loading" ? 0 : (storage.state == "ready" ? 1 : 2);
});

// Writes the file system back to IndexedDB. Only after a successful load: persisting what
// failed to load would wipe the stored rows. One write at a time; a request that comes while
// one runs is made once it has finished.
EM_JS(void, romika_js_persist_storage, (), {
    var storage = Module["romikaStorage"];
    if (!storage || storage.state != "ready") {
        return;
    }
    if (storage.busy) {
        storage.again = true;
        return;
    }
    var run = function() {
        storage.busy = true;
        try {
            FS.syncfs(false, function(err) {
                if (storage.again) {
                    storage.again = false;
                    run();
                } else {
                    storage.busy = false;
                }
            });
        } catch (e) {
            storage.busy = false;
        }
    };
    run();
});

namespace romika {
namespace {

// IndexedDB that never answers: play on without keeping the rows.
constexpr double STORAGE_WAIT_MS = 10000;

struct WebRun {
    std::unique_ptr<Game> game;
    WebFramePacer pacer{FPS};
    ShownFrame shown;
    double started_ms = 0;
    bool ended = false;
};

WebRun& web_run() {
    static WebRun run;
    return run;
}

void finish_session_quietly(WebRun& run) {
    if (run.game) {
        try {
            run.game->_finish_session("stopped");
        } catch (...) {
            // Nothing more can be done for the row; the clean-up goes on.
        }
    }
}

void end_web_run(WebRun& run) {
    run.ended = true;
    emscripten_cancel_main_loop();
    finish_session_quietly(run);
    MultiSelectGame::shutdown_media();
}

void start_game(WebRun& run) {
    // Keys reach the game while its canvas has the focus; the page's buttons and the
    // browser's shortcuts keep theirs.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    // A touch is one finger press; a synthetic mouse press after it would dial a second digit.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    run.game = std::make_unique<Game>();
    apply_web_dom_overlay(*run.game);
    run.game->session_logger->on_row_written = [](const std::filesystem::path&) {
        romika_js_persist_storage();
    };
    run.game->present_frame = [&shown = run.shown](SDL_Window* window, SDL_Surface* screen) {
        if (shown.changed(screen)) {
            SDL_UpdateWindowSurface(window);
        }
    };
}

// One browser callback: at most one display refresh's worth of game frames.
void web_frame() {
    WebRun& run = web_run();
    if (run.ended) {
        return;
    }
    try {
        if (!run.game) {
            if (romika_js_storage_state() == 0 &&
                emscripten_get_now() - run.started_ms < STORAGE_WAIT_MS) {
                return;
            }
            start_game(run);
        }
        const int due = run.pacer.frames_due(emscripten_get_now());
        for (int i = 0; i < due; ++i) {
            const bool running = run.game->handle_events();
            run.game->update();
            run.game->draw();
            if (!running) {
                end_web_run(run);
                return;
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        end_web_run(run);
        std::rethrow_exception(failure);
    }
}

} // namespace

void run_web() {
    print_banner(std::cout);
    WebRun& run = web_run();
    run.started_ms = emscripten_get_now();
    romika_js_mount_storage(default_log_dir().parent_path().string().c_str());
    // fps 0: the browser's animation frames; the pacer holds the game to 60 frames a second.
    // Each callback returns to the browser, which is the loop's pause between frames.
    emscripten_set_main_loop(web_frame, 0, 0);
}

} // namespace romika

// Called by the page when the tab is closed or reloaded: the running session is written as
// "stopped" (and persisted) while there is still time.
extern "C" EMSCRIPTEN_KEEPALIVE void romika_page_hidden() {
    romika::WebRun& run = romika::web_run();
    romika::finish_session_quietly(run);
}

#endif // __EMSCRIPTEN__

#ifdef ROMIKA_PROGRAM
#ifdef __EMSCRIPTEN__
int main() {
    romika::run_web();
    return 0;
}
#else
int main() { return romika::desktop_main(); }
#endif
#endif
