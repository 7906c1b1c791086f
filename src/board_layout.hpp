// Where the keypad board's parts go on a screen of a given size: the header (where the feedback
// box stands too), the prompt panel, the area of the keys and the keys themselves. Plain
// geometry, shared by the game, its renderer, the page and the tools that click on keys.
#pragma once

#include "constants.hpp"
#include "types.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace romika {

// How the board is arranged on a screen. Wide (the desktop's, and a browser window of its
// kind) and upright screens have the header, the number and the keys from top to bottom. A
// low wide screen, which only the web flavour asks for (a phone on its side, a page zoomed
// in), has the header and the number in a column beside the keys, so that the keys get the
// whole height. (The desktop's renderer draws its header where the wide board has it; the web
// page draws the low board's.)
enum class BoardShape { wide, upright, low };

// Whether a low screen gets the low board (the web page, which draws its header) or the wide
// one (the desktop, whose smallest window is a little lower than a low screen's highest).
enum class LowBoard { wide, own };

// Wide screens at most this high (in the layout's pixels) are low.
inline constexpr int LOW_BOARD_MAX_HEIGHT = 640;

BoardShape board_shape(int screen_width, int screen_height);
std::string_view board_shape_word(BoardShape shape);

// The header bar of the wide and upright boards, across the screen's top.
inline constexpr int HEADER_TOP = 16;
inline constexpr int HEADER_HEIGHT = 96;
Rect header_bar_rect(const Settings& settings);

struct BoardLayout {
    Rect header_rect; // the header bar, which the feedback box shares
    Rect prompt_rect; // the number to dial
    Rect grid_area;   // the keys' area
    std::vector<Rect> cell_rects;
};

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns,
                                 LowBoard low = LowBoard::wide);

// `count` equal cells row by row, `gap` apart, from the area's top-left corner. Fewer than one
// column counts as one.
std::vector<Rect> get_grid_rects(const Rect& area_rect, int count, int columns,
                                 std::optional<int> item_height = std::nullopt, int gap = 16);

} // namespace romika
