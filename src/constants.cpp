#include "constants.hpp"

#include <algorithm>
#include <cmath>

namespace romika {

std::string_view state_word(Screen screen) {
    static_assert(
        [] {
            for (std::size_t i = 0; i < GAME_STATES.size(); ++i) {
                if (static_cast<std::size_t>(GAME_STATES[i].screen) != i) {
                    return false;
                }
            }
            return true;
        }(),
        "GAME_STATES lists the screens in the order of the enum");
    const auto index = static_cast<std::size_t>(screen);
    return index < GAME_STATES.size() ? GAME_STATES[index].word : GAME_STATES.front().word;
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

ScreenSize window_size_for_work_area(ScreenSize work_area, ScreenSize frame) {
    const ScreenSize rule = screen_size_for_desktop(work_area.width, work_area.height);
    return {
        std::max(MINIMUM_WINDOW_SIZE.width, std::min(rule.width, work_area.width - frame.width)),
        std::max(MINIMUM_WINDOW_SIZE.height,
                 std::min(rule.height, work_area.height - frame.height))};
}

Settings Settings::for_window(ScreenSize pixels, double scale) {
    if (!(scale > 0.0)) {
        scale = 1.0;
    }
    const int layout_width = static_cast<int>(std::lround(pixels.width / scale));
    const int layout_height = static_cast<int>(std::lround(pixels.height / scale));
    // The fonts grow with the height, from the 740-line sizes to the 900-line ones, but no
    // further than the width allows: the guide's longest line, 42 pixels in from the left, is
    // about 1.22 times the height its small font belongs to (890 pixels at 740 lines), and a
    // window holds it with as much room on the right while that height is at most
    // (width - 84) * 4 / 5. No size the desktop rule gives is narrower than that.
    const int font_height = std::min({layout_height, 900, (layout_width - 84) * 4 / 5});
    const Settings fonts = for_screen(pixels.width, font_height);
    Settings s = fonts;
    s.SCREEN_HEIGHT = pixels.height;
    s.SCALE = scale;
    s.FONT_SIZE_LARGE = s.px(fonts.FONT_SIZE_LARGE);
    s.FONT_SIZE_MEDIUM = s.px(fonts.FONT_SIZE_MEDIUM);
    s.FONT_SIZE_SMALL = s.px(fonts.FONT_SIZE_SMALL);
    return s;
}

ScreenSize Settings::layout_size() const {
    return {static_cast<int>(std::lround(SCREEN_WIDTH / SCALE)),
            static_cast<int>(std::lround(SCREEN_HEIGHT / SCALE))};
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
