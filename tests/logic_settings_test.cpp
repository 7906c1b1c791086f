// The fixed settings: the desktop size rule, the font sizes and the state words.
#include "constants.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

struct DesktopCase {
    int desktop_width;
    int desktop_height;
    ScreenSize screen;
};

TEST(ScreenSize, desktop_rule_keeps_margins_within_fixed_bounds) {
    const DesktopCase cases[] = {
        {1920, 1080, {1440, 900}}, // large desktop: the upper bounds
        {1500, 990, {1440, 900}},  // exactly 60 wider and 90 higher than the maximum
        {1440, 900, {1380, 810}},  // 900 high gives 810
        {1366, 768, {1306, 740}},  // 768 high: 678 is raised to the lower bound
        {1161, 831, {1101, 741}},  {1160, 830, {1100, 740}},
        {1024, 600, {1100, 740}}, // narrower than 1100: the window is wider than the desktop
        {800, 480, {1100, 740}},   {0, 0, {1100, 740}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen_size_for_desktop(c.desktop_width, c.desktop_height), c.screen)
            << c.desktop_width << "x" << c.desktop_height;
    }
}

struct WorkAreaCase {
    ScreenSize work_area; // layout pixels
    ScreenSize frame;     // title bar and borders around the window
    ScreenSize window;
};

// The rule on the work area: today's sizes wherever it leaves room for them with the frame,
// the room there is below that, and never less than the smallest window.
TEST(ScreenSize, first_window_fits_the_work_area_with_its_frame) {
    const WorkAreaCase cases[] = {
        {{1920, 1080}, {0, 0}, {1440, 900}},  // a large screen: today's size
        {{1920, 1040}, {2, 25}, {1440, 900}}, // a 40-pixel taskbar changes nothing
        {{1160, 830}, {0, 0}, {1100, 740}},   // exactly the rule's margins
        {{1024, 768}, {2, 25}, {1022, 740}},  // narrower than 1100: as wide as there is room
        {{1280, 720}, {2, 25}, {1220, 695}},  // lower than 740 with the title bar
        {{1366, 728}, {2, 25}, {1306, 703}},  // 1366 x 768 less a 40-pixel taskbar
        {{1920, 1080}, {0, 0}, {1440, 900}},  // 3840 x 2160 at 200 %, in layout pixels
        {{800, 600}, {2, 25}, {980, 600}},    // smaller than the smallest window: that one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window_size_for_work_area(c.work_area, c.frame), c.window)
            << c.work_area.width << "x" << c.work_area.height << " less " << c.frame.width << "x"
            << c.frame.height;
    }
}

// At scale 1 and the heights the rule gives, a window's settings are the screen's own; at 2
// every size doubles, the fonts too, and the layout is that of half the pixels.
TEST(Settings, a_window_at_a_scale_is_the_layout_of_its_pixels_divided_by_it) {
    for (int h = 600; h <= 900; ++h) {
        EXPECT_EQ(Settings::for_window({1300, h}, 1.0), Settings::for_screen(1300, h)) << h;
    }
    const Settings twice = Settings::for_window({2880, 1800}, 2.0);
    EXPECT_EQ((ScreenSize{twice.SCREEN_WIDTH, twice.SCREEN_HEIGHT}), (ScreenSize{2880, 1800}));
    EXPECT_EQ(twice.layout_size(), (ScreenSize{1440, 900}));
    EXPECT_EQ(twice.FONT_SIZE_LARGE, 134);
    EXPECT_EQ(twice.FONT_SIZE_MEDIUM, 98);
    EXPECT_EQ(twice.FONT_SIZE_SMALL, 68);
    EXPECT_EQ(twice.px(126), 252);
    const Settings quarter_more = Settings::for_window({1800, 1125}, 1.25);
    EXPECT_EQ(quarter_more.layout_size(), (ScreenSize{1440, 900}));
    EXPECT_EQ(quarter_more.FONT_SIZE_LARGE, 84); // 67 at 125 %
    // A maximised window's text stops at the 900-pixel sizes: the header is made for them.
    const Settings tall = Settings::for_window({1920, 1050}, 1.0);
    EXPECT_EQ(tall.FONT_SIZE_LARGE, 67);
    EXPECT_EQ(tall.FONT_SIZE_SMALL, 34);
}

struct FontCase {
    int height;
    int large;
    int medium;
    int small;
};

TEST(Settings, font_sizes_are_truncated_products_raised_to_their_bounds) {
    const FontCase cases[] = {
        {900, 67, 49, 34}, // from 67.5, 49.5, 34.2
        {810, 60, 44, 30},
        {740, 55, 40, 28}, // from 55.5, 40.7, 28.12
        {600, 52, 38, 28}, // below the game's range the lower bounds take over
    };
    for (const auto& c : cases) {
        const Settings s = Settings::for_screen(1300, c.height);
        EXPECT_EQ(s.SCREEN_WIDTH, 1300);
        EXPECT_EQ(s.SCREEN_HEIGHT, c.height);
        EXPECT_EQ(s.FONT_SIZE_LARGE, c.large) << "height " << c.height;
        EXPECT_EQ(s.FONT_SIZE_MEDIUM, c.medium) << "height " << c.height;
        EXPECT_EQ(s.FONT_SIZE_SMALL, c.small) << "height " << c.height;
    }
}

TEST(Settings, font_sizes_match_exact_arithmetic_over_every_possible_height) {
    for (int h = 740; h <= 900; ++h) {
        const Settings s = Settings::for_screen(1440, h);
        EXPECT_EQ(s.FONT_SIZE_LARGE, h * 75 / 1000) << "height " << h;
        EXPECT_EQ(s.FONT_SIZE_MEDIUM, h * 55 / 1000) << "height " << h;
        EXPECT_EQ(s.FONT_SIZE_SMALL, h * 38 / 1000) << "height " << h;
    }
}

TEST(Screens, each_has_its_state_word_and_back) {
    const std::pair<Screen, std::string_view> words[] = {
        {Screen::menu, "menu"},
        {Screen::playing, "playing"},
        {Screen::feedback, "feedback"},
        {Screen::level_complete, "level_complete"},
        {Screen::game_complete, "game_complete"},
        {Screen::license, "license"},
        {Screen::records, "records"},
    };
    static_assert(std::size(words) == ALL_SCREENS.size());
    for (const auto& [screen, word] : words) {
        EXPECT_EQ(state_word(screen), word);
        EXPECT_EQ(screen_of_word(word), screen);
    }
    EXPECT_EQ(screen_of_word("guide"), std::nullopt);
    EXPECT_EQ(screen_of_word(""), std::nullopt);
}

} // namespace
} // namespace romika
