#include "main.hpp"

#include "game.hpp"
#include "language.hpp"
#include "platform_utils.hpp"

#include <SDL.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#ifdef __EMSCRIPTEN__
#include "browser_storage.hpp"
#include "web_dom_overlay.hpp"
#include "web_frame_pacer.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>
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
            game->stop_session();
        } catch (...) {
            std::cerr << "romika: the session could not be finished\n";
        }
    }
    MultiSelectGame::shutdown_media();
}

} // namespace

int desktop_main() {
    attach_console_output();
    // `main` is the program's own on every system (on Windows SDL_MAIN_HANDLED keeps SDL from
    // renaming it; cmake/windows.cmake), so SDL is told that it may start.
    SDL_SetMainReady();
    configure_process();
    // Our own handlers for SIGINT, SIGTERM and SIGHUP, so all three end the game alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_quit_signal_handlers();
    if (!environment_names_a_display()) {
        print_banner(std::cout);
        std::cerr << "romika: " << NO_DISPLAY_MESSAGE << '\n';
        return 1;
    }
    // Before the display is first asked for its size: Windows reports a scaled one to programs
    // that are not DPI-aware.
    setup_media_environment();
    get_settings();
    print_banner(std::cout);

    std::unique_ptr<Game> game;
    int status = 0;
    std::string failure;
    try {
        game = std::make_unique<Game>();
        // Logging off ends a Windows program right after telling its window: the session is
        // written there and then.
        watch_session_end(game->window(), [running = game.get()] {
            try {
                running->stop_session();
            } catch (...) {
                // The clean-up on the way out tries again and says so if it fails.
            }
        });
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
    quit_finished();
    return status;
}

} // namespace romika

#ifdef __EMSCRIPTEN__

namespace romika {
namespace {

struct WebRun {
    PageRowSink rows; // outlives the game that writes to it
    std::unique_ptr<Game> game;
    WebLoop loop{FPS};
    bool ended = false;
};

WebRun& web_run() {
    static WebRun run;
    return run;
}

void finish_session_quietly(WebRun& run) {
    if (run.game) {
        try {
            run.game->stop_session();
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

// The loop asleep asks for animation frames again.
void wake_web_loop() {
    WebRun& run = web_run();
    if (!run.ended && run.loop.wake()) {
        emscripten_resume_main_loop();
    }
}

// SDL's own handlers on the canvas and the window queue the keys, presses, touches and window
// events; each wakes the loop as it is queued.
int wake_on_event(void*, SDL_Event* event) {
    if (event != nullptr && event_wakes_loop(*event)) {
        wake_web_loop();
    }
    return 0;
}

// A key's release goes to whatever has the focus by then: a key that opens one of the page's
// dialogs is let go over the dialog, and SDL, which never hears of it, would take the next
// press of that key for the held key repeating (and repeats are no presses).
EM_BOOL release_keys_on_blur(int, const EmscriptenFocusEvent*, void*) {
    SDL_ResetKeyboard();
    return EM_FALSE;
}

void start_game(WebRun& run) {
    configure_process();
    // Keys reach the game while its canvas has the focus; the page's buttons and the
    // browser's shortcuts keep theirs.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    emscripten_set_blur_callback("#canvas", nullptr, EM_FALSE, release_keys_on_blur);
    EngineOptions options;
    options.rows = &run.rows;
    run.game = std::make_unique<Game>(web_engine_options(options, browser_page_host()));
    apply_web_dom_overlay(*run.game);
    SDL_AddEventWatch(wake_on_event, nullptr);
}

// One browser callback: at most one display refresh's worth of game frames; then no more
// callbacks until something wakes the loop, if the game has nothing to do.
void web_frame() {
    WebRun& run = web_run();
    if (run.ended) {
        return;
    }
    try {
        if (!run.game) {
            start_game(run);
        }
        switch (run.loop.on_animation_frame(*run.game, emscripten_get_now())) {
        case WebLoop::Next::frame:
            break;
        case WebLoop::Next::sleep:
            emscripten_pause_main_loop();
            break;
        case WebLoop::Next::end:
            end_web_run(run);
            break;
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
    // fps 0: the browser's animation frames; the pacer holds the game to 60 frames a second.
    // Each callback returns to the browser, which is the loop's pause between frames.
    emscripten_set_main_loop(web_frame, 0, 0);
}

} // namespace romika

// The guide's text, for the page's own guide dialog (the game's guide needs a keyboard).
extern "C" EMSCRIPTEN_KEEPALIVE const char* romika_guide_text() {
    return romika::LICENSE_TEXT.data(); // a literal: ends with its zero
}

// What the page reads of the game (its action words, the feedback texts' tones, the record's
// members), as JSON text that lasts as long as the program.
extern "C" EMSCRIPTEN_KEEPALIVE const char* romika_page_table() {
    static const std::string table = romika::page_table_json(romika::LanguageManager());
    return table.c_str();
}

// Where the page puts the header over the board of the game's current screen
// (page_frame_json), as JSON text that lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* romika_page_frame() {
    static std::string frame;
    const romika::WebRun& run = romika::web_run();
    frame = run.game ? romika::page_frame_json(run.game->settings(), run.game->config.GRID_COLUMNS)
                     : romika::page_frame_json(romika::Settings{}, romika::Game::GRID_COLUMNS);
    return frame.c_str();
}

// Called by the page when the tab is closed or reloaded: the running session is written as
// "stopped" (the page then puts the rows not yet in its storage aside).
extern "C" EMSCRIPTEN_KEEPALIVE void romika_page_hidden() {
    romika::finish_session_quietly(romika::web_run());
}

// Called by the page whenever the game must look again: an action word queued, the window
// resized or turned, the tab shown again. The loop sleeps while nothing changes.
extern "C" EMSCRIPTEN_KEEPALIVE void romika_wake() {
    romika::wake_web_loop();
}

// For the page's tests and measurements: the game frames run so far, and whether the loop
// sleeps (which it does only once its frames have taken in everything that woke it).
extern "C" EMSCRIPTEN_KEEPALIVE double romika_frames() {
    return static_cast<double>(romika::web_run().loop.frames_run());
}

extern "C" EMSCRIPTEN_KEEPALIVE int romika_loop_asleep() {
    return romika::web_run().loop.asleep() ? 1 : 0;
}

#endif // __EMSCRIPTEN__

#ifdef ROMIKA_PROGRAM
#ifdef __EMSCRIPTEN__
int main() {
    romika::run_web();
    return 0;
}
#else
int main() {
    return romika::desktop_main();
}
#endif
#endif
