// Driving a real game object headlessly: temporary folders, injected SDL events and frames.
#pragma once

#include "file_support.hpp"
#include "game.hpp"
#include "game_input.hpp"
#include "temp_dir.hpp"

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
    EngineOptions options;
    options.page = page;
    options.settings = Settings::for_screen(1440, 900);
    options.web_platform = web;
    options.seed = seed;
    options.log_dir = dir / "session_logs";
    options.fallback_log_dir = dir / "fallback";
    return options;
}

inline std::filesystem::path csv_of(const TempDir& dir) {
    return dir / "session_logs" / "orvel_73_romika_sessions.csv";
}

// Data rows of a session file (the header excluded), each without its CR LF; none when there
// is no file.
inline std::vector<std::string> csv_rows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
    if (!std::filesystem::exists(path)) {
        return rows;
    }
    std::istringstream text(read_file(path));
    std::string line;
    bool header = true;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (header) {
            header = false;
            continue;
        }
        rows.push_back(line);
    }
    return rows;
}

inline std::vector<std::string> split_fields(const std::string& row) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(row);
    while (std::getline(in, field, ',')) {
        fields.push_back(field);
    }
    return fields;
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
