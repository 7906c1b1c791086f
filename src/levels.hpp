// Dialling rules: numbers per level, how a number is shown, the prompt, judging presses and
// the succession of trials and levels.
#pragma once

#include "constants.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

// One key of the keypad. Every key stays pressable for the whole trial: a digit may be
// needed several times.
struct Cell {
    std::string_view text; // the keypad label
};

enum class Answer { target, wrong, trial_complete };

// One number to dial.
class Trial {
  public:
    Trial(std::vector<std::string> digits, std::vector<int> grouping);

    std::vector<std::string> digits; // first digit first, each "0" to "9"
    std::vector<int> grouping;       // group sizes for display
    int step = 0;                    // digits dialled so far: the index of the next one expected
    std::vector<Cell> cells;         // the keypad, in the order of KEYPAD
    int target_count = 0;            // correct presses that finish the trial

    // The number in its groups joined by " - ".
    std::string shown_number() const;
    // Two lines: the number before the first press, then the digits dialled and a dot for
    // each digit still to come.
    std::string prompt() const;
    // The prompt written into `out`, reusing its storage.
    void write_prompt(std::string& out) const;
};

// Where a number's digits come from: each call gives the next digit, 0 to 9.
using DigitSource = std::function<int()>;

// A new number of `config.length` digits, each drawn independently and uniformly.
Trial _build_trial(const LevelConfig& config, std::mt19937& rng);
Trial _build_trial(const LevelConfig& config, const DigitSource& next_digit);

struct LevelInfo {
    int level = 1;
    int question = 1;
    int total_questions = 0;
    int found = 0;
    int targets = 0;
    int misses = 0;

    friend bool operator==(const LevelInfo&, const LevelInfo&) = default;
};

class LevelManager {
  public:
    LevelManager();                            // seeded from the system's entropy source
    explicit LevelManager(std::uint32_t seed); // reproducible numbers, for tests and tools
    explicit LevelManager(DigitSource digits); // numbers of the caller's choosing (tests)

    int get_total_levels() const { return TOTAL_LEVELS; }
    void start_level(int level_index);
    const Trial* get_current_trial() const;
    std::optional<Answer> select_cell(int index);
    bool next_trial();
    bool is_last_level() const;
    void next_level();
    LevelInfo get_level_info() const;

    int current_level() const { return current_level_; }
    int current_trial_index() const { return current_trial_index_; }
    const std::vector<Trial>& trials() const { return trials_; }

  private:
    int current_level_ = 0;
    int current_trial_index_ = 0;
    int found_ = 0;   // correct presses in the level
    int targets_ = 0; // digits of the level's three numbers
    int misses_ = 0;  // wrong presses in the level
    std::vector<Trial> trials_;
    std::optional<std::size_t> current_trial_; // index into `trials_`; absent before any level
    DigitSource next_digit_;
};

} // namespace romika
