#include "raster.hpp"

#include "ui_font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace romika {

namespace {

int clamped_radius(const Rect& rect, int radius) {
    return std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
}

// How many pixels the row `mirrored` rows from the top (or bottom) edge loses at each end to a
// corner of `radius`, for mirrored < radius. A pixel is kept when its centre lies inside the
// corner circle; (2a+1)^2 + (2b+1)^2 is never a multiple of 4, so no pixel centre lies exactly
// on the circle and the floating-point test cannot tip either way.
int computed_inset(int radius, int mirrored) {
    const double r = radius;
    const double dy = r - (mirrored + 0.5);
    const double half = std::sqrt(r * r - dy * dy);
    const int inset = static_cast<int>(std::ceil(r - half - 0.5));
    return std::clamp(inset, 0, radius);
}

// The insets of every corner row, worked out once per radius: the game uses a few radii on
// every frame.
int corner_inset(int radius, int height, int row) {
    const int mirrored = std::min(row, height - 1 - row);
    if (mirrored >= radius) {
        return 0;
    }
    constexpr int TABLED = 256;
    if (radius > TABLED) {
        return computed_inset(radius, mirrored);
    }
    static std::vector<std::vector<std::uint16_t>> tables(TABLED + 1);
    std::vector<std::uint16_t>& table = tables[static_cast<std::size_t>(radius)];
    if (table.empty()) {
        table.resize(static_cast<std::size_t>(radius));
        for (int m = 0; m < radius; ++m) {
            table[static_cast<std::size_t>(m)] =
                static_cast<std::uint16_t>(computed_inset(radius, m));
        }
    }
    return table[static_cast<std::size_t>(mirrored)];
}

Uint32 map_color(SDL_Surface* surface, Color color) {
    return SDL_MapRGB(surface->format, color.r, color.g, color.b);
}

Uint8* pixel_address(SDL_Surface* surface, int x, int y) {
    return static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
           static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
}

Uint32 load_pixel(const Uint8* p, int bytes) {
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            return static_cast<Uint32>(p[0]) << 16 | static_cast<Uint32>(p[1]) << 8 | p[2];
        }
        return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 |
               static_cast<Uint32>(p[2]) << 16;
    default: {
        Uint32 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

void store_pixel(Uint8* p, int bytes, Uint32 value) {
    switch (bytes) {
    case 1:
        *p = static_cast<Uint8>(value);
        break;
    case 2: {
        const auto v = static_cast<Uint16>(value);
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            p[0] = static_cast<Uint8>(value >> 16);
            p[1] = static_cast<Uint8>(value >> 8);
            p[2] = static_cast<Uint8>(value);
        } else {
            p[0] = static_cast<Uint8>(value);
            p[1] = static_cast<Uint8>(value >> 8);
            p[2] = static_cast<Uint8>(value >> 16);
        }
        break;
    default:
        std::memcpy(p, &value, sizeof value);
        break;
    }
}

class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* surface) : surface_(surface) {
        locked_ = !SDL_MUSTLOCK(surface_) || SDL_LockSurface(surface_) == 0;
    }
    ~SurfaceLock() {
        if (locked_ && SDL_MUSTLOCK(surface_)) {
            SDL_UnlockSurface(surface_);
        }
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool ok() const { return locked_ && surface_->pixels != nullptr; }

  private:
    SDL_Surface* surface_;
    bool locked_ = false;
};

Uint8 veil_channel(int alpha, Uint8 value) {
    return static_cast<Uint8>((alpha * 255 + (255 - alpha) * value + 127) / 255);
}

// ---- Shapes as rows -------------------------------------------------------------------------

// One shape to paint, as the rows it covers and how to paint one of them. Every drawing
// function is an Op painted row by row, at once or later by a FrameBatch, by the same code.
struct Op {
    enum class Kind { fill, rounded, outline, panel, veil, text };
    Kind kind = Kind::fill;
    int top = 0;    // first row painted
    int bottom = 0; // one past the last
    int left = 0;   // columns that may be painted: the clip rectangle at the call
    int right = 0;
    Rect rect;
    int radius = 0; // clamped
    int width = 0;  // the band of an outline or a panel
    Rect inner;     // the band's inner edge
    int inner_radius = 0;
    Uint32 pixel = 0;  // fill colour
    Uint32 border = 0; // band colour
    int alpha = 0;     // veil
    const TextInk* ink = nullptr;
    int x = 0; // where the text image's top-left corner is
    int y = 0;
    std::size_t cursor = 0; // the text's next run
    int box_left = 0;       // the columns it can touch at all
    int box_right = 0;
};

// Fills [left, right) of row y; the span lies inside the surface.
void fill_span(SDL_Surface* surface, int left, int right, int y, Uint32 pixel) {
    if (right <= left) {
        return;
    }
    if (surface->format->BytesPerPixel == 4) {
        // Ordinary stores: SDL_FillRect streams past the cache, slower for a screen that is
        // painted over again at once, and costs a call per span.
        auto* at = reinterpret_cast<Uint32*>(pixel_address(surface, left, y));
        const auto n = static_cast<std::size_t>(right - left);
        if (n <= 8) {
            // The bands of panels and rings: a few pixels, not worth a vector loop's set-up.
            for (std::size_t i = 0; i < n; ++i) {
                at[i] = pixel;
            }
            return;
        }
        std::fill_n(at, n, pixel);
        return;
    }
    SDL_Rect span{left, y, right - left, 1};
    SDL_FillRect(surface, &span, pixel);
}

// A part of one row that a shape paints in one colour.
struct ColorSpan {
    int left = 0;
    int right = 0;
    Uint32 pixel = 0;
};

bool is_opaque(const Op& op) {
    return op.kind != Op::Kind::veil && op.kind != Op::Kind::text;
}

// What an opaque shape paints on row y, clipped to its columns: at most three spans, left to
// right, none empty, none overlapping. Returns how many.
int opaque_spans(const Op& op, int y, ColorSpan* out) {
    int count = 0;
    const auto add = [&](int left, int right, Uint32 pixel) {
        left = std::max(left, op.left);
        right = std::min(right, op.right);
        if (left < right) {
            out[count++] = {left, right, pixel};
        }
    };
    switch (op.kind) {
    case Op::Kind::fill:
        add(op.left, op.right, op.pixel);
        break;
    case Op::Kind::rounded: {
        const int row = y - op.rect.y;
        const Span span = row >= op.radius && row < op.rect.h - op.radius
                              ? Span{op.rect.x, op.rect.right()}
                              : rounded_row_span(op.rect, op.radius, row);
        add(span.left, span.right, op.pixel);
        break;
    }
    case Op::Kind::outline:
    case Op::Kind::panel: {
        const int row = y - op.rect.y;
        const int inner_row = row - op.width;
        Span outer{op.rect.x, op.rect.right()};
        Span hole{op.inner.x, op.inner.right()};
        if (row < op.radius || row >= op.rect.h - op.radius || inner_row < op.inner_radius ||
            inner_row >= op.inner.h - op.inner_radius) {
            // Near a corner; between the corners both edges are straight.
            outer = rounded_row_span(op.rect, op.radius, row);
            hole = inner_row < 0 || inner_row >= op.inner.h
                       ? Span{outer.left, outer.left}
                       : rounded_row_span(op.inner, op.inner_radius, inner_row);
        }
        if (hole.right <= hole.left) {
            add(outer.left, outer.right, op.border);
            break;
        }
        add(outer.left, hole.left, op.border);
        if (op.kind == Op::Kind::panel) {
            add(std::max(hole.left, outer.left), std::min(hole.right, outer.right), op.pixel);
        }
        add(hole.right, outer.right, op.border);
        break;
    }
    case Op::Kind::veil:
    case Op::Kind::text:
        break;
    }
    return count;
}

// One pixel under the veil, as the rows below paint it.
Uint32 veil_pixel(const SDL_PixelFormat* format, Uint32 v, int alpha) {
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    Uint8 a = 0;
    SDL_GetRGBA(v, format, &r, &g, &b, &a);
    const bool eight_bit_channels = format->BytesPerPixel == 4 && format->Rloss == 0 &&
                                    format->Gloss == 0 && format->Bloss == 0 &&
                                    format->palette == nullptr;
    if (eight_bit_channels) {
        // The bits that are no colour channel stay as they are.
        const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
        return (v & keep_bits) | static_cast<Uint32>(veil_channel(alpha, r)) << format->Rshift |
               static_cast<Uint32>(veil_channel(alpha, g)) << format->Gshift |
               static_cast<Uint32>(veil_channel(alpha, b)) << format->Bshift;
    }
    return SDL_MapRGBA(format, veil_channel(alpha, r), veil_channel(alpha, g),
                       veil_channel(alpha, b), a);
}

void paint_veil_row(SDL_Surface* surface, const Op& op, int y) {
    const SDL_PixelFormat* format = surface->format;
    const int bytes = format->BytesPerPixel;
    const int w = op.right;
    const int alpha = op.alpha;
    const bool eight_bit_channels = bytes == 4 && format->Rloss == 0 && format->Gloss == 0 &&
                                    format->Bloss == 0 && format->palette == nullptr;
    if (!eight_bit_channels) {
        for (int x = 0; x < w; ++x) {
            Uint8* p = pixel_address(surface, x, y);
            Uint8 r = 0;
            Uint8 g = 0;
            Uint8 b = 0;
            Uint8 a = 0;
            SDL_GetRGBA(load_pixel(p, bytes), format, &r, &g, &b, &a);
            store_pixel(p, bytes,
                        SDL_MapRGBA(format, veil_channel(alpha, r), veil_channel(alpha, g),
                                    veil_channel(alpha, b), a));
        }
        return;
    }
    // Channels are whole bytes of a 32-bit word; other bits stay as they are. The division
    // by 255 is exact as (x + 1 + (x >> 8)) >> 8 for every x here (at most 65152), which
    // vectorises.
    const Uint32 keep_bits = ~(format->Rmask | format->Gmask | format->Bmask);
    const Uint32 rs = format->Rshift;
    const Uint32 gs = format->Gshift;
    const Uint32 bs = format->Bshift;
    const auto alpha_term = static_cast<Uint32>(alpha * 255 + 127);
    const auto keep = static_cast<Uint32>(255 - alpha);
    auto* row = reinterpret_cast<Uint32*>(pixel_address(surface, 0, y));
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i term16 = _mm_set1_epi16(static_cast<short>(alpha_term));
    const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i one16 = _mm_set1_epi16(1);
    const __m128i channels = _mm_set1_epi32(static_cast<int>(~keep_bits));
    const auto veil_lanes = [&](__m128i v16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v16, keep16), term16);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one16), _mm_srli_epi16(t, 8)), 8);
    };
    // The veil lies mostly over plain background: four pixels equal to the last plain four
    // take the result already worked out.
    __m128i plain_in = zero;
    __m128i plain_out = zero;
    bool have_plain = false;
    for (; x + 4 <= w; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i v = _mm_loadu_si128(at);
        if (have_plain && _mm_movemask_epi8(_mm_cmpeq_epi32(v, plain_in)) == 0xffff) {
            _mm_storeu_si128(at, plain_out);
            continue;
        }
        const __m128i veiled = _mm_packus_epi16(veil_lanes(_mm_unpacklo_epi8(v, zero)),
                                                veil_lanes(_mm_unpackhi_epi8(v, zero)));
        const __m128i result =
            _mm_or_si128(_mm_and_si128(veiled, channels), _mm_andnot_si128(channels, v));
        _mm_storeu_si128(at, result);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_shuffle_epi32(v, 0))) == 0xffff) {
            plain_in = v;
            plain_out = result;
            have_plain = true;
        }
    }
#endif
    const auto channel = [&](Uint32 value) {
        const Uint32 t = alpha_term + keep * value;
        return (t + 1 + (t >> 8)) >> 8;
    };
    for (; x < w; ++x) {
        const Uint32 v = row[x];
        row[x] = (v & keep_bits) | channel((v >> rs) & 0xff) << rs |
                 channel((v >> gs) & 0xff) << gs | channel((v >> bs) & 0xff) << bs;
    }
}

void paint_row(SDL_Surface* surface, Op& op, int y) {
    switch (op.kind) {
    case Op::Kind::veil:
        paint_veil_row(surface, op, y);
        return;
    case Op::Kind::text:
        blend_text_row(*op.ink, surface, op.x, op.y, y, op.left, op.right, op.cursor);
        return;
    default: {
        ColorSpan spans[3];
        const int count = opaque_spans(op, y, spans);
        for (int i = 0; i < count; ++i) {
            fill_span(surface, spans[i].left, spans[i].right, y, spans[i].pixel);
        }
        return;
    }
    }
}

// An op over the rows of `rect` that meet the clip rectangle, so that a shape far larger than
// the surface costs only its visible rows.
Op shape_op(SDL_Surface* surface, Op::Kind kind, const Rect& rect) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    Op op;
    op.kind = kind;
    op.rect = rect;
    const long long top = std::max<long long>(clip.y, rect.y);
    const long long bottom =
        std::min<long long>(static_cast<long long>(clip.y) + clip.h,
                            static_cast<long long>(rect.y) + std::max(rect.h, 0));
    op.top = static_cast<int>(top);
    op.bottom = static_cast<int>(std::max(top, bottom));
    op.left = clip.x;
    op.right = clip.x + clip.w;
    op.box_left = static_cast<int>(std::max<long long>(clip.x, rect.x));
    op.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(clip.x) + clip.w,
                                             static_cast<long long>(rect.x) + std::max(rect.w, 0)));
    return op;
}

// ---- The open batch -------------------------------------------------------------------------

// One part of a row to paint: a span of one colour from an opaque shape, or the row of a
// text or veil.
struct Stroke {
    int left = 0;
    int right = 0;
    Uint32 pixel = 0; // a text's: the one colour it lies over, when `over_plain`
    std::uint32_t op = 0;
    bool over_plain = false;
};

// A stroke in the order of painting: one of `runs` or one of `blends`.
struct Step {
    std::uint32_t index = 0;
    bool blend = false;
};

// How one row is painted, worked out where the shapes change from the row above and kept
// for the rows that repeat it.
struct RowPlan {
    std::vector<Stroke> runs;   // what opaque shapes leave visible: disjoint, by left edge
    std::vector<Stroke> blends; // the texts and veils not hidden, last op first
    std::vector<Step> order;    // everything in the order it is painted
    std::size_t base_count = 0; // the first steps: runs that no blend lies under
    Span covered;               // the stretch the runs tile without a gap, if they do
    int covered_pixels = 0;

    void clear() {
        runs.clear();
        blends.clear();
        order.clear();
        base_count = 0;
        covered = {};
        covered_pixels = 0;
    }
};

// What is painted on a row after its runs: its blends and the runs lying over them. A blend
// reads the pixels the runs have just written; it is put off by a few rows, by when those
// writes have reached the cache, instead of waiting for them.
struct Deferred {
    int y = 0;
    bool pending = false;
    struct Step {
        Stroke stroke;
        bool blend = false;
    };
    std::vector<Step> steps; // in the order they are painted
};

constexpr std::size_t DEFERRED_ROWS = 4;

// Rows of at most this many runs are filled rather than copied from the row buffer.
constexpr std::size_t FILLED_RUNS = 3;

struct Batch {
    SDL_Surface* surface = nullptr;
    // Kept between frames, so that recording and painting allocate nothing.
    std::vector<Op> ops;
    RowPlan plan;
    std::vector<Step> upper;           // a row's blends and what lies over them
    std::vector<Stroke> merged;        // runs being merged with a shape's new parts
    std::vector<std::uint8_t> changes; // rows planned afresh, from the batch's top row
    std::vector<std::uint32_t> by_top; // the ops by their first row
    std::size_t next_start = 0;        // the first of them not yet active
    std::vector<std::uint32_t> active; // the ops on the row being planned, last first
    std::vector<Uint32> row;           // the runs of the plan, painted once, copied per row
    bool row_ready = false;
    Deferred deferred[DEFERRED_ROWS + 1];
};

Batch& open_batch() {
    static Batch batch;
    return batch;
}

void row_range(const Op* ops, std::size_t count, int& top, int& bottom) {
    top = std::numeric_limits<int>::max();
    bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < count; ++i) {
        top = std::min(top, ops[i].top);
        bottom = std::max(bottom, ops[i].bottom);
    }
}

void paint_rows(SDL_Surface* surface, Op* ops, std::size_t count) {
    if (count == 0) {
        return;
    }
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    int top = 0;
    int bottom = 0;
    row_range(ops, count, top, bottom);
    for (int y = top; y < bottom; ++y) {
        for (std::size_t i = 0; i < count; ++i) {
            Op& op = ops[i];
            if (y >= op.top && y < op.bottom) {
                paint_row(surface, op, y);
            }
        }
    }
}

// The rows [left, right) of `op` between its corners: it paints the same spans on each.
Span straight_rows(const Op& op) {
    int corner = 0; // rows at each end of the shape whose spans change from row to row
    switch (op.kind) {
    case Op::Kind::rounded:
        corner = op.radius;
        break;
    case Op::Kind::outline:
    case Op::Kind::panel:
        corner = std::max(op.radius, op.width + op.inner_radius);
        break;
    default:
        return {op.top, op.bottom};
    }
    return {std::max(op.top, op.rect.y + corner), std::min(op.bottom, op.rect.bottom() - corner)};
}

// How a row differs from the row above.
constexpr std::uint8_t SAME_ROW = 0;
constexpr std::uint8_t NEW_BLENDS = 1; // only texts or veils start or end
constexpr std::uint8_t NEW_RUNS = 2;

// Marks the rows of [top, bottom] on which some op's spans differ from the row above:
// where it starts or ends, and near the corners of a rounded shape. Between marks every row
// is painted by the same strokes.
void mark_changes(Batch& batch, int top, int bottom) {
    std::vector<std::uint8_t>& changes = batch.changes;
    changes.assign(static_cast<std::size_t>(bottom - top + 1), SAME_ROW);
    for (const Op& op : batch.ops) {
        // Texts and veils cover nothing: where only they start or end, the runs stay.
        const std::uint8_t kind = is_opaque(op) ? NEW_RUNS : NEW_BLENDS;
        const auto mark = [&](int from, int to) { // rows [from, to)
            for (int y = std::max(from, top); y < std::min(to, bottom + 1); ++y) {
                std::uint8_t& change = changes[static_cast<std::size_t>(y - top)];
                change = std::max(change, kind);
            }
        };
        const Span straight = straight_rows(op);
        mark(op.top, op.top + 1);
        mark(op.bottom, op.bottom + 1);
        // A row is like the one above when both lie in the straight part.
        mark(op.top + 1, std::min(straight.left + 1, op.bottom));
        mark(std::max(straight.right, op.top + 1), op.bottom);
    }
}

// Brings `active` to the ops painting on row y, last recorded first. Rows are planned in
// order, and every row where an op starts or ends is planned.
void update_active(Batch& batch, int y) {
    std::vector<std::uint32_t>& active = batch.active;
    std::erase_if(active, [&](std::uint32_t i) { return batch.ops[i].bottom <= y; });
    while (batch.next_start < batch.by_top.size() &&
           batch.ops[batch.by_top[batch.next_start]].top <= y) {
        const std::uint32_t i = batch.by_top[batch.next_start++];
        if (batch.ops[i].bottom <= y) {
            continue;
        }
        active.push_back(i);
        for (std::size_t k = active.size() - 1; k > 0 && active[k - 1] < i; --k) {
            std::swap(active[k - 1], active[k]);
        }
    }
}

// The first run that ends after x.
std::size_t first_run_after(const std::vector<Stroke>& runs, int x) {
    std::size_t low = 0;
    std::size_t high = runs.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (runs[mid].right <= x) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// Whether opaque runs of ops recorded after `op` cover [left, right) without a gap.
bool hidden_by_later(const std::vector<Stroke>& runs, int left, int right, std::uint32_t op) {
    for (std::size_t i = first_run_after(runs, left); i < runs.size(); ++i) {
        if (runs[i].left > left || runs[i].op < op) {
            return false;
        }
        left = runs[i].right;
        if (left >= right) {
            return true;
        }
    }
    return false;
}

// Adds the parts of a shape's spans (ascending, disjoint) that no run covers yet as runs of
// their own: the runs the shape's stretch meets are merged with the new parts in `merged`,
// then put back in one move.
void add_uncovered(RowPlan& plan, std::vector<Stroke>& merged, const ColorSpan* spans, int count,
                   std::uint32_t op) {
    std::vector<Stroke>& runs = plan.runs;
    const int right_end = spans[count - 1].right;
    const std::size_t first = first_run_after(runs, spans[0].left);
    std::size_t last = first;
    while (last < runs.size() && runs[last].left < right_end) {
        ++last;
    }
    merged.clear();
    std::size_t r = first;
    int reach = std::numeric_limits<int>::min(); // where the runs taken so far end
    bool added = false;
    for (int k = 0; k < count; ++k) {
        int x = std::max(spans[k].left, reach);
        while (x < spans[k].right) {
            if (r < last && runs[r].left <= x) {
                reach = std::max(reach, runs[r].right);
                x = std::max(x, runs[r].right);
                merged.push_back(runs[r++]);
                continue;
            }
            const int end = r < last ? std::min(spans[k].right, runs[r].left) : spans[k].right;
            merged.push_back({x, end, spans[k].pixel, op});
            plan.covered_pixels += end - x;
            added = true;
            x = end;
        }
    }
    if (!added) {
        return;
    }
    while (r < last) {
        merged.push_back(runs[r++]);
    }
    // Only parts were added: the stretch grows.
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(last), merged.size() - (last - first),
                Stroke{});
    std::copy(merged.begin(), merged.end(), runs.begin() + static_cast<std::ptrdiff_t>(first));
}

void order_plan(Batch& batch, RowPlan& plan);

// Works out row y's strokes and the order to paint them in. Looking from the last op down,
// each opaque shape keeps only what no later opaque shape covers; texts and veils read what
// lies beneath them and cover nothing.
//
// Runs never overlap; only a blend and what overlaps it must keep their order. Runs with no
// blend of an earlier op under them go first, left to right, so that the row is written in
// one ascending sweep as a plain fill writes it; the blends and the runs lying over one of
// them follow in recording order.
void plan_row(Batch& batch, RowPlan& plan, int y) {
    plan.clear();
    update_active(batch, y);
    const int width = batch.surface->w;
    for (const std::uint32_t index : batch.active) {
        const Op& op = batch.ops[index];
        if (!is_opaque(op)) {
            if (!hidden_by_later(plan.runs, op.box_left, op.box_right, index)) {
                plan.blends.push_back({op.box_left, op.box_right, 0, index});
            }
            continue;
        }
        ColorSpan spans[3];
        const int n = opaque_spans(op, y, spans);
        if (n > 0) {
            add_uncovered(plan, batch.merged, spans, n, index);
        }
        if (plan.covered_pixels >= width) {
            break; // nothing recorded earlier shows on this row
        }
    }

    order_plan(batch, plan);
}

// Row y where only texts or veils start or end: the runs of the row above stand, the blends
// are found again. A blend is hidden exactly when the runs of later ops cover it, which is
// what planning the row afresh would find.
void replan_blends(Batch& batch, RowPlan& plan, int y) {
    update_active(batch, y);
    plan.blends.clear();
    plan.order.clear();
    plan.base_count = 0;
    for (const std::uint32_t index : batch.active) {
        const Op& op = batch.ops[index];
        if (!is_opaque(op) && !hidden_by_later(plan.runs, op.box_left, op.box_right, index)) {
            plan.blends.push_back({op.box_left, op.box_right, 0, index});
        }
    }
    order_plan(batch, plan);
}

// The order of painting of a plan whose runs and blends are known.
void order_plan(Batch& batch, RowPlan& plan) {
    std::vector<Step>& upper = batch.upper;
    upper.clear();
    for (std::uint32_t b = 0; b < plan.blends.size(); ++b) {
        upper.push_back({b, true});
    }
    for (std::uint32_t r = 0; r < plan.runs.size(); ++r) {
        const Stroke& run = plan.runs[r];
        bool over_blend = false;
        for (const Stroke& blend : plan.blends) {
            if (blend.op < run.op && blend.left < run.right && run.left < blend.right) {
                over_blend = true;
                break;
            }
        }
        if (over_blend) {
            upper.push_back({r, false});
        } else {
            plan.order.push_back({r, false});
        }
    }
    plan.base_count = plan.order.size();
    // A text lying wholly over one run and over no other blend is painted from its pixels
    // blended once over that run's colour.
    for (Stroke& blend : plan.blends) {
        if (batch.ops[blend.op].kind != Op::Kind::text) {
            continue;
        }
        const std::size_t i = first_run_after(plan.runs, blend.left);
        if (i == plan.runs.size()) {
            continue;
        }
        const Stroke& run = plan.runs[i];
        bool plain = run.left <= blend.left && run.right >= blend.right && run.op < blend.op;
        for (const Stroke& other : plan.blends) {
            plain = plain &&
                    !(other.op < blend.op && other.left < blend.right && blend.left < other.right);
        }
        blend.over_plain = plain;
        blend.pixel = plain ? run.pixel : 0;
    }
    if (!upper.empty()) {
        const auto op_of = [&](const Step& step) {
            return step.blend ? plan.blends[step.index].op : plan.runs[step.index].op;
        };
        // A few steps: insertion sort into recording order.
        for (std::size_t i = 1; i < upper.size(); ++i) {
            const Step step = upper[i];
            std::size_t j = i;
            for (; j > 0 && op_of(upper[j - 1]) > op_of(step); --j) {
                upper[j] = upper[j - 1];
            }
            upper[j] = step;
        }
        plan.order.insert(plan.order.end(), upper.begin(), upper.end());
    }
    const std::vector<Stroke>& runs = plan.runs;
    plan.covered = {};
    if (!runs.empty() && plan.covered_pixels == runs.back().right - runs.front().left) {
        plan.covered = {runs.front().left, runs.back().right};
    }
}

void paint_base(Batch& batch, int y) {
    const RowPlan& plan = batch.plan;
    for (std::size_t i = 0; i < plan.base_count; ++i) {
        const Stroke& run = plan.runs[plan.order[i].index];
        fill_span(batch.surface, run.left, run.right, y, run.pixel);
    }
}

// The plan's runs painted once into the row buffer, when they tile one stretch.
void prepare_row(Batch& batch) {
    const RowPlan& plan = batch.plan;
    batch.row_ready = plan.covered.right > plan.covered.left;
    if (!batch.row_ready) {
        return;
    }
    batch.row.resize(static_cast<std::size_t>(batch.surface->w));
    for (const Stroke& run : plan.runs) {
        std::fill(batch.row.begin() + run.left, batch.row.begin() + run.right, run.pixel);
    }
}

void paint_deferred(Batch& batch, Deferred& entry) {
    if (!entry.pending) {
        return;
    }
    entry.pending = false;
    for (const Deferred::Step& deferred : entry.steps) {
        const Stroke& step = deferred.stroke;
        if (deferred.blend) {
            Op& op = batch.ops[step.op];
            const Uint32* pixels = step.over_plain ? text_over(*op.ink, step.pixel) : nullptr;
            if (pixels != nullptr) {
                copy_text_row(*op.ink, pixels, batch.surface, op.x, op.y, entry.y, op.left,
                              op.right, op.cursor);
            } else {
                paint_row(batch.surface, op, entry.y);
            }
        } else {
            fill_span(batch.surface, step.left, step.right, entry.y, step.pixel);
        }
    }
}

// Puts off row y's blends and what lies over them, and paints those of the row put off
// longest ago.
void defer_upper(Batch& batch, int y) {
    const RowPlan& plan = batch.plan;
    Deferred& entry = batch.deferred[static_cast<std::size_t>(y) % (DEFERRED_ROWS + 1)];
    paint_deferred(batch, entry); // row y - DEFERRED_ROWS - 1, if any
    if (plan.base_count == plan.order.size()) {
        return;
    }
    entry.y = y;
    entry.pending = true;
    entry.steps.clear();
    for (std::size_t i = plan.base_count; i < plan.order.size(); ++i) {
        const Step& step = plan.order[i];
        entry.steps.push_back(
            {step.blend ? plan.blends[step.index] : plan.runs[step.index], step.blend});
    }
}

// Paints the recorded ops row after row, each pixel of a row once where opaque shapes lie
// over one another, with the writes the calls one after another would give it, in their
// order, minus those that a later opaque one undoes. A row is planned only where the shapes
// change from the row above; its runs are painted once into a row buffer, which the rows
// that repeat the plan copy.
void paint_rows_once(Batch& batch) {
    SDL_Surface* surface = batch.surface;
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return;
    }
    int top = 0;
    int bottom = 0;
    row_range(batch.ops.data(), batch.ops.size(), top, bottom);
    mark_changes(batch, top, bottom);
    // The ops by first row; recorded mostly top to bottom, so an insertion sort is quick.
    std::vector<std::uint32_t>& by_top = batch.by_top;
    by_top.clear();
    for (std::uint32_t i = 0; i < batch.ops.size(); ++i) {
        std::size_t j = by_top.size();
        by_top.push_back(i);
        for (; j > 0 && batch.ops[by_top[j - 1]].top > batch.ops[i].top; --j) {
            by_top[j] = by_top[j - 1];
        }
        by_top[j] = i;
    }
    batch.next_start = 0;
    batch.active.clear();
    const auto bytes = static_cast<std::size_t>(surface->format->BytesPerPixel);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t change = batch.changes[static_cast<std::size_t>(y - top)];
        if (y == top || change == NEW_RUNS) {
            plan_row(batch, batch.plan, y);
            // Runs for this row only, or a few long ones, are painted straight onto the rows:
            // filling is a little quicker than copying.
            const bool repeats =
                y + 1 < bottom && batch.changes[static_cast<std::size_t>(y + 1 - top)] != NEW_RUNS;
            batch.row_ready = false;
            if (repeats && batch.plan.runs.size() > FILLED_RUNS) {
                prepare_row(batch);
            }
        } else if (change == NEW_BLENDS) {
            replan_blends(batch, batch.plan, y);
        }
        if (batch.row_ready) {
            const Span covered = batch.plan.covered;
            std::memcpy(pixel_address(surface, covered.left, y), batch.row.data() + covered.left,
                        static_cast<std::size_t>(covered.right - covered.left) * bytes);
        } else {
            paint_base(batch, y);
        }
        defer_upper(batch, y);
    }
    for (int y = bottom; y < bottom + static_cast<int>(DEFERRED_ROWS) + 1; ++y) {
        paint_deferred(batch, batch.deferred[static_cast<std::size_t>(y) % (DEFERRED_ROWS + 1)]);
    }
}

// A veil recorded right over a fill that covers it: veiling one colour gives one colour, so it
// is recorded as a fill of the veiled colour.
bool fold_veil(Batch& batch, SDL_Surface* surface, Op& op) {
    if (batch.ops.empty()) {
        return false;
    }
    const Op& last = batch.ops.back();
    if (last.kind != Op::Kind::fill || last.left > op.left || last.right < op.right ||
        last.top > op.top || last.bottom < op.bottom) {
        return false;
    }
    const Uint32 veiled = veil_pixel(surface->format, last.pixel, op.alpha);
    op.kind = Op::Kind::fill;
    op.pixel = veiled;
    return true;
}

// Paints `op` now, or records it when a batch is open on `surface`.
void submit(SDL_Surface* surface, Op op) {
    if (op.top >= op.bottom || op.left >= op.right) {
        return;
    }
    Batch& batch = open_batch();
    if (batch.surface != surface) {
        paint_rows(surface, &op, 1);
        return;
    }
    if (op.kind == Op::Kind::veil) {
        fold_veil(batch, surface, op);
    }
    batch.ops.push_back(op);
}

void paint_batch(Batch& batch) {
    if (batch.surface != nullptr && !batch.ops.empty()) {
        paint_rows_once(batch);
    }
    batch.ops.clear();
}

} // namespace

// ---- Shapes ---------------------------------------------------------------------------------

Span rounded_row_span(const Rect& rect, int radius, int row) {
    if (rect.w <= 0 || rect.h <= 0 || row < 0 || row >= rect.h) {
        return {rect.x, rect.x};
    }
    const int inset = corner_inset(clamped_radius(rect, radius), rect.h, row);
    return {rect.x + inset, rect.x + rect.w - inset};
}

void fill_rounded_rect(SDL_Surface* surface, const Rect& rect, Color color, int radius) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    Op op = shape_op(surface, Op::Kind::rounded, rect);
    op.radius = clamped_radius(rect, radius);
    op.pixel = map_color(surface, color);
    submit(surface, op);
}

namespace {

// The band of an outline or a panel; a band at least half the smaller side wide leaves no
// hole and covers the whole shape in the band's colour.
void submit_band(SDL_Surface* surface, Op::Kind kind, const Rect& rect, Color fill, Color band,
                 int radius, int width) {
    const int r = clamped_radius(rect, radius);
    const Rect inner{rect.x + width, rect.y + width, rect.w - 2 * width, rect.h - 2 * width};
    if (inner.w <= 0 || inner.h <= 0) {
        fill_rounded_rect(surface, rect, band, r);
        return;
    }
    Op op = shape_op(surface, kind, rect);
    op.radius = r;
    op.width = width;
    op.inner = inner;
    op.inner_radius = std::max(0, r - width);
    op.pixel = map_color(surface, fill);
    op.border = map_color(surface, band);
    submit(surface, op);
}

} // namespace

void draw_rounded_outline(SDL_Surface* surface, const Rect& rect, Color color, int radius,
                          int width) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0 || width <= 0) {
        return;
    }
    submit_band(surface, Op::Kind::outline, rect, color, color, radius, width);
}

void fill_outlined_rounded_rect(SDL_Surface* surface, const Rect& rect, Color fill_color,
                                Color border_color, int radius, int width) {
    if (surface == nullptr || rect.w <= 0 || rect.h <= 0) {
        return;
    }
    if (width <= 0) {
        fill_rounded_rect(surface, rect, fill_color, radius);
        return;
    }
    submit_band(surface, Op::Kind::panel, rect, fill_color, border_color, radius, width);
}

void fill_surface(SDL_Surface* surface, Color color) {
    if (surface == nullptr) {
        return;
    }
    Op op = shape_op(surface, Op::Kind::fill, {0, 0, surface->w, surface->h});
    op.pixel = map_color(surface, color);
    submit(surface, op);
}

void blend_white_veil(SDL_Surface* surface, int width, int height, int alpha) {
    if (surface == nullptr) {
        return;
    }
    alpha = std::clamp(alpha, 0, 255);
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    if (w <= 0 || h <= 0 || alpha == 0) {
        return;
    }
    // Clipped to the surface only, not to its clip rectangle.
    Op op;
    op.kind = Op::Kind::veil;
    op.top = 0;
    op.bottom = h;
    op.left = 0;
    op.right = w;
    op.box_left = 0;
    op.box_right = w;
    op.alpha = alpha;
    submit(surface, op);
}

Color read_pixel(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        return {};
    }
    FrameBatch::paint_recorded(surface);
    SurfaceLock lock(surface);
    if (!lock.ok()) {
        return {};
    }
    Color c;
    SDL_GetRGB(load_pixel(pixel_address(surface, x, y), surface->format->BytesPerPixel),
               surface->format, &c.r, &c.g, &c.b);
    return c;
}

// ---- Frame batches --------------------------------------------------------------------------

FrameBatch::FrameBatch(SDL_Surface* surface) {
    Batch& batch = open_batch();
    if (surface != nullptr && batch.surface == nullptr && surface->format->BytesPerPixel == 4) {
        batch.surface = surface;
        batch.ops.clear();
        open_ = true;
    }
}

FrameBatch::~FrameBatch() {
    if (open_) {
        Batch& batch = open_batch();
        paint_batch(batch);
        batch.surface = nullptr;
    }
}

void FrameBatch::paint() {
    if (open_) {
        paint_batch(open_batch());
    }
}

bool FrameBatch::record_text(SDL_Surface* surface, const TextInk& ink, int x, int y) {
    Batch& batch = open_batch();
    if (surface == nullptr || batch.surface != surface) {
        return false;
    }
    if (ink.runs.empty()) {
        return true; // nothing to paint
    }
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    Op op;
    op.kind = Op::Kind::text;
    const long long first = static_cast<long long>(y) + ink.runs.front().row;
    const long long last = static_cast<long long>(y) + ink.runs.back().row + 1;
    const long long top = std::max<long long>(first, clip.y);
    const long long bottom = std::min<long long>(last, static_cast<long long>(clip.y) + clip.h);
    if (bottom <= top) {
        return true;
    }
    op.top = static_cast<int>(top);
    op.bottom = static_cast<int>(bottom);
    op.left = clip.x;
    op.right = clip.x + clip.w;
    op.ink = &ink;
    op.x = x;
    op.y = y;
    op.cursor = first_text_run(ink, static_cast<int>(top - y));
    op.box_left =
        static_cast<int>(std::max<long long>(static_cast<long long>(x) + ink.left, op.left));
    op.box_right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + ink.right, op.right));
    if (op.box_right <= op.box_left) {
        return true;
    }
    batch.ops.push_back(op);
    return true;
}

void FrameBatch::paint_recorded(SDL_Surface* surface) {
    Batch& batch = open_batch();
    if (batch.surface != nullptr && (surface == nullptr || surface == batch.surface)) {
        paint_batch(batch);
    }
}

} // namespace romika
