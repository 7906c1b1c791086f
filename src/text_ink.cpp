#include "text_ink.hpp"

#include <algorithm>
#include <cstring>

namespace romika {

namespace {

// Transparent gaps up to this long stay inside a run: blending a few dozen empty pixels costs
// less than starting another run. Runs are also lengthened to whole groups of eight pixels
// where the image allows.
constexpr int INK_GAP = 32;
constexpr int INK_GROUP = 8;

// A text lies over one colour, or two when it runs past its panel.
constexpr std::size_t OVER_BACKGROUNDS = 2;

Uint32* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                     static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

// SDL's blend of an ARGB8888 pixel s over a 32-bit pixel d with the same colour channels: a
// transparent source leaves d, an opaque one replaces it, and otherwise each colour byte
// becomes (s * a >> 8) + (d * (255 - a) >> 8) and the top byte (a * 255 >> 8) +
// (d * (255 - a) >> 8). Written as share + (d * weight >> 8) per byte, with the weight 256
// for a transparent and 0 for an opaque source, the three cases are one formula, and the
// share and the weight depend on the source alone.
void prepare_pixel(Uint32 s, Uint32& share, Uint16& weight) {
    const Uint32 a = s >> 24;
    if (a == 0) {
        share = 0;
        weight = 256;
    } else if (a == 255) {
        share = s;
        weight = 0;
    } else {
        share = ((s & 0xff) * a >> 8) | (((s >> 8) & 0xff) * a >> 8) << 8 |
                (((s >> 16) & 0xff) * a >> 8) << 16 | (a * 255 >> 8) << 24;
        weight = static_cast<Uint16>(255 - a);
    }
}

// share + (d * weight >> 8) in every byte, two bytes per multiplication: a byte times a
// weight of at most 256 fits in 16 bits, and no sum exceeds 255, so nothing carries.
inline Uint32 blend_prepared(Uint32 share, Uint32 weight, Uint32 d) {
    const Uint32 even = (((d & 0x00ff00ffu) * weight) >> 8) & 0x00ff00ffu;
    const Uint32 odd = (((d >> 8) & 0x00ff00ffu) * weight) & 0xff00ff00u;
    return share + even + odd;
}

// Calls `paint(out, first, count)` for each run of the ink on destination row `row` within
// [left, right): `out` the first destination pixel, `first` the index of its ink pixel.
template <class Paint>
void for_each_text_run(const TextInk& ink, SDL_Surface* destination, int x, int y, int row,
                       int left, int right, std::size_t& cursor, Paint&& paint) {
    const long long image_row = static_cast<long long>(row) - y;
    Uint32* out = row_of(destination, row);
    for (; cursor < ink.runs.size(); ++cursor) {
        const TextInk::Run& run = ink.runs[cursor];
        if (run.row < image_row) {
            continue;
        }
        if (run.row > image_row) {
            break;
        }
        const long long start = static_cast<long long>(x) + run.left;
        const long long from = std::max<long long>(start, left);
        const long long to = std::min<long long>(static_cast<long long>(x) + run.right, right);
        if (to <= from) {
            continue;
        }
        paint(out + from, run.first + static_cast<std::size_t>(from - start),
              static_cast<std::size_t>(to - from));
    }
}

} // namespace

std::shared_ptr<const TextInk> find_text_ink(SDL_Surface* image) {
    if (image == nullptr || image->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        SDL_MUSTLOCK(image)) {
        return nullptr;
    }
    auto ink = std::make_shared<TextInk>();
    for (int y = 0; y < image->h; ++y) {
        const Uint32* row = row_of(image, y);
        int x = 0;
        while (x < image->w) {
            while (x < image->w && (row[x] >> 24) == 0) {
                ++x;
            }
            if (x == image->w) {
                break;
            }
            const int left = x;
            int right = x;
            int gap = 0;
            for (; x < image->w && gap <= INK_GAP; ++x) {
                if ((row[x] >> 24) != 0) {
                    right = x + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            const int grouped = left + (right - left + INK_GROUP - 1) / INK_GROUP * INK_GROUP;
            right = std::min(grouped, image->w);
            ink->left = ink->runs.empty() ? left : std::min(ink->left, left);
            ink->right = ink->runs.empty() ? right : std::max(ink->right, right);
            ink->runs.push_back({y, left, right, ink->shares.size()});
            for (int i = left; i < right; ++i) {
                Uint32 share = 0;
                Uint16 weight = 0;
                prepare_pixel(row[i], share, weight);
                ink->shares.push_back(share);
                ink->weights.push_back(weight);
            }
            x = right;
        }
    }
    return ink;
}

bool ink_blends_onto(const SDL_PixelFormat* format) {
    return format != nullptr && format->BytesPerPixel == 4 && format->palette == nullptr &&
           format->Rmask == 0x00ff0000 && format->Gmask == 0x0000ff00 &&
           format->Bmask == 0x000000ff;
}

void blend_pixels(const Uint32* shares, const Uint16* weights, Uint32* destination, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        destination[i] = blend_prepared(shares[i], weights[i], destination[i]);
    }
}

std::size_t first_text_run(const TextInk& ink, int image_row) {
    const auto run = std::lower_bound(ink.runs.begin(), ink.runs.end(), image_row,
                                      [](const TextInk::Run& r, int row) { return r.row < row; });
    return static_cast<std::size_t>(run - ink.runs.begin());
}

void blend_text_row(const TextInk& ink, SDL_Surface* destination, int x, int y, int row, int left,
                    int right, std::size_t& cursor) {
    for_each_text_run(ink, destination, x, y, row, left, right, cursor,
                      [&](Uint32* out, std::size_t first, std::size_t count) {
                          blend_pixels(ink.shares.data() + first, ink.weights.data() + first, out,
                                       count);
                      });
}

const Uint32* text_over(const TextInk& ink, Uint32 background) {
    for (const TextInk::Over& over : ink.over) {
        if (over.background == background) {
            return over.pixels.data();
        }
    }
    if (ink.over.size() >= OVER_BACKGROUNDS || ink.shares.empty()) {
        return nullptr;
    }
    TextInk::Over& over = ink.over.emplace_back();
    over.background = background;
    over.pixels.resize(ink.shares.size());
    for (std::size_t i = 0; i < ink.shares.size(); ++i) {
        over.pixels[i] = blend_prepared(ink.shares[i], ink.weights[i], background);
    }
    return over.pixels.data();
}

void copy_text_row(const TextInk& ink, const Uint32* pixels, SDL_Surface* destination, int x, int y,
                   int row, int left, int right, std::size_t& cursor) {
    for_each_text_run(ink, destination, x, y, row, left, right, cursor,
                      [&](Uint32* out, std::size_t first, std::size_t count) {
                          std::memcpy(out, pixels + first, count * sizeof(Uint32));
                      });
}

} // namespace romika
