// The focus ring's drawing; the focus movement itself is plain logic (keyboard_nav.cpp).
#include "keyboard_nav.hpp"

#include "shapes.hpp"

namespace romika {

void draw_rect_focus(DrawTarget& target, const Rect& rect, Color color, int padding, int width,
                     int radius) {
    draw_rounded_outline(target, get_focus_rect(rect, padding), color,
                         get_focus_radius(rect, padding, radius), width);
}

} // namespace romika
