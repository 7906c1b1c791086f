// A frame drawn in one pass: the drawing calls are recorded, then painted row after row with
// exactly the pixels the calls would have given one after another.
#pragma once

#include "shapes.hpp"

#include <SDL.h>

#include <memory>

namespace romika {

// Each row is worked out once where the shapes change from the row above: where opaque shapes
// lie over one another only the topmost is painted, so every pixel is written about once, and
// rows that repeat the one above are copied from a row buffer. A text lying over one colour is
// copied from its pixels blended once over that colour. A frame of fills costs about one full
// fill this way, where painting call by call costs two to three.
//
// The batch keeps its storage from frame to frame, so that recording and painting allocate
// nothing once it has grown.
class FrameBatch final : public DrawTarget {
  public:
    FrameBatch();
    ~FrameBatch() override;
    FrameBatch(const FrameBatch&) = delete;
    FrameBatch& operator=(const FrameBatch&) = delete;

    // Starts recording a frame for `surface`. False, and nothing recorded, for a surface
    // that is not 32-bit: draw on it with a SurfaceTarget instead.
    bool begin(SDL_Surface* surface);
    // Paints what was recorded and stops recording.
    void paint();

    SDL_Surface* surface() const override;
    void add(Shape shape) override;
    // SDL paints at once: what was recorded so far is painted first.
    void blit(SDL_Surface* image, int x, int y) override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace romika
