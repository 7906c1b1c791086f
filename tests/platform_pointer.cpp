// Pointer events to screen positions, on the desktop and through the page's canvas metrics.
#include "platform_utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace romika {
namespace {

// Checks how SDL events become points on a surface, through get_touch_pos and the client mapping
// it can draw on. The fixture supplies a page stub and a 1440 x 900 surface; a test fills in the
// stub's metrics, builds an event and compares the point that comes back. A null page means the
// desktop, where a touch is a plain fraction of the surface. With a page, a touch is placed by
// client position, then by viewport fraction, then by surface fraction, moving on when the numbers
// for a step are unusable. Mouse presses bypass all of this.
class FakePage : public PageHost {
  public:
    std::optional<CanvasMetrics> metrics;
    std::optional<CanvasMetrics> canvas_metrics() override { return metrics; }
    bool has_bridge() override { return false; }
    bool set_state(const std::string&) override { return false; }
    std::optional<PageValue> consume_action() override { return std::nullopt; }
    bool focus_canvas() override { return false; }
};

// SDL allocates the surface, so it has to be released through SDL; the default deleter of
// unique_ptr would call delete on it.
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

SurfacePtr make_screen(int w, int h) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888));
}

// Finger coordinates are fractions of the window, not pixels, so 0.5 is the middle whatever the
// size. Values outside 0 to 1 are passed on unchanged, which lets the tests reach the clamping.
SDL_Event touch(float x, float y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event mouse_press(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The canvas shown at (100, 50), 720 x 450 client units: half the 1440 x 900 screen.
CanvasMetrics canvas_box() {
    // Only the box is filled in. Client position and viewport are added by each test, because
    // their presence decides which mapping is used.
    CanvasMetrics m;
    m.left = 100;
    m.top = 50;
    m.width = 720;
    m.height = 450;
    return m;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// GoogleTest builds a new fixture for every test, so metrics set in one test cannot leak into the
// next.
class PointerMapping : public ::testing::Test {
  protected:
    std::shared_ptr<FakePage> page = std::make_shared<FakePage>();
    SurfacePtr screen = make_screen(1440, 900);
};

TEST_F(PointerMapping, desktop_touches_scale_to_the_current_surface_clamped) {
    // The upper limit is the size itself, not the last pixel: 1.0 gives 1440. Fractions are cut,
    // not rounded: 0.9999 of 1440 is 1439.856 and gives 1439. Out of range, -0.2 gives 0 and 1.3
    // gives 900.
    const struct {
        float x, y;
        Point expected;
    } cases[] = {{1.0f, 0.5f, {1440, 450}},
                 {-0.2f, 1.3f, {0, 900}},
                 {0.0f, 0.0f, {0, 0}},
                 {0.25f, 0.75f, {360, 675}},
                 {0.9999f, 0.0001f, {1439, 0}}};
    page->metrics = canvas_box(); // ignored: the desktop never reads the page
    // Client 0,0 lies left of and above the box and would map to (0, 0), so four of the five cases
    // would fail if it were used.
    page->metrics->clientX = 0;
    page->metrics->clientY = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(get_touch_pos(touch(c.x, c.y), screen.get(), nullptr), c.expected)
            << c.x << "," << c.y;
    }
}

TEST_F(PointerMapping, resized_window_uses_the_surface_size_not_the_settings) {
    SurfacePtr resized = make_screen(1100, 740);
    EXPECT_EQ(get_touch_pos(touch(0.5f, 0.5f), resized.get(), nullptr), (Point{550, 370}));
    // The page has no metrics here, so this call also ends at the surface fraction.
    EXPECT_EQ(get_touch_pos(touch(0.5f, 0.5f), resized.get(), page.get()), (Point{550, 370}));
}

TEST_F(PointerMapping, mouse_press_keeps_its_own_position_in_both_builds) {
    page->metrics = canvas_box();
    // This client position maps to (720, 450), so a mouse press wrongly sent through the page
    // would show up. The second press also shows that mouse positions are not clamped.
    page->metrics->clientX = 460;
    page->metrics->clientY = 275;
    // Both casts are needed because the elements of a braced list in a range-for must share one
    // type.
    for (PageHost* web : {static_cast<PageHost*>(nullptr), static_cast<PageHost*>(page.get())}) {
        EXPECT_EQ(get_touch_pos(mouse_press(12, 34), screen.get(), web), (Point{12, 34}));
        EXPECT_EQ(get_touch_pos(mouse_press(-5, 5000), screen.get(), web), (Point{-5, 5000}));
    }
}

// The result must be empty rather than (0, 0), which is a valid position in the corner.
TEST_F(PointerMapping, events_without_any_position_are_absent) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    for (const SDL_Event& e : {key, wheel, quit}) {
        EXPECT_EQ(get_touch_pos(e, screen.get(), nullptr), std::nullopt);
        EXPECT_EQ(get_touch_pos(e, screen.get(), page.get()), std::nullopt);
    }
}

struct WebCase {
    const char* name;
    CanvasMetrics metrics;
    float touch_x, touch_y;
    Point expected;
};

// Takes the metrics by value, so every case starts from the same unchanged box.
CanvasMetrics with(CanvasMetrics m, auto&& change) {
    change(m);
    return m;
}

TEST_F(PointerMapping, web_touches_use_client_position_then_viewport_then_surface) {
    const CanvasMetrics box = canvas_box();
    const WebCase cases[] = {
        {"client position maps into the canvas",
         with(box,
              [](auto& m) {
                  // (460 - 100) * 1440 / 720 = 720 and (275 - 50) * 900 / 450 = 450. The touch
                  // fraction 0.1 would give (144, 90) instead.
                  m.clientX = 460;
                  m.clientY = 275;
              }),
         0.1f,
         0.1f,
         {720, 450}},
        {"client 0,0 on a canvas at 0,0 is the corner, not a fall-through",
         with(box,
              [](auto& m) {
                  m.left = 0;
                  m.top = 0;
                  // Zero is a real position and must not be read as missing; the surface fraction
                  // would give (720, 450).
                  m.clientX = 0;
                  m.clientY = 0;
              }),
         0.5f,
         0.5f,
         {0, 0}},
        {"left of and above the canvas clamp to 0",
         with(box,
              [](auto& m) {
                  // Before clamping this is (10 - 100) * 2 = -180 and (-300 - 50) * 2 = -700.
                  m.clientX = 10;
                  m.clientY = -300;
              }),
         0.5f,
         0.5f,
         {0, 0}},
        {"right of and below the canvas clamp to the surface size",
         with(box,
              [](auto& m) {
                  m.clientX = 5000;
                  // The box ends at y = 500, so 551 gives (551 - 50) * 2 = 1002, which is cut to
                  // 900.
                  m.clientY = 551;
              }),
         0.5f,
         0.5f,
         {1440, 900}},
        {"zero width: no mapping, surface fraction",
         with(box,
              [](auto& m) {
                  m.width = 0;
                  m.clientX = 460;
                  m.clientY = 275;
                  // The viewport step needs the canvas box too. If it ran here, y would be (0.5 *
                  // 800 - 50) * 2 = 700, not 450.
                  m.viewportWidth = 1000;
                  m.viewportHeight = 800;
              }),
         0.25f,
         0.5f,
         {360, 450}},
        {"zero height: no mapping, surface fraction",
         with(box,
              [](auto& m) {
                  m.height = 0;
                  m.clientX = 460;
                  m.clientY = 275;
              }),
         0.25f,
         0.5f,
         {360, 450}},
        {"missing left: surface fraction",
         with(box,
              [](auto& m) {
                  m.left.reset();
                  m.clientX = 460;
                  m.clientY = 275;
              }),
         0.25f,
         0.5f,
         {360, 450}},
        {"missing top: surface fraction",
         with(box,
              [](auto& m) {
                  m.top.reset();
                  m.clientX = 460;
                  m.clientY = 275;
                  m.viewportWidth = 1000;
                  m.viewportHeight = 800;
              }),
         0.25f,
         0.5f,
         {360, 450}},
        {"only clientX: viewport fraction",
         with(box,
              [](auto& m) {
                  m.clientX = 460;
                  // A lone clientX is not combined with anything: the touch becomes client (0.5 *
                  // 920, 0.5 * 550) = (460, 275), which maps to (720, 450).
                  m.viewportWidth = 920;
                  m.viewportHeight = 550;
              }),
         0.5f,
         0.5f,
         {720, 450}},
        {"viewport fraction left of the canvas clamps",
         with(box,
              [](auto& m) {
                  // The touch becomes client (0, 550), which maps to (-200, 1000) before clamping.
                  m.viewportWidth = 920;
                  m.viewportHeight = 550;
              }),
         0.0f,
         1.0f,
         {0, 900}},
        {"zero viewport: surface fraction",
         with(box,
              [](auto& m) {
                  // Accepting a width of 0 would put the touch at client x 0, which clamps to 0
                  // instead of giving 360.
                  m.viewportWidth = 0;
                  m.viewportHeight = 550;
              }),
         0.25f,
         0.5f,
         {360, 450}},
        {"missing viewport height: surface fraction",
         with(box, [](auto& m) { m.viewportWidth = 920; }),
         0.25f,
         0.5f,
         {360, 450}},
        {"empty metrics: surface fraction", CanvasMetrics{}, 0.25f, 0.5f, {360, 450}},
        {"non-finite client position counts as missing",
         with(box,
              [](auto& m) {
                  m.clientX = NaN;
                  m.clientY = 275;
                  m.viewportWidth = 920;
                  m.viewportHeight = 550;
              }),
         0.5f,
         0.5f,
         {720, 450}},
        {"non-finite width counts as missing",
         with(box,
              [](auto& m) {
                  // Dividing by an infinite width would give x = 0 without any error, so the width
                  // has to be rejected before the division.
                  m.width = INF;
                  m.clientX = 460;
                  m.clientY = 275;
              }),
         0.25f,
         0.5f,
         {360, 450}},
    };
    for (const WebCase& c : cases) {
        page->metrics = c.metrics;
        EXPECT_EQ(get_touch_pos(touch(c.touch_x, c.touch_y), screen.get(), page.get()), c.expected)
            << c.name;
    }
}

TEST_F(PointerMapping, web_touch_without_metrics_falls_back_to_the_surface) {
    page->metrics.reset();
    EXPECT_EQ(get_touch_pos(touch(1.0f, 0.5f), screen.get(), page.get()), (Point{1440, 450}));
    EXPECT_EQ(get_touch_pos(touch(-0.2f, 1.3f), screen.get(), page.get()), (Point{0, 900}));
}

TEST_F(PointerMapping, client_mapping_needs_metrics_and_a_usable_canvas_box) {
    page->metrics.reset();
    // The mapping itself reports failure as an empty result; falling back to a fraction is left to
    // get_touch_pos.
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), 460, 275, page.get()), std::nullopt);

    page->metrics = canvas_box();
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), 460, 275, nullptr), std::nullopt);
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), 460, 275, page.get()), (Point{720, 450}));
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), 100, 50, page.get()), (Point{0, 0}));
    // The far corner of the box, 100 + 720 and 50 + 450, maps to the full surface size, in line
    // with the inclusive clamp.
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), 820, 500, page.get()), (Point{1440, 900}));
    // Screen 1100 x 740 at this moment: the same client point lands in proportion.
    SurfacePtr resized = make_screen(1100, 740);
    EXPECT_EQ(_map_web_client_to_screen(resized.get(), 460, 275, page.get()), (Point{550, 370}));
    // Nonsense client coordinates still land on the surface.
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), NaN, INF, page.get()), (Point{0, 900}));
    // 1e300 does not fit an int, and converting it would be undefined behaviour, so clamping has
    // to come before the conversion.
    EXPECT_EQ(_map_web_client_to_screen(screen.get(), -INF, 1e300, page.get()), (Point{0, 900}));

    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type.
    for (auto broken :
         {+[](CanvasMetrics& m) { m.width = 0; }, +[](CanvasMetrics& m) { m.height = 0; },
          +[](CanvasMetrics& m) { m.left.reset(); }, +[](CanvasMetrics& m) { m.top.reset(); },
          +[](CanvasMetrics& m) { m.width.reset(); }, +[](CanvasMetrics& m) { m.height = NaN; }}) {
        // Start from a whole box each round, so that exactly one field is broken at a time.
        page->metrics = canvas_box();
        broken(*page->metrics);
        EXPECT_EQ(_map_web_client_to_screen(screen.get(), 460, 275, page.get()), std::nullopt);
    }
}

} // namespace
} // namespace romika
