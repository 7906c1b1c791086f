// Rasterising the game's shapes onto an SDL surface: rounded rectangles filled or outlined
// by horizontal spans, without anti-aliasing, and the white veil of the completion screens.
#pragma once

#include "types.hpp"

#include <SDL.h>

namespace romika {

// The horizontal extent [left, right) that a rounded rectangle covers on one of its rows.
struct Span {
    int left = 0;
    int right = 0;
};

// Row `row` (0 = top row of `rect`) of `rect` with corners of `radius`. A pixel is covered
// when its centre lies inside the rounded shape. `radius` is clamped to half the smaller side.
Span rounded_row_span(const Rect& rect, int radius, int row);

// Rects with no area draw nothing; drawing is clipped to the surface.
void fill_rounded_rect(SDL_Surface* surface, const Rect& rect, Color color, int radius);

// The band of `width` pixels lying inside the edge of `rect`; the inner edge is the rounded
// rectangle shrunk by `width` on every side with its radius reduced by `width`. The radius is
// taken as given up to half the smaller side, the largest a corner can be before the corners
// overlap. A band at least half the smaller side wide fills the whole shape.
void draw_rounded_outline(SDL_Surface* surface, const Rect& rect, Color color, int radius,
                          int width);

void fill_surface(SDL_Surface* surface, Color color);

// Blends white at `alpha` over the `width` x `height` area at the origin (clipped to the
// surface): each channel becomes round(alpha + (1 - alpha / 255) * value), alpha in 0..255.
void blend_white_veil(SDL_Surface* surface, int width, int height, int alpha);

// Reads one pixel back as a colour (tests and tools); black outside the surface.
Color read_pixel(SDL_Surface* surface, int x, int y);

} // namespace romika
