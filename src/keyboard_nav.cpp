/*
 * Picks the rectangle an arrow key leads to by comparing centres, and works out the size and
 * corner radius of the focus ring. move_rect_focus filters the candidates by direction, scores the
 * rest and takes the lowest score; with no candidate it turns to fallback_index. Nothing is kept
 * between calls: the caller holds the index and passes it in again.
 */
#include "keyboard_nav.hpp"

#include "text_utils.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace romika {

namespace {

using Score = std::tuple<std::int64_t, std::int64_t, double, int>;

// Centres and their differences in 64 bits, so that rectangles anywhere in the int range
// cannot overflow them.
struct Centre {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Halves are rounded towards zero, so a width of 5 at x = 10 has its centre at 12.
Centre centre_of(const Rect& rect) {
    return {std::int64_t{rect.x} + rect.w / 2, std::int64_t{rect.y} + rect.h / 2};
}

// No rectangle lies in the direction: stay on the outermost line of rectangles, at the one
// nearest the current centre along that line. The current one is always on it, so the focus
// never wraps.
int fallback_index(const std::vector<Rect>& rects, Centre current, Arrow key) {
    const bool horizontal = key == Arrow::left || key == Arrow::right;
    const bool towards_min = key == Arrow::left || key == Arrow::up;
    auto along = [&](const Rect& r) { return horizontal ? centre_of(r).x : centre_of(r).y; };
    auto across = [&](const Rect& r) {
        return std::abs(horizontal ? centre_of(r).y - current.y : centre_of(r).x - current.x);
    };
    // Needs at least one rectangle; move_rect_focus has returned before this for an empty list.
    std::int64_t extreme = along(rects.front());
    for (const Rect& r : rects) {
        extreme = towards_min ? std::min(extreme, along(r)) : std::max(extreme, along(r));
    }
    int best = -1;
    std::int64_t best_offset = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // The extreme came from this same list, so some rectangle matches and -1 is never
        // returned. The current one has offset 0 and wins, unless a lower index shares its centre.
        if (along(rects[i]) == extreme && across(rects[i]) < best_offset) {
            best = static_cast<int>(i);
            best_offset = across(rects[i]);
        }
    }
    return best;
}

} // namespace

Point _rect_center(const Rect& rect) {
    return rect.center();
}

// y grows downwards, so up means a negative dy. The comparisons are strict: a rectangle level with
// the current one is not in that direction.
bool _direction_matches(std::int64_t dx, std::int64_t dy, Arrow key) {
    switch (key) {
    case Arrow::left:
        return dx < 0;
    case Arrow::right:
        return dx > 0;
    case Arrow::up:
        return dy < 0;
    case Arrow::down:
        return dy > 0;
    }
    return false;
}

// Positive for every offset that _direction_matches accepts, so a smaller value means nearer.
std::int64_t _primary_delta(std::int64_t dx, std::int64_t dy, Arrow key) {
    switch (key) {
    case Arrow::left:
        return -dx;
    case Arrow::right:
        return dx;
    case Arrow::up:
        return -dy;
    case Arrow::down:
        return dy;
    }
    return 0;
}

std::int64_t _secondary_delta(std::int64_t dx, std::int64_t dy, Arrow key) {
    return (key == Arrow::left || key == Arrow::right) ? std::abs(dy) : std::abs(dx);
}

// A missing or out-of-range index counts as 0, and the move then starts from there. An empty list
// also gives 0, which is no valid index, so the caller must check before using it.
int move_rect_focus(const std::vector<Rect>& rects, std::optional<int> current_index, Arrow key) {
    if (rects.empty()) {
        return 0;
    }
    const int count = static_cast<int>(rects.size());
    const int current =
        (current_index && *current_index >= 0 && *current_index < count) ? *current_index : 0;
    const Centre centre = centre_of(rects[static_cast<std::size_t>(current)]);
    std::optional<Score> best;
    for (int i = 0; i < count; ++i) {
        if (i == current) {
            continue;
        }
        const Centre c = centre_of(rects[static_cast<std::size_t>(i)]);
        const std::int64_t dx = c.x - centre.x;
        const std::int64_t dy = c.y - centre.y;
        if (!_direction_matches(dx, dy, key)) {
            continue;
        }
        // Tuples compare from the left, so distance along the arrow outranks sideways offset:
        // going right, a centre at (100, 80) beats one at (110, 0). Keys of one row therefore need
        // equal centre heights, or a neighbour one pixel lower becomes the nearest one down. The
        // index comes last, so full ties go to the lowest.
        const Score score{_primary_delta(dx, dy, key), _secondary_delta(dx, dy, key),
                          std::hypot(static_cast<double>(dx), static_cast<double>(dy)), i};
        if (!best || score < *best) {
            best = score;
        }
    }
    if (best) {
        return std::get<3>(*best);
    }
    return fallback_index(rects, centre, key);
}

Rect get_focus_rect(const Rect& rect, int padding) {
    return rect.inflated(2 * padding, 2 * padding);
}

// The requested radius is capped at half the ring's shorter side, and the minimum of 8 is applied
// last and so wins: a side of 52 leaves 18 alone, 20 gives 10 and 12 gives 8.
int get_focus_radius(const Rect& rect, int padding, int radius) {
    const Rect focus = get_focus_rect(rect, padding);
    return std::max(8, std::min({radius, floor_div(focus.w, 2), floor_div(focus.h, 2)}));
}

} // namespace romika
