// Drawing calls straight onto a surface in the tests: `fill_surface(on(surface), colour)`.
#pragma once

#include "shapes.hpp"

namespace romika {

// A target that paints at once, usable as the argument of one drawing call.
struct OnSurface {
    SurfaceTarget target;
    operator DrawTarget&() { return target; }
};

inline OnSurface on(SDL_Surface* surface) {
    return OnSurface{SurfaceTarget(surface)};
}

} // namespace romika
