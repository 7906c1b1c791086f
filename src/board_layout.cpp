#include "board_layout.hpp"

#include <algorithm>

namespace romika {

BoardShape board_shape(int screen_width, int screen_height) {
    if (screen_height > screen_width) {
        return BoardShape::upright;
    }
    return screen_height <= LOW_BOARD_MAX_HEIGHT ? BoardShape::low : BoardShape::wide;
}

std::string_view board_shape_word(BoardShape shape) {
    switch (shape) {
    case BoardShape::wide:
        return "wide";
    case BoardShape::upright:
        return "upright";
    case BoardShape::low:
        return "low";
    }
    return "wide";
}

namespace {

constexpr int CELL_GAP = 14;

// The low board: margins, the gap between the column and the keys, and the header at the
// column's top, the number's panel under it to the bottom. The header holds its two side
// columns over the instruction, whose place the feedback box takes: two lines of the longest
// feedback text at the medium size.
constexpr int LOW_MARGIN_X = 20;
constexpr int LOW_MARGIN_Y = 16;
constexpr int LOW_COLUMN_GAP = 20;
constexpr int LOW_HEADER_HEIGHT = 240;
// The column's narrowest: the prompt's first line ("이 번호로 걸어 주세요", 440 pixels at the
// medium size) and its padding, with room to spare for a wider font.
constexpr int LOW_COLUMN_MIN_WIDTH = 490;
// Keys wider than this many times their height would only spread the fingers' way.
constexpr int LOW_KEY_MAX_ASPECT_NUM = 9;
constexpr int LOW_KEY_MAX_ASPECT_DEN = 5;

BoardLayout low_board_layout(const Settings& settings, int cell_count, int grid_columns) {
    BoardLayout layout;
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    const int columns = std::max(1, grid_columns);
    const int rows = std::max(1, (cell_count + columns - 1) / columns);
    const int area_h = h - 2 * LOW_MARGIN_Y;
    const int cell_h = (area_h - CELL_GAP * (rows - 1)) / rows;
    const int room =
        w - 2 * LOW_MARGIN_X - LOW_COLUMN_GAP - LOW_COLUMN_MIN_WIDTH - CELL_GAP * (columns - 1);
    const int cell_w = std::max(
        1, std::min(cell_h * LOW_KEY_MAX_ASPECT_NUM / LOW_KEY_MAX_ASPECT_DEN, room / columns));
    const int area_w = cell_w * columns + CELL_GAP * (columns - 1);
    layout.grid_area = {w - LOW_MARGIN_X - area_w, LOW_MARGIN_Y, area_w, area_h};
    layout.cell_rects =
        get_grid_rects(layout.grid_area, cell_count, columns, std::nullopt, CELL_GAP);

    const int column_w = layout.grid_area.x - LOW_COLUMN_GAP - LOW_MARGIN_X;
    layout.header_rect = {LOW_MARGIN_X, LOW_MARGIN_Y, column_w, LOW_HEADER_HEIGHT};
    const int prompt_top = layout.header_rect.bottom() + CELL_GAP;
    layout.prompt_rect = {LOW_MARGIN_X, prompt_top, column_w,
                          std::max(0, h - LOW_MARGIN_Y - prompt_top)};
    return layout;
}

} // namespace

Rect header_bar_rect(const Settings& settings) {
    return {20, HEADER_TOP, settings.SCREEN_WIDTH - 40, HEADER_HEIGHT};
}

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns) {
    if (board_shape(settings.SCREEN_WIDTH, settings.SCREEN_HEIGHT) == BoardShape::low) {
        return low_board_layout(settings, cell_count, grid_columns);
    }
    BoardLayout layout;
    const int board_width = std::min(1160, settings.SCREEN_WIDTH - 60);
    const int board_x = (settings.SCREEN_WIDTH - board_width) / 2;
    layout.header_rect = header_bar_rect(settings);
    layout.prompt_rect = {board_x, 126, board_width,
                          static_cast<int>(settings.FONT_SIZE_MEDIUM * 2.7)};
    const int area_top = layout.prompt_rect.bottom() + 16;
    layout.grid_area = {board_x, area_top, board_width,
                        settings.SCREEN_HEIGHT - layout.prompt_rect.bottom() - 80};
    layout.cell_rects =
        get_grid_rects(layout.grid_area, cell_count, grid_columns, std::nullopt, CELL_GAP);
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
