#include "ui_font.hpp"

#include "raster.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace romika {

namespace {

// Transparent gaps up to this long stay inside a run: blending a few dozen empty pixels costs
// less than starting another run. Runs are also lengthened to whole groups of eight pixels
// where the image allows, the width the blend works in.
constexpr int INK_GAP = 32;
constexpr int INK_GROUP = 8;

Uint32* row_of(SDL_Surface* surface, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                     static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

// SDL's blend of an ARGB8888 pixel s over a 32-bit pixel d with the same colour channels: a
// transparent source leaves d, an opaque one replaces it, and otherwise each colour byte
// becomes (s * a >> 8) + (d * (255 - a) >> 8) and the top byte (a * 255 >> 8) +
// (d * (255 - a) >> 8). Written as share + (d * weight >> 8) per byte, with the weight 256
// for a transparent and 0 for an opaque source, the three cases are one formula, and the
// share and the weight depend on the source alone. Checked against SDL_BlitSurface before
// use (see `blend_agrees`).
inline void prepare_pixel(Uint32 s, Uint32& share, Uint16& weight) {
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

inline Uint32 blend_prepared(Uint32 share, Uint32 weight, Uint32 d) {
    Uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= (((share >> shift) & 0xff) + (((d >> shift) & 0xff) * weight >> 8)) << shift;
    }
    return out;
}

// Blends n prepared pixels over d, four at a time. No sum exceeds 255, so bytes add without
// carries.
std::size_t blend_row_sse2(const Uint32* shares, const Uint16* weights, Uint32* d, std::size_t n) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        auto* out = reinterpret_cast<__m128i*>(d + i);
        const __m128i dp = _mm_loadu_si128(out);
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i w2 = _mm_unpacklo_epi16(w, w); // w0 w0 w1 w1 w2 w2 w3 w3
        const __m128i lo = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_unpacklo_epi32(w2, w2)), 8);
        const __m128i hi = _mm_srli_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_unpackhi_epi32(w2, w2)), 8);
        const __m128i share = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shares + i));
        _mm_storeu_si128(out, _mm_add_epi8(share, _mm_packus_epi16(lo, hi)));
    }
#else
    (void)shares;
    (void)weights;
    (void)d;
    (void)n;
#endif
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ROMIKA_HAVE_AVX2_BLEND 1
// The same eight at a time, for processors that have AVX2. The unpacking and packing work
// within each half of the register, so the halves stay in pixel order.
[[gnu::target("avx2")]] std::size_t blend_row_avx2(const Uint32* shares, const Uint16* weights,
                                                   Uint32* d, std::size_t n) {
    std::size_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8) {
        auto* out = reinterpret_cast<__m256i*>(d + i);
        const __m256i dp = _mm256_loadu_si256(out);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        const __m256i w2 = _mm256_set_m128i(_mm_unpackhi_epi16(w, w), _mm_unpacklo_epi16(w, w));
        const __m256i lo = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), _mm256_unpacklo_epi32(w2, w2)), 8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), _mm256_unpackhi_epi32(w2, w2)), 8);
        const __m256i share = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shares + i));
        _mm256_storeu_si256(out, _mm256_add_epi8(share, _mm256_packus_epi16(lo, hi)));
    }
    return i;
}
#endif

using BlendRow = std::size_t (*)(const Uint32*, const Uint16*, Uint32*, std::size_t);

BlendRow widest_blend() {
#ifdef ROMIKA_HAVE_AVX2_BLEND
    if (__builtin_cpu_supports("avx2")) {
        return blend_row_avx2;
    }
#endif
    return blend_row_sse2;
}

void blend_row(BlendRow wide, const Uint32* shares, const Uint16* weights, Uint32* d,
               std::size_t n) {
    std::size_t i = wide(shares, weights, d, n);
    for (; i < n; ++i) {
        d[i] = blend_prepared(shares[i], weights[i], d[i]);
    }
}

BlendRow widest_blend_once() {
    static const BlendRow wide = widest_blend();
    return wide;
}

// Blends `ink` with its top-left corner at (x, y), within `clip`, with `wide` for the bulk.
void blend_ink(const TextInk& ink, SDL_Surface* destination, int x, int y, const SDL_Rect& clip,
               BlendRow wide) {
    const long long clip_right = static_cast<long long>(clip.x) + clip.w;
    const long long clip_bottom = static_cast<long long>(clip.y) + clip.h;
    // Runs come row by row: start at the first row inside the clip.
    const long long first_row = static_cast<long long>(clip.y) - y;
    auto run = std::lower_bound(ink.runs.begin(), ink.runs.end(), first_row,
                                [](const TextInk::Run& r, long long row) { return r.row < row; });
    for (; run != ink.runs.end(); ++run) {
        const long long dy = static_cast<long long>(y) + run->row;
        if (dy >= clip_bottom) {
            break;
        }
        const long long start = static_cast<long long>(x) + run->left;
        const long long left = std::max<long long>(start, clip.x);
        const long long right =
            std::min<long long>(static_cast<long long>(x) + run->right, clip_right);
        if (right <= left) {
            continue;
        }
        const std::size_t first = run->first + static_cast<std::size_t>(left - start);
        blend_row(wide, ink.shares.data() + first, ink.weights.data() + first,
                  row_of(destination, static_cast<int>(dy)) + left,
                  static_cast<std::size_t>(right - left));
    }
}

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, FreeSurface>;

// Whether `blend_ink` gives what SDL_BlitSurface gives onto `format`, with every blend width
// this processor has: every source alpha over a spread of source and destination values, all
// four bytes compared.
bool check_blend(Uint32 format) {
    constexpr int N = 256;
    OwnedSurface src(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_ARGB8888));
    OwnedSurface by_sdl(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, format));
    OwnedSurface by_us(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, format));
    if (!src || !by_sdl || !by_us || SDL_MUSTLOCK(src.get()) || SDL_MUSTLOCK(by_sdl.get()) ||
        SDL_MUSTLOCK(by_us.get())) {
        return false;
    }
    const auto destination = [](int x, int y) {
        const auto u = static_cast<Uint32>(x);
        const auto v = static_cast<Uint32>(y);
        return ((u + 2 * v) & 0xff) << 24 | ((u * 5 + v) & 0xff) << 16 | v << 8 | ((u ^ v) & 0xff);
    };
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const auto u = static_cast<Uint32>(x);
            const auto v = static_cast<Uint32>(y);
            row_of(src.get(), y)[x] = u << 24 | v << 16 | ((v * 7 + u * 3) & 0xff) << 8 | (255 - v);
            row_of(by_sdl.get(), y)[x] = destination(x, y);
        }
    }
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    if (SDL_BlitSurface(src.get(), nullptr, by_sdl.get(), nullptr) != 0) {
        return false;
    }
    // Every pixel in runs of odd lengths, so that the wide steps and single pixels are used.
    TextInk ink;
    ink.usable = true;
    for (int y = 0; y < N; ++y) {
        for (const auto& [left, right] : {std::pair{0, N - 5}, std::pair{N - 5, N}}) {
            ink.runs.push_back({y, left, right, ink.shares.size()});
            for (int x = left; x < right; ++x) {
                Uint32 share = 0;
                Uint16 weight = 0;
                prepare_pixel(row_of(src.get(), y)[x], share, weight);
                ink.shares.push_back(share);
                ink.weights.push_back(weight);
            }
        }
    }
    for (const BlendRow wide : {widest_blend(), static_cast<BlendRow>(blend_row_sse2)}) {
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                row_of(by_us.get(), y)[x] = destination(x, y);
            }
        }
        blend_ink(ink, by_us.get(), 0, 0, SDL_Rect{0, 0, N, N}, wide);
        for (int y = 0; y < N; ++y) {
            if (std::memcmp(row_of(by_us.get(), y), row_of(by_sdl.get(), y), N * sizeof(Uint32)) !=
                0) {
                return false;
            }
        }
    }
    return true;
}

bool blend_agrees(Uint32 format) {
    struct Checked {
        Uint32 format = 0;
        bool agrees = false;
    };
    static std::array<Checked, 4> checked{};
    static std::size_t count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (checked[i].format == format) {
            return checked[i].agrees;
        }
    }
    const bool agrees = check_blend(format);
    if (count < checked.size()) {
        checked[count++] = {format, agrees};
    }
    return agrees;
}

bool fast_blit_applies(SDL_Surface* image, SDL_Surface* destination) {
    if (image->userdata == nullptr || image->format->format != SDL_PIXELFORMAT_ARGB8888) {
        return false;
    }
    const SDL_PixelFormat* df = destination->format;
    if (df->BytesPerPixel != 4 || df->palette != nullptr || df->Rmask != 0x00ff0000 ||
        df->Gmask != 0x0000ff00 || df->Bmask != 0x000000ff) {
        return false;
    }
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    Uint8 alpha = 0;
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetSurfaceBlendMode(image, &mode);
    SDL_GetSurfaceAlphaMod(image, &alpha);
    SDL_GetSurfaceColorMod(image, &r, &g, &b);
    return mode == SDL_BLENDMODE_BLEND && alpha == 255 && r == 255 && g == 255 && b == 255 &&
           blend_agrees(df->format);
}

} // namespace

TextInk find_text_ink(SDL_Surface* image) {
    TextInk ink;
    if (image == nullptr || image->format->format != SDL_PIXELFORMAT_ARGB8888 ||
        SDL_MUSTLOCK(image)) {
        return ink;
    }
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
            ink.left = ink.runs.empty() ? left : std::min(ink.left, left);
            ink.right = ink.runs.empty() ? right : std::max(ink.right, right);
            ink.runs.push_back({y, left, right, ink.shares.size()});
            for (int i = left; i < right; ++i) {
                Uint32 share = 0;
                Uint16 weight = 0;
                prepare_pixel(row[i], share, weight);
                ink.shares.push_back(share);
                ink.weights.push_back(weight);
            }
            x = right;
        }
    }
    ink.usable = true;
    return ink;
}

bool blends_text_ink(Uint32 format) {
    return SDL_BYTESPERPIXEL(format) == 4 && blend_agrees(format);
}

std::size_t first_text_run(const TextInk& ink, int image_row) {
    const auto run = std::lower_bound(ink.runs.begin(), ink.runs.end(), image_row,
                                      [](const TextInk::Run& r, int row) { return r.row < row; });
    return static_cast<std::size_t>(run - ink.runs.begin());
}

namespace {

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

void blend_text_row(const TextInk& ink, SDL_Surface* destination, int x, int y, int row, int left,
                    int right, std::size_t& cursor) {
    const BlendRow wide = widest_blend_once();
    for_each_text_run(ink, destination, x, y, row, left, right, cursor,
                      [&](Uint32* out, std::size_t first, std::size_t count) {
                          blend_row(wide, ink.shares.data() + first, ink.weights.data() + first,
                                    out, count);
                      });
}

const Uint32* text_over(const TextInk& ink, Uint32 background) {
    for (const TextInk::Over& over : ink.over) {
        if (over.background == background) {
            return over.pixels.data();
        }
    }
    // A text lies over one colour, or two when it runs past its panel.
    constexpr std::size_t BACKGROUNDS = 2;
    if (ink.over.size() >= BACKGROUNDS || ink.shares.empty()) {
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

void blit_text_image(SDL_Surface* image, SDL_Surface* destination, int x, int y) {
    if (image == nullptr || destination == nullptr) {
        return;
    }
    if (!fast_blit_applies(image, destination)) {
        // SDL paints at once: what an open batch holds goes first.
        FrameBatch::paint_recorded(destination);
        SDL_Rect rect{x, y, image->w, image->h};
        SDL_BlitSurface(image, nullptr, destination, &rect);
        return;
    }
    const auto& ink = *static_cast<const TextInk*>(image->userdata);
    if (FrameBatch::record_text(destination, ink, x, y)) {
        return;
    }
    const bool lock = SDL_MUSTLOCK(destination);
    if (lock && SDL_LockSurface(destination) != 0) {
        return;
    }
    SDL_Rect clip;
    SDL_GetClipRect(destination, &clip);
    blend_ink(ink, destination, x, y, clip, widest_blend_once());
    if (lock) {
        SDL_UnlockSurface(destination);
    }
}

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
      index_(std::move(other.index_)), sizes_(std::move(other.sizes_)),
      cached_bytes_(std::exchange(other.cached_bytes_, 0)) {
    other.lru_.clear();
    other.index_.clear();
    other.sizes_.clear();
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
        sizes_ = std::move(other.sizes_);
        cached_bytes_ = std::exchange(other.cached_bytes_, 0);
        other.lru_.clear();
        other.index_.clear();
        other.sizes_.clear();
    }
    return *this;
}

std::string_view UIFont::lookup_key(std::string_view text, Color color) const {
    // Colour first: the text may hold any bytes, so it has to come last to keep keys unique.
    key_buffer_.clear();
    key_buffer_.push_back(static_cast<char>(color.r));
    key_buffer_.push_back(static_cast<char>(color.g));
    key_buffer_.push_back(static_cast<char>(color.b));
    key_buffer_.append(text);
    return key_buffer_;
}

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

TextSize UIFont::size_text(std::string_view text) const {
    if (font_ == nullptr) {
        return {};
    }
    if (auto found = sizes_.find(text); found != sizes_.end()) {
        return found->second;
    }
    TextSize size;
    if (TTF_SizeUTF8(font_, c_text(text), &size.w, &size.h) != 0) {
        return {};
    }
    if (sizes_.size() >= SIZE_CACHE_CAPACITY) {
        sizes_.clear();
    }
    sizes_.emplace(std::string(text), size);
    return size;
}

SDL_Surface* UIFont::render(std::string_view text, Color color) {
    if (font_ == nullptr || text.empty()) {
        return nullptr;
    }
    if (auto found = index_.find(lookup_key(text, color)); found != index_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second);
        return found->second->surface;
    }
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font_, c_text(text), {color.r, color.g, color.b, 255});
    if (surface == nullptr) {
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
    std::string key(lookup_key(text, color));
    lru_.push_front({key, surface, find_text_ink(surface), 0});
    CacheEntry& entry = lru_.front();
    if (entry.ink.usable) {
        surface->userdata = &entry.ink;
    }
    entry.bytes = static_cast<std::size_t>(surface->h) * static_cast<std::size_t>(surface->pitch) +
                  entry.ink.runs.size() * sizeof(TextInk::Run) +
                  entry.ink.shares.size() * (sizeof(Uint32) + sizeof(Uint16));
    cached_bytes_ += entry.bytes;
    index_.emplace(std::move(key), lru_.begin());
    while (lru_.size() > CACHE_CAPACITY ||
           (cached_bytes_ > CACHE_BUDGET_BYTES && lru_.size() > 1)) {
        // An open batch may still hold the oldest text: it is painted before that goes.
        FrameBatch::paint_recorded();
        CacheEntry& oldest = lru_.back();
        cached_bytes_ -= oldest.bytes;
        SDL_FreeSurface(oldest.surface);
        index_.erase(oldest.key);
        lru_.pop_back();
    }
    return surface;
}

bool UIFont::is_cached(std::string_view text, Color color) const {
    return index_.find(lookup_key(text, color)) != index_.end();
}

void UIFont::clear_cache() {
    if (!lru_.empty()) {
        FrameBatch::paint_recorded();
    }
    for (CacheEntry& entry : lru_) {
        SDL_FreeSurface(entry.surface);
    }
    lru_.clear();
    index_.clear();
    cached_bytes_ = 0;
    sizes_.clear();
}

} // namespace romika
