/*
 * Turns drawing calls into Shapes, cut to the rows that can be seen, and hands them to a
 * DrawTarget. The drawing functions check their input, work out geometry and colours and pass the
 * result through submit, which drops empty shapes; a SurfaceTarget then paints at once through
 * paint_shapes, while another target may hold shapes for later. Painting goes row by row: opaque
 * shapes give up to three coloured spans, whereas veils and text ink read what is already there,
 * so the order of shapes matters. Thick lines have no kind of their own and go out as plain
 * rectangles.
 */
#include "shapes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace romika {

namespace {

// Half the smaller side is the largest radius at which opposite corners still fit, so a 9 x 20
// rectangle asked for 10 gets 4. Callers rule out sides of zero or less first, because std::clamp
// needs an upper bound no lower than its lower one.
int clamped_radius(const Rect& rect, int radius) {
    return std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
}

// How many pixels row `row` of a shape `height` rows high loses at each end to a corner of
// `radius`. A pixel is kept when its centre lies inside the corner circle; (2a+1)^2 + (2b+1)^2
// is never a multiple of 4, so no pixel centre lies exactly on the circle and the
// floating-point test cannot tip either way.
int corner_inset(int radius, int height, int row) {
    // Counts from the nearer end, so top and bottom corners share one calculation.
    const int mirrored = std::min(row, height - 1 - row);
    if (mirrored >= radius) {
        return 0;
    }
    // Pixel i has its centre at i + 0.5 and the circle's centre is r columns in, so the first kept
    // pixel is the ceiling of r - half - 0.5. With radius 4, row 0 has dy 3.5 and half about 1.94,
    // which gives an inset of 2; rows 1 and 2 give 1 and 0. dy is at most r - 0.5, so the square
    // root gets a positive argument.
    const double r = radius;
    const double dy = r - (mirrored + 0.5);
    const double half = std::sqrt(r * r - dy * dy);
    const int inset = static_cast<int>(std::ceil(r - half - 0.5));
    return std::clamp(inset, 0, radius);
}

// SDL_MapRGB sets the alpha bits of a format that has them to opaque, so the result can be stored
// as it is.
Uint32 map_color(SDL_Surface* surface, Color color) {
    return SDL_MapRGB(surface->format, color.r, color.g, color.b);
}

// Widened before multiplying, so the offset of a low row on a large surface does not overflow an
// int. Rows lie pitch bytes apart, which can be more than the width times the pixel size. A
// surface that needs locking must be locked by now, since its pixel pointer is read here.
Uint8* pixel_address(SDL_Surface* surface, int x, int y) {
    return static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
           static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
}

// memcpy reads the 16- and 32-bit values without demanding an aligned pointer. No integer type is
// three bytes wide, so that size is put together byte by byte in the machine's order.
Uint32 load_pixel(const Uint8* p, int bytes) {
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            return static_cast<Uint32>(p[0]) << 16 | static_cast<Uint32>(p[1]) << 8 | p[2];
        }
        return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 |
               static_cast<Uint32>(p[2]) << 16;
    default: {
        Uint32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

// The counterpart of load_pixel, with the same byte order. Writing three single bytes leaves the
// first byte of the next pixel alone.
void store_pixel(Uint8* p, int bytes, Uint32 value) {
    switch (bytes) {
    case 1:
        *p = static_cast<Uint8>(value);
        break;
    case 2: {
        const auto v = static_cast<Uint16>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            p[0] = static_cast<Uint8>(value >> 16);
            p[1] = static_cast<Uint8>(value >> 8);
            p[2] = static_cast<Uint8>(value);
        } else {
            p[0] = static_cast<Uint8>(value);
            p[1] = static_cast<Uint8>(value >> 8);
            p[2] = static_cast<Uint8>(value >> 16);
        }
        break;
    default:
        std::memcpy(p, &value, sizeof value);
        break;
    }
}

// The 127 makes the integer division round to nearest: alpha 128 over value 100 gives (32640 +
// 12700 + 127) / 255 = 178. White stays 255 at every alpha.
Uint8 veil_channel(int alpha, Uint8 value) {
    return static_cast<Uint8>((alpha * 255 + (255 - alpha) * value + 127) / 255);
}

// True for four-byte formats whose three colour channels have all 8 bits, so that a shift and a
// 0xff mask can take a channel out without SDL's help.
bool has_byte_channels(const SDL_PixelFormat* format) {
    return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 &&
           format->Bloss == 0 && format->palette == nullptr;
}

void paint_veil_row(SDL_Surface* surface, const Shape& shape, int y) {
    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    // The loops below start at column 0 and not at shape.left, which holds because
    // blend_white_veil sets left to 0.
    const int w = shape.right;
    const int alpha = shape.alpha;
    // Narrower channels, palettes and other pixel sizes go one pixel at a time through veil_pixel.
    if (!has_byte_channels(format)) {
        for (int x = 0; x < w; ++x) {
            Uint8* p = pixel_address(surface, x, y);
            store_pixel(p, bytes, veil_pixel(format, load_pixel(p, bytes), alpha));
        }
        return;
    }
    // Channels are whole bytes of a 32-bit word; other bits stay as they are. The division
    // by 255 is exact as (t + 1 + (t >> 8)) >> 8 for every t here (at most 65152).
    const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
    const Uint32 rs = format->Rshift;
    const Uint32 gs = format->Gshift;
    const Uint32 bs = format->Bshift;
    const auto alpha_term = static_cast<Uint32>(alpha * 255 + 127);
    const auto keep = static_cast<Uint32>(255 - alpha);
    // With alpha 128 and value 100, t is 45467 and (45467 + 1 + 177) >> 8 is 178, the same as
    // veil_channel gives.
    const auto channel = [&](Uint32 value) {
        const Uint32 t = alpha_term + keep * value;
        return (t + 1 + (t >> 8)) >> 8;
    };
    auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, 0, y));
    for (int x = 0; x < w; ++x) {
        const Uint32 v = row[x];
        row[x] = (v & keep_bits) | channel((v >> rs) & 0xff) << rs |
                 channel((v >> gs) & 0xff) << gs | channel((v >> bs) & 0xff) << bs;
    }
}

// A shape over the rows of `rect` that meet the clip rectangle, so that a shape far larger
// than the surface costs only its visible rows.
Shape clipped_shape(SDL_Surface* surface, Shape::Kind kind, const Rect& rect) {
    // The sums are made in 64 bits, so a far-off rectangle cannot overflow them. One at y -100 and
    // 300 high under a clip of rows 0 to 600 gets rows 0 to 200; one wholly above or below gets
    // bottom equal to top, which submit drops. left and right span the full clip width, while
    // box_left and box_right bound the rectangle's own columns within it.
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    Shape shape;
    shape.kind = kind;
    shape.rect = rect;
    const long long top = std::max<long long>(clip.y, rect.y);
    const long long bottom =
        std::min<long long>(static_cast<long long>(clip.y) + clip.h,
                            static_cast<long long>(rect.y) + std::max(rect.h, 0));
    shape.top = static_cast<int>(top);
    shape.bottom = static_cast<int>(std::max(top, bottom));
    shape.left = clip.x;
    shape.right = clip.x + clip.w;
    shape.box_left = static_cast<int>(std::max<long long>(clip.x, rect.x));
    shape.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(clip.x) + clip.w,
                                             static_cast<long long>(rect.x) + std::max(rect.w, 0)));
    return shape;
}

// DrawTarget::add expects at least one row and one column, so empty shapes stop here.
void submit(DrawTarget& target, Shape shape) {
    if (shape.top < shape.bottom && shape.left < shape.right) {
        target.add(std::move(shape));
    }
}

// The band of an outline or a panel; a band at least half the smaller side wide leaves no
// hole and covers the whole shape in the band's colour.
void submit_band(DrawTarget& target, Shape::Kind kind, const Rect& rect, Color fill, Color band,
                 int radius, int width) {
    const int r = clamped_radius(rect, radius);
    const Rect inner{rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width};
    if (inner.w <= 0 || inner.h <= 0) {
        fill_rounded_rect(target, rect, band, r);
        return;
    }
    SDL_Surface* surface = target.surface();
    Shape shape = clipped_shape(surface, kind, rect);
    shape.radius = r;
    shape.width = width;
    shape.inner = inner;
    // Taking the width off the radius gives both arcs the same centre, which keeps the band
    // equally thick round the corner: radius 8 and width 3 give 5. A band as wide as the radius or
    // wider has square inner corners.
    shape.inner_radius = std::max(0, r - width);
    shape.pixel = map_color(surface, fill);
    shape.border = map_color(surface, band);
    submit(target, std::move(shape));
}

} // namespace

// ---- Rows -----------------------------------------------------------------------------------

Span rounded_row_span(const Rect& rect, int radius, int row) {
    // A row outside the rectangle, or a rectangle without area, gives an empty span at the left
    // edge instead of reaching the corner arithmetic.
    if (rect.w <= 0 || rect.h <= 0 || row < 0 || row >= rect.h) {
        return {rect.x, rect.x};
    }
    // Both ends lose the same inset: x 10, width 20 and radius 4 cover [12, 28) on row 0.
    const int inset = corner_inset(clamped_radius(rect, radius), rect.h, row);
    return {rect.x + inset, rect.x + rect.w - inset};
}

int opaque_spans(const Shape& shape, int y, ColorSpan* out) {
    int count = 0;
    // Cuts a piece to the shape's columns and skips it when nothing is left, so the count can be
    // lower than the number of pieces offered. No kind offers more than three, which is the room
    // out must have.
    const auto add = [&](int left, int right, Uint32 pixel) {
        left = std::max(left, shape.left);
        right = std::min(right, shape.right);
        if (left < right) {
            out[count++] = {left, right, pixel};
        }
    };
    switch (shape.kind) {
    case Shape::Kind::fill:
        add(shape.left, shape.right, shape.pixel);
        break;
    case Shape::Kind::rounded: {
        // Rows between the corners take the full width without the square root in corner_inset.
        const int row = y - shape.rect.y;
        const Span span = row >= shape.radius && row < shape.rect.h - shape.radius
                              ? Span{shape.rect.x, shape.rect.right()}
                              : rounded_row_span(shape.rect, shape.radius, row);
        add(span.left, span.right, shape.pixel);
        break;
    }
    case Shape::Kind::outline:
    case Shape::Kind::panel: {
        const int row = y - shape.rect.y;
        // Negative in the top band and at least inner.h in the bottom one. There the hole is made
        // empty below, so the row becomes a single border span.
        const int inner_row = row - shape.width;
        Span outer{shape.rect.x, shape.rect.right()};
        Span hole{shape.inner.x, shape.inner.right()};
        // Take a 20 x 20 panel at x 0 with radius 4 and width 2, so the inner radius is 2. On row
        // 2 the outer span is [0, 20) and the hole [3, 17), which gives border, fill and border.
        // An outline leaves the pixels of the hole as they were.
        if (row < shape.radius || row >= shape.rect.h - shape.radius ||
            inner_row < shape.inner_radius || inner_row >= shape.inner.h - shape.inner_radius) {
            // Near a corner; between the corners both edges are straight.
            outer = rounded_row_span(shape.rect, shape.radius, row);
            hole = inner_row < 0 || inner_row >= shape.inner.h
                       ? Span{outer.left, outer.left}
                       : rounded_row_span(shape.inner, shape.inner_radius, inner_row);
        }
        if (hole.right <= hole.left) {
            add(outer.left, outer.right, shape.border);
            break;
        }
        add(outer.left, hole.left, shape.border);
        if (shape.kind == Shape::Kind::panel) {
            add(std::max(hole.left, outer.left), std::min(hole.right, outer.right), shape.pixel);
        }
        add(hole.right, outer.right, shape.border);
        break;
    }
    // These depend on the pixels beneath, so they have no spans of a fixed colour to report.
    case Shape::Kind::veil:
    case Shape::Kind::text:
        break;
    }
    return count;
}

Span straight_rows(const Shape& shape) {
    int corner = 0; // rows at each end of the shape whose spans change from row to row
    switch (shape.kind) {
    case Shape::Kind::rounded:
        corner = shape.radius;
        break;
    case Shape::Kind::outline:
    case Shape::Kind::panel:
        // The rows of the band itself are solid, so the unchanging rows begin below both the outer
        // corner and the band. Radius 2 and width 5 give 5; radius 8 and width 3 give 8.
        corner = std::max(shape.radius, shape.width + shape.inner_radius);
        break;
    default:
        return {shape.top, shape.bottom};
    }
    // A shape 20 rows high with radius 10 has no such rows, and clipping within a corner can even
    // put left above right, so left >= right has to be read as none.
    return {std::max(shape.top, shape.rect.y + corner),
            std::min(shape.bottom, shape.rect.bottom() - corner)};
}

void fill_span(SDL_Surface* surface, int left, int right, int y, Uint32 pixel) {
    // Has to come first: a negative length cast to std::size_t would become a huge count.
    if (right <= left) {
        return;
    }
    if (surface->format->BytesPerPixel == 4) {
        // Ordinary stores: SDL_FillRect streams past the cache, slower for a screen that is
        // painted over again at once, and costs a call per span.
        auto* at = reinterpret_cast<Uint32*>(pixel_address(surface, left, y));
        const auto n = static_cast<std::size_t>(right - left);
        if (n <= 8) {
            // The bands of panels and rings: a few pixels, not worth a vector loop's set-up.
            for (std::size_t i = 0; i < n; ++i) {
                at[i] = pixel;
            }
            return;
        }
        std::fill_n(at, n, pixel);
        return;
    }
    SDL_Rect span{left, y, right - left, 1};
    SDL_FillRect(surface, &span, pixel);
}

// Gives the same result as paint_veil_row, so single pixels and whole rows under one veil match.
// SDL_GetRGBA widens narrow channels to 8 bits for the blend, and SDL_MapRGBA puts them back into
// the format with the pixel's own alpha.
Uint32 veil_pixel(const SDL_PixelFormat* format, Uint32 v, int alpha) {
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_GetRGBA(v, format, &r, &g, &b, &a);
    if (has_byte_channels(format)) {
        // The bits that are no colour channel stay as they are.
        const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
        return (v & keep_bits) | static_cast<Uint32>(veil_channel(alpha, r)) << format->Rshift |
               static_cast<Uint32>(veil_channel(alpha, g)) << format->Gshift |
               static_cast<Uint32>(veil_channel(alpha, b)) << format->Bshift;
    }
    return SDL_MapRGBA(format, veil_channel(alpha, r), veil_channel(alpha, g),
                       veil_channel(alpha, b), a);
}

void paint_shape_row(SDL_Surface* surface, Shape& shape, int y) {
    switch (shape.kind) {
    case Shape::Kind::veil:
        paint_veil_row(surface, shape, y);
        return;
    case Shape::Kind::text:
        // shape.cursor carries the place in the ink's runs from one row to the next, which is why
        // shape is not const and a text's rows are painted from the top down.
        blend_text_row(*shape.ink, surface, shape.x, shape.y, y, shape.left, shape.right,
                       shape.cursor);
        return;
    default: {
        ColorSpan spans[3];
        const int count = opaque_spans(shape, y, spans);
        for (int i = 0; i < count; ++i) {
            fill_span(surface, spans[i].left, spans[i].right, y, spans[i].pixel);
        }
        return;
    }
    }
}

void paint_shapes(SDL_Surface* surface, Shape* shapes, std::size_t count) {
    if (count == 0) {
        return;
    }
    // One lock spans the whole job, including the reads that veils and texts make. If it fails,
    // nothing is painted.
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    // The rows from the topmost shape to the lowest; those in a gap between shapes fail the range
    // test below and stay untouched.
    int top = shapes[0].top;
    int bottom = shapes[0].bottom;
    for (std::size_t i = 1; i < count; ++i) {
        top = std::min(top, shapes[i].top);
        bottom = std::max(bottom, shapes[i].bottom);
    }
    for (int y = top; y < bottom; ++y) {
        // Within a row the shapes go in array order, so later ones lie over earlier ones.
        for (std::size_t i = 0; i < count; ++i) {
            if (y >= shapes[i].top && y < shapes[i].bottom) {
                paint_shape_row(surface, shapes[i], y);
            }
        }
    }
}

SurfaceLock::SurfaceLock(SDL_Surface* surface) : surface_(surface) {
    // A surface that needs no lock counts as locked. The macro reads the surface, so it must not
    // be null.
    locked_ = !SDL_MUSTLOCK(surface_) || SDL_LockSurface(surface_) == 0;
}

SurfaceLock::~SurfaceLock() {
    // locked_ is also true where no lock was taken, so the need is tested again to keep SDL's lock
    // and unlock calls paired.
    if (locked_ && SDL_MUSTLOCK(surface_)) {
        SDL_UnlockSurface(surface_);
    }
}

// ---- Targets --------------------------------------------------------------------------------

void SurfaceTarget::add(Shape shape) {
    // The shape came by value, so a text's cursor moves in this copy and the caller's shape keeps
    // its start.
    paint_shapes(surface_, &shape, 1);
}

void SurfaceTarget::blit(SDL_Surface* image, int x, int y) {
    // SDL_BlitSurface writes the clipped area back into the rectangle it is given, hence a local
    // one.
    SDL_Rect rect{x, y, image->w, image->h};
    SDL_BlitSurface(image, nullptr, surface_, &rect);
}

// ---- Drawing calls --------------------------------------------------------------------------

void fill_rounded_rect(DrawTarget& target, const Rect& rect, Color color, int radius) {
    SDL_Surface* surface = target.surface();
    // Comes before clipped_shape, which reads the surface, and before clamped_radius, which needs
    // positive sides.
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    Shape shape = clipped_shape(surface, Shape::Kind::rounded, rect);
    shape.radius = clamped_radius(rect, radius);
    shape.pixel = map_color(surface, color);
    submit(target, std::move(shape));
}

void draw_rounded_outline(DrawTarget& target, const Rect& rect, Color color, int radius,
                          int width) {
    if (target.surface() == nullptr || rect.w <= 0 || rect.h <= 0 || width <= 0) {
        return;
    }
    // The colour goes in twice because submit_band takes a fill as well; the spans of an outline
    // use the band's colour.
    submit_band(target, Shape::Kind::outline, rect, color, color, radius, width);
}

void fill_outlined_rounded_rect(DrawTarget& target, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width) {
    if (target.surface() == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    // Without a band this is a plain fill. A negative width would make the inner edge in
    // submit_band larger than the rectangle.
    if (width <= 0) {
        fill_rounded_rect(target, rect, fill_color, radius);
        return;
    }
    submit_band(target, Shape::Kind::panel, rect, fill_color, border_color, radius, width);
}

void fill_surface(DrawTarget& target, Color color) {
    SDL_Surface* surface = target.surface();
    if (surface == nullptr) {
        return;
    }
    Shape shape = clipped_shape(surface, Shape::Kind::fill, {0, 0, surface->w, surface->h});
    shape.pixel = map_color(surface, color);
    submit(target, std::move(shape));
}

namespace {

// Keeps dx and dy within 32768, so the squared length in line_covers is at most 2^31, already more
// than an int holds.
constexpr int LINE_LIMIT = 16384;

// Clamping a second time changes nothing, so the line functions can each do it and still agree on
// the same line.
Point clamp_point(Point p) {
    return {std::clamp(p.x, -LINE_LIMIT, LINE_LIMIT), std::clamp(p.y, -LINE_LIMIT, LINE_LIMIT)};
}

} // namespace

bool line_covers(Point a, Point b, int width, Point p) {
    a = clamp_point(a);
    b = clamp_point(b);
    // Offsets from a's centre are whole pixels, so the distance test needs no fractions:
    // 4 d^2 <= w^2, with d^2 = cross^2 / |ab|^2 beside the segment.
    const std::int64_t px = static_cast<std::int64_t>(p.x) - a.x;
    const std::int64_t py = static_cast<std::int64_t>(p.y) - a.y;
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    const std::int64_t w2 = static_cast<std::int64_t>(width) * width;
    const std::int64_t len2 = dx * dx + dy * dy;
    const std::int64_t dot = px * dx + py * dy;
    // dot places p along the segment: at zero or less a's round end is nearest, at len2 or more
    // b's, and in between the distance to the line counts. Equal endpoints give len2 = 0 and leave
    // a round dot.
    if (len2 == 0 || dot <= 0) {
        return 4 * (px * px + py * py) <= w2;
    }
    if (dot >= len2) {
        return 4 * ((px - dx) * (px - dx) + (py - dy) * (py - dy)) <= w2;
    }
    // Multiplying by len2 avoids a division. For (0, 0) to (10, 0) with width 3, the pixel (5, 1)
    // has cross -10 and 400 <= 900 covers it; (5, 2) has cross -20, and 1600 is too much.
    const std::int64_t cross = px * dy - py * dx;
    return 4 * cross * cross <= w2 * len2;
}

Span line_row_span(Point a, Point b, int width, int y) {
    a = clamp_point(a);
    b = clamp_point(b);
    // line_covers squares the width and so loses its sign; widths of zero or less are turned away
    // here.
    if (width <= 0) {
        return {a.x, a.x};
    }
    // A pixel of the row that is covered if any is: beside the segment's own height, the
    // column where it crosses the row; above or below it, the nearer end.
    int seed = std::abs(y - a.y) <= std::abs(y - b.y) ? a.x : b.x;
    if (a.y != b.y && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y)) {
        // Level lines are excluded above, so the divisor is not zero. From (0, 0) to (10, 4), row
        // 1 gives t = 0.25 and x = 2.5, which lround takes to 3.
        const double t = static_cast<double>(y - a.y) / (b.y - a.y);
        seed = static_cast<int>(std::lround(a.x + t * (b.x - a.x)));
    }
    const auto covered = [&](int x) { return line_covers(a, b, width, {x, y}); };
    // Rounding can put the seed just beside a thin line, so both neighbours are tried before the
    // row counts as empty.
    if (!covered(seed)) {
        if (covered(seed - 1)) {
            --seed;
        } else if (covered(seed + 1)) {
            ++seed;
        } else {
            return {seed, seed};
        }
    }
    // The covered pixels of a row are one run (the shape is convex): its ends by bisection.
    const int reach = std::abs(b.x - a.x) + width + 2;
    // The seed is at most one column outside the endpoints and the line extends half its width
    // past them, so this start is uncovered. The search keeps lo uncovered and hi covered until
    // they are neighbours, which leaves hi on the leftmost covered pixel.
    int lo = seed - reach; // not covered
    int hi = seed;         // covered
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (covered(mid) ? hi : lo) = mid;
    }
    const int left = hi;
    // The same to the right with the roles swapped: lo ends on the last covered pixel, and adding
    // 1 makes the span half-open. The line from (0, 0) to (10, 4) with width 1 covers columns 2
    // and 3 of row 1, so the result is [2, 4).
    lo = seed;
    hi = seed + reach;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (covered(mid) ? lo : hi) = mid;
    }
    return {left, lo + 1};
}

void draw_line(DrawTarget& target, Point a, Point b, Color color, int width) {
    SDL_Surface* surface = target.surface();
    if (surface == nullptr || width <= 0) {
        return;
    }
    a = clamp_point(a);
    b = clamp_point(b);
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    // One row more than the line can touch; such a row comes back as an empty span and draws
    // nothing.
    const int reach = width / 2 + 1;
    const int top = std::max(std::min(a.y, b.y) - reach, clip.y);
    const int bottom = std::min(std::max(a.y, b.y) + reach + 1, clip.y + clip.h);
    // Rows with the same span go out as one rectangle: a steep line is a few of them.
    Span run{0, 0};
    int run_top = top;
    // Sends the rows from run_top up to end as one rectangle with square corners. The starting run
    // is empty, so closing it sends nothing.
    const auto flush = [&](int end) {
        if (run.right > run.left && end > run_top) {
            fill_rounded_rect(target, {run.left, run_top, run.right - run.left, end - run_top},
                              color, 0);
        }
    };
    for (int y = top; y < bottom; ++y) {
        const Span span = line_row_span(a, b, width, y);
        // A line from (10, 10) to (20, 10) with width 3 has the span [9, 22) on rows 9 to 11 and
        // goes out as a single 13 x 3 rectangle.
        if (span.left != run.left || span.right != run.right) {
            flush(y);
            run = span;
            run_top = y;
        }
    }
    // No later row closes the last run, so it is sent here.
    flush(bottom);
}

void blend_white_veil(DrawTarget& target, int width, int height, int alpha) {
    SDL_Surface* surface = target.surface();
    if (surface == nullptr) {
        return;
    }
    alpha = std::clamp(alpha, 0, 255);
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    // At alpha 0 each channel would keep its value, so there is nothing to submit.
    if (w <= 0 || h <= 0 || alpha == 0) {
        return;
    }
    // Clipped to the surface only, not to its clip rectangle.
    Shape shape;
    shape.kind = Shape::Kind::veil;
    shape.top = 0;
    shape.bottom = h;
    shape.left = 0;
    shape.right = w;
    shape.box_left = 0;
    shape.box_right = w;
    shape.alpha = alpha;
    submit(target, std::move(shape));
}

void draw_text_image(DrawTarget& target, const TextImage& image, int x, int y) {
    SDL_Surface* surface = target.surface();
    if (!image || surface == nullptr) {
        return;
    }
    // Without ink, or on a format it cannot be blended onto, the target's blit takes over.
    if (!image.ink || !ink_blends_onto(surface->format)) {
        target.blit(image.surface, x, y);
        return;
    }
    const TextInk& ink = *image.ink;
    if (ink.runs.empty()) {
        return; // nothing to paint
    }
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    // front and back need at least one run, hence the check above. Their rows count from the top
    // of the image and bound the ink because the runs are in row order.
    const long long first = static_cast<long long>(y) + ink.runs.front().row;
    const long long last = static_cast<long long>(y) + ink.runs.back().row + 1;
    const long long top = std::max<long long>(first, clip.y);
    const long long bottom = std::min<long long>(last, static_cast<long long>(clip.y) + clip.h);
    if (bottom <= top) {
        return;
    }
    Shape shape;
    shape.kind = Shape::Kind::text;
    shape.top = static_cast<int>(top);
    shape.bottom = static_cast<int>(bottom);
    shape.left = clip.x;
    shape.right = clip.x + clip.w;
    shape.x = x;
    shape.y = y;
    // Starts past the runs above the clip: with y at -5, a clip from row 0 and ink higher up,
    // painting begins at image row 5.
    shape.cursor = first_text_run(ink, static_cast<int>(top - y));
    shape.box_left =
        static_cast<int>(std::max<long long>(static_cast<long long>(x) + ink.left, shape.left));
    shape.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + ink.right, shape.right));
    if (shape.box_right <= shape.box_left) {
        return;
    }
    // Shared ownership keeps the ink alive for a target that holds the shape longer than the
    // caller holds the image.
    shape.ink = image.ink;
    submit(target, std::move(shape));
}

Color read_pixel(SDL_Surface* surface, int x, int y) {
    // Must come before pixel_address, which checks no bounds. The limits are the surface's own,
    // not its clip rectangle.
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return {};
    }
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return {};
    }
    Color c;
    SDL_GetRGB(load_pixel(pixel_address(surface, x, y), surface->format->BytesPerPixel),
               surface->format, &c.r, &c.g, &c.b);
    return c;
}

} // namespace romika
