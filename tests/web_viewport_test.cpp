// The web game follows the page's viewport: a wide one keeps the 1440 x 900 screen, an upright
// one gets an upright screen, a low one (a phone on its side, a page zoomed in, a large text
// size) a low screen with the keys beside the number, and turning the device mid-game lays the
// board out again around the same trial.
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
        {1280, 500, {1440, 900}}, // the lowest window that keeps the desktop's screen
        {500, 500, {1440, 900}},  // square: not taller than wide
        {1280, 499, {1385, 540}}, // lower: a low screen of the viewport's shape
        {844, 390, {1169, 540}},  // phones on their side
        {658, 320, {1110, 540}},
        {640, 400, {864, 540}}, // 1280 x 800 at 200 % and 300 % zoom
        {426.7, 266.7, {864, 540}},
        {450, 400, {860, 540}},   // squarer: never narrower than the column and the keys need
        {2400, 400, {1440, 540}}, // very wide: never wider than the desktop's
        {360, 740, {563, 1157}},  // phones: shown at 0.64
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

// The scale at which the page shows a screen in a viewport, whole and as large as it fits.
double shown_scale(double w, double h, ScreenSize screen) {
    return std::min(w / screen.width, h / screen.height);
}

// The screen's layout with the fonts of the 900-high screen, which every web screen keeps.
BoardLayout web_layout(ScreenSize screen) {
    Settings settings = Settings::for_screen(1440, 900);
    settings.SCREEN_WIDTH = screen.width;
    settings.SCREEN_HEIGHT = screen.height;
    return compute_board_layout(settings, 12, Game::GRID_COLUMNS, LowBoard::own);
}

// The sizes a finger and older eyes need, in CSS pixels, from the screen's own rectangles at
// the scale that fits it into the viewport.
TEST(WebScreen, keys_and_texts_are_large_enough_at_the_scale_that_fits) {
    struct Case {
        double w, h;
        int min_cell;     // keypad cell, both sides (upright), or its height (low)
        double min_label; // the key labels' 49 px
        double min_text;  // the header's smallest text, 30 px on the page
    };
    for (const Case c :
         {Case{360, 740, 100, 24, 18}, Case{390, 844, 100, 24, 18}, Case{768, 1024, 180, 32, 22},
          Case{844, 390, 72, 24, 16}, Case{658, 320, 60, 24, 16}}) {
        const ScreenSize screen = web_screen_for_viewport(c.w, c.h);
        const double scale = shown_scale(c.w, c.h, screen);
        const BoardLayout layout = web_layout(screen);
        const Rect cell = layout.cell_rects.front();
        const bool upright = c.h > c.w;
        if (upright) {
            EXPECT_GE(cell.w * scale, c.min_cell) << c.w << "x" << c.h;
        }
        EXPECT_GE(cell.h * scale, c.min_cell) << c.w << "x" << c.h;
        EXPECT_GE(49 * scale, c.min_label) << c.w << "x" << c.h;
        EXPECT_GE(30 * scale, c.min_text) << c.w << "x" << c.h;
        if (upright) {
            // The board, from the prompt's top to the last row's bottom, fills most of the
            // height.
            const double board = (layout.cell_rects.back().bottom() - layout.prompt_rect.y) * scale;
            EXPECT_GE(board, 0.8 * c.h) << c.w << "x" << c.h;
        } else {
            // The keys take the whole height but their margins.
            const double keys =
                (layout.cell_rects.back().bottom() - layout.cell_rects[0].y) * scale;
            EXPECT_GE(keys, 0.9 * c.h) << c.w << "x" << c.h;
        }
        EXPECT_LE(screen.width * scale, c.w + 0.5);
        EXPECT_LE(screen.height * scale, c.h + 0.5);
    }
}

// Zooming the page in (the browser's Ctrl +) halves the CSS viewport: the game's texts and
// keys must then come out larger on the display, not stay as they were.
TEST(WebScreen, zooming_a_laptop_page_in_makes_the_game_larger_on_the_display) {
    const double w = 1280;
    const double h = 800;
    const ScreenSize plain = web_screen_for_viewport(w, h);
    ASSERT_EQ(plain, (ScreenSize{1440, 900}));
    const double at_100 = shown_scale(w, h, plain);
    const int plain_cell = web_layout(plain).cell_rects.front().h;
    for (const double zoom : {2.0, 3.0}) {
        const ScreenSize zoomed = web_screen_for_viewport(w / zoom, h / zoom);
        // In device pixels: the CSS scale times the zoom.
        const double on_display = shown_scale(w / zoom, h / zoom, zoomed) * zoom;
        // Every text keeps its size in the screen's pixels, so it grows with the scale.
        EXPECT_GE(on_display, 1.6 * at_100) << zoom;
        EXPECT_GE(web_layout(zoomed).cell_rects.front().h * on_display, 1.4 * plain_cell * at_100)
            << zoom;
    }
}

// The low board: the keys in a block at the right over the whole height, the header (which
// the feedback box shares) and the number stacked in the column at their left, nothing
// overlapping and everything on the screen.
TEST(WebScreen, a_low_board_puts_the_number_beside_the_keys) {
    for (const ScreenSize screen : {ScreenSize{860, 540}, ScreenSize{1110, 540},
                                    ScreenSize{1169, 540}, ScreenSize{1440, 540}}) {
        const BoardLayout layout = web_layout(screen);
        const std::string at = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        ASSERT_EQ(layout.cell_rects.size(), 12u) << at;
        const Rect keys = layout.grid_area;
        EXPECT_EQ(keys.y, 16) << at;
        EXPECT_GE(layout.cell_rects.back().bottom(), keys.bottom() - 3) << at;
        EXPECT_EQ(keys.right(), screen.width - 20) << at;
        for (std::size_t i = 0; i < 12; ++i) {
            const Rect& cell = layout.cell_rects[i];
            EXPECT_EQ(cell.h, 116) << at;
            EXPECT_GE(cell.w, 90) << at << " cell " << i;
            EXPECT_LE(cell.w, cell.h * 9 / 5) << at << " cell " << i;
            EXPECT_EQ(cell.x, keys.x + static_cast<int>(i % 3) * (cell.w + 14)) << at;
            EXPECT_EQ(cell.y, 16 + static_cast<int>(i / 3) * 130) << at;
        }
        for (const Rect& part : {layout.header_rect, layout.prompt_rect}) {
            EXPECT_EQ(part.x, 20) << at;
            EXPECT_EQ(part.right(), keys.x - 20) << at;
            EXPECT_GE(part.w, 490) << at;
        }
        EXPECT_EQ(layout.header_rect.y, 16) << at;
        EXPECT_EQ(layout.prompt_rect.y, layout.header_rect.bottom() + 14) << at;
        EXPECT_EQ(layout.prompt_rect.bottom(), screen.height - 16) << at;
        // The header: its two lines of side columns (30 px) over two lines of the longest
        // feedback text (49 px) with the box's padding; the prompt: the number's two lines.
        EXPECT_GE(layout.header_rect.h, 2 * 30 * 1.15 + 2 * 49 * 1.2 + 26 + 26) << at;
        EXPECT_GE(layout.prompt_rect.h, 2 * 49 * 1.2 + 16) << at;
    }
    // The wide board keeps the header where it always was.
    EXPECT_EQ(web_layout({1440, 900}).header_rect, (Rect{20, 16, 1400, 96}));
    EXPECT_EQ(web_layout({609, 1318}).header_rect, (Rect{20, 16, 569, 96}));
}

TEST(WebScreen, the_page_frame_names_the_shape_and_the_header) {
    Settings low = Settings::for_screen(1440, 900);
    low.SCREEN_WIDTH = 1169;
    low.SCREEN_HEIGHT = 540;
    const Rect header = compute_board_layout(low, 12, 3, LowBoard::own).header_rect;
    EXPECT_EQ(page_frame_json(low, 3),
              "{\"shape\": \"low\", \"header\": {\"x\": 20, \"y\": 16, \"w\": " +
                  std::to_string(header.w) + ", \"h\": 240}}");
    EXPECT_EQ(page_frame_json(Settings::for_screen(1440, 900), 3),
              "{\"shape\": \"wide\", \"header\": {\"x\": 20, \"y\": 16, \"w\": 1400, \"h\": 96}}");
    Settings upright = Settings::for_screen(1440, 900);
    upright.SCREEN_WIDTH = 609;
    upright.SCREEN_HEIGHT = 1318;
    EXPECT_EQ(
        page_frame_json(upright, 3),
        "{\"shape\": \"upright\", \"header\": {\"x\": 20, \"y\": 16, \"w\": 569, \"h\": 96}}");
}

class TurningDevice : public WebGameTest {
  protected:
    void set_viewport(double w, double h) {
        CanvasMetrics m;
        m.viewportWidth = w;
        m.viewportHeight = h;
        m.textScale = text_scale;
        page->metrics = m;
    }
    double text_scale = 1;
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

    set_viewport(844, 390); // on its side: the low screen, the keys beside the number
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1169);
    EXPECT_EQ(game->screen->w, 1169);
    EXPECT_EQ(game->screen->h, 540);
    EXPECT_EQ(game->state().cell_rects,
              compute_board_layout(game->settings(), 12, 3, LowBoard::own).cell_rects);
    EXPECT_GT(game->state().cell_rects[0].x, game->state().prompt_rect->right());
    dial_next_digit(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 3);

    set_viewport(1440, 900); // a wide window again: the desktop's board
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440);
    EXPECT_EQ(game->screen->h, 900);
    EXPECT_EQ(game->state().cell_rects[0], (Rect{140, 274, 377, 130}));
    dial_next_digit(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 4);
    EXPECT_EQ(game->level_manager.get_level_info().misses, 0);
}

// The browser's zoom and the reader's text size reach the game as a smaller viewport: a low
// screen, which follows the viewport's shape but not its every sliver.
TEST_F(TurningDevice, zoom_and_text_size_give_the_low_screen_and_it_follows_the_shape) {
    set_viewport(1280, 800);
    reach("playing");
    ASSERT_EQ(game->settings().SCREEN_WIDTH, 1440);
    set_viewport(640, 400); // zoomed to 200 %
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 864);
    EXPECT_EQ(game->settings().SCREEN_HEIGHT, 540);
    EXPECT_EQ(payload().contentBlocks[1].y, 16); // the first row of keys at the top

    set_viewport(426.7, 266.7); // 300 %: the same shape, only shown smaller
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 864);
    set_viewport(640, 396); // a bar of 4 pixels: within 2 %, the screen stays
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 864);
    set_viewport(800, 400); // a wider window: the screen takes its shape
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1080);

    set_viewport(1440, 900);
    text_scale = 2; // a 32-pixel default font size: laid out as for 720 x 450
    set_viewport(1440, 900);
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 864);
    text_scale = 1;
    set_viewport(1440, 900);
    frame(*game);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440);
    EXPECT_EQ(game->settings().SCREEN_HEIGHT, 900);
    for (const double nonsense : {0.0, -1.0, std::nan("")}) {
        text_scale = nonsense; // no usable text size counts as the usual one
        set_viewport(1440, 900);
        frame(*game);
        EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440) << nonsense;
    }
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 0);
}

TEST_F(TurningDevice, a_page_without_a_viewport_keeps_the_wide_screen) {
    reach("playing");
    frames(*game, 3);
    EXPECT_EQ(game->settings().SCREEN_WIDTH, 1440);
    EXPECT_EQ(game->settings().SCREEN_HEIGHT, 900);
}

} // namespace
} // namespace romika
