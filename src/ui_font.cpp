/*
 * Renders and measures text through one SDL_ttf font, and keeps the results so that text drawn
 * again costs a lookup. Rendered images live in a list ordered from newest to oldest use, with an
 * index from colour and text to the list node; measured sizes sit in a separate map keyed by text
 * alone. The font object owns both the face and the cached surfaces, and moving it hands them
 * over. The lookup methods share scratch buffers even though they are const, so one object must
 * not be used from two threads at once.
 */
#include "ui_font.hpp"

#include <utility>

namespace romika {

// Takes ownership of `font`, which the destructor closes; a null one is accepted and makes
// measuring and rendering return empty results.
UIFont::UIFont(TTF_Font* font, int size, FontSource source, std::string origin)
    : font_(font), size_(size), source_(source), origin_(std::move(origin)) {}

UIFont::~UIFont() {
    clear_cache();
    close_font();
}

void UIFont::close_font() {
    // After TTF_Quit the face is already gone with the library; closing it would touch freed
    // memory.
    if (font_ != nullptr && TTF_WasInit() != 0) {
        TTF_CloseFont(font_);
    }
    font_ = nullptr;
}

// The index holds iterators into the list, and these stay valid because moving a std::list keeps
// its nodes.
UIFont::UIFont(UIFont&& other) noexcept
    : font_(std::exchange(other.font_, nullptr)), size_(other.size_), source_(other.source_),
      origin_(std::move(other.origin_)), lru_(std::move(other.lru_)),
      index_(std::move(other.index_)), sizes_(std::move(other.sizes_)),
      cached_bytes_(std::exchange(other.cached_bytes_, 0)) {
    other.lru_.clear();
    other.index_.clear();
    other.sizes_.clear();
}

UIFont& UIFont::operator=(UIFont&& other) noexcept {
    if (this != &other) {
        // The old surfaces and face must go before the members are overwritten, since nothing else
        // points to them.
        clear_cache();
        close_font();
        font_ = std::exchange(other.font_, nullptr);
        size_ = other.size_;
        source_ = other.source_;
        origin_ = std::move(other.origin_);
        lru_ = std::move(other.lru_);
        index_ = std::move(other.index_);
        sizes_ = std::move(other.sizes_);
        cached_bytes_ = std::exchange(other.cached_bytes_, 0);
        other.lru_.clear();
        other.index_.clear();
        other.sizes_.clear();
    }
    return *this;
}

// The view points into the shared buffer and lasts only until the next call. Red (255, 0, 0) with
// "AB" gives five bytes: 255, 0, 0, 'A', 'B'.
std::string_view UIFont::lookup_key(std::string_view text, Color color) const {
    // Colour first: the text may hold any bytes, so it has to come last to keep keys unique.
    key_buffer_.clear();
    key_buffer_.push_back(static_cast<char>(color.r));
    key_buffer_.push_back(static_cast<char>(color.g));
    key_buffer_.push_back(static_cast<char>(color.b));
    key_buffer_.append(text);
    return key_buffer_;
}

// SDL_ttf needs a terminating null, which a string_view does not promise; the next call overwrites
// the result.
const char* UIFont::c_text(std::string_view text) const {
    text_buffer_.assign(text);
    return text_buffer_.c_str();
}

int UIFont::text_width(std::string_view text) const {
    return size_text(text).w;
}

int UIFont::line_spacing() const {
    return font_ != nullptr ? TTF_FontLineSkip(font_) : 0;
}

int UIFont::height() const {
    return font_ != nullptr ? TTF_FontHeight(font_) : 0;
}

TextSize UIFont::size_text(std::string_view text) const {
    if (font_ == nullptr) {
        return {};
    }
    if (auto found = sizes_.find(text); found != sizes_.end()) {
        return found->second;
    }
    TextSize size;
    // A failed measurement is not stored, so the next call tries again.
    if (TTF_SizeUTF8(font_, c_text(text), &size.w, &size.h) != 0) {
        return {};
    }
    if (sizes_.size() >= SIZE_CACHE_CAPACITY) {
        sizes_.clear();
    }
    sizes_.emplace(std::string(text), size);
    return size;
}

// The returned surface still belongs to the cache: callers must not free it, and a later render
// may evict it.
TextImage UIFont::render(std::string_view text, Color color) {
    if (font_ == nullptr || text.empty()) {
        return {};
    }
    if (auto found = index_.find(lookup_key(text, color)); found != index_.end()) {
        // Splicing relinks the node at the front, so the iterator in the index remains valid.
        lru_.splice(lru_.begin(), lru_, found->second);
        return found->second->image;
    }
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font_, c_text(text), {color.r, color.g, color.b, 255});
    if (surface == nullptr) {
        return {};
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    std::string key(lookup_key(text, color));
    CacheEntry& entry = lru_.emplace_front(CacheEntry{key, {surface, find_text_ink(surface)}, 0});
    // Counts whole rows, padding included: 20 rows with a pitch of 400 make 8000 bytes.
    entry.bytes = static_cast<std::size_t>(surface->h) * static_cast<std::size_t>(surface->pitch);
    if (entry.image.ink) {
        const TextInk& ink = *entry.image.ink;
        entry.bytes += ink.runs.size() * sizeof(TextInk::Run) +
                       ink.shares.size() * (sizeof(Uint32) + sizeof(Uint16));
    }
    cached_bytes_ += entry.bytes;
    index_.emplace(std::move(key), lru_.begin());
    // The byte budget alone never evicts the last entry, so an image larger than the whole budget
    // can still be returned.
    while (lru_.size() > CACHE_CAPACITY ||
           (cached_bytes_ > CACHE_BUDGET_BYTES && lru_.size() > 1)) {
        CacheEntry& oldest = lru_.back();
        cached_bytes_ -= oldest.bytes;
        SDL_FreeSurface(oldest.image.surface);
        // The key lives in the node, so the index entry has to go before the node does.
        index_.erase(oldest.key);
        lru_.pop_back();
    }
    return entry.image;
}

bool UIFont::is_cached(std::string_view text, Color color) const {
    return index_.find(lookup_key(text, color)) != index_.end();
}

void UIFont::clear_cache() {
    for (CacheEntry& entry : lru_) {
        SDL_FreeSurface(entry.image.surface);
    }
    lru_.clear();
    index_.clear();
    cached_bytes_ = 0;
    sizes_.clear();
}

} // namespace romika
