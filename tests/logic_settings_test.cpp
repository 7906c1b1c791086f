// The fixed settings: the desktop size rule, the probe and the font sizes.
#include "constants.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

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

// Drops SDL video so the probe has to initialise it itself with the given driver.
class ScreenProbe : public ::testing::Test {
  protected:
    void use_driver(const char* driver) {
        for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++i) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        setenv("SDL_VIDEODRIVER", driver, 1);
    }
    void TearDown() override { setenv("SDL_VIDEODRIVER", saved_.c_str(), 1); }

  private:
    std::string saved_ = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "dummy";
};

TEST_F(ScreenProbe, without_a_usable_display_the_screen_is_1440_by_900) {
    use_driver("no_such_video_driver");
    EXPECT_EQ(get_optimal_screen_size(), (ScreenSize{1440, 900}));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(ScreenProbe, reads_the_desktop_mode_and_leaves_video_initialised_for_the_game) {
    use_driver("dummy");
    const ScreenSize probed = get_optimal_screen_size();
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    EXPECT_EQ(probed, screen_size_for_desktop(mode.w, mode.h));

    // Already initialised: the probe reuses it and reads the same size.
    EXPECT_EQ(get_optimal_screen_size(), probed);
}

TEST_F(ScreenProbe, run_settings_are_computed_once_from_the_probe) {
    use_driver("dummy");
    const Settings& first = get_settings();
    const Settings expected = Settings::for_screen(first.SCREEN_WIDTH, first.SCREEN_HEIGHT);
    EXPECT_EQ(first.FONT_SIZE_LARGE, expected.FONT_SIZE_LARGE);
    EXPECT_EQ(first.FONT_SIZE_MEDIUM, expected.FONT_SIZE_MEDIUM);
    EXPECT_EQ(first.FONT_SIZE_SMALL, expected.FONT_SIZE_SMALL);
    EXPECT_EQ((ScreenSize{first.SCREEN_WIDTH, first.SCREEN_HEIGHT}), get_optimal_screen_size());

    use_driver("no_such_video_driver"); // a second call must not probe again
    EXPECT_EQ(&get_settings(), &first);
    EXPECT_EQ(get_settings().SCREEN_WIDTH, first.SCREEN_WIDTH);
}

} // namespace
} // namespace romika
