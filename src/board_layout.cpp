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
    const Settings& s = settings;
    const int w = s.SCREEN_WIDTH;
    const int h = s.SCREEN_HEIGHT;
    const int gap = s.px(CELL_GAP);
    const int margin_x = s.px(LOW_MARGIN_X);
    const int margin_y = s.px(LOW_MARGIN_Y);
    const int column_gap = s.px(LOW_COLUMN_GAP);
    const int columns = std::max(1, grid_columns);
    const int rows = std::max(1, (cell_count + columns - 1) / columns);
    const int area_h = h - 2 * margin_y;
    const int cell_h = (area_h - gap * (rows - 1)) / rows;
    const int room =
        w - 2 * margin_x - column_gap - s.px(LOW_COLUMN_MIN_WIDTH) - gap * (columns - 1);
    const int cell_w = std::max(
        1, std::min(cell_h * LOW_KEY_MAX_ASPECT_NUM / LOW_KEY_MAX_ASPECT_DEN, room / columns));
    const int area_w = cell_w * columns + gap * (columns - 1);
    layout.grid_area = {w - margin_x - area_w, margin_y, area_w, area_h};
    layout.cell_rects = get_grid_rects(layout.grid_area, cell_count, columns, std::nullopt, gap);

    const int column_w = layout.grid_area.x - column_gap - margin_x;
    layout.header_rect = {margin_x, margin_y, column_w, s.px(LOW_HEADER_HEIGHT)};
    const int prompt_top = layout.header_rect.bottom() + gap;
    layout.prompt_rect = {margin_x, prompt_top, column_w, std::max(0, h - margin_y - prompt_top)};
    return layout;
}

} // namespace

Rect header_bar_rect(const Settings& settings) {
    const Settings& s = settings;
    return {s.px(20), s.px(HEADER_TOP), s.SCREEN_WIDTH - s.px(40), s.px(HEADER_HEIGHT)};
}

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns,
                                 LowBoard low) {
    // The shape goes by the layout's size: a high-DPI window has the shape of its logical size.
    const ScreenSize logical = settings.layout_size();
    if (low == LowBoard::own && board_shape(logical.width, logical.height) == BoardShape::low) {
        return low_board_layout(settings, cell_count, grid_columns);
    }
    BoardLayout layout;
    const int board_width = std::min(settings.px(1160), settings.SCREEN_WIDTH - settings.px(60));
    const int board_x = (settings.SCREEN_WIDTH - board_width) / 2;
    layout.header_rect = header_bar_rect(settings);
    layout.prompt_rect = {board_x, settings.px(126), board_width,
                          static_cast<int>(settings.FONT_SIZE_MEDIUM * 2.7)};
    const int area_top = layout.prompt_rect.bottom() + settings.px(16);
    layout.grid_area = {board_x, area_top, board_width,
                        settings.SCREEN_HEIGHT - layout.prompt_rect.bottom() - settings.px(80)};
    layout.cell_rects = get_grid_rects(layout.grid_area, cell_count, grid_columns, std::nullopt,
                                       settings.px(CELL_GAP));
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
