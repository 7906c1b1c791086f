// Arrow-key focus movement over a list of rectangles, by geometry alone, and the focus ring.
#pragma once

#include "types.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace romika {

class DrawTarget;

enum class Arrow { left, right, up, down };

int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index, Arrow key);

void draw_rect_focus(DrawTarget& target, const Rect& rect, Color color, int padding = 6,
                     int width = 4, int radius = 18);

// The ring's rectangle and corner radius, as `draw_rect_focus` draws them.
Rect get_focus_rect(const Rect& rect, int padding = 6);
int get_focus_radius(const Rect& rect, int padding = 6, int radius = 18);

Point _rect_center(const Rect& rect);
// Centre offsets in 64 bits: the offsets between rectangles anywhere in the int range fit.
bool _direction_matches(std::int64_t dx, std::int64_t dy, Arrow key);
std::int64_t _primary_delta(std::int64_t dx, std::int64_t dy, Arrow key);
std::int64_t _secondary_delta(std::int64_t dx, std::int64_t dy, Arrow key);

} // namespace romika
