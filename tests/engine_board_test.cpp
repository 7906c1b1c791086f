// The keypad board: its layout at the two extreme screen sizes, its pixels and its web blocks.
#include "engine_support.hpp"
#include "keyboard_nav.hpp"
#include "pixel_support.hpp"
#include "web_renderer.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;

// Tests the keypad board at three levels: rects straight from compute_board_layout, pixels of
// frames drawn by a running Game, and the text blocks a web build hands to its page. The Board
// fixture carries the last two: start creates the game, queues a space key and runs one frame,
// after which a test pushes input, calls frame again and reads game->screen. Input has to be
// queued before the frame that should react to it. Many pixel positions are fixed numbers derived
// from the 1440 by 900 layout below.
TEST(BoardLayout, matches_the_1440_by_900_table) {
    const BoardLayout layout = compute_board_layout(Settings::for_screen(1440, 900), 12, 3);
    EXPECT_EQ(layout.prompt_rect, (Rect{140, 126, 1160, 132}));
    EXPECT_EQ(layout.grid_area, (Rect{140, 274, 1160, 562}));
    const Rect expected[12] = {{140, 274, 377, 130}, {531, 274, 377, 130}, {922, 274, 377, 130},
                               {140, 418, 377, 130}, {531, 418, 377, 130}, {922, 418, 377, 130},
                               {140, 562, 377, 130}, {531, 562, 377, 130}, {922, 562, 377, 130},
                               {140, 706, 377, 130}, {531, 706, 377, 130}, {922, 706, 377, 130}};
    ASSERT_EQ(layout.cell_rects.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(layout.cell_rects[i], expected[i]) << "cell " << KEYPAD[i];
    }
    EXPECT_EQ(layout.cell_rects[0].center(), (Point{328, 339}));
    EXPECT_EQ(layout.cell_rects[4].center(), (Point{719, 483}));
}

TEST(BoardLayout, matches_the_smallest_desktop_screen) {
    const BoardLayout layout = compute_board_layout(Settings::for_screen(1100, 740), 12, 3);
    EXPECT_EQ(layout.prompt_rect, (Rect{30, 126, 1040, 108}));
    EXPECT_EQ(layout.grid_area, (Rect{30, 250, 1040, 426}));
    // Columns are (1040 - 2 * 14) / 3 = 337 wide and 351 apart; rows are (426 - 3 * 14) / 4 = 96
    // high and 110 apart.
    const int lefts[3] = {30, 381, 732};
    const int tops[4] = {250, 360, 470, 580};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(layout.cell_rects[i], (Rect{lefts[i % 3], tops[i / 3], 337, 96}));
    }
}

TEST(BoardLayout, grid_ends_64_pixels_above_the_bottom_for_every_size) {
    for (int h = 740; h <= 900; h += 8) {
        for (int w : {1100, 1220, 1440}) {
            const BoardLayout layout = compute_board_layout(Settings::for_screen(w, h), 12, 3);
            EXPECT_EQ(layout.grid_area.bottom(), h - 64) << w << "x" << h;
            // The grid takes the screen width less 30 on each side, up to 1160, and is centred
            // beyond that. Width 1220 is the turning point, where both formulas give 30; 1440
            // gives 140.
            EXPECT_EQ(layout.grid_area.x, w - 60 <= 1160 ? 30 : (w - 1160) / 2);
        }
    }
}

// SDL's event queue is shared by the whole process, so it is emptied before and after each test; a
// leftover key would otherwise reach the next game. The game is destroyed before the last drain,
// so that events it leaves behind go too.
class Board : public ::testing::Test {
  protected:
    void SetUp() override { drain_events(); }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    // One frame both handles the queued space key and draws the board, so the pixels can be read
    // straight afterwards.
    void start(bool web) {
        game = std::make_unique<Game>(test_options(dir, web));
        push_key(SDLK_SPACE);
        frame(*game);
    }
    Color at(int x, int y) const { return read_pixel(game->screen, x, y); }

    // Declared before the game and so destroyed after it: the directory outlives the game that was
    // given it.
    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_F(Board, cells_prompt_header_and_focus_ring_pixels) {
    start(false);
    ASSERT_EQ(game->state_word(), "playing");
    // Header panel and prompt panel.
    EXPECT_EQ(at(300, 16), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 18), COLORS::WHITE);
    EXPECT_EQ(at(300, 126), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 127), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 128), COLORS::SOFT_BLUE);
    EXPECT_EQ(at(142, 128), COLORS::BACKGROUND); // outside the rounded corner
    // Cell "2" (531, 274, 377, 130): a 3-px border inside its edge, white inside.
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(at(719, 274 + d), COLORS::PANEL_BORDER);
        EXPECT_EQ(at(531 + d, 339), COLORS::PANEL_BORDER);
    }
    EXPECT_EQ(at(719, 277), COLORS::WHITE);
    EXPECT_EQ(at(534, 339), COLORS::WHITE);
    EXPECT_EQ(at(531, 274), COLORS::BACKGROUND); // rounded corner
    // The ring around cell "1": (134, 268, 389, 142), 4 px wide, then a 2-px gap.
    for (int d = 0; d < 4; ++d) {
        // The ring is the cell grown by 6 on each side, so 140 - 6 = 134 and 377 + 12 = 389. Its
        // right edge is 134 + 389 = 523, one past the last column, which is why the third check
        // counts back from 522.
        EXPECT_EQ(at(328, 268 + d), COLORS::ACCENT) << d;
        EXPECT_EQ(at(134 + d, 339), COLORS::ACCENT) << d;
        EXPECT_EQ(at(522 - d, 339), COLORS::ACCENT) << d;
    }
    EXPECT_EQ(at(328, 272), COLORS::BACKGROUND);
    EXPECT_EQ(at(328, 273), COLORS::BACKGROUND);
    EXPECT_EQ(at(328, 274), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(133, 339), COLORS::BACKGROUND);
    EXPECT_EQ(at(524, 339), COLORS::BACKGROUND); // 8 px short of the next cell, 531
    // No ring around cell "2".
    EXPECT_EQ(at(719, 269), COLORS::BACKGROUND);

    push_key(SDLK_RIGHT);
    frame(*game);
    // Row 269 is the second of the ring's four rows, 268 to 271. Checking both cells shows that
    // the ring moved and was not merely drawn a second time.
    EXPECT_EQ(at(719, 269), COLORS::ACCENT);
    EXPECT_EQ(at(328, 269), COLORS::BACKGROUND);
}

TEST_F(Board, the_focus_ring_stays_on_while_a_finished_number_is_shown) {
    start(false);
    push_key(SDLK_DOWN); // onto "4"
    frame(*game);
    dial_number(*game);
    ASSERT_EQ(game->state_word(), "feedback");
    // Down from "1" goes one row of three cells further, to index 3. The ring's position comes
    // from get_focus_rect here, not from fixed numbers.
    const Rect ring = get_focus_rect(game->state().cell_rects[3]);
    EXPECT_EQ(at(ring.centerx(), ring.y), COLORS::ACCENT);
    EXPECT_EQ(at(ring.x, ring.centery()), COLORS::ACCENT);
    EXPECT_EQ(at(get_focus_rect(game->state().cell_rects[0]).centerx(), 269), COLORS::BACKGROUND);
    frames(*game, 30); // still in "feedback", the box counting down
    ASSERT_EQ(game->state_word(), "feedback");
    EXPECT_EQ(at(ring.centerx(), ring.y), COLORS::ACCENT);
}

TEST_F(Board, labels_are_centred_on_their_cells) {
    start(false);
    // A reference to the renderer's own font, so the expected label is measured with the same
    // glyphs that the game drew.
    UIFont& font = game->ui_renderer->font_medium;
    for (std::size_t i = 0; i < 12; ++i) {
        const Rect& cell = game->state().cell_rects[i];
        const std::string label(KEYPAD[i]);
        EXPECT_TRUE(shows_text(game->screen, font, label, COLORS::BLACK, cell.center(),
                               Anchor::center, COLORS::WHITE));
    }
}

TEST_F(Board, prompt_lines_are_centred_in_the_prompt_panel) {
    start(false);
    UIFont& font = game->ui_renderer->font_medium;
    const Trial* trial = game->level_manager.get_current_trial();
    // Two lines at a pitch of line spacing + 8, the block centred in (140, 126, 1160, 132),
    // each line centred on x = 720.
    const int pitch = font.line_spacing() + 8;
    // The gap after the last line is not part of the block, hence the - 8. The max keeps a block
    // taller than the panel at its top edge.
    int y = 126 + std::max(0, (132 - (2 * pitch - 8)) / 2);
    SurfacePtr expected = make_surface(1440, 900, COLORS::SOFT_BLUE);
    for (const std::string& line : {std::string("이 번호로 걸어 주세요"), trial->shown_number()}) {
        // The surface belongs to the font's cache, so it is blitted but not freed here.
        SDL_Surface* image = font.render(line, COLORS::BLACK).surface;
        SDL_Rect dst{720 - image->w / 2, y, image->w, image->h};
        SDL_BlitSurface(image, nullptr, expected.get(), &dst);
        y += pitch;
    }
    // Leaves out the 2-pixel border above and below and 20 pixels at each side, where the rounded
    // corners are, so that the panel's own outline does not count as ink.
    const Rect inside{160, 128, 1120, 128};
    const auto ink = ink_box(game->screen, inside, COLORS::SOFT_BLUE);
    ASSERT_TRUE(ink.has_value());
    EXPECT_EQ(ink, ink_box(expected.get(), inside, COLORS::SOFT_BLUE));
    // Comparing within the ink box is enough: the boxes are equal, and outside them both pictures
    // are plain panel colour.
    for (int py = ink->y; py < ink->bottom(); ++py) {
        for (int px = ink->x; px < ink->right(); ++px) {
            ASSERT_EQ(read_pixel(game->screen, px, py), read_pixel(expected.get(), px, py))
                << px << ", " << py;
        }
    }
}

// The feedback box stands in the header bar, in place of the instruction: every pixel that
// it changes (its panel, its text, the instruction it hides) lies in the bar, above every key,
// for the right, wrong and done messages, at both desktop sizes and on screens the game was
// turned to after its start (a wider one, and one so narrow that the long message takes the
// whole bar). Each picture is kept under build/desktop/artifacts/feedback/.
TEST_F(Board, the_feedback_box_covers_no_key_at_any_size) {
    struct Size {
        int w, h;
        bool turned; // reached by set_screen_size from 1440 x 900
    };
    const auto out = std::filesystem::path(ROMIKA_BINARY_DIR) / "artifacts" / "feedback";
    std::filesystem::create_directories(out);
    for (const Size size : {Size{1440, 900, false}, Size{1100, 740, false}, Size{1280, 800, true},
                            Size{720, 900, true}}) {
        for (const std::string message : {"right", "wrong", "done"}) {
            const std::string name =
                std::to_string(size.w) + "x" + std::to_string(size.h) + "-" + message;
            SCOPED_TRACE(name);
            EngineOptions options = test_options(dir);
            // A turned screen starts from the 1440 by 900 settings and changes size afterwards, so
            // the board is tested after a new layout as well as after a first one.
            options.settings = size.turned ? Settings::for_screen(1440, 900)
                                           : Settings::for_screen(size.w, size.h);
            options.fonts = default_font_lookup(); // the packaged font, as the game shows it
            options.fonts->base_dir = ROMIKA_SOURCE_DIR;
            game = std::make_unique<Game>(options);
            if (size.turned) {
                game->set_screen_size({size.w, size.h});
            }
            push_key(SDLK_SPACE);
            frame(*game);
            Color color = COLORS::SUCCESS;
            if (message == "right") {
                dial_next_digit(*game);
            } else if (message == "wrong") {
                // A click at the centre of a key that is not the next digit; the message appears
                // in the frame that handles it.
                push_click(
                    game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
                frame(*game);
                color = COLORS::ERROR;
            } else {
                dial_number(*game);
            }
            ASSERT_TRUE(game->shown_view().feedback_shown);
            EXPECT_EQ(SDL_SaveBMP(game->screen, (out / (name + ".bmp")).string().c_str()), 0);

            // The same frame without the box, drawn afresh.
            FrameView plain_view = game->shown_view();
            // Changes a copy, so the game's own view keeps its feedback. Everything else in the
            // two pictures is equal, and each differing pixel is therefore due to the box.
            plain_view.feedback_shown = false;
            SurfacePtr plain = make_surface(game->screen->w, game->screen->h, COLORS::BACKGROUND);
            game->ui_renderer->draw_frame(on(plain.get()), plain_view);

            const Rect bar = game->ui_renderer->header_rect();
            int changed = 0;
            int band = 0;
            std::optional<Point> outside_bar;
            std::optional<Point> on_key;
            for (int y = 0; y < game->screen->h; ++y) {
                for (int x = 0; x < game->screen->w; ++x) {
                    const Color shown = read_pixel(game->screen, x, y);
                    if (shown == read_pixel(plain.get(), x, y)) {
                        continue;
                    }
                    ++changed;
                    band += shown == color ? 1 : 0;
                    // Keeps the first offending pixel for the message and goes on counting,
                    // instead of reporting each one.
                    if (!bar.contains(x, y) && !outside_bar) {
                        outside_bar = Point{x, y};
                    }
                    for (const Rect& key : game->state().cell_rects) {
                        if (key.contains(x, y) && !on_key) {
                            on_key = Point{x, y};
                        }
                    }
                }
            }
            // Guards against an empty success: if the box were not drawn, no pixel would differ
            // and the two position checks would pass without testing anything.
            EXPECT_GT(band, 200) << "the box's outline and text in its colour";
            // The streamed text is evaluated only when the check fails, which is exactly when
            // on_key holds a value to read.
            EXPECT_FALSE(on_key) << "a pixel on a key at " << on_key->x << ", " << on_key->y;
            EXPECT_FALSE(outside_bar)
                << "a pixel outside the header at " << outside_bar->x << ", " << outside_bar->y;
            EXPECT_GT(changed, 0);
            // Destroys this game before the next is built. Assigning a new one directly would
            // construct it while the old one still exists.
            game.reset();
        }
    }
}

TEST_F(Board, desktop_frames_hand_nothing_to_a_page) {
    start(false);
    EXPECT_EQ(web_renderer_of(*game), nullptr);
}

TEST_F(Board, web_frames_carry_the_prompt_and_twelve_cell_blocks) {
    start(true);
    ASSERT_NE(web_renderer_of(*game), nullptr);
    const auto blocks = web_renderer_of(*game)->_build_web_content_blocks();
    ASSERT_EQ(blocks.size(), 13u);
    const Trial* trial = game->level_manager.get_current_trial();
    EXPECT_EQ(blocks[0].text, trial->prompt());
    EXPECT_EQ((Rect{blocks[0].x, blocks[0].y, blocks[0].w, blocks[0].h}),
              (Rect{140, 126, 1160, 132}));
    // Style is an ordered list of pairs, so the comparison fixes the order of the entries as well
    // as their values.
    const std::vector<std::pair<std::string, StyleValue>> prompt_style = {
        {"fontSize", 49}, {"fontWeight", 800}, {"color", std::string("#30323e")},
        {"paddingX", 18}, {"paddingY", 8},     {"lineHeight", 1.2}};
    EXPECT_EQ(blocks[0].style, prompt_style);
    // Block 0 is the prompt, so the cell at index i is block i + 1 and "5", at index 4, is block
    // 5.
    const WebContentBlock& five = blocks[5];
    EXPECT_EQ(five.text, "5");
    EXPECT_EQ((Rect{five.x, five.y, five.w, five.h}), (Rect{531, 418, 377, 130}));
    const std::vector<std::pair<std::string, StyleValue>> cell_style = {
        {"fontSize", 49}, {"fontWeight", 800}, {"color", std::string("#30323e")},
        {"paddingX", 8},  {"paddingY", 6},     {"lineHeight", 1.1}};
    EXPECT_EQ(five.style, cell_style);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(blocks[i + 1].text, KEYPAD[i]);
    }
    // No text is painted on the canvas: the cells are plain white inside their borders.
    EXPECT_EQ(ink_box(game->screen, {547, 421, 345, 124}, COLORS::WHITE), std::nullopt);
    EXPECT_EQ(ink_box(game->screen, {160, 140, 1120, 100}, COLORS::SOFT_BLUE), std::nullopt);

    // A copy: changing it leaves the renderer's own list alone. The next frame starts afresh.
    auto copy = web_renderer_of(*game)->_build_web_content_blocks();
    copy.pop_back();
    EXPECT_EQ(web_renderer_of(*game)->capture().blocks.size(), 13u);
    // Leaving the board with Escape draws a frame without text blocks, so blocks from the frame
    // before must not linger.
    push_key(SDLK_ESCAPE);
    frame(*game);
    EXPECT_TRUE(web_renderer_of(*game)->capture().blocks.empty());
}

TEST(WebBlocks, a_block_with_no_text_is_not_added_and_colours_become_css) {
    LanguageManager lang;
    WebRenderer renderer(lang, Settings::for_screen(1440, 900));
    renderer._add_web_content_block({0, 0, 10, 10}, "", {{"color", COLORS::WHITE}});
    EXPECT_TRUE(renderer.capture().blocks.empty());
    // Conversion goes by the type of the value and not by the key: the colour becomes a string,
    // while the number under "z" stays a number.
    renderer._add_web_content_block({1, 2, 3, 4}, "x", {{"bgColor", COLORS::WHITE}, {"z", 3}});
    ASSERT_EQ(renderer.capture().blocks.size(), 1u);
    const WebContentBlock& block = renderer.capture().blocks.back();
    EXPECT_EQ((Rect{block.x, block.y, block.w, block.h}), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(block.style[0].second, StyleValue(std::string("#ffffff")));
    EXPECT_EQ(block.style[1].second, StyleValue(3));
}

TEST(CssColor, converts_sequences_of_three_or_more_and_leaves_the_rest) {
    EXPECT_EQ(_css_color(COLORS::BLACK), StyleValue(std::string("#30323e")));
    EXPECT_EQ(_css_color(COLORS::WHITE), StyleValue(std::string("#ffffff")));
    // Only the first three values count, each written as two hex digits, so 1 becomes 01 and the
    // fourth value, 200, is dropped. A sequence of two is too short for a colour and comes back
    // unchanged.
    EXPECT_EQ(_css_color(std::vector<int>{1, 2, 3, 200}), StyleValue(std::string("#010203")));
    EXPECT_EQ(_css_color(std::vector<int>{1, 2}), StyleValue(std::vector<int>{1, 2}));
    EXPECT_EQ(_css_color(std::string("red")), StyleValue(std::string("red")));
    EXPECT_EQ(_css_color(7), StyleValue(7));
}

TEST_F(Board, a_resized_window_keeps_every_position) {
    start(false);
    SDL_SetWindowSize(game->window(), 1600, 1000);
    frame(*game);
    ASSERT_EQ(game->screen->w, 1600);
    // The ring and the cell are still where the 1440 by 900 layout put them; the extra room is
    // plain background.
    EXPECT_EQ(at(328, 268), COLORS::ACCENT);
    EXPECT_EQ(at(719, 274), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(1500, 950), COLORS::BACKGROUND);
    // A touch is scaled by the surface as it is now.
    const Rect& cell = game->state().cell_rects[4];
    // Finger positions are fractions of the window, so the cell's centre is divided by the new
    // size, 1600 by 1000.
    push_finger(static_cast<float>(cell.centerx()) / 1600.0f,
                static_cast<float>(cell.centery()) / 1000.0f);
    frame(*game);
    // Whether "5" is the next digit depends on the trial, so the press may count as found or as a
    // miss. The sum of 1 shows that it reached a key exactly once.
    EXPECT_EQ(game->level_manager.get_level_info().found +
                  game->level_manager.get_level_info().misses,
              1);
}

} // namespace
} // namespace romika
