#include "ui_font.hpp"

#include <utility>

namespace romika {

namespace {

// Colour first: the text may hold any bytes, so it has to come last to keep keys unique.
std::string cache_key(std::string_view text, Color color) {
    std::string key;
    key.reserve(text.size() + 3);
    key.push_back(static_cast<char>(color.r));
    key.push_back(static_cast<char>(color.g));
    key.push_back(static_cast<char>(color.b));
    key.append(text);
    return key;
}

} // namespace

UIFont::UIFont(TTF_Font* font, int size, FontSource source, std::string origin)
    : font_(font), size_(size), source_(source), origin_(std::move(origin)) {}

UIFont::~UIFont() {
    clear_cache();
    // After TTF_Quit the face is already gone with the library; closing it would touch freed
    // memory.
    if (font_ != nullptr && TTF_WasInit() != 0) {
        TTF_CloseFont(font_);
    }
}

UIFont::UIFont(UIFont&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)), size_(other.size_), source_(other.source_),
      origin_(std::move(other.origin_)), lru_(std::move(other.lru_)),
      index_(std::move(other.index_)) {
    other.lru_.clear();
    other.index_.clear();
}

UIFont& UIFont::operator=(UIFont&& other) noexcept {
    if (this != &other) {
        clear_cache();
        if (font_ != nullptr && TTF_WasInit() != 0) {
            TTF_CloseFont(font_);
        }
        font_ = std::exchange(other.font_, nullptr);
        size_ = other.size_;
        source_ = other.source_;
        origin_ = std::move(other.origin_);
        lru_ = std::move(other.lru_);
        index_ = std::move(other.index_);
        other.lru_.clear();
        other.index_.clear();
    }
    return *this;
}

int UIFont::text_width(std::string_view text) const {
    return size_text(text).w;
}

int UIFont::line_spacing() const {
    return font_ != nullptr ? TTF_FontLineSkip(font_) : 0;
}

TextSize UIFont::size_text(std::string_view text) const {
    TextSize size;
    if (font_ == nullptr) {
        return size;
    }
    const std::string zero_terminated(text);
    if (TTF_SizeUTF8(font_, zero_terminated.c_str(), &size.w, &size.h) != 0) {
        return {};
    }
    return size;
}

SDL_Surface* UIFont::render(std::string_view text, Color color) {
    if (font_ == nullptr || text.empty()) {
        return nullptr;
    }
    std::string key = cache_key(text, color);
    if (auto found = index_.find(key); found != index_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second);
        return found->second->surface;
    }
    const std::string zero_terminated(text);
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font_, zero_terminated.c_str(), {color.r, color.g, color.b, 255});
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    lru_.push_front({key, surface});
    index_.emplace(std::move(key), lru_.begin());
    if (lru_.size() > CACHE_CAPACITY) {
        CacheEntry& oldest = lru_.back();
        SDL_FreeSurface(oldest.surface);
        index_.erase(oldest.key);
        lru_.pop_back();
    }
    return surface;
}

bool UIFont::is_cached(std::string_view text, Color color) const {
    return index_.contains(cache_key(text, color));
}

void UIFont::clear_cache() {
    for (CacheEntry& entry : lru_) {
        SDL_FreeSurface(entry.surface);
    }
    lru_.clear();
    index_.clear();
}

} // namespace romika
