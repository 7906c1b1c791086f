// Arrow-key focus movement over a list of rectangles, by geometry alone, and the focus ring.
#pragma once

#include "types.hpp"

#include <SDL.h>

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
bool _direction_matches(int dx, int dy, SDL_Keycode key);
int _primary_delta(int dx, int dy, SDL_Keycode key);
int _secondary_delta(int dx, int dy, SDL_Keycode key);

} // namespace romika
