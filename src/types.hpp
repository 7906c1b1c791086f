// Small value types shared by every module: integer rectangles, colours and points.
#pragma once

#include <cstdint>

namespace romika {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

struct Point {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Halves use integer division, as every layout in the game does.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr int centerx() const { return x + w / 2; }
    constexpr int centery() const { return y + h / 2; }
    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr Point center() const { return {centerx(), centery()}; }

    constexpr bool contains(int px, int py) const {
        // The right and bottom edges are outside: a rectangle at x 10 with width 5 holds 10 to 14,
        // side-by-side rectangles share no point, and one without a size holds none.
        return x <= px && px < x + w && y <= py && py < y + h;
    }
    constexpr bool contains(Point p) const { return contains(p.x, p.y); }

    // `dx` and `dy` are totals for both sides: (36, 20) moves the left edge by 18 and the top by
    // 10. Negative values shrink.
    constexpr Rect inflated(int dx, int dy) const {
        return {x - dx / 2, y - dy / 2, w + dx, h + dy};
    }

    // The result's `center()` is `c` again even for odd sizes: width 5 at 10 starts at 8, and 8 +
    // 5 / 2 is 10.
    static constexpr Rect centered_at(Point c, int width, int height) {
        return {c.x - width / 2, c.y - height / 2, width, height};
    }
    static constexpr Rect top_left_at(Point p, int width, int height) {
        return {p.x, p.y, width, height};
    }
    static constexpr Rect top_right_at(Point p, int width, int height) {
        return {p.x - width, p.y, width, height};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace romika
