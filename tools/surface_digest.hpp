// A digest of a drawn frame, so that a change to the drawing code can be checked to leave every
// pixel as it was: for the tests and the benchmarks' --digests.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace romika::tools {

// FNV-1a over the visible bytes of every row.
inline std::uint64_t surface_digest(SDL_Surface* surface) {
    std::uint64_t hash = 1469598103934665603ULL;
    if (surface == nullptr) {
        return hash;
    }
    SDL_LockSurface(surface);
    const auto* pixels = static_cast<const std::uint8_t*>(surface->pixels);
    const int row_bytes = surface->w * surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int i = 0; i < row_bytes; ++i) {
            hash = (hash ^ row[i]) * 1099511628211ULL;
        }
    }
    SDL_UnlockSurface(surface);
    return hash;
}

} // namespace romika::tools
