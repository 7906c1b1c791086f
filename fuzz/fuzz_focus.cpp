// Arrow-key focus movement on arbitrary rectangle lists and indices, held to what a player can
// tell from the result alone, without working the choice out again:
// - it is a valid index (0 for an empty list);
// - when some rectangle's centre lies beyond the current one's in the key's direction, the
//   result is one of them, and none of them is nearer along the direction, or as near and
//   less off the axis, or as near, as far off and earlier in the list (the straight-line
//   distance follows from those two, so it never decides);
// - when none does, the focus stays: the result is the first rectangle with the current
//   centre (the current one, unless a twin comes earlier);
// - on screen-like lists (some on a coarse grid, so that ties are common), moving every rectangle
// by one offset changes nothing, and the
//   mirrored layout (left and right swapped) and the transposed one (x and y swapped) give the
//   same answer for the mirrored and transposed key.

#include "keyboard_nav.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using romika::Arrow;
using romika::Rect;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_focus: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct Centre {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const Centre&) const = default;
};

Centre centre_of(const Rect& r) {
    // Integer division of the width, as Rect's own centre, in 64 bits (no overflow).
    return {static_cast<std::int64_t>(r.x) + r.w / 2, static_cast<std::int64_t>(r.y) + r.h / 2};
}

std::string describe(const std::vector<Rect>& rects, std::optional<int> current, Arrow key) {
    std::string text = "key " + std::to_string(static_cast<int>(key)) + " current " +
                       (current ? std::to_string(*current) : std::string("none")) + " rects";
    for (const Rect& r : rects) {
        text += " (" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) +
                "," + std::to_string(r.h) + ")";
    }
    return text;
}

// How far `to` lies beyond `from` in the key's direction, and how far off its axis.
struct Offset {
    std::int64_t along;
    std::int64_t across;
};

Offset offset(Centre from, Centre to, Arrow key) {
    const std::int64_t dx = to.x - from.x;
    const std::int64_t dy = to.y - from.y;
    switch (key) {
    case Arrow::left:
        return {-dx, std::llabs(dy)};
    case Arrow::right:
        return {dx, std::llabs(dy)};
    case Arrow::up:
        return {-dy, std::llabs(dx)};
    case Arrow::down:
        return {dy, std::llabs(dx)};
    }
    return {0, 0};
}

void check_choice(const std::vector<Rect>& rects, std::optional<int> current_index, Arrow key,
                  int result) {
    const int count = static_cast<int>(rects.size());
    if (count == 0 ? result != 0 : result < 0 || result >= count) {
        fail("index outside the list",
             std::to_string(result) + " for " + describe(rects, current_index, key));
    }
    if (count == 0) {
        return;
    }
    const int current =
        current_index && *current_index >= 0 && *current_index < count ? *current_index : 0;
    const Centre from = centre_of(rects[static_cast<std::size_t>(current)]);
    bool any_beyond = false;
    for (int i = 0; i < count; ++i) {
        any_beyond = any_beyond ||
                     (i != current &&
                      offset(from, centre_of(rects[static_cast<std::size_t>(i)]), key).along > 0);
    }
    const Offset chosen = offset(from, centre_of(rects[static_cast<std::size_t>(result)]), key);
    if (!any_beyond) {
        for (int i = 0; i < count; ++i) {
            if (centre_of(rects[static_cast<std::size_t>(i)]) == from) {
                if (result != i) {
                    fail("the focus moved with nothing in the direction",
                         std::to_string(result) + " instead of " + std::to_string(i) + " for " +
                             describe(rects, current_index, key));
                }
                return;
            }
        }
    }
    if (result == current || chosen.along <= 0) {
        fail("not a rectangle in the direction",
             std::to_string(result) + " for " + describe(rects, current_index, key));
    }
    for (int j = 0; j < count; ++j) {
        if (j == current || j == result) {
            continue;
        }
        const Offset other = offset(from, centre_of(rects[static_cast<std::size_t>(j)]), key);
        if (other.along <= 0) {
            continue;
        }
        const bool better =
            other.along < chosen.along ||
            (other.along == chosen.along && other.across < chosen.across) ||
            (other.along == chosen.along && other.across == chosen.across && j < result);
        if (better) {
            fail("a nearer rectangle was passed over", std::to_string(j) + " rather than " +
                                                           std::to_string(result) + " for " +
                                                           describe(rects, current_index, key));
        }
    }
}

Arrow mirrored(Arrow key) {
    return key == Arrow::left ? Arrow::right : key == Arrow::right ? Arrow::left : key;
}

Arrow transposed(Arrow key) {
    switch (key) {
    case Arrow::left:
        return Arrow::up;
    case Arrow::right:
        return Arrow::down;
    case Arrow::up:
        return Arrow::left;
    case Arrow::down:
        return Arrow::right;
    }
    return key;
}

void check_same(const char* what, int expected, int actual, const std::vector<Rect>& rects,
                std::optional<int> current, Arrow key) {
    if (expected != actual) {
        fail(what, std::to_string(actual) + " instead of " + std::to_string(expected) + " for " +
                       describe(rects, current, key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static constexpr std::array<Arrow, 4> ARROWS = {Arrow::left, Arrow::right, Arrow::up,
                                                    Arrow::down};
    const Arrow key = input.ConsumeBool()
                          ? ARROWS[input.ConsumeIntegralInRange<std::size_t>(0, 3)]
                          : ARROWS[input.ConsumeIntegral<std::uint32_t>() % ARROWS.size()];
    std::optional<int> current;
    if (input.ConsumeBool()) {
        current = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(-2, 40)
                                      : input.ConsumeIntegral<int>();
    }
    // Screen-like rectangles (some on a coarse grid, where ties are common), or any four
    // integers at all.
    const bool screen_like = input.ConsumeBool();
    const bool grid = screen_like && input.ConsumeBool();
    std::vector<Rect> rects(input.ConsumeIntegralInRange<std::size_t>(0, 40));
    for (Rect& r : rects) {
        if (grid) {
            r = {50 * input.ConsumeIntegralInRange<int>(-3, 6),
                 50 * input.ConsumeIntegralInRange<int>(-3, 6),
                 20 * input.ConsumeIntegralInRange<int>(-1, 4),
                 20 * input.ConsumeIntegralInRange<int>(-1, 4)};
        } else if (screen_like) {
            r = {input.ConsumeIntegralInRange<int>(-5000, 5000),
                 input.ConsumeIntegralInRange<int>(-5000, 5000),
                 input.ConsumeIntegralInRange<int>(-500, 5000),
                 input.ConsumeIntegralInRange<int>(-500, 5000)};
        } else {
            r = {input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>(),
                 input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>()};
        }
    }

    const int result = romika::move_rect_focus(rects, current, key);
    check_choice(rects, current, key, result);
    if (!screen_like) {
        return 0; // moved or mirrored, such rectangles could leave the int range
    }

    const int tx = input.ConsumeIntegralInRange<int>(-5000, 5000);
    const int ty = input.ConsumeIntegralInRange<int>(-5000, 5000);
    std::vector<Rect> moved = rects;
    for (Rect& r : moved) {
        r.x += tx;
        r.y += ty;
    }
    check_same("moving every rectangle changed the answer", result,
               romika::move_rect_focus(moved, current, key), rects, current, key);

    // Even widths and heights, so that a mirrored centre is the exact negative of the first.
    std::vector<Rect> even = rects;
    std::vector<Rect> mirror;
    std::vector<Rect> transpose;
    for (Rect& r : even) {
        r.w -= r.w % 2;
        r.h -= r.h % 2;
        mirror.push_back({-r.x - r.w, r.y, r.w, r.h});
        transpose.push_back({r.y, r.x, r.h, r.w});
    }
    const int on_even = romika::move_rect_focus(even, current, key);
    check_choice(even, current, key, on_even);
    check_same("the mirrored layout gave another answer", on_even,
               romika::move_rect_focus(mirror, current, mirrored(key)), even, current, key);
    check_same("the transposed layout gave another answer", on_even,
               romika::move_rect_focus(transpose, current, transposed(key)), even, current, key);
    return 0;
}
