#include "window_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#if defined(ROMIKA_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#endif

namespace romika {

#if defined(ROMIKA_WINDOW_ICON)
extern const unsigned char WINDOW_ICON_RGBA[];
extern const std::size_t WINDOW_ICON_RGBA_size;
#endif

namespace {

constexpr double MAX_SCALE = 4.0;

#if defined(ROMIKA_HAVE_X11)
// The X resource Xft.dpi, which the desktop sets from its scaling setting (96 at 100 %);
// 0 when unset. Read on a connection of its own: SDL's is not ours to use.
double xft_dpi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0.0;
    }
    double dpi = 0.0;
    if (const char* resources = XResourceManagerString(display); resources != nullptr) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources); db != nullptr) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
                value.addr != nullptr) {
                dpi = std::strtod(value.addr, nullptr);
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(display);
    return std::isfinite(dpi) ? dpi : 0.0;
}
#endif

double scale_of_dpi(double dpi) {
    return dpi > 0.0 ? std::clamp(dpi / 96.0, 1.0, MAX_SCALE) : 1.0;
}

} // namespace

double get_display_scale(int display_index) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if (name == "windows") {
        // The monitor's own DPI (GetDpiForMonitor) for a DPI-aware program.
        float dpi = 0.0f;
        if (SDL_GetDisplayDPI(display_index, nullptr, &dpi, nullptr) == 0) {
            return scale_of_dpi(dpi);
        }
        return 1.0;
    }
#if defined(ROMIKA_HAVE_X11)
    if (name == "x11") {
        // Not SDL's DPI: without Xft.dpi it is worked out from the monitor's millimetres,
        // which no desktop scales by.
        return scale_of_dpi(xft_dpi());
    }
#endif
    return 1.0;
}

std::optional<Rect> get_work_area(int display_index) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(display_index, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        return std::nullopt;
    }
    return Rect{bounds.x, bounds.y, bounds.w, bounds.h};
}

ScreenSize first_window_size(const Rect& work_area, double scale, ScreenSize frame) {
    const auto layout = [scale](int coordinates) {
        return static_cast<int>(std::floor(coordinates / scale));
    };
    return window_size_for_work_area({layout(work_area.w), layout(work_area.h)},
                                     {static_cast<int>(std::ceil(frame.width / scale)),
                                      static_cast<int>(std::ceil(frame.height / scale))});
}

Point centred_window_position(const Rect& work_area, ScreenSize size, int frame_left, int frame_top,
                              int frame_right, int frame_bottom) {
    const int outer_w = size.width + frame_left + frame_right;
    const int outer_h = size.height + frame_top + frame_bottom;
    // A window larger than the work area keeps its title bar inside it.
    return {work_area.x + std::max(0, (work_area.w - outer_w) / 2) + frame_left,
            work_area.y + std::max(0, (work_area.h - outer_h) / 2) + frame_top};
}

bool set_window_icon(SDL_Window* window) {
#if defined(ROMIKA_WINDOW_ICON)
    constexpr int SIDE = ROMIKA_WINDOW_ICON;
    if (window == nullptr || WINDOW_ICON_RGBA_size != std::size_t{SIDE} * SIDE * 4) {
        return false;
    }
    // Bytes R, G, B, A in memory, whatever the machine's byte order.
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(WINDOW_ICON_RGBA), SIDE, SIDE,
                                           32, SIDE * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) {
        return false;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
    return true;
#else
    (void)window;
    return false;
#endif
}

} // namespace romika
