// A TrueType font at one pixel size: measures, reports its line spacing and renders texts,
// keeping recently rendered texts so that a static screen costs no rasterising per frame.
#pragma once

#include "types.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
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
    // Null for an empty text (callers skip it) or when rendering fails. The surface stays
    // owned by the font.
    virtual SDL_Surface* render(std::string_view text, Color color) = 0;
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

    // Anti-aliased text on a transparent background, as wide and as high as the font measures
    // the text, set to alpha-blend when blitted. Null for an empty text. The surface belongs to
    // the font's cache and stays valid until the next render.
    SDL_Surface* render(std::string_view text, Color color) override;

    int size() const { return size_; }
    FontSource source() const { return source_; }
    const std::string& origin() const { return origin_; } // the file or family it came from
    TTF_Font* handle() const { return font_; }

    static constexpr std::size_t CACHE_CAPACITY = 96;
    std::size_t cached_count() const { return lru_.size(); }
    bool is_cached(std::string_view text, Color color) const;

  private:
    struct CacheEntry {
        std::string key;
        SDL_Surface* surface = nullptr;
    };

    void clear_cache();

    TTF_Font* font_ = nullptr;
    int size_ = 0;
    FontSource source_ = FontSource::builtin;
    std::string origin_;
    std::list<CacheEntry> lru_; // most recently used first
    std::unordered_map<std::string, std::list<CacheEntry>::iterator> index_;
};

} // namespace romika
