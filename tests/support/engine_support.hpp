// Driving a real game object headlessly: temporary folders, injected SDL events and frames.
#pragma once

#include "file_support.hpp"
#include "game.hpp"
#include "game_input.hpp"
#include "temp_dir.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace romika::testing {

using tools::TempDir;

inline EngineOptions test_options(const TempDir& dir, bool web = false, std::uint32_t seed = 7,
                                  PageHost* page = nullptr) {
    // A page belongs to the web flavour; the desktop's has none, whatever the test holds.
    EngineOptions options;
    options.settings = Settings::for_screen(1440, 900);
    options.seed = seed;
    options.log_dir = dir / "session_logs";
    options.fallback_log_dir = dir / "fallback";
    options.press_guard_ms = 0; // presses at machine speed, right after each change of screen
    return web ? web_engine_options(options, page != nullptr ? *page : browser_page_host())
               : options;
}

using tools::drain_events;
using tools::frame;
using tools::frames;
using tools::push_click;
using tools::push_finger;
using tools::push_key;
using tools::push_quit;
using tools::push_wheel;

inline int cell_index_of(const std::string& label) {
    return tools::keypad_index(label);
}

// Clicks the next expected digit of the current number, one frame.
inline void dial_next_digit(MultiSelectGame& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    const int index = cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)]);
    push_click(game.state().cell_rects[static_cast<std::size_t>(index)].center());
    frame(game);
}

// Dials the whole current number; the game is then in "feedback".
inline void dial_number(MultiSelectGame& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    const int remaining = static_cast<int>(trial->digits.size()) - trial->step;
    for (int i = 0; i < remaining; ++i) {
        dial_next_digit(game);
    }
}

// Dials a number and lets the feedback countdown run out.
inline void dial_number_and_wait(MultiSelectGame& game) {
    dial_number(game);
    frames(game, game.feedback_duration() - 1);
}

// A digit that the current number does not expect next: "*" always is one.
inline int wrong_cell() {
    return cell_index_of("*");
}

} // namespace romika::testing
