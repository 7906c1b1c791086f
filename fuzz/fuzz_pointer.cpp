// Pointer placement on arbitrary canvas metrics (any field missing, NaN, infinite, negative or
// huge), events and surface sizes, in both flavours: a mouse press keeps its own position;
// anything else is placed inside the surface (0..width, 0..height) or not at all, and where
// it lands follows the order of preference: the page's recorded pointer, the touch as a
// fraction of the viewport, the touch as a fraction of the surface.

#include "platform_utils.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

using romika::CanvasMetrics;
using romika::Point;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_pointer: %s: %s\n", what, detail.c_str());
    std::abort();
}

class FuzzPage final : public romika::PageHost {
  public:
    std::optional<CanvasMetrics> metrics;

    std::optional<CanvasMetrics> canvas_metrics() override { return metrics; }
    bool has_bridge() override { return false; }
    bool set_state(const std::string&) override { return false; }
    std::optional<romika::PageValue> consume_action() override { return std::nullopt; }
    bool focus_canvas() override { return false; }
};

double any_double(FuzzedDataProvider& input) {
    static constexpr std::array<double, 12> SPECIAL = {0.0,
                                                       -0.0,
                                                       1.0,
                                                       -1.0,
                                                       0.5,
                                                       1e-300,
                                                       -1e308,
                                                       1e308,
                                                       std::numeric_limits<double>::quiet_NaN(),
                                                       std::numeric_limits<double>::infinity(),
                                                       -std::numeric_limits<double>::infinity(),
                                                       std::numeric_limits<double>::denorm_min()};
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return SPECIAL[input.ConsumeIntegralInRange<std::size_t>(0, SPECIAL.size() - 1)];
    case 1: {
        const auto bits = input.ConsumeIntegral<std::uint64_t>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default:
        return input.ConsumeFloatingPointInRange<double>(-3000.0, 3000.0);
    }
}

std::optional<double> any_field(FuzzedDataProvider& input) {
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
        return std::nullopt;
    }
    return any_double(input);
}

float any_float(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return input.ConsumeFloatingPointInRange<float>(-0.5f, 1.5f);
    }
    const auto bits = input.ConsumeIntegral<std::uint32_t>();
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---- The placement rule, written out from its description -----------------------------------

// A field the page left out or filled with something that is not a finite number is absent.
std::optional<double> usable(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? v : std::nullopt;
}

int scaled(double fraction, int size) {
    const double f = std::isnan(fraction) ? 0.0 : std::fmax(0.0, std::fmin(1.0, fraction));
    return static_cast<int>(f * size);
}

std::optional<Point> reference_map(const CanvasMetrics& m, const SDL_Surface* screen, double x,
                                   double y) {
    const auto left = usable(m.left);
    const auto top = usable(m.top);
    const auto width = usable(m.width);
    const auto height = usable(m.height);
    if (screen == nullptr || !left || !top || !width || !height || *width == 0 || *height == 0) {
        return std::nullopt;
    }
    return Point{scaled((x - *left) / *width, screen->w), scaled((y - *top) / *height, screen->h)};
}

std::optional<Point> reference_touch(const std::optional<CanvasMetrics>& metrics,
                                     const SDL_Surface* screen, double x, double y) {
    if (metrics) {
        const auto cx = usable(metrics->clientX);
        const auto cy = usable(metrics->clientY);
        if (cx && cy) {
            if (auto p = reference_map(*metrics, screen, *cx, *cy)) {
                return p;
            }
        }
        const auto vw = usable(metrics->viewportWidth);
        const auto vh = usable(metrics->viewportHeight);
        if (vw && vh && *vw != 0 && *vh != 0) {
            if (auto p = reference_map(*metrics, screen, x * *vw, y * *vh)) {
                return p;
            }
        }
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    return Point{scaled(x, screen->w), scaled(y, screen->h)};
}

std::string show(const std::optional<Point>& p) {
    return p ? "(" + std::to_string(p->x) + ", " + std::to_string(p->y) + ")" : "absent";
}

void expect_inside(const std::optional<Point>& p, const SDL_Surface* screen, const char* what) {
    if (!p) {
        return;
    }
    if (screen == nullptr || p->x < 0 || p->y < 0 || p->x > screen->w || p->y > screen->h) {
        fail(what, show(p) + (screen ? " on " + std::to_string(screen->w) + "x" +
                                           std::to_string(screen->h)
                                     : std::string(" without a surface")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto page = std::make_shared<FuzzPage>();
    FuzzedDataProvider input(data, size);

    const bool web = input.ConsumeBool();
    page->metrics.reset();
    if (input.ConsumeIntegralInRange<int>(0, 4) != 0) {
        CanvasMetrics m;
        m.left = any_field(input);
        m.top = any_field(input);
        m.width = any_field(input);
        m.height = any_field(input);
        m.clientX = any_field(input);
        m.clientY = any_field(input);
        m.viewportWidth = any_field(input);
        m.viewportHeight = any_field(input);
        page->metrics = m;
    }

    // Only the size of the surface is read.
    SDL_Surface surface{};
    surface.w = input.ConsumeIntegralInRange<int>(0, 8192);
    surface.h = input.ConsumeIntegralInRange<int>(0, 8192);
    SDL_Surface* screen = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : &surface;

    SDL_Event event{};
    static constexpr std::array<Uint32, 7> TYPES = {
        SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEMOTION, SDL_FINGERDOWN,
        SDL_FINGERUP,        SDL_FINGERMOTION,  SDL_KEYDOWN};
    event.type = TYPES[input.ConsumeIntegralInRange<std::size_t>(0, TYPES.size() - 1)];
    const bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                       event.type == SDL_MOUSEMOTION;
    const bool finger = event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP ||
                        event.type == SDL_FINGERMOTION;
    if (event.type == SDL_MOUSEMOTION) {
        event.motion.x = input.ConsumeIntegral<Sint32>();
        event.motion.y = input.ConsumeIntegral<Sint32>();
    } else if (mouse) {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = input.ConsumeIntegral<Sint32>();
        event.button.y = input.ConsumeIntegral<Sint32>();
    } else if (finger) {
        event.tfinger.x = any_float(input);
        event.tfinger.y = any_float(input);
    }
    const double client_x = any_double(input);
    const double client_y = any_double(input);

    const std::optional<Point> placed =
        romika::get_touch_pos(event, screen, web ? page.get() : nullptr);
    if (mouse) {
        const Point own = event.type == SDL_MOUSEMOTION ? Point{event.motion.x, event.motion.y}
                                                        : Point{event.button.x, event.button.y};
        if (!placed || *placed != own) {
            fail("a mouse event did not keep its own position", show(placed));
        }
    } else if (finger) {
        expect_inside(placed, screen, "a touch placed outside the surface");
        const std::optional<Point> expected = reference_touch(
            web ? page->metrics : std::nullopt, screen, event.tfinger.x, event.tfinger.y);
        if (placed != expected) {
            fail("a touch placed other than the rule says",
                 show(placed) + " instead of " + show(expected));
        }
    } else if (placed) {
        fail("an event without a position was placed", show(placed));
    }

    const std::optional<Point> mapped =
        romika::_map_web_client_to_screen(screen, client_x, client_y, web ? page.get() : nullptr);
    expect_inside(mapped, screen, "a client position mapped outside the surface");
    const std::optional<Point> expected_map =
        web && page->metrics ? reference_map(*page->metrics, screen, client_x, client_y)
                             : std::nullopt;
    if (mapped != expected_map) {
        fail("a client position mapped other than the rule says",
             show(mapped) + " instead of " + show(expected_map));
    }
    return 0;
}
