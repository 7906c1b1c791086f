// The screens the benchmark draws, each reached by playing a real game headlessly, and a digest
// of a drawn frame so that a change to the drawing code can be checked to leave every pixel as
// it was.
#pragma once

#include "game.hpp"
#include "game_input.hpp"
#include "surface_digest.hpp"
#include "temp_dir.hpp"

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace romika::bench {

namespace fs = std::filesystem;

struct ScratchDir : tools::TempDir {
    ScratchDir() : TempDir("romika-bench-") {}
};

// The packaged fonts of the source tree, so that the figures do not depend on what happens to
// be installed.
inline FontLookup bench_fonts() {
    FontLookup lookup = default_font_lookup();
#ifdef ROMIKA_SOURCE_DIR
    lookup.base_dir = ROMIKA_SOURCE_DIR;
#endif
    return lookup;
}

inline EngineOptions bench_options(const fs::path& dir, int width = 1440, int height = 900) {
    EngineOptions options;
    options.settings = Settings::for_screen(width, height);
    options.seed = 7;
    options.log_dir = dir / "session_logs";
    options.fallback_log_dir = dir / "fallback";
    options.fonts = bench_fonts();
    options.press_guard_ms = 0; // presses at machine speed, right after each change of screen
    return options;
}

// ---- Input ----------------------------------------------------------------------------------

using tools::drain_events;
using tools::frame;
using tools::frames;
using tools::push_click;
using tools::push_key;
using tools::push_wheel;

inline int cell_of(std::string_view label) {
    return tools::keypad_index(label);
}

inline Point cell_centre(const MultiSelectGame& game, int index) {
    return game.state().cell_rects[static_cast<std::size_t>(index)].center();
}

// The cell the current number expects next.
inline int next_digit_cell(const MultiSelectGame& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    return cell_of(trial->digits[static_cast<std::size_t>(trial->step)]);
}

inline void dial_next_digit(MultiSelectGame& game) {
    push_click(cell_centre(game, next_digit_cell(game)));
    frame(game);
}

// Dials the rest of the current number and lets the countdown run out.
inline void finish_number(MultiSelectGame& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    const int remaining = static_cast<int>(trial->digits.size()) - trial->step;
    for (int i = 0; i < remaining; ++i) {
        dial_next_digit(game);
    }
    frames(game, game.feedback_duration() - 1);
}

// ---- Scenes ---------------------------------------------------------------------------------

struct Scene {
    std::string name;
    std::function<void(Game&)> reach; // from a freshly constructed game
};

inline void reach_board(Game& game) {
    push_key(SDLK_SPACE);
    frame(game);
}

// The benchmarked screens.
inline std::vector<Scene> frame_scenes() {
    return {
        {"menu", [](Game& game) { frame(game); }},
        {"board", reach_board},
        {"board_feedback",
         [](Game& game) {
             // One digit dialled, then a wrong key: the longest feedback text over the dots.
             reach_board(game);
             dial_next_digit(game);
             push_click(cell_centre(game, cell_of("*")));
             frame(game);
         }},
        {"level_complete",
         [](Game& game) {
             reach_board(game);
             for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
                 finish_number(game);
             }
         }},
        {"game_complete",
         [](Game& game) {
             frame(game);
             game.start_level(TOTAL_LEVELS - 1);
             frame(game);
             for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
                 finish_number(game);
             }
         }},
        {"guide",
         [](Game& game) {
             push_key(SDLK_i);
             frame(game);
         }},
    };
}

// More screens for the pixel digests: every state, moved focus, each feedback colour, the
// scrolled guide.
inline std::vector<Scene> digest_scenes() {
    std::vector<Scene> scenes = frame_scenes();
    scenes.push_back({"board_digits_focus", [](Game& game) {
                          reach_board(game);
                          dial_next_digit(game);
                          dial_next_digit(game);
                          frames(game, game.feedback_duration());
                          push_key(SDLK_RIGHT);
                          push_key(SDLK_DOWN);
                          push_key(SDLK_DOWN);
                          frame(game);
                      }});
    scenes.push_back({"board_correct", [](Game& game) {
                          reach_board(game);
                          dial_next_digit(game);
                      }});
    scenes.push_back({"trial_done", [](Game& game) {
                          reach_board(game);
                          const Trial* trial = game.level_manager.get_current_trial();
                          for (std::size_t i = 0; i < trial->digits.size(); ++i) {
                              dial_next_digit(game);
                          }
                      }});
    scenes.push_back({"level_7_board", [](Game& game) {
                          frame(game);
                          game.start_level(6);
                          frame(game);
                          dial_next_digit(game);
                      }});
    for (int offset : {1, 3, 17, 18}) {
        scenes.push_back({"guide_" + std::to_string(offset), [offset](Game& game) {
                              push_key(SDLK_i);
                              frame(game);
                              push_wheel(-offset);
                              frame(game);
                          }});
    }
    return scenes;
}

using tools::surface_digest;

} // namespace romika::bench
