// Rounded shapes and the white veil, checked pixel by pixel on small software surfaces.
#include "draw_support.hpp"
#include "senior_helpers.hpp"
#include "shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace romika {
namespace {

using test::make_surface;

// Draws on small software surfaces and compares the result with references worked out
// independently here: inside_rounded for fills and outlines, near_segment for lines and a
// floating-point blend for the veil. The usual path is make_surface, a drawing call through
// on(...), then a walk over the pixels with read_pixel, so paint outside a shape shows as well as
// gaps inside it. The tests share no surface. BG has to equal the colour a new surface starts
// with, since untouched pixels are expected to have it.
constexpr Color BG{0, 0, 0};
constexpr Color FILL{200, 210, 220};
constexpr Color BORDER{10, 120, 250};

// The geometric definition: the pixel's centre lies inside the rectangle with corner circles
// of radius r (r already clamped), boundary included.
bool inside_rounded(const Rect& rect, int r, int px, int py) {
    // A pixel covers the unit square from px to px + 1, so its centre is half a unit in and cannot
    // lie exactly on a whole-numbered edge.
    const double u = px - rect.x + 0.5;
    const double v = py - rect.y + 0.5;
    if (u <= 0 || v <= 0 || u >= rect.w || v >= rect.h) {
        return false;
    }
    // Moves the centre to the nearest point at least r from each side. For width 30 and r = 6, u =
    // 0.5 gives 6, u = 29.5 gives 24 and u = 10.5 stays, so the straight parts have distance 0
    // along that axis. This needs r to be at most half of each side.
    const double cx = u < r ? r : (u > rect.w - r ? rect.w - r : u);
    const double cy = v < r ? r : (v > rect.h - r ? rect.h - r : v);
    // With r = 0 both differences are zero and 0 <= 0 accepts the whole rectangle. For larger r, a
    // nonzero sum ends in .25 or .5 while r * r is whole, so equality does not arise.
    return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= static_cast<double>(r) * r;
}

// Repeats the limit that the drawing functions have to apply themselves: at least 0 and at most
// half the smaller side, rounded down. A 21 by 15 rect with radius 100 gets 7, and a 1 by 9 rect
// gets 0. std::clamp needs an upper bound of at least 0, so rects of negative size do not belong
// here.
int clamp_radius(const Rect& rect, int radius) {
    return std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
}

struct ShapeCase {
    Rect rect;
    int radius;
};

// The radii include 0, a negative one and some above half the smaller side. Two rects hang over
// the top left and bottom right of the 40 by 30 surface, and the last one covers it entirely.
const ShapeCase SHAPES[] = {
    {{5, 4, 30, 20}, 6},    {{5, 4, 30, 20}, 0}, {{5, 4, 30, 20}, -3}, {{3, 3, 21, 15}, 100},
    {{2, 2, 7, 7}, 3},      {{1, 1, 1, 9}, 4},   {{4, 6, 33, 2}, 5},   {{-6, -4, 20, 16}, 7},
    {{30, 20, 25, 25}, 12}, {{8, 8, 17, 17}, 8}, {{0, 0, 40, 30}, 14},
};

TEST(RoundedFill, covers_exactly_the_pixels_whose_centres_lie_inside_the_shape) {
    for (const ShapeCase& c : SHAPES) {
        auto surface = make_surface(40, 30);
        // Passes the radius unclamped, so the function must limit it by itself to match the
        // reference, which gets r.
        fill_rounded_rect(on(surface.get()), c.rect, FILL, c.radius);
        const int r = clamp_radius(c.rect, c.radius);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const Color want = inside_rounded(c.rect, r, x, y) ? FILL : BG;
                ASSERT_EQ(read_pixel(surface.get(), x, y), want)
                    << "rect (" << c.rect.x << "," << c.rect.y << "," << c.rect.w << "," << c.rect.h
                    << ") radius " << c.radius << " at " << x << "," << y;
            }
        }
    }
}

TEST(RoundedFill, row_spans_are_clamped_to_half_the_smaller_side) {
    const Rect rect{0, 0, 20, 10};
    for (int row = 0; row < rect.h; ++row) {
        const Span huge = rounded_row_span(rect, 500, row);
        const Span half = rounded_row_span(rect, 5, row);
        EXPECT_EQ(huge.left, half.left) << row;
        EXPECT_EQ(huge.right, half.right) << row;
    }
    // Radius 5 on a 10-high rect: the top row keeps only the middle of its straight part.
    EXPECT_EQ(rounded_row_span(rect, 5, 0).left, 3);
    // Row 0 has its centre 4.5 above the corner centres, which leaves sqrt(25 - 20.25), about
    // 2.18, on each side. Centres from 2.82 to 17.18 are inside, so columns 3 to 16 are covered
    // and right is one past the last of them.
    EXPECT_EQ(rounded_row_span(rect, 5, 0).right, 17);
    EXPECT_EQ(rounded_row_span(rect, 5, 4).left, 0);
}

TEST(RoundedFill, rects_without_area_draw_nothing) {
    const Rect empty[] = {{5, 5, 0, 10}, {5, 5, 10, 0}, {5, 5, -4, 10}, {5, 5, 10, -1}};
    for (const Rect& rect : empty) {
        auto surface = make_surface(20, 20);
        fill_rounded_rect(on(surface.get()), rect, FILL, 3);
        draw_rounded_outline(on(surface.get()), rect, BORDER, 3, 2);
        draw_panel(on(surface.get()), rect, FILL, BORDER, 3, 2);
        EXPECT_EQ(test::bounds_of(surface.get(), FILL).w, 0);
        EXPECT_EQ(test::bounds_of(surface.get(), BORDER).w, 0);
    }
}

TEST(RoundedFill, shapes_far_outside_the_surface_are_clipped_safely) {
    auto surface = make_surface(20, 20);
    fill_rounded_rect(on(surface.get()), {-100000, -100000, 200010, 200010}, FILL, 40);
    // Spans x from -50 to 50 with its top at y = 15. Radius 20 leaves that edge straight from -30
    // to 30, so the band of 5 covers rows 15 to 19 across the whole surface and row 14 keeps the
    // earlier fill.
    draw_rounded_outline(on(surface.get()), {-50, 15, 100, 1000000}, BORDER, 20, 5);
    EXPECT_EQ(read_pixel(surface.get(), 0, 0), FILL);
    EXPECT_EQ(read_pixel(surface.get(), 19, 19), BORDER); // the outline's top band
    EXPECT_EQ(read_pixel(surface.get(), 19, 14), FILL);
}

struct OutlineCase {
    Rect rect;
    int radius;
    int width;
};

TEST(RoundedOutline, is_the_outer_shape_minus_the_shape_shrunk_by_the_band_width) {
    // In the second case the band is wider than the radius, which leaves an inner shape with
    // square corners. In the last one the radius of 18 exceeds half of 30 and is clamped to 15.
    const OutlineCase cases[] = {
        {{4, 4, 30, 20}, 6, 3}, {{4, 4, 30, 20}, 2, 3}, {{2, 3, 35, 24}, 14, 4},
        {{5, 5, 12, 9}, 0, 1},  {{1, 1, 21, 19}, 9, 2}, {{0, 0, 40, 30}, 18, 4},
    };
    for (const OutlineCase& c : cases) {
        auto surface = make_surface(40, 30);
        draw_rounded_outline(on(surface.get()), c.rect, BORDER, c.radius, c.width);
        const int r = clamp_radius(c.rect, c.radius);
        const Rect inner{c.rect.x + c.width, c.rect.y + c.width, c.rect.w - 2 * c.width,
                         c.rect.h - 2 * c.width};
        // Outer and inner corners share their circle centres, because width + (r - width) = r, so
        // the band keeps its thickness round the bend. The subtraction starts from the clamped
        // radius, not the requested one.
        const int inner_r = std::max(0, r - c.width);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool band =
                    inside_rounded(c.rect, r, x, y) && !inside_rounded(inner, inner_r, x, y);
                ASSERT_EQ(read_pixel(surface.get(), x, y), band ? BORDER : BG)
                    << "radius " << c.radius << " width " << c.width << " at " << x << "," << y;
            }
        }
    }
}

// A rect 6 high has no interior left once 3 pixels go from both top and bottom. Widths 4 and 50
// would give the inner shape a negative height and must still match a plain fill.
TEST(RoundedOutline, a_band_of_half_the_smaller_side_fills_the_whole_shape) {
    for (int width : {3, 4, 50}) {
        auto outlined = make_surface(20, 12);
        auto filled = make_surface(20, 12);
        draw_rounded_outline(on(outlined.get()), {2, 2, 15, 6}, BORDER, 2, width);
        fill_rounded_rect(on(filled.get()), {2, 2, 15, 6}, BORDER, 2);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                ASSERT_EQ(read_pixel(outlined.get(), x, y), read_pixel(filled.get(), x, y))
                    << "width " << width << " at " << x << "," << y;
            }
        }
    }
}

TEST(Panel, border_lies_inside_the_rect_over_the_fill_and_corners_stay_untouched) {
    const Rect rect{10, 8, 60, 40};
    auto surface = make_surface(80, 56);
    draw_panel(on(surface.get()), rect, FILL, BORDER, 14, 3);
    SDL_Surface* s = surface.get();

    // Middle of each edge, from outside in: background, 3 border pixels, then the fill.
    const int mx = rect.centerx();
    const int my = rect.centery();
    for (int i = 0; i < 5; ++i) {
        const Color want = i == 0 ? BG : (i <= 3 ? BORDER : FILL);
        EXPECT_EQ(read_pixel(s, mx, rect.y - 1 + i), want) << "top " << i;
        // right() and bottom() are one past the last pixel, so i = 0 is already outside here,
        // while top and left need the extra -1: rows 48 and 7 are both background.
        EXPECT_EQ(read_pixel(s, mx, rect.bottom() - i), want) << "bottom " << i;
        EXPECT_EQ(read_pixel(s, rect.x - 1 + i, my), want) << "left " << i;
        EXPECT_EQ(read_pixel(s, rect.right() - i, my), want) << "right " << i;
    }
    // The fifth point lies two pixels in from the corner and is still outside: its centre is 11.5
    // from the circle's centre on both axes, and 264.5 is more than 14 * 14 = 196.
    for (Point corner :
         {Point{rect.x, rect.y}, Point{rect.right() - 1, rect.y}, Point{rect.x, rect.bottom() - 1},
          Point{rect.right() - 1, rect.bottom() - 1}, Point{rect.x + 2, rect.y + 2}}) {
        EXPECT_EQ(read_pixel(s, corner.x, corner.y), BG) << corner.x << "," << corner.y;
    }
    EXPECT_EQ(test::bounds_of(s, BORDER), rect);
}

struct VeilFormat {
    Uint32 format;
    const char* name;
};

// Ordinary alpha blending of white over each channel, worked in real numbers and rounded to
// the nearest whole value (never a tie: the exact blend has 255 as its denominator), for every
// alpha and every channel value, in 32-bit formats (the fast path) and 24-bit ones.
TEST(WhiteVeil, each_channel_is_white_blended_over_it_rounded_to_the_nearest_value) {
    const VeilFormat formats[] = {{SDL_PIXELFORMAT_XRGB8888, "XRGB8888"},
                                  {SDL_PIXELFORMAT_ABGR8888, "ABGR8888"},
                                  {SDL_PIXELFORMAT_RGB24, "RGB24"},
                                  {SDL_PIXELFORMAT_BGR24, "BGR24"}};
    // Pixel x carries the value x in red, 255 - x in green and a scramble of x in blue, so
    // that a channel read or written in another's place shows.
    const auto sample = [](int x) {
        // 97 is odd, so x * 97 + 13 takes each value from 0 to 255 once modulo 256, and blue
        // covers the full range like red and green.
        return Color{static_cast<Uint8>(x), static_cast<Uint8>(255 - x),
                     static_cast<Uint8>((x * 97 + 13) % 256)};
    };
    const auto blended = [](int alpha, Uint8 under) {
        // Dividing by 255.0 makes alpha 255 exactly 1. For alpha 128 over 100 the sum is 128 +
        // 49.8 = 177.8, which rounds to 178.
        const double a = alpha / 255.0;
        return static_cast<Uint8>(std::lround(a * 255.0 + (1.0 - a) * under));
    };
    for (const VeilFormat& f : formats) {
        for (int alpha = 0; alpha <= 255; ++alpha) {
            // Each alpha gets a fresh surface, because the veil changes pixels in place and a
            // second one would blend over the first.
            auto surface = make_surface(256, 1, f.format);
            for (int x = 0; x < 256; ++x) {
                const Color c = sample(x);
                SDL_Rect px{x, 0, 1, 1};
                SDL_FillRect(surface.get(), &px, SDL_MapRGB(surface->format, c.r, c.g, c.b));
            }
            blend_white_veil(on(surface.get()), 256, 1, alpha);
            for (int x = 0; x < 256; ++x) {
                const Color c = sample(x);
                const Color want{blended(alpha, c.r), blended(alpha, c.g), blended(alpha, c.b)};
                ASSERT_EQ(read_pixel(surface.get(), x, 0), want)
                    << f.name << " alpha " << alpha << " under " << int{c.r} << "," << int{c.g}
                    << "," << int{c.b};
            }
        }
    }
}

TEST(WhiteVeil, worked_values_and_out_of_range_alpha) {
    auto surface = make_surface(3, 1);
    fill_surface(on(surface.get()), {0, 100, 255});
    blend_white_veil(on(surface.get()), 3, 1, 128);
    EXPECT_EQ(read_pixel(surface.get(), 0, 0), (Color{128, 178, 255}));

    auto over = make_surface(1, 1, SDL_PIXELFORMAT_XRGB8888, {10, 20, 30});
    // 999 has to act as 255, and -5 below as 0. Cut down to a byte they would be 231 and 251, so
    // the first would miss pure white and the second would come out nearly white.
    blend_white_veil(on(over.get()), 1, 1, 999);
    EXPECT_EQ(read_pixel(over.get(), 0, 0), (Color{255, 255, 255}));
    auto under = make_surface(1, 1, SDL_PIXELFORMAT_XRGB8888, {10, 20, 30});
    blend_white_veil(on(under.get()), 1, 1, -5);
    EXPECT_EQ(read_pixel(under.get(), 0, 0), (Color{10, 20, 30}));
}

TEST(WhiteVeil, covers_only_its_area_at_the_origin_and_clips_to_the_surface) {
    auto surface = make_surface(10, 6, SDL_PIXELFORMAT_XRGB8888, {40, 40, 40});
    blend_white_veil(on(surface.get()), 4, 3, 255);
    EXPECT_EQ(test::bounds_of(surface.get(), {255, 255, 255}), (Rect{0, 0, 4, 3}));

    auto small = make_surface(5, 5, SDL_PIXELFORMAT_XRGB8888, {40, 40, 40});
    blend_white_veil(on(small.get()), 1440, 900, 255);
    EXPECT_EQ(test::bounds_of(small.get(), {255, 255, 255}), (Rect{0, 0, 5, 5}));
    blend_white_veil(on(small.get()), -3, 900, 255); // nothing to do, and no crash
}

TEST(WhiteVeil, keeps_the_alpha_channel_of_the_surface) {
    auto surface = make_surface(1, 1, SDL_PIXELFORMAT_ARGB8888);
    // SDL_FillRect stores the mapped value without blending, so the pixel really starts with alpha
    // 77.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 77));
    blend_white_veil(on(surface.get()), 1, 1, 128);
    Uint8 r, g, b, a;
    SDL_GetRGBA(*static_cast<Uint32*>(surface->pixels), surface->format, &r, &g, &b, &a);
    EXPECT_EQ(a, 77);
    EXPECT_EQ(r, 128);
}

TEST(SurfaceFill, paints_every_pixel_and_read_pixel_is_black_outside) {
    auto surface = make_surface(7, 3);
    fill_surface(on(surface.get()), FILL);
    EXPECT_EQ(test::bounds_of(surface.get(), FILL), (Rect{0, 0, 7, 3}));
    EXPECT_EQ(read_pixel(surface.get(), 7, 0), BG);
    EXPECT_EQ(read_pixel(surface.get(), -1, 2), BG);
}

// The reference for lines: the squared distance from the pixel's centre to the segment
// between the end pixels' centres, as the projection onto the segment gives it (clamped to its
// ends), at most a quarter of the width squared. In integers, so that a centre lying exactly
// on the edge counts as covered: |p|^2 - (p.d)^2 / |d|^2 <= w^2 / 4, multiplied out.
bool near_segment(Point a, Point b, int width, int px, int py) {
    const long long dx = b.x - a.x;
    const long long dy = b.y - a.y;
    const long long ux = px - a.x;
    const long long uy = py - a.y;
    const long long len2 = dx * dx + dy * dy;
    // dot / len2 is the position along the segment, 0 at a and 1 at b. Outside that range the
    // distance is taken from the nearer end.
    const long long dot = ux * dx + uy * dy;
    const long long w2 = static_cast<long long>(width) * width;
    if (len2 == 0 || dot <= 0) {
        // Also handles a segment that is a single point. With width 6 a pixel 3 away gives 4 * 9 =
        // 36 <= 36 and counts; with width 1 a direct neighbour gives 4 > 1 and does not.
        return 4 * (ux * ux + uy * uy) <= w2;
    }
    if (dot >= len2) {
        const long long vx = px - b.x;
        const long long vy = py - b.y;
        return 4 * (vx * vx + vy * vy) <= w2;
    }
    // For (2, 10) to (37, 10) with width 3 at (20, 11), len2 is 1225 and dot is 630, so 4 * (325 *
    // 1225 - 630 * 630) = 4900 <= 9 * 1225 = 11025 and the pixel is covered. One row further down
    // the left side is 19600, and it is not.
    return 4 * ((ux * ux + uy * uy) * len2 - dot * dot) <= w2 * len2;
}

TEST(Line, covers_exactly_the_pixels_within_half_its_width_of_the_segment) {
    struct Case {
        Point a, b;
        int width;
    };
    std::vector<Case> cases = {
        {{5, 5}, {5, 5}, 1},     {{5, 5}, {5, 5}, 6},     {{2, 10}, {37, 10}, 3},
        {{20, 1}, {20, 28}, 4},  {{3, 3}, {36, 26}, 3},   {{36, 2}, {4, 27}, 5},
        {{10, 20}, {30, 18}, 2}, {{-10, 5}, {50, 25}, 7}, {{8, 25}, {9, 2}, 1},
    };
    // The fixed seed repeats the same lines on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-5, 44);
    std::uniform_int_distribution<int> thickness(1, 9);
    for (int i = 0; i < 200; ++i) {
        cases.push_back({{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, thickness(rng)});
    }
    for (const Case& c : cases) {
        auto surface = make_surface(40, 30);
        draw_line(on(surface.get()), c.a, c.b, FILL, c.width);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool want = near_segment(c.a, c.b, c.width, x, y);
                ASSERT_EQ(line_covers(c.a, c.b, c.width, {x, y}), want)
                    << "(" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ") width "
                    << c.width << " at " << x << "," << y;
                ASSERT_EQ(read_pixel(surface.get(), x, y), want ? FILL : BG)
                    << "line (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y
                    << ") width " << c.width << " at " << x << "," << y;
            }
        }
    }
}

TEST(Line, no_width_draws_nothing_and_far_ends_are_clipped_safely) {
    auto surface = make_surface(40, 30);
    draw_line(on(surface.get()), {2, 2}, {30, 20}, FILL, 0);
    // The rows of this line cross the surface but both ends lie far to its left. dx is
    // 100,000,000, whose square does not fit in 32 bits.
    draw_line(on(surface.get()), {-1'000'000'000, -5}, {-900'000'000, 8}, FILL, 3);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(read_pixel(surface.get(), x, y), BG) << x << "," << y;
        }
    }
    // Across the whole surface from far outside: every row painted, within the width.
    draw_line(on(surface.get()), {-1'000'000, 15}, {1'000'000, 15}, FILL, 3);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(read_pixel(surface.get(), x, 14), FILL);
        EXPECT_EQ(read_pixel(surface.get(), x, 16), FILL);
        EXPECT_EQ(read_pixel(surface.get(), x, 13), BG);
    }
}

} // namespace
} // namespace romika
