// What one frame shows, as plain values: the renderer draws a frame from this alone, and a
// frame equal to the one on show need not be drawn again.
#pragma once

#include "constants.hpp"
#include "levels.hpp"
#include "records.hpp"
#include "types.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace romika {

struct FrameView {
    Screen screen = Screen::menu;

    // The board, in "playing" and "feedback"; empty elsewhere.
    LevelInfo level;              // the header's counts
    std::string prompt;           // the current trial's prompt
    Rect prompt_rect;             // where it goes
    std::vector<Rect> cell_rects; // the keys, in the order of `cell_labels`
    std::vector<std::string_view> cell_labels;
    int focus_index = 0;          // the key with the focus ring
    bool focus_ring_shown = true; // hidden after a touch on the web
    bool feedback_shown = false;  // the feedback box, over the board
    std::string_view feedback_text;
    Color feedback_color;

    // The lines of "level_complete" (the level's summary) and "game_complete" (the total).
    std::vector<std::string> summary_lines;

    // The guide's scroll position, in "license".
    int scroll_offset = 0;

    // What "records" shows, read when the screen opened; empty elsewhere.
    RecordsFigures records;

    friend bool operator==(const FrameView&, const FrameView&) = default;
};

} // namespace romika
