// Arrow-key focus movement over a list of rectangles, by geometry alone, and the focus ring.
#pragma once

#include "types.hpp"

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace romika {

int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index,
                    SDL_Keycode key);

void draw_rect_focus(SDL_Surface* screen, const Rect& rect, Color color, int padding = 6,
                     int width = 4, int radius = 18);

// The ring's rectangle and corner radius, as `draw_rect_focus` draws them.
Rect get_focus_rect(const Rect& rect, int padding = 6);
int get_focus_radius(const Rect& rect, int padding = 6, int radius = 18);

Point _rect_center(const Rect& rect);
// Centre offsets in 64 bits: the offsets between rectangles anywhere in the int range fit.
bool _direction_matches(std::int64_t dx, std::int64_t dy, SDL_Keycode key);
std::int64_t _primary_delta(std::int64_t dx, std::int64_t dy, SDL_Keycode key);
std::int64_t _secondary_delta(std::int64_t dx, std::int64_t dy, SDL_Keycode key);

} // namespace romika
