// Rasterising the game's shapes onto an SDL surface: rounded rectangles filled or outlined
// by horizontal spans, without anti-aliasing, and the white veil of the completion screens.
#pragma once

#include "types.hpp"

#include <SDL.h>

#include <span>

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

// Fills the surface's clip rectangle.
void fill_surface(SDL_Surface* surface, Color color);

// Fills the whole surface except the `holes`, for a caller that paints every pixel of them
// opaquely right after; the frame then looks as after `fill_surface` and the painting, with
// fewer pixels written twice. More than 64 holes: the whole surface.
void fill_surface_except(SDL_Surface* surface, Color color, std::span<const Rect> holes);

// The rows of a rounded rectangle that `fill_rounded_rect` paints from edge to edge: the
// rectangle without its top and bottom corner rows. Empty for a rect without area.
Rect rounded_rect_core(const Rect& rect, int radius);

// `fill_rounded_rect` with `fill_color`, then `draw_rounded_outline` with `border_color` over
// it, writing each pixel once.
void fill_outlined_rounded_rect(SDL_Surface* surface, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width);

// Blends white at `alpha` over the `width` x `height` area at the origin (clipped to the
// surface): each channel becomes round(alpha + (1 - alpha / 255) * value), alpha in 0..255.
void blend_white_veil(SDL_Surface* surface, int width, int height, int alpha);

// The colour a pixel of `color` takes under `blend_white_veil` at `alpha`.
Color veiled_color(Color color, int alpha);

// The veil of `blend_white_veil` over an area known to hold nothing but `background`: the same
// pixels, painted as one fill without reading the area. For a caller that has just filled the
// area with `background`, or has left it unpainted for the veil.
void fill_white_veil(SDL_Surface* surface, int width, int height, int alpha, Color background);

// Reads one pixel back as a colour (tests and tools); black outside the surface.
Color read_pixel(SDL_Surface* surface, int x, int y);

} // namespace romika
