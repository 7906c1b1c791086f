// Software surfaces and a font of plain boxes for the drawing tests.
#pragma once

#include "on_surface.hpp"
#include "shapes.hpp"
#include "types.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace romika::test {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

inline SurfacePtr make_surface(int w, int h, Uint32 format = SDL_PIXELFORMAT_XRGB8888,
                               Color background = {0, 0, 0}) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format));
    if (!surface) {
        throw std::runtime_error(SDL_GetError());
    }
    SurfaceTarget target(surface.get());
    fill_surface(target, background);
    return surface;
}

// Number of UTF-8 code points: the box font gives every character the same advance.
inline int code_points(std::string_view text) {
    int n = 0;
    for (char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Every character is an ADVANCE-wide box; a rendered line is one opaque box of the line's
// width and GLYPH_HEIGHT high, so where it lands can be read back pixel by pixel.
class BoxFont : public TextFont {
  public:
    static constexpr int ADVANCE = 10;
    static constexpr int GLYPH_HEIGHT = 20;

    explicit BoxFont(int spacing = 50) : spacing_(spacing) {}

    int text_width(std::string_view text) const override { return ADVANCE * code_points(text); }
    int line_spacing() const override { return spacing_; }

    TextImage render(std::string_view text, Color color) override {
        if (text.empty()) {
            return {};
        }
        rendered.emplace_back(text);
        SurfacePtr box =
            make_surface(text_width(text), GLYPH_HEIGHT, SDL_PIXELFORMAT_XRGB8888, color);
        images_.push_back(std::move(box));
        return {images_.back().get(), nullptr};
    }

    std::vector<std::string> rendered;

  private:
    int spacing_;
    std::vector<SurfacePtr> images_;
};

// Where the pixels of one colour lie on a surface: their bounding box, or zero size when none.
inline Rect bounds_of(SDL_Surface* surface, Color color) {
    int x0 = surface->w, y0 = surface->h, x1 = -1, y1 = -1;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            if (read_pixel(surface, x, y) == color) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return {};
    }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

} // namespace romika::test
