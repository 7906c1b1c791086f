// Rasterising the game's shapes onto an SDL surface: rounded rectangles filled or outlined
// by horizontal spans, without anti-aliasing, and the white veil of the completion screens.
#pragma once

#include "types.hpp"

#include <SDL.h>

#include <cstddef>

namespace romika {

struct TextInk;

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

// `fill_rounded_rect` with `fill_color`, then `draw_rounded_outline` with `border_color` over
// it, writing each pixel once.
void fill_outlined_rounded_rect(SDL_Surface* surface, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width);

// Fills the surface's clip rectangle.
void fill_surface(SDL_Surface* surface, Color color);

// Blends white at `alpha` over the `width` x `height` area at the origin (clipped to the
// surface): each channel becomes round(alpha + (1 - alpha / 255) * value), alpha in 0..255.
void blend_white_veil(SDL_Surface* surface, int width, int height, int alpha);

// Reads one pixel back as a colour (tests and tools); black outside the surface.
Color read_pixel(SDL_Surface* surface, int x, int y);

// A frame drawn in one pass. While a FrameBatch is open on a surface, the drawing functions
// above and `blit_text_image` record what they would paint on it; `paint` then paints it all
// row after row with exactly the pixels the calls would have given one after another. Each
// row is worked out once where the shapes change from the row above: where opaque shapes lie
// over one another only the topmost is painted, so every pixel is written about once, and
// rows that repeat the one above are copied from a row buffer. A text lying over one colour
// is copied from its pixels blended once over that colour. Opens only on a 32-bit surface
// and while no other batch is open; otherwise everything is painted at once as usual.
class FrameBatch {
  public:
    explicit FrameBatch(SDL_Surface* surface);
    ~FrameBatch(); // paints what is still recorded
    FrameBatch(const FrameBatch&) = delete;
    FrameBatch& operator=(const FrameBatch&) = delete;

    bool is_open() const { return open_; }
    // Paints what was recorded so far; the batch stays open.
    void paint();

    // For the drawing functions: records a text for the open batch on `surface` and answers
    // true, or answers false when none is open on it.
    static bool record_text(SDL_Surface* surface, const TextInk& ink, int x, int y);
    // Paints what the open batch holds, if any: before anything it recorded goes away, and
    // before `surface` is painted on by other means.
    static void paint_recorded(SDL_Surface* surface = nullptr);

  private:
    bool open_ = false;
};

} // namespace romika
