// Arrow-key focus movement over the keypad and other rectangle sets, and the focus ring.
#include "board_layout.hpp"
#include "draw_support.hpp"
#include "keyboard_nav.hpp"
#include "senior_helpers.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <array>
#include <string>
#include <vector>

namespace romika {
namespace {

// The keypad cells at 1440 x 900, as the board lays them out.
std::vector<Rect> keypad_cells() {
    return get_grid_rects({140, 274, 1160, 562}, 12, 3, std::nullopt, 14);
}

int label_index(char label) {
    const std::string labels = "123456789*0#";
    return static_cast<int>(labels.find(label));
}

// A rectangle centred exactly at (x, y).
Rect centred(int x, int y) {
    return {x - 5, y - 5, 10, 10};
}

TEST(FocusNavigation, keypad_table_for_every_cell_and_arrow) {
    // Focus on, then the result of Left, Right, Up, Down.
    const std::array<const char*, 12> table = {
        "1 1 2 1 4", "2 1 3 2 5", "3 2 3 3 6", "4 4 5 1 7", "5 4 6 2 8", "6 5 6 3 9",
        "7 7 8 4 *", "8 7 9 5 0", "9 8 9 6 #", "* * 0 7 *", "0 * # 8 0", "# 0 # 9 #",
    };
    const Arrow keys[] = {Arrow::left, Arrow::right, Arrow::up, Arrow::down};
    const char* key_names[] = {"Left", "Right", "Up", "Down"};
    const auto cells = keypad_cells();
    for (const char* row : table) {
        const int from = label_index(row[0]);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(move_rect_focus(cells, from, keys[k]), label_index(row[2 + 2 * k]))
                << "from " << row[0] << " " << key_names[k];
        }
    }
}

TEST(FocusNavigation, invalid_or_absent_index_counts_as_the_first_cell) {
    const auto cells = keypad_cells();
    EXPECT_EQ(move_rect_focus(cells, 12, Arrow::right), 1);
    EXPECT_EQ(move_rect_focus(cells, -1, Arrow::right), 1);
    EXPECT_EQ(move_rect_focus(cells, std::nullopt, Arrow::down), 3);
    EXPECT_EQ(move_rect_focus(cells, 1000, Arrow::left), 0);
}

TEST(FocusNavigation, empty_list_gives_zero_for_any_index_and_key) {
    for (std::optional<int> index : {std::optional<int>{}, std::optional<int>{-1},
                                     std::optional<int>{0}, std::optional<int>{7}}) {
        for (Arrow key : {Arrow::left, Arrow::right, Arrow::up, Arrow::down}) {
            EXPECT_EQ(move_rect_focus({}, index, key), 0);
        }
    }
}

TEST(FocusNavigation, full_tie_goes_to_the_lower_index) {
    const std::vector<Rect> rects = {centred(50, 50), centred(200, 110), centred(350, 50)};
    EXPECT_EQ(move_rect_focus(rects, 1, Arrow::up), 0);
    const std::vector<Rect> reversed = {centred(350, 50), centred(200, 110), centred(50, 50)};
    EXPECT_EQ(move_rect_focus(reversed, 1, Arrow::up), 0);
}

TEST(FocusNavigation, nearest_along_the_direction_wins_whatever_the_angle) {
    const std::vector<Rect> far_off_axis_first = {centred(0, 0), centred(10, 300), centred(50, 0)};
    const std::vector<Rect> in_line_first = {centred(0, 0), centred(50, 0), centred(10, 300)};
    EXPECT_EQ(move_rect_focus(far_off_axis_first, 0, Arrow::right), 1);
    EXPECT_EQ(move_rect_focus(in_line_first, 0, Arrow::right), 2);
}

TEST(FocusNavigation, ties_along_the_direction_go_to_the_least_off_axis_then_the_nearest) {
    // Left from (100, 100): all at primary 50; secondary 30, 10, 10 -> the two at 10 tie on
    // distance too, so the lower index of them wins.
    const std::vector<Rect> rects = {centred(100, 100), centred(50, 130), centred(50, 90),
                                     centred(50, 110)};
    EXPECT_EQ(move_rect_focus(rects, 0, Arrow::left), 2);
}

TEST(FocusNavigation, fallback_returns_an_earlier_rectangle_with_the_same_centre) {
    // Nothing lies to the left of the current centre; index 0 shares it and comes first.
    const std::vector<Rect> rects = {centred(10, 10), centred(10, 10), centred(60, 10)};
    EXPECT_EQ(move_rect_focus(rects, 1, Arrow::left), 0);
    EXPECT_EQ(move_rect_focus(rects, 2, Arrow::right), 2);
}

TEST(FocusNavigation, a_rectangle_lies_in_a_direction_only_when_its_centre_is_beyond_on_that_axis) {
    // Around (100, 100): one rectangle straight up, left, right and down of it, and one with
    // the very same centre, which lies in no direction. A rectangle level with the current one
    // (offset 0 along the axis) would win by being nearest if it counted.
    const std::vector<Rect> rects = {centred(100, 100), centred(100, 40),  centred(40, 100),
                                     centred(160, 100), centred(100, 160), centred(100, 100)};
    EXPECT_EQ(move_rect_focus(rects, 0, Arrow::left), 2);
    EXPECT_EQ(move_rect_focus(rects, 0, Arrow::right), 3);
    EXPECT_EQ(move_rect_focus(rects, 0, Arrow::up), 1);
    EXPECT_EQ(move_rect_focus(rects, 0, Arrow::down), 4);
    // From the one straight up, Down goes to the nearest below: the two centred at (100, 100)
    // tie on everything but their place in the list.
    EXPECT_EQ(move_rect_focus(rects, 1, Arrow::down), 0);
    // From the twin of the first, Left, Right, Up and Down find the same neighbours.
    EXPECT_EQ(move_rect_focus(rects, 5, Arrow::left), 2);
    EXPECT_EQ(move_rect_focus(rects, 5, Arrow::right), 3);
    EXPECT_EQ(move_rect_focus(rects, 5, Arrow::up), 1);
    EXPECT_EQ(move_rect_focus(rects, 5, Arrow::down), 4);
}

TEST(FocusRing, corner_radius_is_capped_by_half_the_side_but_never_below_eight) {
    const struct {
        int w, h;
        int focus_w, focus_h;
        int radius;
    } cases[] = {
        {377, 130, 389, 142, 18}, {23, 23, 35, 35, 17}, {100, 10, 112, 22, 11}, {2, 2, 14, 14, 8}};
    for (const auto& c : cases) {
        const Rect rect{50, 60, c.w, c.h};
        const Rect focus = get_focus_rect(rect);
        EXPECT_EQ(focus.w, c.focus_w);
        EXPECT_EQ(focus.h, c.focus_h);
        EXPECT_EQ(get_focus_radius(rect), c.radius) << c.w << "x" << c.h;
    }
}

TEST(FocusRing, rectangle_around_the_first_cell) {
    EXPECT_EQ(get_focus_rect(keypad_cells()[0]), (Rect{134, 268, 389, 142}));
}

TEST(FocusRing, band_from_six_to_two_pixels_outside_the_cell_leaves_a_gap_and_the_cell_intact) {
    constexpr Color BG{248, 249, 252};
    constexpr Color CELL{255, 255, 255};
    constexpr Color BORDER{156, 172, 208};
    constexpr Color RING{250, 191, 96};
    auto screen = test::make_surface(1440, 900, SDL_PIXELFORMAT_XRGB8888, BG);
    const auto cells = keypad_cells();
    for (const Rect& cell : cells) {
        draw_panel(on(screen.get()), cell, CELL, BORDER, 14, 3);
    }
    const Rect cell = cells[4];
    draw_rect_focus(on(screen.get()), cell, RING);
    SDL_Surface* s = screen.get();

    // From 7 pixels outside the cell inward: background, 4 ring pixels, a 2-pixel gap, then
    // the cell's own border.
    const Color expected[] = {BG, RING, RING, RING, RING, BG, BG, BORDER};
    for (int i = 0; i < 8; ++i) {
        const int out = 7 - i; // pixels outside the cell's edge
        EXPECT_EQ(read_pixel(s, cell.centerx(), cell.y - out), expected[i]) << "top " << i;
        EXPECT_EQ(read_pixel(s, cell.centerx(), cell.bottom() - 1 + out), expected[i])
            << "bottom " << i;
        EXPECT_EQ(read_pixel(s, cell.x - out, cell.centery()), expected[i]) << "left " << i;
        EXPECT_EQ(read_pixel(s, cell.right() - 1 + out, cell.centery()), expected[i])
            << "right " << i;
    }
    const Rect ring = get_focus_rect(cell);
    EXPECT_EQ(test::bounds_of(s, RING), ring);
    EXPECT_EQ(read_pixel(s, ring.x, ring.y), BG);
    EXPECT_EQ(read_pixel(s, ring.right() - 1, ring.bottom() - 1), BG);
    // The neighbours are untouched: their borders still frame them completely.
    for (int n : {1, 3, 5, 7}) {
        EXPECT_EQ(read_pixel(s, cells[n].centerx(), cells[n].y), BORDER) << n;
        EXPECT_EQ(read_pixel(s, cells[n].x, cells[n].centery()), BORDER) << n;
    }
}

TEST(FocusRing, tiny_rect_gets_a_ring_rounded_as_far_as_its_size_allows) {
    constexpr Color RING{250, 191, 96};
    auto screen = test::make_surface(30, 30);
    draw_rect_focus(on(screen.get()), {10, 10, 2, 2}, RING);
    // A 14 x 14 ring 4 wide: the corners are rounded away, the edge middles are drawn.
    EXPECT_EQ(test::bounds_of(screen.get(), RING), (Rect{4, 4, 14, 14}));
    EXPECT_EQ(read_pixel(screen.get(), 4, 4), (Color{0, 0, 0}));
    EXPECT_EQ(read_pixel(screen.get(), 11, 4), RING);
    EXPECT_EQ(read_pixel(screen.get(), 11, 8), (Color{0, 0, 0}));
}

TEST(FocusNavigation, rectangles_at_the_ends_of_the_integer_range_give_a_valid_index) {
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    const std::vector<Rect> rects = {{small, small, big, big},
                                     {big - 1, big - 1, big, big},
                                     {0, small, big, 1},
                                     {big - 10, 0, 5, big}};
    for (Arrow key : {Arrow::left, Arrow::right, Arrow::up, Arrow::down}) {
        for (int current = -1; current <= 4; ++current) {
            const int next = move_rect_focus(rects, current, key);
            EXPECT_GE(next, 0);
            EXPECT_LT(next, 4);
        }
    }
}

} // namespace
} // namespace romika
