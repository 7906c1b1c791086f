// A TrueType font at one pixel size: measures, reports its line spacing and renders texts,
// keeping recently rendered texts so that a static screen costs no rasterising per frame.
#pragma once

#include "text_ink.hpp"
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
    // Empty for an empty text (callers skip it) or when rendering fails. The image stays
    // owned by the font.
    virtual TextImage render(std::string_view text, Color color) = 0;
};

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
    // The height of every rendered line.
    int height() const;

    // Anti-aliased text on a transparent background, as wide and as high as the font measures
    // the text, alpha-blended when drawn, with its ink. Empty for an empty text. The image
    // belongs to the font's cache and stays valid until the next render; the ink is shared,
    // so a frame that still holds it keeps it when the cache lets the text go.
    TextImage render(std::string_view text, Color color) override;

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
        TextImage image;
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
    void close_font();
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
