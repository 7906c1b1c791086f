// Arrow-key focus movement on arbitrary rectangle lists and indices: the result is always a
// valid index (0 for an empty list), and it is the one the rule picks,
// worked out here in 64-bit arithmetic: the rectangle in the key's direction with the smallest
// (primary, secondary, distance, index), or else the nearest one on the outermost line.

#include "keyboard_nav.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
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
};

Centre centre_of(const Rect& r) {
    // Integer division of the width, as Rect's own centre.
    return {static_cast<std::int64_t>(r.x) + r.w / 2, static_cast<std::int64_t>(r.y) + r.h / 2};
}

int reference_focus(const std::vector<Rect>& rects, std::optional<int> current_index, Arrow key) {
    if (rects.empty()) {
        return 0;
    }
    const int n = static_cast<int>(rects.size());
    const int current =
        current_index && *current_index >= 0 && *current_index < n ? *current_index : 0;
    const Centre c = centre_of(rects[static_cast<std::size_t>(current)]);
    const bool horizontal = key == Arrow::left || key == Arrow::right;
    const int sign = key == Arrow::left || key == Arrow::up ? -1 : 1;

    std::optional<std::tuple<std::int64_t, std::int64_t, double, int>> best;
    for (int i = 0; i < n; ++i) {
        if (i == current) {
            continue;
        }
        const Centre o = centre_of(rects[static_cast<std::size_t>(i)]);
        const std::int64_t dx = o.x - c.x;
        const std::int64_t dy = o.y - c.y;
        const std::int64_t along = sign * (horizontal ? dx : dy);
        if (along <= 0) {
            continue;
        }
        const std::int64_t across = horizontal ? std::llabs(dy) : std::llabs(dx);
        const auto score = std::make_tuple(
            along, across, std::hypot(static_cast<double>(dx), static_cast<double>(dy)), i);
        if (!best || score < *best) {
            best = score;
        }
    }
    if (best) {
        return std::get<3>(*best);
    }
    std::int64_t extreme = 0;
    for (int i = 0; i < n; ++i) {
        const Centre o = centre_of(rects[static_cast<std::size_t>(i)]);
        const std::int64_t v = horizontal ? o.x : o.y;
        if (i == 0 || (sign < 0 ? v < extreme : v > extreme)) {
            extreme = v;
        }
    }
    int chosen = -1;
    std::int64_t chosen_offset = 0;
    for (int i = 0; i < n; ++i) {
        const Centre o = centre_of(rects[static_cast<std::size_t>(i)]);
        if ((horizontal ? o.x : o.y) != extreme) {
            continue;
        }
        const std::int64_t offset = horizontal ? std::llabs(o.y - c.y) : std::llabs(o.x - c.x);
        if (chosen < 0 || offset < chosen_offset) {
            chosen = i;
            chosen_offset = offset;
        }
    }
    return chosen;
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
    // Screen-like rectangles, or any four integers at all.
    const bool screen_like = input.ConsumeBool();
    std::vector<Rect> rects(input.ConsumeIntegralInRange<std::size_t>(0, 40));
    for (Rect& r : rects) {
        if (screen_like) {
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
    const int count = static_cast<int>(rects.size());
    if (count == 0 ? result != 0 : result < 0 || result >= count) {
        fail("index outside the list",
             std::to_string(result) + " for " + describe(rects, current, key));
    }
    if (result != reference_focus(rects, current, key)) {
        fail("not the rectangle the rule picks",
             std::to_string(result) + " instead of " +
                 std::to_string(reference_focus(rects, current, key)) + " for " +
                 describe(rects, current, key));
    }
    return 0;
}
