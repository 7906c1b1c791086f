#include "main.hpp"

#include "game.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>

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

} // namespace romika

#ifdef ROMIKA_PROGRAM
#ifndef __EMSCRIPTEN__
int main() { return romika::desktop_main(); }
#endif
#endif
