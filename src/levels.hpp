// Dialling rules: numbers per level, how a number is shown, the prompt, judging presses and
// the succession of trials and levels.
#pragma once

#include "constants.hpp"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace romika {

struct Cell {
    std::string text;
    bool is_target = true;
    bool found = false;
};

enum class Answer { target, wrong, trial_complete };

class Trial {
  public:
    Trial(std::vector<std::string> digits, std::vector<int> grouping);

    std::vector<std::string> digits;
    std::vector<int> grouping;
    int step = 0;
    std::vector<Cell> cells;
    int target_count = 0;

    std::string shown_number() const;
    std::string prompt() const;
};

Trial _build_trial(const LevelConfig& config, std::mt19937& rng);

struct LevelInfo {
    int level = 1;
    int question = 1;
    int total_questions = 0;
    int found = 0;
    int targets = 0;
    int misses = 0;
};

class LevelManager {
  public:
    LevelManager();                            // seeded from the system's entropy source
    explicit LevelManager(std::uint32_t seed); // reproducible numbers, for tests and tools

    int current_level = 0;
    int current_trial_index = 0;
    int found = 0;
    int targets = 0;
    int misses = 0;
    std::vector<Trial> trials;

    int get_total_levels() const { return TOTAL_LEVELS; }
    void start_level(int level_index);
    const Trial* get_current_trial() const;
    Trial* get_current_trial();
    std::optional<Answer> select_cell(int index);
    bool next_trial();
    bool is_last_level() const;
    void next_level();
    LevelInfo get_level_info() const;

  private:
    std::mt19937 rng_;
    std::optional<std::size_t> current_trial_; // index into `trials`; absent before any level
};

} // namespace romika
