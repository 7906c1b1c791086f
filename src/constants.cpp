#include "constants.hpp"

#include <algorithm>

namespace romika {

std::string_view state_word(Screen screen) {
    switch (screen) {
    case Screen::menu:
        return GAME_STATES::MENU;
    case Screen::playing:
        return GAME_STATES::PLAYING;
    case Screen::feedback:
        return GAME_STATES::FEEDBACK;
    case Screen::level_complete:
        return GAME_STATES::LEVEL_COMPLETE;
    case Screen::game_complete:
        return GAME_STATES::GAME_COMPLETE;
    case Screen::license:
        return GAME_STATES::LICENSE;
    case Screen::records:
        return GAME_STATES::RECORDS;
    }
    return GAME_STATES::MENU;
}

std::optional<Screen> screen_of_word(std::string_view word) {
    for (const Screen screen : ALL_SCREENS) {
        if (state_word(screen) == word) {
            return screen;
        }
    }
    return std::nullopt;
}

ScreenSize screen_size_for_desktop(int desktop_width, int desktop_height) {
    // The lower bounds win: on a small desktop the window may exceed it rather than shrink
    // the layout below what the board needs.
    return {std::min(1440, std::max(1100, desktop_width - 60)),
            std::min(900, std::max(740, desktop_height - 90))};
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
