// Where the keypad board's parts go on a screen of a given size: the prompt panel, the area of
// the keys and the keys themselves. Plain geometry, shared by the game, its renderer and the
// tools that click on keys.
#pragma once

#include "constants.hpp"
#include "types.hpp"

#include <optional>
#include <vector>

namespace romika {

struct BoardLayout {
    Rect prompt_rect;
    Rect grid_area;
    std::vector<Rect> cell_rects;
};

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns);

// `count` equal cells row by row, `gap` apart, from the area's top-left corner. Fewer than one
// column counts as one.
std::vector<Rect> get_grid_rects(const Rect& area_rect, int count, int columns,
                                 std::optional<int> item_height = std::nullopt, int gap = 16);

} // namespace romika
