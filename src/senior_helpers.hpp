// Drawing primitives the keypad board is built from: a rounded panel with an outline, word
// wrapping to a width in pixels and wrapped text centred in a rectangle (the grid's rectangles
// are in board_layout).
#pragma once

#include "shapes.hpp"
#include "types.hpp"
#include "ui_font.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

void draw_panel(DrawTarget& target, const Rect& rect, Color fill_color, Color border_color,
                int radius = 20, int border_width = 2);

// Lines end at every line feed and where the next word would exceed `max_width`; words are
// never broken and runs of Unicode white space count as one space. Never empty.
std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& font, int max_width);

// The top of the first line `draw_wrapped_text` draws, for `line_count` lines.
int wrapped_text_top(const Rect& rect, int line_count, int line_spacing, int line_gap);

// Nothing is clipped: long lines spill over both sides, a tall block runs past the bottom.
void draw_wrapped_text(DrawTarget& target, std::string_view text, TextFont& font, Color color,
                       const Rect& rect, int line_gap = 8, std::string_view align = "center");

// The drawing half of `draw_wrapped_text`, for lines already wrapped to the width of `rect`
// (a caller that draws the same text again and again keeps them).
void draw_wrapped_lines(DrawTarget& target, const std::vector<std::string>& lines, TextFont& font,
                        Color color, const Rect& rect, int line_gap = 8,
                        std::string_view align = "center");

} // namespace romika
