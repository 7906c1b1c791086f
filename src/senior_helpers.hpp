// Drawing primitives the keypad board is built from: a rounded panel with an outline, word
// wrapping to a width in pixels, wrapped text centred in a rectangle, and grid rectangles.
#pragma once

#include "types.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

void draw_panel(SDL_Surface* screen, const Rect& rect, Color fill_color, Color border_color,
                int radius = 20, int border_width = 2);

std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& font, int max_width);

// The tops of the lines `draw_wrapped_text` would draw, for `line_count` lines.
int wrapped_text_top(const Rect& rect, int line_count, int line_spacing, int line_gap);

void draw_wrapped_text(SDL_Surface* screen, std::string_view text, UIFont& font, Color color,
                       const Rect& rect, int line_gap = 8, std::string_view align = "center");

std::vector<Rect> get_grid_rects(const Rect& area_rect, int count, int columns,
                                 std::optional<int> item_height = std::nullopt, int gap = 16);

} // namespace romika
