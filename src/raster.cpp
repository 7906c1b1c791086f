#include "raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

void fill_span(SDL_Surface* surface, int left, int right, int top, int rows, Uint32 pixel) {
    if (right <= left || rows <= 0) {
        return;
    }
    SDL_Rect span{left, top, right - left, rows};
    SDL_FillRect(surface, &span, pixel);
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

void fill_surface(SDL_Surface* surface, Color color) {
    if (surface == nullptr) {
        return;
    }
    SDL_FillRect(surface, nullptr, map_color(surface, color));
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
        const Uint32 keep = ~(format->Rmask | format->Gmask | format->Bmask);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, 0, y));
            for (int x = 0; x < w; ++x) {
                const Uint32 v = row[x];
                const auto r = veil_channel(alpha, static_cast<Uint8>(v >> format->Rshift));
                const auto g = veil_channel(alpha, static_cast<Uint8>(v >> format->Gshift));
                const auto b = veil_channel(alpha, static_cast<Uint8>(v >> format->Bshift));
                row[x] = (v & keep) | static_cast<Uint32>(r) << format->Rshift |
                         static_cast<Uint32>(g) << format->Gshift |
                         static_cast<Uint32>(b) << format->Bshift;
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
