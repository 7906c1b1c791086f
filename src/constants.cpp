#include "constants.hpp"

#include <SDL.h>

#include <algorithm>

namespace romika {

ScreenSize screen_size_for_desktop(int desktop_width, int desktop_height) {
    // The lower bounds win: on a small desktop the window may exceed it rather than shrink
    // the layout below what the board needs.
    return {std::min(1440, std::max(1100, desktop_width - 60)),
            std::min(900, std::max(740, desktop_height - 90))};
}

ScreenSize get_optimal_screen_size() {
    if constexpr (IS_WEB_PLATFORM) {
        return {};
    } else {
        // SDL is left initialised on purpose: the game's constructor initialises it again and
        // shuts it down at the end of the run.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return {};
        }
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
            return {};
        }
        return screen_size_for_desktop(mode.w, mode.h);
    }
}

Settings Settings::for_screen(int width, int height) {
    Settings s;
    s.SCREEN_WIDTH = width;
    s.SCREEN_HEIGHT = height;
    s.FONT_SIZE_LARGE = std::max(52, static_cast<int>(height * 0.075));
    s.FONT_SIZE_MEDIUM = std::max(38, static_cast<int>(height * 0.055));
    s.FONT_SIZE_SMALL = std::max(28, static_cast<int>(height * 0.038));
    return s;
}

const Settings& get_settings() {
    static const Settings settings = [] {
        const ScreenSize size = get_optimal_screen_size();
        return Settings::for_screen(size.width, size.height);
    }();
    return settings;
}

LevelConfig get_level_config(int level_index) {
    if (level_index <= 5) {
        return {4, {4}};
    }
    if (level_index <= 11) {
        return {6, {3, 3}};
    }
    if (level_index <= 16) {
        return {8, {4, 4}};
    }
    return {10, {3, 3, 4}};
}

} // namespace romika
