#include "frame_batch.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace romika {

namespace {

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
    SDL_Surface* surface = nullptr; // recording for it; null between frames
    std::vector<Shape> ops;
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

void row_range(const Shape* ops, std::size_t count, int& top, int& bottom) {
    top = std::numeric_limits<int>::max();
    bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < count; ++i) {
        top = std::min(top, ops[i].top);
        bottom = std::max(bottom, ops[i].bottom);
    }
}

Uint32* row_pixels(SDL_Surface* surface, int x, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                     static_cast<std::ptrdiff_t>(y) * surface->pitch) +
           x;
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
    for (const Shape& op : batch.ops) {
        // Texts and veils cover nothing: where only they start or end, the runs stay.
        const std::uint8_t kind = op.is_opaque() ? NEW_RUNS : NEW_BLENDS;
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
        const Shape& op = batch.ops[index];
        if (!op.is_opaque()) {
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
        const Shape& op = batch.ops[index];
        if (!op.is_opaque() && !hidden_by_later(plan.runs, op.box_left, op.box_right, index)) {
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
        if (batch.ops[blend.op].kind != Shape::Kind::text) {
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
            Shape& op = batch.ops[step.op];
            const Uint32* pixels = step.over_plain ? text_over(*op.ink, step.pixel) : nullptr;
            if (pixels != nullptr) {
                copy_text_row(*op.ink, pixels, batch.surface, op.x, op.y, entry.y, op.left,
                              op.right, op.cursor);
            } else {
                paint_shape_row(batch.surface, op, entry.y);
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
            std::memcpy(row_pixels(surface, covered.left, y), batch.row.data() + covered.left,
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
bool fold_veil(Batch& batch, Shape& op) {
    if (batch.ops.empty()) {
        return false;
    }
    const Shape& last = batch.ops.back();
    if (last.kind != Shape::Kind::fill || last.left > op.left || last.right < op.right ||
        last.top > op.top || last.bottom < op.bottom) {
        return false;
    }
    const Uint32 veiled = veil_pixel(batch.surface->format, last.pixel, op.alpha);
    op.kind = Shape::Kind::fill;
    op.pixel = veiled;
    return true;
}

void paint_batch(Batch& batch) {
    if (batch.surface != nullptr && !batch.ops.empty()) {
        paint_rows_once(batch);
    }
    batch.ops.clear();
}

} // namespace

struct FrameBatch::State : Batch {};

FrameBatch::FrameBatch() : state_(std::make_unique<State>()) {}

FrameBatch::~FrameBatch() = default;

bool FrameBatch::begin(SDL_Surface* surface) {
    state_->ops.clear();
    state_->surface = surface != nullptr && surface->format->BytesPerPixel == 4 ? surface : nullptr;
    return state_->surface != nullptr;
}

void FrameBatch::paint() {
    paint_batch(*state_);
    state_->surface = nullptr;
}

SDL_Surface* FrameBatch::surface() const {
    return state_->surface;
}

void FrameBatch::add(Shape shape) {
    Batch& batch = *state_;
    if (batch.surface == nullptr) {
        return;
    }
    if (shape.kind == Shape::Kind::veil) {
        fold_veil(batch, shape);
    }
    batch.ops.push_back(std::move(shape));
}

void FrameBatch::blit(SDL_Surface* image, int x, int y) {
    Batch& batch = *state_;
    if (batch.surface == nullptr) {
        return;
    }
    paint_batch(batch);
    SDL_Rect rect{x, y, image->w, image->h};
    SDL_BlitSurface(image, nullptr, batch.surface, &rect);
}

} // namespace romika
