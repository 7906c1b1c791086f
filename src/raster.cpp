#include "raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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


// The rows of `rect` that meet the surface's clip rectangle, so that a shape far larger than
// the surface costs only its visible rows.
void visible_rows(SDL_Surface* surface, const Rect& rect, int& first, int& last) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    const long long top = static_cast<long long>(clip.y) - rect.y;
    const long long bottom = static_cast<long long>(clip.y) + clip.h - rect.y;
    first = static_cast<int>(std::clamp<long long>(top, 0, rect.h));
    last = static_cast<int>(std::clamp<long long>(bottom, 0, rect.h));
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

// Exact (alpha * 255 + (255 - alpha) * value + 127) / 255 for every alpha and value in 0..255,
// without a division, so that the loop over a whole screen vectorises.
constexpr Uint32 veil_channel_fast(Uint32 alpha_term, Uint32 keep, Uint32 value) {
    const Uint32 x = alpha_term + keep * value; // at most 65152
    return (x + 1 + (x >> 8)) >> 8;
}

// Fills [x0, x1) x [y0, y1), which the caller has clipped. 32-bit surfaces are filled with
// ordinary stores: SDL_FillRect streams past the cache, which is slower for a surface that is
// drawn over again at once, and costs a call per span.
void fill_block(SDL_Surface* surface, int x0, int x1, int y0, int y1, Uint32 pixel) {
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    if (surface->format->BytesPerPixel != 4) {
        SDL_Rect span{x0, y0, x1 - x0, y1 - y0};
        SDL_FillRect(surface, &span, pixel);
        return;
    }
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    const auto width = static_cast<std::size_t>(x1 - x0);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, x0, y));
        std::fill_n(row, width, pixel);
    }
}

// Fills `rows` rows of [left, right) from `top`, clipped to the surface's clip rectangle.
void fill_span(SDL_Surface* surface, int left, int right, int top, int rows, Uint32 pixel) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    fill_block(surface, std::max(left, clip.x), std::min(right, clip.x + clip.w),
               std::max(top, clip.y), std::min(top + rows, clip.y + clip.h), pixel);
}

} // namespace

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
    const int r = clamped_radius(rect, radius);
    const Uint32 pixel = map_color(surface, color);
    int first = 0;
    int last = 0;
    visible_rows(surface, rect, first, last);
    for (int row = first; row < last; ++row) {
        if (row >= r && row < rect.h - r) {
            // The straight middle part is one block.
            const int rows = std::min(last, rect.h - r) - row;
            fill_span(surface, rect.x, rect.right(), rect.y + row, rows, pixel);
            row += rows - 1;
            continue;
        }
        const Span span = rounded_row_span(rect, r, row);
        fill_span(surface, span.left, span.right, rect.y + row, 1, pixel);
    }
}

void draw_rounded_outline(SDL_Surface* surface, const Rect& rect, Color color, int radius,
                          int width) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0 || width <= 0) {
        return;
    }
    const int r = clamped_radius(rect, radius);
    const Rect inner{rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width};
    if (inner.w <= 0 || inner.h <= 0) {
        // A band at least half the smaller side wide leaves no hole.
        fill_rounded_rect(surface, rect, color, r);
        return;
    }
    const int inner_r = std::max(0, r - width);
    const Uint32 pixel = map_color(surface, color);
    int first = 0;
    int last = 0;
    visible_rows(surface, rect, first, last);
    for (int row = first; row < last; ++row) {
        const Span outer = rounded_row_span(rect, r, row);
        const int inner_row = row - width;
        if (inner_row < 0 || inner_row >= inner.h) {
            fill_span(surface, outer.left, outer.right, rect.y + row, 1, pixel);
            continue;
        }
        const Span hole = rounded_row_span(inner, inner_r, inner_row);
        if (hole.right <= hole.left) {
            fill_span(surface, outer.left, outer.right, rect.y + row, 1, pixel);
            continue;
        }
        int rows = 1;
        const bool straight =
            row >= r && row < rect.h - r && inner_row >= inner_r && inner_row < inner.h - inner_r;
        if (straight) {
            // Both edges are straight here: the two side bands are blocks.
            rows = std::min({last - row, rect.h - r - row, inner.h - inner_r - inner_row});
        }
        fill_span(surface, outer.left, hole.left, rect.y + row, rows, pixel);
        fill_span(surface, hole.right, outer.right, rect.y + row, rows, pixel);
        row += rows - 1;
    }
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
    const int r = clamped_radius(rect, radius);
    const Rect inner{rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width};
    if (inner.w <= 0 || inner.h <= 0) {
        // The band covers the whole shape.
        fill_rounded_rect(surface, rect, border_color, r);
        return;
    }
    // Row by row as `draw_rounded_outline`, with the hole it leaves painted in the fill.
    const int inner_r = std::max(0, r - width);
    const Uint32 fill = map_color(surface, fill_color);
    const Uint32 border = map_color(surface, border_color);
    int first = 0;
    int last = 0;
    visible_rows(surface, rect, first, last);
    for (int row = first; row < last; ++row) {
        const Span outer = rounded_row_span(rect, r, row);
        const int inner_row = row - width;
        const Span hole = inner_row < 0 || inner_row >= inner.h
                              ? Span{outer.left, outer.left}
                              : rounded_row_span(inner, inner_r, inner_row);
        if (hole.right <= hole.left) {
            fill_span(surface, outer.left, outer.right, rect.y + row, 1, border);
            continue;
        }
        int rows = 1;
        const bool straight =
            row >= r && row < rect.h - r && inner_row >= inner_r && inner_row < inner.h - inner_r;
        if (straight) {
            rows = std::min({last - row, rect.h - r - row, inner.h - inner_r - inner_row});
        }
        fill_span(surface, outer.left, hole.left, rect.y + row, rows, border);
        fill_span(surface, std::max(hole.left, outer.left), std::min(hole.right, outer.right),
                  rect.y + row, rows, fill);
        fill_span(surface, hole.right, outer.right, rect.y + row, rows, border);
        row += rows - 1;
    }
}

void fill_surface(SDL_Surface* surface, Color color) {
    if (surface == nullptr) {
        return;
    }
    fill_span(surface, 0, surface->w, 0, surface->h, map_color(surface, color));
}

void fill_surface_except(SDL_Surface* surface, Color color, std::span<const Rect> holes) {
    if (surface == nullptr) {
        return;
    }
    const Uint32 pixel = map_color(surface, color);
    const int w = surface->w;
    const int h = surface->h;
    // Bands of rows between the holes' top and bottom edges: within a band every hole either
    // covers all its rows or none, so each band is filled as a few blocks.
    constexpr std::size_t MAX_HOLES = 64;
    if (holes.size() > MAX_HOLES) {
        fill_span(surface, 0, w, 0, h, pixel);
        return;
    }
    std::array<int, 2 * MAX_HOLES + 2> edges{};
    std::size_t edge_count = 0;
    edges[edge_count++] = 0;
    edges[edge_count++] = h;
    for (const Rect& hole : holes) {
        if (hole.w <= 0 || hole.h <= 0) {
            continue;
        }
        edges[edge_count++] = std::clamp(hole.y, 0, h);
        edges[edge_count++] = std::clamp(hole.bottom(), 0, h);
    }
    std::sort(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(edge_count));
    std::array<Span, MAX_HOLES> covered{};
    for (std::size_t e = 0; e + 1 < edge_count; ++e) {
        const int top = edges[e];
        const int bottom = edges[e + 1];
        if (bottom <= top) {
            continue;
        }
        std::size_t count = 0;
        for (const Rect& hole : holes) {
            if (hole.w > 0 && hole.h > 0 && hole.y <= top && hole.bottom() >= bottom) {
                covered[count++] = {std::clamp(hole.x, 0, w), std::clamp(hole.right(), 0, w)};
            }
        }
        std::sort(covered.begin(), covered.begin() + static_cast<std::ptrdiff_t>(count),
                  [](const Span& a, const Span& b) { return a.left < b.left; });
        int x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            fill_span(surface, x, covered[i].left, top, bottom - top, pixel);
            x = std::max(x, covered[i].right);
        }
        fill_span(surface, x, w, top, bottom - top, pixel);
    }
}

Rect rounded_rect_core(const Rect& rect, int radius) {
    if (rect.w <= 0 || rect.h <= 0) {
        return {rect.x, rect.y, 0, 0};
    }
    const int r = clamped_radius(rect, radius);
    return {rect.x, rect.y + r, rect.w, rect.h - 2 * r};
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
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    const bool eight_bit_channels = bytes == 4 && format->Rloss == 0 && format->Gloss == 0 &&
                                    format->Bloss == 0 && format->palette == nullptr;
    if (eight_bit_channels) {
        // Common case: channels are whole bytes of a 32-bit word; other bits stay as they are.
        // Everything the loop needs in locals: stores through `row` could otherwise alias the
        // format and force reloads that keep the loop from vectorising.
        const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
        const Uint32 rs = format->Rshift;
        const Uint32 gs = format->Gshift;
        const Uint32 bs = format->Bshift;
        const auto alpha_term = static_cast<Uint32>(alpha * 255 + 127);
        const auto keep = static_cast<Uint32>(255 - alpha);
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128i term16 = _mm_set1_epi16(static_cast<short>(alpha_term));
        const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
        const __m128i one16 = _mm_set1_epi16(1);
        const __m128i channels = _mm_set1_epi32(static_cast<int>(~keep_bits));
        // Every byte by the formula in 16-bit lanes (nothing exceeds 65407), the bytes that are
        // no colour channel put back.
        const auto veil_lanes = [&](__m128i v16) {
            const __m128i x = _mm_add_epi16(_mm_mullo_epi16(v16, keep16), term16);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one16), _mm_srli_epi16(x, 8)),
                                  8);
        };
#endif
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, 0, y));
            int x = 0;
#ifdef __SSE2__
            // The veil lies mostly over plain background: four pixels equal to the last plain
            // four take the result already worked out.
            __m128i plain_in = _mm_setzero_si128();
            __m128i plain_out = _mm_setzero_si128();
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
                const __m128i result = _mm_or_si128(_mm_and_si128(veiled, channels),
                                                    _mm_andnot_si128(channels, v));
                _mm_storeu_si128(at, result);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))) == 0xffff) {
                    plain_in = v;
                    plain_out = result;
                    have_plain = true;
                }
            }
#endif
            for (; x < w; ++x) {
                const Uint32 v = row[x];
                const Uint32 r = veil_channel_fast(alpha_term, keep, (v >> rs) & 0xff);
                const Uint32 g = veil_channel_fast(alpha_term, keep, (v >> gs) & 0xff);
                const Uint32 b = veil_channel_fast(alpha_term, keep, (v >> bs) & 0xff);
                row[x] = (v & keep_bits) | r << rs | g << gs | b << bs;
            }
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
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
    }
}

Color veiled_color(Color color, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    return {veil_channel(alpha, color.r), veil_channel(alpha, color.g),
            veil_channel(alpha, color.b)};
}

void fill_white_veil(SDL_Surface* surface, int width, int height, int alpha, Color background) {
    if (surface == nullptr) {
        return;
    }
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    if (w <= 0 || h <= 0 || std::clamp(alpha, 0, 255) == 0) {
        return;
    }
    // The colour as the surface holds it, which a format of fewer bits per channel rounds.
    Color stored;
    SDL_GetRGB(map_color(surface, background), surface->format, &stored.r, &stored.g, &stored.b);
    fill_block(surface, 0, w, 0, h, map_color(surface, veiled_color(stored, alpha)));
}

Color read_pixel(SDL_Surface* surface, int x, int y) {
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
