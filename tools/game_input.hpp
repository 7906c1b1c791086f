// Input put into SDL's queue as a player would give it, and frames run as the game's loop runs
// them: for the tests, the benchmarks and the scripted player.
#pragma once

#include "game.hpp"

#include <SDL.h>

#include <string_view>

namespace romika::tools {

inline void push_key(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

inline void push_click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

inline void push_click(Point p, Uint8 button = SDL_BUTTON_LEFT) {
    push_click(p.x, p.y, button);
}

inline void push_finger(float x, float y) {
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.x = x;
    event.tfinger.y = y;
    SDL_PushEvent(&event);
}

inline void push_wheel(int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    SDL_PushEvent(&event);
}

inline void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

inline void drain_events() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// One frame as the loop runs it, without the wait.
inline bool frame(MultiSelectGame& game) {
    return game.step();
}

inline void frames(MultiSelectGame& game, int count) {
    for (int i = 0; i < count; ++i) {
        frame(game);
    }
}

// The keypad cell showing `label`, or -1.
inline int keypad_index(std::string_view label) {
    for (std::size_t i = 0; i < KEYPAD.size(); ++i) {
        if (KEYPAD[i] == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace romika::tools
