// Pointer placement on arbitrary canvas metrics (any field missing, NaN, infinite, negative or
// huge), events and surface sizes, in both flavours, checked by what must hold rather than by
// a second copy of the rule: a mouse press keeps its own position; anything else is placed
// inside the surface (0..width, 0..height) or not at all; a client position is placed exactly
// when the page gave a usable canvas box; a position further right (or down) never lands
// further left (or up) on a canvas of positive size; and a touch lands where the page's
// recorded pointer does when there is one, else where its fraction of the viewport does.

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

// A field the page left out or filled with something that is not a finite number is absent.
std::optional<double> usable(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? v : std::nullopt;
}

// The page gave a canvas box a position can be placed on.
bool usable_box(const CanvasMetrics& m) {
    return usable(m.left) && usable(m.top) && usable(m.width) && usable(m.height) &&
           *m.width != 0 && *m.height != 0;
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

// Where a touch lands: on the page's recorded pointer when the page has one that maps, else on
// its fraction of the viewport mapped the same way, else on its fraction of the surface, which
// moves the way the finger moves.
void check_touch(const SDL_Event& event, SDL_Surface* screen, FuzzPage* page,
                 const std::optional<Point>& placed, FuzzedDataProvider& input) {
    if (page != nullptr && page->metrics) {
        const CanvasMetrics& m = *page->metrics;
        const auto cx = usable(m.clientX);
        const auto cy = usable(m.clientY);
        if (cx && cy) {
            if (const auto at = romika::_map_web_client_to_screen(screen, *cx, *cy, page)) {
                if (placed != at) {
                    fail("a touch not placed on the page's pointer",
                         show(placed) + " vs " + show(at));
                }
                return;
            }
        }
        const auto vw = usable(m.viewportWidth);
        const auto vh = usable(m.viewportHeight);
        if (vw && vh && *vw != 0 && *vh != 0) {
            if (const auto at = romika::_map_web_client_to_screen(screen, event.tfinger.x * *vw,
                                                                  event.tfinger.y * *vh, page)) {
                if (placed != at) {
                    fail("a touch not placed on its share of the viewport",
                         show(placed) + " vs " + show(at));
                }
                return;
            }
        }
    }
    if (screen == nullptr) {
        if (placed) {
            fail("a touch placed without a surface or a page", show(placed));
        }
        return;
    }
    if (!placed) {
        fail("a touch on a surface was not placed", "absent");
    }
    if (!std::isfinite(event.tfinger.x) || !std::isfinite(event.tfinger.y)) {
        return;
    }
    SDL_Event further = event;
    further.tfinger.x += input.ConsumeFloatingPointInRange<float>(0.0f, 0.5f);
    further.tfinger.y += input.ConsumeFloatingPointInRange<float>(0.0f, 0.5f);
    const std::optional<Point> moved = romika::get_touch_pos(further, screen, nullptr);
    if (!moved || moved->x < placed->x || moved->y < placed->y) {
        fail("a finger moved right and down landed further left or up",
             show(placed) + " then " + show(moved));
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
        check_touch(event, screen, web ? page.get() : nullptr, placed, input);
    } else if (placed) {
        fail("an event without a position was placed", show(placed));
    }

    const std::optional<Point> mapped =
        romika::_map_web_client_to_screen(screen, client_x, client_y, web ? page.get() : nullptr);
    expect_inside(mapped, screen, "a client position mapped outside the surface");
    const bool placeable = web && page->metrics && screen != nullptr && usable_box(*page->metrics);
    if (mapped.has_value() != placeable) {
        fail(placeable ? "a client position on a usable canvas was not placed"
                       : "a client position was placed without a usable canvas",
             show(mapped));
    }
    if (mapped && std::isfinite(client_x) && std::isfinite(client_y)) {
        // Further right and down on the page is never further left or up on a canvas of
        // positive size (and the other way round on a mirrored one).
        const double step = input.ConsumeFloatingPointInRange<double>(0.0, 500.0);
        const std::optional<Point> moved =
            romika::_map_web_client_to_screen(screen, client_x + step, client_y + step, page.get());
        const double w = *page->metrics->width;
        const double h = *page->metrics->height;
        if (!moved || (w > 0 ? moved->x < mapped->x : moved->x > mapped->x) ||
            (h > 0 ? moved->y < mapped->y : moved->y > mapped->y)) {
            fail("a client position moved on the page moved the other way on the canvas",
                 show(mapped) + " then " + show(moved));
        }
    }
    return 0;
}
