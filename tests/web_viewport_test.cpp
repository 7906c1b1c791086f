// The web game follows the page's viewport: a wide one keeps the 1440 x 900 screen, an upright
// one gets an upright screen, and turning the device mid-game lays the board out again around
// the same trial.
#include "page_double.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace romika {
namespace {

using namespace romika::testing;

TEST(WebScreen, wide_viewports_keep_the_desktop_screen_and_upright_ones_get_their_shape) {
    struct Case {
        double w, h;
        ScreenSize screen;
    };
    const Case cases[] = {
        {1440, 900, {1440, 900}},
        {1024, 768, {1440, 900}},
        {844, 390, {1440, 900}},
        {500, 500, {1440, 900}}, // square: not taller than wide
        {360, 740, {563, 1157}}, // phones: shown at 0.64
        {390, 844, {609, 1318}},
        {768, 1024, {1024, 1365}}, // a tablet: shown at 0.75
        {300, 900, {480, 1440}},   // very narrow: never below 480 wide
        {200, 900, {480, 1440}},   // and never more than three times as tall as wide
        {1, 1600, {480, 1440}},    // a sliver
        {0, 900, {1440, 900}},     // no viewport at all
        {360, std::numeric_limits<double>::infinity(), {1440, 900}}, // nonsense
        {std::nan(""), 900, {1440, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web_screen_for_viewport(c.w, c.h), c.screen) << c.w << "x" << c.h;
    }
}

// The sizes a finger and older eyes need, in CSS pixels, from the screen's own rectangles at
// the scale that fits it into the viewport.
TEST(WebScreen, upright_keys_and_texts_are_large_enough_at_the_scale_that_fits) {
    struct Case {
        double w, h;
        int min_cell;     // keypad cell, both sides
        double min_label; // the key labels' 49 px
        double min_text;  // the header's smallest text, 30 px on the page
    };
    for (const Case c :
         {Case{360, 740, 100, 24, 18}, Case{390, 844, 100, 24, 18}, Case{768, 1024, 180, 32, 22}}) {
        const ScreenSize screen = web_screen_for_viewport(c.w, c.h);
        const double scale = std::min(c.w / screen.width, c.h / screen.height);
        Settings settings = Settings::for_screen(1440, 900); // the fonts of the 900-high screen
        settings.SCREEN_WIDTH = screen.width;
        settings.SCREEN_HEIGHT = screen.height;
        const BoardLayout layout = compute_board_layout(settings, 12, Game::GRID_COLUMNS);
        const Rect cell = layout.cell_rects.front();
        EXPECT_GE(cell.w * scale, c.min_cell) << c.w << "x" << c.h;
        EXPECT_GE(cell.h * scale, c.min_cell) << c.w << "x" << c.h;
        EXPECT_GE(settings.FONT_SIZE_MEDIUM * scale, c.min_label) << c.w << "x" << c.h;
        EXPECT_GE(30 * scale, c.min_text) << c.w << "x" << c.h;
        // The board, from the prompt's top to the last row's bottom, fills most of the height.
        const double board = (layout.cell_rects.back().bottom() - layout.prompt_rect.y) * scale;
        EXPECT_GE(board, 0.8 * c.h) << c.w << "x" << c.h;
        EXPECT_LE(screen.width * scale, c.w + 0.5);
        EXPECT_LE(screen.height * scale, c.h + 0.5);
    }
}

class TurningDevice : public WebGameTest {
  protected:
    void set_viewport(double w, double h) {
        CanvasMetrics m;
        m.viewportWidth = w;
        m.viewportHeight = h;
        page->metrics = m;
    }
};

TEST_F(TurningDevice, a_turn_mid_number_lays_the_board_out_again_and_keeps_the_trial) {
    set_viewport(1440, 900);
    reach("playing");
    ASSERT_EQ(game->settings().SCREEN_WIDTH, 1440);
    const Trial* trial = game->level_manager.get_current_trial();
    const std::vector<std::string> digits = trial->digits;
    dial_next_digit(*game);
    push_key(SDLK_DOWN); // the focus on "4"
    frame(*game);
    const LevelInfo before = game->level_manager.get_level_info();

    set_viewport(390, 844); // upright
    frame(*game);
    ASSERT_EQ(game->settings().SCREEN_WIDTH, 609);
    ASSERT_EQ(game->settings().SCREEN_HEIGHT, 1318);
    EXPECT_EQ(game->settings().FONT_SIZE_MEDIUM, 49); // the fonts keep their sizes
    EXPECT_EQ(game->screen->w, 609);
    EXPECT_EQ(game->screen->h, 1318);
    Settings upright = game->settings();
    EXPECT_EQ(game->state().cell_rects, compute_board_layout(upright, 12, 3).cell_rects);
    EXPECT_EQ(game->state().keyboard_focus_index, 3);
    EXPECT_EQ(game->level_manager.get_current_trial()->digits, digits);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 1);
    EXPECT_EQ(game->level_manager.get_level_info(), before);
    EXPECT_TRUE(game->state().session_active);
    // The page is handed the new rectangles at once.
    const OverlayPayload shown = payload();
    ASSERT_EQ(shown.contentBlocks.size(), 13u);
    EXPECT_EQ(shown.contentBlocks[0].w, game->state().prompt_rect->w);
    EXPECT_EQ(shown.contentBlocks[5].x, game->state().cell_rects[4].x);
    EXPECT_EQ(shown.contentBlocks[5].y, game->state().cell_rects[4].y);

    // A key pressed on the new board counts where it lies; a resize of the same
    // orientation changes nothing.
    dial_next_digit(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 2);
    set_viewport(360, 740);
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 609);

    set_viewport(844, 390); // back on its side
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440);
    EXPECT_EQ(game->screen->w, 1440);
    EXPECT_EQ(game->state().cell_rects[0], (Rect{140, 274, 377, 130}));
    dial_next_digit(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 3);
    EXPECT_EQ(game->level_manager.get_level_info().misses, 0);
}

TEST_F(TurningDevice, a_page_without_a_viewport_keeps_the_wide_screen) {
    reach("playing");
    frames(*game, 3);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440);
    EXPECT_EQ(game->settings().SCREEN_HEIGHT, 900);
}

} // namespace
} // namespace romika
