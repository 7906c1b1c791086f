// A TrueType font at one pixel size: measures, reports its line spacing and renders texts,
// keeping recently rendered texts so that a static screen costs no rasterising per frame.
#pragma once

#include "types.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace romika {

// What text layout needs from a font. Word wrapping is written against this so it can be
// checked with a font of known widths.
class FontMetrics {
  public:
    virtual ~FontMetrics() = default;
    virtual int text_width(std::string_view text) const = 0;
    virtual int line_spacing() const = 0;
};

// What drawing text needs: the metrics and rendering. The drawing helpers take this, so a
// font of known glyph boxes can stand in for a TrueType one.
class TextFont : public FontMetrics {
  public:
    // Null for an empty text (callers skip it) or when rendering fails. The surface stays
    // owned by the font.
    virtual SDL_Surface* render(std::string_view text, Color color) = 0;
};

// The pixels of a rendered text that are not fully transparent, as runs along its rows
// (short transparent gaps included), each pixel prepared for the blend: what it adds of its
// own colour and how much of the pixel beneath it keeps. Blending only these gives the same
// picture as blending the whole image, for a fraction of the work: most of a line of text is
// empty.
struct TextInk {
    struct Run {
        int row = 0;
        int left = 0;          // first pixel
        int right = 0;         // one past the last
        std::size_t first = 0; // index of the run's first pixel in `shares` and `weights`
    };
    bool usable = false; // made from an ARGB8888 image
    int left = 0;        // the columns the runs span
    int right = 0;
    std::vector<Run> runs;       // row by row, left to right
    std::vector<Uint32> shares;  // per byte: the source's part of the blended value
    std::vector<Uint16> weights; // the destination's weight, in 256ths

    // The runs blended once over a plain background pixel, for a text painted again and
    // again over the same colour: then its pixels are copied, not blended. A few colours per
    // text; see `text_over`.
    struct Over {
        Uint32 background = 0;
        std::vector<Uint32> pixels; // indexed as `shares`
    };
    mutable std::vector<Over> over;
};

// The ink of an image; not usable for any image but an ARGB8888 one.
TextInk find_text_ink(SDL_Surface* image);

// Whether texts are blended from their ink onto 32-bit surfaces of `format`: checked once per
// format against SDL_BlitSurface, whose pixels it must give; SDL blits them otherwise.
bool blends_text_ink(Uint32 format);

// For FrameBatch: the first run of `ink` on image row `image_row` or below, and one
// destination row `row` of the ink placed with its top-left corner at (x, y), within the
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

// Draws a text image with its top-left corner at (x, y), clipped to the destination's clip
// rectangle, with the very pixels SDL_BlitSurface gives. Images rendered by UIFont carry their
// TextInk in `userdata`, and only its runs are blended, by a blend checked once per
// destination format to agree with SDL's exactly; anything else goes to SDL_BlitSurface.
void blit_text_image(SDL_Surface* image, SDL_Surface* destination, int x, int y);

enum class FontSource { packaged_file, system_font, builtin };

struct TextSize {
    int w = 0;
    int h = 0;
};

class UIFont : public TextFont {
  public:
    // Takes ownership of `font`.
    UIFont(TTF_Font* font, int size, FontSource source, std::string origin);
    ~UIFont() override;
    UIFont(UIFont&&) noexcept;
    UIFont& operator=(UIFont&&) noexcept;
    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

    int text_width(std::string_view text) const override;
    int line_spacing() const override;
    TextSize size_text(std::string_view text) const;

    // Anti-aliased text on a transparent background, as wide and as high as the font measures
    // the text, set to alpha-blend when blitted. Null for an empty text. The surface belongs to
    // the font's cache and stays valid until the next render.
    SDL_Surface* render(std::string_view text, Color color) override;

    int size() const { return size_; }
    FontSource source() const { return source_; }
    const std::string& origin() const { return origin_; } // the file or family it came from
    TTF_Font* handle() const { return font_; }

    // At most this many texts are kept, and no more than this many bytes of them (the newest
    // always stays): enough for every text of the busiest screen, the guide, while the memory
    // they take stops growing early.
    static constexpr std::size_t CACHE_CAPACITY = 32;
    static constexpr std::size_t CACHE_BUDGET_BYTES = std::size_t{4} << 20;
    std::size_t cached_count() const { return lru_.size(); }
    // What the kept texts take: their images and their ink.
    std::size_t cached_bytes() const { return cached_bytes_; }
    bool is_cached(std::string_view text, Color color) const;

    // Measurements are kept too: measuring shapes every glyph again and may read the font
    // file. Past this many texts the kept measurements are dropped and gathered afresh.
    static constexpr std::size_t SIZE_CACHE_CAPACITY = 512;

  private:
    struct CacheEntry {
        std::string key;
        SDL_Surface* surface = nullptr;
        TextInk ink; // the surface's userdata points here
        std::size_t bytes = 0;
    };
    // Looked up by string_view, so that finding a kept text allocates nothing.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    template <typename Value>
    using TextMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    void clear_cache();
    // The cache key of `text` in `color`, built in a reused buffer.
    std::string_view lookup_key(std::string_view text, Color color) const;
    // `text` with a terminating zero, in a reused buffer.
    const char* c_text(std::string_view text) const;

    TTF_Font* font_ = nullptr;
    int size_ = 0;
    FontSource source_ = FontSource::builtin;
    std::string origin_;
    std::list<CacheEntry> lru_; // most recently used first
    TextMap<std::list<CacheEntry>::iterator> index_;
    mutable TextMap<TextSize> sizes_;
    std::size_t cached_bytes_ = 0;
    mutable std::string key_buffer_;
    mutable std::string text_buffer_;
};

} // namespace romika
