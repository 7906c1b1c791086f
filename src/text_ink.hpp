// The inked pixels of a rendered text, prepared for blending: most of a line of text is
// empty, and blending only its ink gives the same picture for a fraction of the work.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace romika {

// The pixels of an ARGB8888 text image that are not fully transparent, as runs along its rows
// (short transparent gaps included), each pixel prepared for the blend: what it adds of its
// own colour and how much of the pixel beneath it keeps.
struct TextInk {
    struct Run {
        int row = 0;
        int left = 0;          // first pixel
        int right = 0;         // one past the last
        std::size_t first = 0; // index of the run's first pixel in `shares` and `weights`
    };
    int left = 0; // the columns the runs span
    int right = 0;
    std::vector<Run> runs;       // row by row, left to right
    std::vector<Uint32> shares;  // per byte: the source's part of the blended value
    std::vector<Uint16> weights; // the destination's weight, in 256ths

    // The runs blended once over a plain background pixel, for a text painted again and
    // again over the same colour: then its pixels are copied, not blended (see `text_over`).
    struct Over {
        Uint32 background = 0;
        std::vector<Uint32> pixels; // indexed as `shares`
    };
    mutable std::vector<Over> over;
};

// A rendered text: its image, and the image's ink when it can be blended from that.
struct TextImage {
    SDL_Surface* surface = nullptr;     // owned by the font that rendered it
    std::shared_ptr<const TextInk> ink; // null: the image is blitted by SDL
    explicit operator bool() const { return surface != nullptr; }
    int w() const { return surface != nullptr ? surface->w : 0; }
    int h() const { return surface != nullptr ? surface->h : 0; }
};

// The ink of an ARGB8888 image; null for any other image.
std::shared_ptr<const TextInk> find_text_ink(SDL_Surface* image);

// Whether ink is blended onto surfaces of `format` with the pixels SDL_BlitSurface gives for
// the image: 32-bit pixels with 8-bit red, green and blue in the ARGB8888 places.
bool ink_blends_onto(const SDL_PixelFormat* format);

// SDL's blend of a prepared source over `n` destination pixels (see `prepare_pixel` in the
// source). Plain C++ on purpose: it is exact and needs no processor-specific code to keep a
// frame within its budget.
void blend_pixels(const Uint32* shares, const Uint16* weights, Uint32* destination, std::size_t n);

// One destination row `row` of `ink` placed with its top-left corner at (x, y), within the
// columns [left, right): the runs from `cursor` on, which is left at the next row's first.
std::size_t first_text_run(const TextInk& ink, int image_row);
void blend_text_row(const TextInk& ink, SDL_Surface* destination, int x, int y, int row, int left,
                    int right, std::size_t& cursor);

// The ink's runs blended over `background`, worked out on first use; null once the text keeps
// as many backgrounds as it may, and then it is blended as usual. `copy_text_row` paints one
// row of them as `blend_text_row` would paint it over a row of that pixel.
const Uint32* text_over(const TextInk& ink, Uint32 background);
void copy_text_row(const TextInk& ink, const Uint32* pixels, SDL_Surface* destination, int x, int y,
                   int row, int left, int right, std::size_t& cursor);

} // namespace romika
