// Where the desktop window goes and how big its pixels are: the display's work area (the
// screen less its taskbars and panels), the display's scale (200 % on a high-DPI display),
// the window's first size and place in it, and the window's icon.
#pragma once

#include "constants.hpp"
#include "types.hpp"

#include <SDL.h>

#include <optional>

namespace romika {

// How many window coordinates make one layout pixel on a display: Xft.dpi / 96 under X11, the
// display's DPI / 96 on Windows (the program is DPI-aware there), 1 elsewhere (a Wayland or
// macOS compositor scales by itself and gives a high-DPI window more pixels than coordinates).
// Never below 1, never above 4; 1 when nothing can be read.
double get_display_scale(int display_index);

// The display's usable bounds, in window coordinates; absent when SDL cannot tell.
std::optional<Rect> get_work_area(int display_index);

// The window's first size in layout pixels, on a work area of `work_area` window coordinates
// at `scale`, with a frame of `frame` window coordinates around it (title bar and borders).
ScreenSize first_window_size(const Rect& work_area, double scale, ScreenSize frame = {0, 0});

// The window's client area in window coordinates for `size` (window coordinates), centred in
// the work area with its frame: the title bar stays below the work area's top edge.
Point centred_window_position(const Rect& work_area, ScreenSize size, int frame_left, int frame_top,
                              int frame_right, int frame_bottom);

// The program's icon, drawn from packaging/romika.svg at build time, as the window's icon (the
// Windows program has its icon in its resources). False when it could not be set.
bool set_window_icon(SDL_Window* window);

} // namespace romika
