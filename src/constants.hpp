// Fixed settings of the game: frame rate, palette, font sizes, the screens and their state
// words, and the level table.
#pragma once

#include "types.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace romika {

#ifdef __EMSCRIPTEN__
inline constexpr bool IS_WEB_PLATFORM = true;
#else
inline constexpr bool IS_WEB_PLATFORM = false;
#endif

inline constexpr int FPS = 60;
inline constexpr int FEEDBACK_DURATION = 72;
// How long a feedback message stays readable at least, unless the next press replaces it: 3 s,
// long enough for a slow reader. Counted as FEEDBACK_DURATION is, so the box is drawn in the
// 180 frames from the press's on. The game's flow keeps its own countdown (FEEDBACK_DURATION).
inline constexpr int FEEDBACK_DISPLAY_FRAMES = 3 * FPS + 1;
inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int TRIALS_PER_LEVEL = 3;

inline constexpr std::array<std::string_view, 12> KEYPAD = {"1", "2", "3", "4", "5", "6",
                                                            "7", "8", "9", "*", "0", "#"};

// The palette. Every text stands out from what lies behind it by at least 4.5 : 1, and every
// edge of a key, panel or dialog, the focus ring and the records chart's marks by at least
// 3 : 1 (the README lists each pairing); the greens, reds, blues and the ring's orange are the
// calm hues of the first palette, deepened until they do. The page's style sheets use the same
// values (tests/ui_contrast_test.cpp holds both to the floors).
namespace COLORS {
inline constexpr Color WHITE{255, 255, 255};
inline constexpr Color BLACK{48, 50, 62};
inline constexpr Color DARK_GRAY{95, 99, 118};
inline constexpr Color LIGHT_GRAY{236, 238, 246}; // the records chart's faint grid lines
inline constexpr Color BACKGROUND{248, 249, 252};
inline constexpr Color PANEL{236, 240, 250};
inline constexpr Color PANEL_BORDER{117, 139, 189};
inline constexpr Color SUCCESS{51, 120, 79};
inline constexpr Color ERROR{190, 58, 58};
inline constexpr Color ACCENT{196, 123, 6};
inline constexpr Color HEADER{88, 112, 160};
inline constexpr Color SOFT_BLUE{238, 242, 251};
} // namespace COLORS

// The screens of the game. The code works with these; the state words of GAME_STATES are what
// tests, logs and the page see.
enum class Screen { menu, playing, feedback, level_complete, game_complete, license, records };

struct ScreenWord {
    Screen screen;
    std::string_view word;
};

// The state table: every screen with its word, in the order of the enum.
inline constexpr std::array<ScreenWord, 7> GAME_STATES = {{
    {Screen::menu, "menu"},
    {Screen::playing, "playing"},
    {Screen::feedback, "feedback"},
    {Screen::level_complete, "level_complete"},
    {Screen::game_complete, "game_complete"},
    {Screen::license, "license"}, // the guide
    {Screen::records, "records"},
}};

// Every screen, in the order of the enum.
inline constexpr std::array<Screen, GAME_STATES.size()> ALL_SCREENS = [] {
    std::array<Screen, GAME_STATES.size()> screens{};
    for (std::size_t i = 0; i < GAME_STATES.size(); ++i) {
        screens[i] = GAME_STATES[i].screen;
    }
    return screens;
}();

// The one place where screens and their state words meet.
std::string_view state_word(Screen screen);
std::optional<Screen> screen_of_word(std::string_view word);

struct ScreenSize {
    int width = 1440;
    int height = 900;
    friend constexpr bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// The size-dependent settings. The run's own come from the display probe (`get_settings` in
// platform_utils); tests build their own with `Settings::for_screen` to look at other sizes.
//
// SCREEN_WIDTH, SCREEN_HEIGHT and the font sizes are in the surface's own pixels. SCALE is how
// many of those make one pixel of the layout: 2 on a display set to 200 %, where the screen is
// laid out as one half its size and drawn at twice the size, every text rendered at twice the
// pixel size rather than enlarged afterwards. Every length of the layout is written for a
// scale of 1 and goes through `px`.
struct Settings {
    int SCREEN_WIDTH = 1440;
    int SCREEN_HEIGHT = 900;
    int FONT_SIZE_LARGE = 67;
    int FONT_SIZE_MEDIUM = 49;
    int FONT_SIZE_SMALL = 34;
    double SCALE = 1.0;

    // A length of the layout in surface pixels.
    int px(int length) const {
        return SCALE == 1.0 ? length : static_cast<int>(std::lround(length * SCALE));
    }

    static Settings for_screen(int width, int height);
    // A window of `pixels` surface pixels at `scale`: laid out as a screen of pixels / scale,
    // drawn at the scale. The fonts follow the layout's height as on a screen of that size,
    // but stop growing at the 900-pixel sizes (the header bar is made for those) and where
    // the guide's lines would no longer fit across.
    static Settings for_window(ScreenSize pixels, double scale);
    // The window's size in layout pixels.
    ScreenSize layout_size() const;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The desktop rule: 60 px narrower and 90 px lower than the desktop, within 1100x740..1440x900.
ScreenSize screen_size_for_desktop(int desktop_width, int desktop_height);

// The smallest window, in layout pixels, at which no key is cut and every screen shows all of
// its texts. Below 693 lines the fonts stay at their floors, 52, 38 and 28 (at most 53, 39
// and 28 at 980 columns):
// - 600 high leaves each of the four key rows 62 pixels, room for a key label of the medium
//   size with the key's outline, and keeps the menu's lines apart;
// - 980 wide holds the widest line of any screen, the guide's longest at the small size,
//   which ends 932 pixels from the left edge, with about its left margin (42) on the right.
// tests/engine_window_test.cpp draws every screen at this size and at larger ones.
inline constexpr ScreenSize MINIMUM_WINDOW_SIZE{980, 600};

// The window's first size, in layout pixels: the desktop rule applied to the work area (the
// display less its taskbars and panels), then shrunk where the window with the frame around
// it (title bar and borders) would not fit there, but never below MINIMUM_WINDOW_SIZE.
ScreenSize window_size_for_work_area(ScreenSize work_area, ScreenSize frame);

struct LevelConfig {
    int length = 4;
    std::vector<int> grouping;
};

LevelConfig get_level_config(int level_index);

} // namespace romika
