// Word wrapping, wrapped text placement and grid rectangles, with a font of known widths.
#include "board_layout.hpp"
#include "draw_support.hpp"
#include "senior_helpers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace romika {
namespace {

using test::BoxFont;
using Lines = std::vector<std::string>;

// Checks text wrapping, the placement of wrapped lines and grid arithmetic against numbers that
// can be worked out by hand. Wrapping tests compare lists of strings and need no surface. The
// WrappedText fixture draws with BoxFont, which paints each line as a solid box, and then measures
// the boxes on its screen, so position and width can be checked exactly. Its screen is new for
// each test, but a test that draws several cases has to clear it in between. The grid tests
// compare plain lists of rects.
struct WrapCase {
    const char* name;
    std::string text;
    int max_width;
    Lines expected;
};

// Each paragraph gives at least one line, even if empty, so two line feeds alone give three lines.
// A word wider than the limit stays whole on a line of its own. Width counts characters, not UTF-8
// bytes: in the last case "눌러야 할" is 5 characters and 50 wide, which fits in 60, while adding "
// 번호" would make 80. Malformed byte sequences have to come through unchanged as parts of words.
TEST(WrapText, splits_at_line_feeds_and_white_space_without_breaking_words) {
    // Every character of the box font is 10 wide, so "aa bb" measures 50.
    const WrapCase cases[] = {
        {"empty text", "", 100, {""}},
        {"blank paragraph between", "a\n\nb", 100, {"a", "", "b"}},
        {"line feed at the end", "a\n", 100, {"a", ""}},
        {"only line feeds", "\n\n", 100, {"", "", ""}},
        {"white space only", " \t  ", 100, {""}},
        {"exact fit", "aa bb", 50, {"aa bb"}},
        {"one pixel short", "aa bb", 49, {"aa", "bb"}},
        {"fills then breaks", "aa bb cc dd", 50, {"aa bb", "cc dd"}},
        {"long word alone", "a bbbbbbbbbb c", 30, {"a", "bbbbbbbbbb", "c"}},
        {"first word wider than limit", "bbbbbbbbbb a", 30, {"bbbbbbbbbb", "a"}},
        {"runs of spaces collapse", "aa     bb", 1000, {"aa bb"}},
        {"edges trimmed", "   aa bb \t ", 1000, {"aa bb"}},
        {"tabs and form feeds", "a\tb\vc\fd\re", 1000, {"a b c d e"}},
        {"carriage return before line feed", "a\r\nb", 1000, {"a", "b"}},
        {"no-break and ideographic spaces", "가\u00A0나\u3000다", 1000, {"가 나 다"}},
        {"other unicode spaces",
         "a\u0085b\u1680c\u2000d\u200Ae\u2028f\u2029g\u202Fh\u205Fi",
         1000,
         {"a b c d e f g h i"}},
        {"zero-width space is not white space", "a\u200Bb", 1000, {"a\u200Bb"}},
        {"invalid bytes are part of words", "a\xff b\xc2", 1000, {"a\xff b\xc2"}},
        {"cut-off space sequence is a word", "a \xe3\x80", 1000, {"a \xe3\x80"}},
        {"overlong space is not white space",
         "a\xc0\xa0"
         "b",
         1000,
         {"a\xc0\xa0"
          "b"}},
        {"hangul measured by characters",
         "눌러야 할 번호\n010 - 1234",
         60,
         {"눌러야 할", "번호", "010 -", "1234"}},
    };
    const BoxFont font;
    for (const WrapCase& c : cases) {
        EXPECT_EQ(wrap_text(c.text, font, c.max_width), c.expected) << c.name;
    }
}

// A font whose "a " pair kerns together: only measuring the candidate line as a whole, space
// included, sees the saving.
class KerningFont : public FontMetrics {
  public:
    int text_width(std::string_view text) const override {
        int width = 10 * static_cast<int>(text.size());
        // Written as i + 1 < size because size() - 1 would wrap round to a huge value for an empty
        // text.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            width -= (text[i] == 'a' && text[i + 1] == ' ') ? 5 : 0;
        }
        return width;
    }
    int line_spacing() const override { return 10; }
};

TEST(WrapText, measures_the_whole_candidate_line_not_the_sum_of_words) {
    // As a whole the line measures 5 * 10 - 5 = 45 and just fits. Adding up 20 for each word and
    // 10 for the space gives 50 and would break it. The next text has no "a " pair, so it really
    // is 50 wide.
    EXPECT_EQ(wrap_text("xa bx", KerningFont{}, 45), (Lines{"xa bx"}));
    EXPECT_EQ(wrap_text("xb bx", KerningFont{}, 45), (Lines{"xb", "bx"}));
}

class WrappedText : public ::testing::Test {
  protected:
    static constexpr Color INK{255, 0, 0};
    test::SurfacePtr screen = test::make_surface(1440, 400);

    // Copies a full-width strip of glyph height at each given top and finds the ink in it, because
    // bounds taken over the whole screen would merge the lines. A line drawn too high or too low
    // is cut by its strip and comes back with less height.
    std::vector<Rect> boxes_per_line(const std::vector<int>& tops) {
        std::vector<Rect> found;
        for (int top : tops) {
            auto band = test::make_surface(1440, BoxFont::GLYPH_HEIGHT);
            SDL_Rect src{0, top, 1440, BoxFont::GLYPH_HEIGHT};
            SDL_BlitSurface(screen.get(), &src, band.get(), nullptr);
            Rect b = test::bounds_of(band.get(), INK);
            // Turns the row within the strip back into a screen row. A strip without ink is
            // shifted too, so for an empty line only the width of 0 has a meaning.
            b.y += top;
            found.push_back(b);
        }
        return found;
    }
};

TEST_F(WrappedText, line_tops_follow_the_worked_examples) {
    struct Case {
        int spacing;
        int first_top;
        int second_top;
    };
    const Rect rect{140, 126, 1160, 132};
    for (Case c : {Case{50, 138, 196}, Case{66, 126, 200}}) {
        EXPECT_EQ(wrapped_text_top(rect, 2, c.spacing, 8), c.first_top);
        fill_surface(on(screen.get()), {0, 0, 0});
        BoxFont font(c.spacing);
        // Leaves out the gap and the alignment, so the expected boxes also fix the defaults: a gap
        // of 8 and centred lines.
        draw_wrapped_text(on(screen.get()), "aa\nbbbb", font, INK, rect);
        const auto boxes = boxes_per_line({c.first_top, c.second_top});
        // Centred on x 720: 20 and 40 wide.
        EXPECT_EQ(boxes[0], (Rect{710, c.first_top, 20, BoxFont::GLYPH_HEIGHT})) << c.spacing;
        EXPECT_EQ(boxes[1], (Rect{700, c.second_top, 40, BoxFont::GLYPH_HEIGHT})) << c.spacing;
        EXPECT_EQ(test::bounds_of(screen.get(), INK),
                  (Rect{700, c.first_top, 40, c.second_top - c.first_top + BoxFont::GLYPH_HEIGHT}));
    }
}

TEST_F(WrappedText, left_puts_every_line_on_the_left_edge_and_any_other_value_centres) {
    const Rect rect{140, 126, 1160, 132};
    const struct {
        const char* align;
        int first_left;
        int second_left;
    } cases[] = {{"left", 140, 140}, {"center", 705, 700}, {"right", 705, 700}, {"", 705, 700}};
    // The rect's middle is x = 720, so the 30 wide line starts at 705 and the 40 wide one at 700
    // when centred.
    for (const auto& c : cases) {
        fill_surface(on(screen.get()), {0, 0, 0});
        BoxFont font(50);
        draw_wrapped_text(on(screen.get()), "abc\nbbbb", font, INK, rect, 8, c.align);
        const auto boxes = boxes_per_line({138, 196});
        EXPECT_EQ(boxes[0].x, c.first_left) << c.align;
        EXPECT_EQ(boxes[1].x, c.second_left) << c.align;
        EXPECT_EQ(boxes[0].y, 138) << c.align;
        EXPECT_EQ(boxes[1].y, 196) << c.align;
    }
}

TEST_F(WrappedText, wraps_to_the_rect_width_and_spills_without_clipping) {
    BoxFont font(30);
    // 30 wide rect: "aa bb" (50) does not fit; "cccccc" (60) spills 15 px over each side.
    const Rect rect{100, 10, 30, 20};
    draw_wrapped_text(on(screen.get()), "aa bb cccccc", font, INK, rect, 8);
    EXPECT_EQ(font.rendered, (Lines{"aa", "bb", "cccccc"}));
    // Block of 3 lines: 3 * 38 - 8 = 106 > 20, so it starts at the top and runs past the bottom.
    const auto boxes = boxes_per_line({10, 48, 86});
    // The rect's middle is x = 115, which puts a 20 wide line at 105 and the 60 wide one at 85.
    EXPECT_EQ(boxes[0], (Rect{105, 10, 20, BoxFont::GLYPH_HEIGHT}));
    EXPECT_EQ(boxes[1], (Rect{105, 48, 20, BoxFont::GLYPH_HEIGHT}));
    EXPECT_EQ(boxes[2], (Rect{85, 86, 60, BoxFont::GLYPH_HEIGHT}));
}

TEST_F(WrappedText, an_empty_line_paints_nothing_but_takes_its_pitch) {
    BoxFont font(40);
    const Rect rect{0, 0, 1440, 400};
    draw_wrapped_text(on(screen.get()), "a\n\nb", font, INK, rect, 10);
    // The empty line is not handed to the font at all, though it still takes up a pitch in the
    // layout.
    EXPECT_EQ(font.rendered, (Lines{"a", "b"}));
    // Three lines of pitch 50: block 140, top (400 - 140) / 2 = 130; third line at 230.
    EXPECT_EQ(test::bounds_of(screen.get(), INK), (Rect{715, 130, 10, 120}));
    EXPECT_EQ(boxes_per_line({180})[0].w, 0);
}

TEST(WrappedTextTop, centres_the_block_and_never_starts_above_the_rect) {
    const struct {
        Rect rect;
        int lines;
        int spacing;
        int gap;
        int top;
    } cases[] = {
        {{0, 100, 10, 200}, 1, 50, 8, 175}, // (200 - 50) / 2
        {{0, 100, 10, 201}, 1, 50, 8, 175}, // odd remainder rounds down
        {{0, 100, 10, 108}, 2, 50, 8, 100}, // exactly fills
        {{0, 100, 10, 107}, 2, 50, 8, 100}, // one pixel too tall
        {{0, -40, 10, 20}, 3, 30, 8, -40},  // far too tall
        {{0, 10, 10, 30}, 1, 30, 100, 10},  // the gap never follows the last line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrapped_text_top(c.rect, c.lines, c.spacing, c.gap), c.top)
            << c.rect.h << " " << c.lines;
    }
}

TEST(GridRects, keypad_area_gives_four_rows_of_377_by_130) {
    // Columns are (1160 - 2 * 14) / 3 = 377 wide, with the remainder dropped, and rows (562 - 3 *
    // 14) / 4 = 130 high. The steps are therefore 391 across and 144 down, and one pixel stays
    // unused at the right.
    const auto rects = get_grid_rects({140, 274, 1160, 562}, 12, 3, std::nullopt, 14);
    ASSERT_EQ(rects.size(), 12u);
    const int lefts[] = {140, 531, 922};
    const int tops[] = {274, 418, 562, 706};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rects[i], (Rect{lefts[i % 3], tops[i / 3], 377, 130})) << i;
    }
}

TEST(GridRects, examples_with_default_gap_and_item_height) {
    EXPECT_EQ(get_grid_rects({0, 0, 300, 200}, 5, 3), (std::vector<Rect>{{0, 0, 89, 92},
                                                                         {105, 0, 89, 92},
                                                                         {210, 0, 89, 92},
                                                                         {0, 108, 89, 92},
                                                                         {105, 108, 89, 92}}));
    // A given item height replaces the one derived from the area. Above, five cells in three
    // columns need two rows of (200 - 16) / 2 = 92; here the rows are 40 high and start 40 + 16 =
    // 56 apart.
    EXPECT_EQ(get_grid_rects({10, 20, 300, 200}, 5, 3, 40), (std::vector<Rect>{{10, 20, 89, 40},
                                                                               {115, 20, 89, 40},
                                                                               {220, 20, 89, 40},
                                                                               {10, 76, 89, 40},
                                                                               {115, 76, 89, 40}}));
}

TEST(GridRects, zero_cells_give_nothing_and_one_cell_takes_a_column_of_full_height) {
    EXPECT_TRUE(get_grid_rects({0, 0, 300, 200}, 0, 3).empty());
    EXPECT_TRUE(get_grid_rects({0, 0, 300, 200}, -2, 3).empty());
    // A single cell still gets the width of one of three columns, (300 - 2 * 15) / 3 = 90, and
    // does not stretch over the empty ones.
    EXPECT_EQ(get_grid_rects({7, 9, 300, 200}, 1, 3, std::nullopt, 15),
              (std::vector<Rect>{{7, 9, 90, 200}}));
    // No column count to divide by: treated as one column rather than crashing.
    EXPECT_EQ(get_grid_rects({0, 0, 100, 50}, 2, 0, std::nullopt, 10),
              (std::vector<Rect>{{0, 0, 100, 20}, {0, 30, 100, 20}}));
}

TEST(GridRects, truncates_toward_zero_when_the_gaps_do_not_fit) {
    // (10 - 2 * 16) / 3 = -22 / 3 = -7 toward zero (not -8).
    const auto rects = get_grid_rects({0, 0, 10, 10}, 3, 3);
    // The second cell starts at -7 + 16 = 9; the negative width is passed on as it is, not raised
    // to 0.
    EXPECT_EQ(rects[1], (Rect{9, 0, -7, 10}));
}

} // namespace
} // namespace romika
