// The game's shapes as horizontal spans, without anti-aliasing: rounded rectangles filled or
// outlined, the white veil of the completion screens and text ink. Every drawing call goes to
// the target it is given: a surface painted at once, or a frame batch (frame_batch.hpp).
#pragma once

#include "text_ink.hpp"
#include "types.hpp"

#include <SDL.h>

#include <cstddef>
#include <memory>

namespace romika {

// The horizontal extent [left, right) that a rounded rectangle covers on one of its rows.
struct Span {
    int left = 0;
    int right = 0;
};

// Row `row` (0 = top row of `rect`) of `rect` with corners of `radius`. A pixel is covered
// when its centre lies inside the rounded shape. `radius` is clamped to half the smaller side.
Span rounded_row_span(const Rect& rect, int radius, int row);

// One shape to paint: the rows it covers and how to paint each of them.
struct Shape {
    enum class Kind { fill, rounded, outline, panel, veil, text };
    Kind kind = Kind::fill;
    int top = 0;    // first row painted
    int bottom = 0; // one past the last
    int left = 0;   // columns that may be painted: the clip rectangle at the call
    int right = 0;
    Rect rect;
    int radius = 0; // clamped
    int width = 0;  // the band of an outline or a panel
    Rect inner;     // the band's inner edge
    int inner_radius = 0;
    Uint32 pixel = 0;  // fill colour
    Uint32 border = 0; // band colour
    int alpha = 0;     // veil
    std::shared_ptr<const TextInk> ink;
    int x = 0; // where the text image's top-left corner is
    int y = 0;
    std::size_t cursor = 0; // the text's next run
    int box_left = 0;       // the columns it can touch at all
    int box_right = 0;

    // Opaque shapes cover what lies beneath them; texts and veils read it.
    bool is_opaque() const { return kind != Kind::veil && kind != Kind::text; }
};

// A part of one row that an opaque shape paints in one colour.
struct ColorSpan {
    int left = 0;
    int right = 0;
    Uint32 pixel = 0;
};

// What an opaque shape paints on row y, clipped to its columns: at most three spans, left to
// right, none empty, none overlapping. Returns how many.
int opaque_spans(const Shape& shape, int y, ColorSpan* out);

// The rows [left, right) of `shape` between its corners: it paints the same spans on each.
Span straight_rows(const Shape& shape);

// Paints row y of `shape`, which lies inside the surface; a text's cursor moves on.
void paint_shape_row(SDL_Surface* surface, Shape& shape, int y);
// Fills [left, right) of row y, which lies inside the surface.
void fill_span(SDL_Surface* surface, int left, int right, int y, Uint32 pixel);
// One pixel under a veil of `alpha`.
Uint32 veil_pixel(const SDL_PixelFormat* format, Uint32 pixel, int alpha);
// Paints `count` shapes one after another, row by row.
void paint_shapes(SDL_Surface* surface, Shape* shapes, std::size_t count);

// Locks a surface that needs it for as long as the lock lives.
class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* surface);
    ~SurfaceLock();
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool ok() const { return locked_ && surface_->pixels != nullptr; }

  private:
    SDL_Surface* surface_;
    bool locked_ = false;
};

// Where drawing calls go.
class DrawTarget {
  public:
    virtual ~DrawTarget() = default;
    // The surface drawn on; its clip rectangle and pixel format shape the calls.
    virtual SDL_Surface* surface() const = 0;
    // A shape already clipped to the clip rectangle, with at least one row and column.
    virtual void add(Shape shape) = 0;
    // An image blitted by SDL at (x, y), with SDL's clipping.
    virtual void blit(SDL_Surface* image, int x, int y) = 0;
};

// Paints every call onto its surface at once.
class SurfaceTarget final : public DrawTarget {
  public:
    explicit SurfaceTarget(SDL_Surface* surface) : surface_(surface) {}
    SDL_Surface* surface() const override { return surface_; }
    void add(Shape shape) override;
    void blit(SDL_Surface* image, int x, int y) override;

  private:
    SDL_Surface* surface_;
};

// Rects with no area draw nothing; drawing is clipped to the surface's clip rectangle.
void fill_rounded_rect(DrawTarget& target, const Rect& rect, Color color, int radius);

// The band of `width` pixels lying inside the edge of `rect`; the inner edge is the rounded
// rectangle shrunk by `width` on every side with its radius reduced by `width`. A band at
// least half the smaller side wide fills the whole shape.
void draw_rounded_outline(DrawTarget& target, const Rect& rect, Color color, int radius, int width);

// `fill_rounded_rect` with `fill_color`, then `draw_rounded_outline` with `border_color` over
// it, writing each pixel once.
void fill_outlined_rounded_rect(DrawTarget& target, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width);

// Fills the surface's clip rectangle.
void fill_surface(DrawTarget& target, Color color);

// A thick line from the centre of pixel `a` to the centre of pixel `b` with round ends: every
// pixel whose centre lies within width / 2 of the segment, drawn as the row spans of
// `line_row_span`. Endpoints are held within +-16384 pixels, where the arithmetic is exact.
void draw_line(DrawTarget& target, Point a, Point b, Color color, int width);
// Whether the line covers the centre of pixel `p`, in exact integer arithmetic.
bool line_covers(Point a, Point b, int width, Point p);
// The pixels [left, right) of row `y` that the line covers; left == right when none.
Span line_row_span(Point a, Point b, int width, int y);

// Blends white at `alpha` over the `width` x `height` area at the origin (clipped to the
// surface only): each channel becomes round(alpha + (1 - alpha / 255) * value), alpha 0..255.
void blend_white_veil(DrawTarget& target, int width, int height, int alpha);

// Draws a text image with its top-left corner at (x, y), clipped to the clip rectangle, with
// the very pixels SDL_BlitSurface gives: by its ink where it has one and the surface allows,
// otherwise by SDL.
void draw_text_image(DrawTarget& target, const TextImage& image, int x, int y);

// Reads one pixel back as a colour (tests and tools); black outside the surface.
Color read_pixel(SDL_Surface* surface, int x, int y);

} // namespace romika
