#include "raster.hpp"

#include "ui_font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace romika {

namespace {

int clamped_radius(const Rect& rect, int radius) {
    return std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
}

// How many pixels row `row` loses at each end to a corner of `radius`. A pixel is kept when
// its centre lies inside the corner circle; (2a+1)^2 + (2b+1)^2 is never a multiple of 4, so
// no pixel centre lies exactly on the circle and the floating-point test cannot tip either way.
int corner_inset(int radius, int height, int row) {
    const int mirrored = std::min(row, height - 1 - row);
    if (mirrored >= radius) {
        return 0;
    }
    const double r = radius;
    const double dy = r - (mirrored + 0.5);
    const double half = std::sqrt(r * r - dy * dy);
    const int inset = static_cast<int>(std::ceil(r - half - 0.5));
    return std::clamp(inset, 0, radius);
}

Uint32 map_color(SDL_Surface* surface, Color color) {
    return SDL_MapRGB(surface->format, color.r, color.g, color.b);
}

Uint8* pixel_address(SDL_Surface* surface, int x, int y) {
    return static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
           static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
}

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

class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* surface) : surface_(surface) {
        locked_ = !SDL_MUSTLOCK(surface_) || SDL_LockSurface(surface_) == 0;
    }
    ~SurfaceLock() {
        if (locked_ && SDL_MUSTLOCK(surface_)) {
            SDL_UnlockSurface(surface_);
        }
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool ok() const { return locked_ && surface_->pixels != nullptr; }

  private:
    SDL_Surface* surface_;
    bool locked_ = false;
};

Uint8 veil_channel(int alpha, Uint8 value) {
    return static_cast<Uint8>((alpha * 255 + (255 - alpha) * value + 127) / 255);
}

// ---- Shapes as rows -------------------------------------------------------------------------

// One shape to paint, as the rows it covers and how to paint one of them. Every drawing
// function is an Op painted row by row, at once or later by a FrameBatch, by the same code.
struct Op {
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
    const TextInk* ink = nullptr;
    int x = 0; // where the text image's top-left corner is
    int y = 0;
    std::size_t cursor = 0; // the text's next run
    int box_left = 0;       // the columns it can touch at all
    int box_right = 0;
    // A fill's holes: parts that later shapes paint over opaquely, with nothing in between,
    // so that the fill need not paint them (FrameBatch only).
    const Rect* holes = nullptr;
    std::size_t hole_count = 0;
};

// Where `op` paints every pixel opaquely whatever lies beneath: all of a fill, the rows of a
// rounded shape or a panel between its corners. Empty for the rest.
Rect opaque_core(const Op& op) {
    int top = op.top;
    int bottom = op.bottom;
    switch (op.kind) {
    case Op::Kind::fill:
        break;
    case Op::Kind::rounded:
    case Op::Kind::panel:
        top = std::max(top, op.rect.y + op.radius);
        bottom = std::min(bottom, op.rect.bottom() - op.radius);
        break;
    default:
        return {};
    }
    if (bottom <= top || op.box_right <= op.box_left) {
        return {};
    }
    return {op.box_left, top, op.box_right - op.box_left, bottom - top};
}

bool touches(const Op& op, const Rect& area) {
    return op.box_left < area.right() && area.x < op.box_right && op.top < area.bottom() &&
           area.y < op.bottom;
}

Rect intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top) {
        return {};
    }
    return {left, top, right - left, bottom - top};
}

// Fills [left, right) of row y, clipped to the op's columns.
void fill_row(SDL_Surface* surface, const Op& op, int left, int right, int y, Uint32 pixel) {
    left = std::max(left, op.left);
    right = std::min(right, op.right);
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

// One pixel under the veil, as the rows below paint it.
Uint32 veil_pixel(const SDL_PixelFormat* format, Uint32 v, int alpha) {
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_GetRGBA(v, format, &r, &g, &b, &a);
    const bool eight_bit_channels = format->BytesPerPixel == 4 && format->Rloss == 0 &&
                                    format->Gloss == 0 && format->Bloss == 0 &&
                                    format->palette == nullptr;
    if (eight_bit_channels) {
        // The bits that are no colour channel stay as they are.
        const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
        return (v & keep_bits) | static_cast<Uint32>(veil_channel(alpha, r)) << format->Rshift |
               static_cast<Uint32>(veil_channel(alpha, g)) << format->Gshift |
               static_cast<Uint32>(veil_channel(alpha, b)) << format->Bshift;
    }
    return SDL_MapRGBA(format, veil_channel(alpha, r), veil_channel(alpha, g),
                       veil_channel(alpha, b), a);
}

void paint_veil_row(SDL_Surface* surface, const Op& op, int y) {
    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    const int w = op.right;
    const int alpha = op.alpha;
    const bool eight_bit_channels = bytes == 4 && format->Rloss == 0 && format->Gloss == 0 &&
                                    format->Bloss == 0 && format->palette == nullptr;
    if (!eight_bit_channels) {
        for (int x = 0; x < w; ++x) {
            Uint8* p = pixel_address(surface, x, y);
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            Uint8 a = 0;
            SDL_GetRGBA(load_pixel(p, bytes), format, &r, &g, &b, &a);
            store_pixel(p, bytes,
                        SDL_MapRGBA(format, veil_channel(alpha, r), veil_channel(alpha, g),
                                    veil_channel(alpha, b), a));
        }
        return;
    }
    // Channels are whole bytes of a 32-bit word; other bits stay as they are. The division
    // by 255 is exact as (x + 1 + (x >> 8)) >> 8 for every x here (at most 65152), which
    // vectorises.
    const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
    const Uint32 rs = format->Rshift;
    const Uint32 gs = format->Gshift;
    const Uint32 bs = format->Bshift;
    const auto alpha_term = static_cast<Uint32>(alpha * 255 + 127);
    const auto keep = static_cast<Uint32>(255 - alpha);
    auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, 0, y));
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i term16 = _mm_set1_epi16(static_cast<short>(alpha_term));
    const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i one16 = _mm_set1_epi16(1);
    const __m128i channels = _mm_set1_epi32(static_cast<int>(~keep_bits));
    const auto veil_lanes = [&](__m128i v16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v16, keep16), term16);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one16), _mm_srli_epi16(t, 8)), 8);
    };
    // The veil lies mostly over plain background: four pixels equal to the last plain four
    // take the result already worked out.
    __m128i plain_in = zero;
    __m128i plain_out = zero;
    bool have_plain = false;
    for (; x + 4 <= w; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i v = _mm_loadu_si128(at);
        if (have_plain && _mm_movemask_epi8(_mm_cmpeq_epi32(v, plain_in)) == 0xffff) {
            _mm_storeu_si128(at, plain_out);
            continue;
        }
        const __m128i veiled = _mm_packus_epi16(veil_lanes(_mm_unpacklo_epi8(v, zero)),
                                                veil_lanes(_mm_unpackhi_epi8(v, zero)));
        const __m128i result =
            _mm_or_si128(_mm_and_si128(veiled, channels), _mm_andnot_si128(channels, v));
        _mm_storeu_si128(at, result);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))) == 0xffff) {
            plain_in = v;
            plain_out = result;
            have_plain = true;
        }
    }
#endif
    const auto channel = [&](Uint32 value) {
        const Uint32 t = alpha_term + keep * value;
        return (t + 1 + (t >> 8)) >> 8;
    };
    for (; x < w; ++x) {
        const Uint32 v = row[x];
        row[x] = (v & keep_bits) | channel((v >> rs) & 0xff) << rs |
                 channel((v >> gs) & 0xff) << gs | channel((v >> bs) & 0xff) << bs;
    }
}

void paint_row(SDL_Surface* surface, Op& op, int y) {
    switch (op.kind) {
    case Op::Kind::fill: {
        // The holes are in order of their left edges.
        int x = op.left;
        for (std::size_t i = 0; i < op.hole_count; ++i) {
            const Rect& hole = op.holes[i];
            if (y < hole.y || y >= hole.bottom()) {
                continue;
            }
            fill_row(surface, op, x, hole.x, y, op.pixel);
            x = std::max(x, hole.right());
        }
        fill_row(surface, op, x, op.right, y, op.pixel);
        return;
    }
    case Op::Kind::rounded: {
        const int row = y - op.rect.y;
        const Span span = row >= op.radius && row < op.rect.h - op.radius
                              ? Span{op.rect.x, op.rect.right()}
                              : rounded_row_span(op.rect, op.radius, row);
        fill_row(surface, op, span.left, span.right, y, op.pixel);
        return;
    }
    case Op::Kind::outline:
    case Op::Kind::panel: {
        const int row = y - op.rect.y;
        const int inner_row = row - op.width;
        Span outer{op.rect.x, op.rect.right()};
        Span hole{op.inner.x, op.inner.right()};
        if (row < op.radius || row >= op.rect.h - op.radius || inner_row < op.inner_radius ||
            inner_row >= op.inner.h - op.inner_radius) {
            // Near a corner; between the corners both edges are straight.
            outer = rounded_row_span(op.rect, op.radius, row);
            hole = inner_row < 0 || inner_row >= op.inner.h
                       ? Span{outer.left, outer.left}
                       : rounded_row_span(op.inner, op.inner_radius, inner_row);
        }
        if (hole.right <= hole.left) {
            fill_row(surface, op, outer.left, outer.right, y, op.border);
            return;
        }
        fill_row(surface, op, outer.left, hole.left, y, op.border);
        if (op.kind == Op::Kind::panel) {
            fill_row(surface, op, std::max(hole.left, outer.left),
                     std::min(hole.right, outer.right), y, op.pixel);
        }
        fill_row(surface, op, hole.right, outer.right, y, op.border);
        return;
    }
    case Op::Kind::veil:
        paint_veil_row(surface, op, y);
        return;
    case Op::Kind::text:
        blend_text_row(*op.ink, surface, op.x, op.y, y, op.left, op.right, op.cursor);
        return;
    }
}

// An op over the rows of `rect` that meet the clip rectangle, so that a shape far larger than
// the surface costs only its visible rows.
Op shape_op(SDL_Surface* surface, Op::Kind kind, const Rect& rect) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    Op op;
    op.kind = kind;
    op.rect = rect;
    const long long top = std::max<long long>(clip.y, rect.y);
    const long long bottom =
        std::min<long long>(static_cast<long long>(clip.y) + clip.h,
                            static_cast<long long>(rect.y) + std::max(rect.h, 0));
    op.top = static_cast<int>(top);
    op.bottom = static_cast<int>(std::max(top, bottom));
    op.left = clip.x;
    op.right = clip.x + clip.w;
    op.box_left = static_cast<int>(std::max<long long>(clip.x, rect.x));
    op.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(clip.x) + clip.w,
                                             static_cast<long long>(rect.x) + std::max(rect.w, 0)));
    return op;
}

// ---- The open batch -------------------------------------------------------------------------

struct Hole {
    std::size_t owner = 0; // the fill it belongs to
    Rect area;
};

struct Batch {
    SDL_Surface* surface = nullptr;
    // Kept between frames, so that recording allocates nothing.
    std::vector<Op> ops;
    std::vector<Hole> holes;
    std::vector<Rect> hole_areas; // `holes` by owner and left edge, for painting
};

Batch& open_batch() {
    static Batch batch;
    return batch;
}

void paint_rows(SDL_Surface* surface, Op* ops, std::size_t count) {
    if (count == 0) {
        return;
    }
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < count; ++i) {
        top = std::min(top, ops[i].top);
        bottom = std::max(bottom, ops[i].bottom);
    }
    for (int y = top; y < bottom; ++y) {
        for (std::size_t i = 0; i < count; ++i) {
            Op& op = ops[i];
            if (y >= op.top && y < op.bottom) {
                paint_row(surface, op, y);
            }
        }
    }
}

// A recorded shape that paints over part of a recorded fill opaquely, with nothing recorded in
// between that touches that part: the fill need not paint it.
void punch_holes(Batch& batch, const Op& op) {
    const Rect core = opaque_core(op);
    if (core.w <= 0) {
        return;
    }
    for (std::size_t k = batch.ops.size(); k-- > 0;) {
        const Op& earlier = batch.ops[k];
        if (!touches(earlier, core)) {
            continue;
        }
        if (earlier.kind == Op::Kind::fill) {
            const Rect area =
                intersection(core, {earlier.left, earlier.top, earlier.right - earlier.left,
                                    earlier.bottom - earlier.top});
            if (area.w > 0) {
                batch.holes.push_back({k, area});
            }
        }
        return; // what lies beneath this one shows through it, or is hidden by it
    }
}

// A veil recorded right over a fill that covers it: veiling one colour gives one colour, so it
// is recorded as a fill of the veiled colour.
bool fold_veil(Batch& batch, SDL_Surface* surface, Op& op) {
    if (batch.ops.empty()) {
        return false;
    }
    const Op& last = batch.ops.back();
    if (last.kind != Op::Kind::fill || last.left > op.left || last.right < op.right ||
        last.top > op.top || last.bottom < op.bottom) {
        return false;
    }
    const Uint32 veiled = veil_pixel(surface->format, last.pixel, op.alpha);
    op.kind = Op::Kind::fill;
    op.pixel = veiled;
    return true;
}

// Paints `op` now, or records it when a batch is open on `surface`.
void submit(SDL_Surface* surface, Op op) {
    if (op.top >= op.bottom || op.left >= op.right) {
        return;
    }
    Batch& batch = open_batch();
    if (batch.surface != surface) {
        paint_rows(surface, &op, 1);
        return;
    }
    if (op.kind == Op::Kind::veil) {
        fold_veil(batch, surface, op);
    }
    punch_holes(batch, op);
    batch.ops.push_back(op);
}

void paint_batch(Batch& batch) {
    if (batch.surface != nullptr && !batch.ops.empty()) {
        std::sort(batch.holes.begin(), batch.holes.end(), [](const Hole& a, const Hole& b) {
            return a.owner != b.owner ? a.owner < b.owner : a.area.x < b.area.x;
        });
        batch.hole_areas.clear();
        for (const Hole& hole : batch.holes) {
            batch.hole_areas.push_back(hole.area);
        }
        for (std::size_t i = 0, h = 0; i < batch.ops.size(); ++i) {
            Op& op = batch.ops[i];
            const std::size_t first = h;
            while (h < batch.holes.size() && batch.holes[h].owner == i) {
                ++h;
            }
            op.holes = batch.hole_areas.data() + first;
            op.hole_count = h - first;
        }
        paint_rows(batch.surface, batch.ops.data(), batch.ops.size());
    }
    batch.ops.clear();
    batch.holes.clear();
}

} // namespace

// ---- Shapes ---------------------------------------------------------------------------------

Span rounded_row_span(const Rect& rect, int radius, int row) {
    if (rect.w <= 0 || rect.h <= 0 || row < 0 || row >= rect.h) {
        return {rect.x, rect.x};
    }
    const int inset = corner_inset(clamped_radius(rect, radius), rect.h, row);
    return {rect.x + inset, rect.x + rect.w - inset};
}

void fill_rounded_rect(SDL_Surface* surface, const Rect& rect, Color color, int radius) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    Op op = shape_op(surface, Op::Kind::rounded, rect);
    op.radius = clamped_radius(rect, radius);
    op.pixel = map_color(surface, color);
    submit(surface, op);
}

namespace {

// The band of an outline or a panel; a band at least half the smaller side wide leaves no
// hole and covers the whole shape in the band's colour.
void submit_band(SDL_Surface* surface, Op::Kind kind, const Rect& rect, Color fill, Color band,
                 int radius, int width) {
    const int r = clamped_radius(rect, radius);
    const Rect inner{rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width};
    if (inner.w <= 0 || inner.h <= 0) {
        fill_rounded_rect(surface, rect, band, r);
        return;
    }
    Op op = shape_op(surface, kind, rect);
    op.radius = r;
    op.width = width;
    op.inner = inner;
    op.inner_radius = std::max(0, r - width);
    op.pixel = map_color(surface, fill);
    op.border = map_color(surface, band);
    submit(surface, op);
}

} // namespace

void draw_rounded_outline(SDL_Surface* surface, const Rect& rect, Color color, int radius,
                          int width) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0 || width <= 0) {
        return;
    }
    submit_band(surface, Op::Kind::outline, rect, color, color, radius, width);
}

void fill_outlined_rounded_rect(SDL_Surface* surface, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    if (width <= 0) {
        fill_rounded_rect(surface, rect, fill_color, radius);
        return;
    }
    submit_band(surface, Op::Kind::panel, rect, fill_color, border_color, radius, width);
}

void fill_surface(SDL_Surface* surface, Color color) {
    if (surface == nullptr) {
        return;
    }
    Op op = shape_op(surface, Op::Kind::fill, {0, 0, surface->w, surface->h});
    op.pixel = map_color(surface, color);
    submit(surface, op);
}

void blend_white_veil(SDL_Surface* surface, int width, int height, int alpha) {
    if (surface == nullptr) {
        return;
    }
    alpha = std::clamp(alpha, 0, 255);
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    if (w <= 0 || h <= 0 || alpha == 0) {
        return;
    }
    // Clipped to the surface only, not to its clip rectangle.
    Op op;
    op.kind = Op::Kind::veil;
    op.top = 0;
    op.bottom = h;
    op.left = 0;
    op.right = w;
    op.box_left = 0;
    op.box_right = w;
    op.alpha = alpha;
    submit(surface, op);
}

Color read_pixel(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return {};
    }
    FrameBatch::paint_recorded(surface);
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return {};
    }
    Color c;
    SDL_GetRGB(load_pixel(pixel_address(surface, x, y), surface->format->BytesPerPixel),
               surface->format, &c.r, &c.g, &c.b);
    return c;
}

// ---- Frame batches --------------------------------------------------------------------------

FrameBatch::FrameBatch(SDL_Surface* surface) {
    Batch& batch = open_batch();
    if (surface != nullptr && batch.surface == nullptr && surface->format->BytesPerPixel == 4) {
        batch.surface = surface;
        batch.ops.clear();
        batch.holes.clear();
        open_ = true;
    }
}

FrameBatch::~FrameBatch() {
    if (open_) {
        Batch& batch = open_batch();
        paint_batch(batch);
        batch.surface = nullptr;
    }
}

void FrameBatch::paint() {
    if (open_) {
        paint_batch(open_batch());
    }
}

bool FrameBatch::record_text(SDL_Surface* surface, const TextInk& ink, int x, int y) {
    Batch& batch = open_batch();
    if (surface == nullptr || batch.surface != surface) {
        return false;
    }
    if (ink.runs.empty()) {
        return true; // nothing to paint
    }
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    Op op;
    op.kind = Op::Kind::text;
    const long long first = static_cast<long long>(y) + ink.runs.front().row;
    const long long last = static_cast<long long>(y) + ink.runs.back().row + 1;
    const long long top = std::max<long long>(first, clip.y);
    const long long bottom = std::min<long long>(last, static_cast<long long>(clip.y) + clip.h);
    if (bottom <= top) {
        return true;
    }
    op.top = static_cast<int>(top);
    op.bottom = static_cast<int>(bottom);
    op.left = clip.x;
    op.right = clip.x + clip.w;
    op.ink = &ink;
    op.x = x;
    op.y = y;
    op.cursor = first_text_run(ink, static_cast<int>(top - y));
    op.box_left =
        static_cast<int>(std::max<long long>(static_cast<long long>(x) + ink.left, op.left));
    op.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + ink.right, op.right));
    if (op.box_right <= op.box_left) {
        return true;
    }
    batch.ops.push_back(op);
    return true;
}

void FrameBatch::paint_recorded(SDL_Surface* surface) {
    Batch& batch = open_batch();
    if (batch.surface != nullptr && (surface == nullptr || surface == batch.surface)) {
        paint_batch(batch);
    }
}

} // namespace romika
