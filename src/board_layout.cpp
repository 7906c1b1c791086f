#include "board_layout.hpp"

#include <algorithm>

namespace romika {

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns) {
    BoardLayout layout;
    const int board_width = std::min(settings.px(1160), settings.SCREEN_WIDTH - settings.px(60));
    const int board_x = (settings.SCREEN_WIDTH - board_width) / 2;
    layout.prompt_rect = {board_x, settings.px(126), board_width,
                          static_cast<int>(settings.FONT_SIZE_MEDIUM * 2.7)};
    const int area_top = layout.prompt_rect.bottom() + settings.px(16);
    layout.grid_area = {board_x, area_top, board_width,
                        settings.SCREEN_HEIGHT - layout.prompt_rect.bottom() - settings.px(80)};
    layout.cell_rects =
        get_grid_rects(layout.grid_area, cell_count, grid_columns, std::nullopt, settings.px(14));
    return layout;
}

std::vector<Rect> get_grid_rects(const Rect& area_rect, int count, int columns,
                                 std::optional<int> item_height, int gap) {
    std::vector<Rect> rects;
    if (count <= 0) {
        return rects;
    }
    columns = std::max(1, columns);
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int cell_w = (area_rect.w - gap * (columns - 1)) / columns;
    const int cell_h = item_height ? *item_height : (area_rect.h - gap * (rows - 1)) / rows;
    rects.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const int row = index / columns;
        const int column = index % columns;
        rects.push_back({area_rect.x + column * (cell_w + gap), area_rect.y + row * (cell_h + gap),
                         cell_w, cell_h});
    }
    return rects;
}

} // namespace romika
