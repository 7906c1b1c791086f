// Looking at rendered frames: pixel colours and the bounding box of drawn text.
#pragma once

#include "on_surface.hpp"
#include "shapes.hpp"
#include "types.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace romika {

inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "rgb(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

namespace testing {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

inline SurfacePtr make_surface(int w, int h, Color fill) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888));
    SurfaceTarget target(surface.get());
    fill_surface(target, fill);
    return surface;
}

// The smallest rectangle holding every pixel of `region` that differs from `background`.
inline std::optional<Rect> ink_box(SDL_Surface* surface, const Rect& region, Color background) {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int y = std::max(0, region.y); y < std::min(surface->h, region.bottom()); ++y) {
        for (int x = std::max(0, region.x); x < std::min(surface->w, region.right()); ++x) {
            if (!(read_pixel(surface, x, y) == background)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (left == INT32_MAX) {
        return std::nullopt;
    }
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

enum class Anchor { center, top_left, top_right };

// Where `text` lands when placed at `at` by `anchor`: the image rectangle and its ink box,
// found by drawing it alone on a plain surface of the same size.
struct PlacedText {
    Rect image;
    std::optional<Rect> ink;
};

inline PlacedText place_text(UIFont& font, const std::string& text, Color color, Point at,
                             Anchor anchor, Color background, int w, int h) {
    const TextImage image = font.render(text, color);
    const int iw = image.w();
    const int ih = image.h();
    Rect rect = anchor == Anchor::center     ? Rect::centered_at(at, iw, ih)
                : anchor == Anchor::top_left ? Rect::top_left_at(at, iw, ih)
                                             : Rect::top_right_at(at, iw, ih);
    SurfacePtr alone = make_surface(w, h, background);
    if (image) {
        SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
        SDL_BlitSurface(image.surface, nullptr, alone.get(), &dst);
    }
    return {rect, ink_box(alone.get(), rect, background)};
}

// Whether `surface` shows exactly the ink of `expected` where it should: the same ink box within
// a one-pixel margin beside it, and the same pixels inside it. Texts whose images overlap
// (line pitches are smaller than font heights) are told apart this way.
inline bool same_ink(SDL_Surface* surface, SDL_Surface* alone, const PlacedText& expected,
                     Color background, std::string* why) {
    if (!expected.ink) {
        *why = "the text has no ink";
        return false;
    }
    // A pixel of margin left and right only: the lines above and below may come that close.
    const Rect margin{expected.ink->x - 1, expected.ink->y, expected.ink->w + 2, expected.ink->h};
    const auto actual = ink_box(surface, margin, background);
    if (!(actual == expected.ink)) {
        std::ostringstream text;
        text << "ink box ";
        if (actual) {
            text << *actual;
        } else {
            text << "(none)";
        }
        text << " instead of " << *expected.ink;
        *why = text.str();
        return false;
    }
    const Rect& r = *expected.ink;
    for (int y = r.y; y < r.bottom(); ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            if (!(read_pixel(surface, x, y) == read_pixel(alone, x, y))) {
                *why = "pixels differ at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                return false;
            }
        }
    }
    return true;
}

// Draws `text` alone as the screen would and checks that `surface` shows the same ink.
inline ::testing::AssertionResult shows_text(SDL_Surface* surface, UIFont& font,
                                             const std::string& text, Color color, Point at,
                                             Anchor anchor, Color background) {
    const TextImage image = font.render(text, color);
    const int iw = image.w();
    const int ih = image.h();
    const Rect rect = anchor == Anchor::center     ? Rect::centered_at(at, iw, ih)
                      : anchor == Anchor::top_left ? Rect::top_left_at(at, iw, ih)
                                                   : Rect::top_right_at(at, iw, ih);
    SurfacePtr alone = make_surface(surface->w, surface->h, background);
    if (image) {
        SDL_Rect dst{rect.x, rect.y, rect.w, rect.h};
        SDL_BlitSurface(image.surface, nullptr, alone.get(), &dst);
    }
    const PlacedText expected{rect, ink_box(alone.get(), rect, background)};
    std::string why;
    if (same_ink(surface, alone.get(), expected, background, &why)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\": " << why;
}

// White veil arithmetic: alpha * 255 / 255 + (1 - alpha / 255) * value, rounded.
inline Color veiled(Color c, int alpha) {
    auto ch = [alpha](int v) {
        return static_cast<std::uint8_t>((alpha * 255 + (255 - alpha) * v + 127) / 255);
    };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

} // namespace testing
} // namespace romika
