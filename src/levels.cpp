/*
 * Draws the numbers to dial and judges key presses against them. Starting a level fills a batch of
 * trials from one digit source and clears the level's tallies. Each press is then compared with
 * the digit at the current trial's `step`, which advances only on a match, and the prompt text is
 * derived from that same `step`. Moving to the next level changes the level number alone, so
 * `start_level` has to follow before new numbers exist.
 */
#include "levels.hpp"

#include "text_utils.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace romika {

namespace {

constexpr std::string_view DIGIT_CHARS = "0123456789";
constexpr std::string_view PROMPT_BEFORE = "이 번호로 걸어 주세요\n";
constexpr std::string_view PROMPT_AFTER = "누른 번호\n";
constexpr std::string_view HIDDEN_DIGIT = "●";

std::vector<Cell> fresh_cells() {
    std::vector<Cell> cells;
    cells.reserve(KEYPAD.size());
    for (std::string_view label : KEYPAD) {
        // Each cell views the label text behind KEYPAD rather than owning a copy.
        cells.push_back(Cell{label});
    }
    return cells;
}

} // namespace

// `target_count` reads the member `digits`, already filled because members initialise in
// declaration order; `digits_in` has been moved from by then.
Trial::Trial(std::vector<std::string> digits_in, std::vector<int> grouping_in)
    : digits(std::move(digits_in)), grouping(std::move(grouping_in)), step(0), cells(fresh_cells()),
      target_count(static_cast<int>(digits.size())) {}

// Digits left over after the listed groups form a last group: 01012345 with grouping {3, 3} reads
// "010 - 123 - 45".
std::string Trial::shown_number() const {
    const std::size_t count = digits.size();
    std::string shown;
    const auto add_part = [&](std::size_t from, std::size_t to) {
        if (from >= to) {
            return; // empty parts are dropped
        }
        if (!shown.empty()) {
            shown += " - ";
        }
        for (std::size_t i = from; i < to; ++i) {
            shown += digits[i];
        }
    };
    std::size_t cursor = 0;
    for (int size : grouping) {
        // A non-positive size yields an empty part and leaves the cursor where it is.
        const std::size_t take = size > 0 ? static_cast<std::size_t>(size) : 0;
        // Both ends are clamped because the sizes may add up to more than the digits: five digits
        // with {3, 4} give parts 0-3 and 3-5, and the cursor at 7 makes the closing part empty.
        add_part(std::min(cursor, count), std::min(cursor + take, count));
        cursor += take;
    }
    add_part(cursor, count);
    return shown;
}

std::string Trial::prompt() const {
    std::string text;
    write_prompt(text);
    return text;
}

void Trial::write_prompt(std::string& text) const {
    if (step == 0) {
        text.assign(PROMPT_BEFORE);
        text += shown_number();
        return;
    }
    // A negative `step` is raised to 0 before the cast, which would otherwise turn it into a huge
    // count. With digits 0, 1, 2 and `step` 2, the second line is "0 1 ●".
    const std::size_t dialled =
        std::min(static_cast<std::size_t>(std::max(step, 0)), digits.size());
    text.assign(PROMPT_AFTER);
    for (std::size_t i = 0; i < dialled; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += digits[i];
    }
    text += ' ';
    for (std::size_t i = dialled; i < digits.size(); ++i) {
        if (i > dialled) {
            text += ' ';
        }
        text += HIDDEN_DIGIT;
    }
    // Once every digit is dialled no dot follows, and neither does the space before them.
    trim_end(text);
}

namespace {

DigitSource uniform_digits(std::uint32_t seed) {
    // The generator lives inside the closure, so a copy of the returned source would repeat the
    // same digits from that point.
    return [rng = std::mt19937(seed), pick = std::uniform_int_distribution<int>(0, 9)]() mutable {
        return pick(rng);
    };
}

} // namespace

Trial _build_trial(const LevelConfig& config, const DigitSource& next_digit) {
    std::vector<std::string> digits;
    digits.reserve(static_cast<std::size_t>(std::max(config.length, 0)));
    for (int i = 0; i < config.length; ++i) {
        // A caller's own source may return anything; clamping keeps the index inside DIGIT_CHARS,
        // so 12 becomes 9.
        const int digit = std::clamp(next_digit(), 0, 9);
        digits.emplace_back(1, DIGIT_CHARS[static_cast<std::size_t>(digit)]);
    }
    return Trial(std::move(digits), config.grouping);
}

Trial _build_trial(const LevelConfig& config, std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    return _build_trial(config, [&] { return pick(rng); });
}

LevelManager::LevelManager() : next_digit_(uniform_digits(std::random_device{}())) {}

LevelManager::LevelManager(std::uint32_t seed) : next_digit_(uniform_digits(seed)) {}

LevelManager::LevelManager(DigitSource digits) : next_digit_(std::move(digits)) {}

void LevelManager::start_level(int level_index) {
    current_level_ = level_index;
    current_trial_index_ = 0;
    found_ = 0;
    misses_ = 0;

    const LevelConfig config = get_level_config(level_index);
    std::vector<Trial> fresh;
    fresh.reserve(TRIALS_PER_LEVEL);
    for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
        // The source goes in by reference, so its sequence runs on from trial to trial and level
        // to level.
        fresh.push_back(_build_trial(config, next_digit_));
    }
    // Replacing the vector invalidates pointers handed out earlier by `get_current_trial`.
    trials_ = std::move(fresh);

    targets_ = std::accumulate(trials_.begin(), trials_.end(), 0,
                               [](int sum, const Trial& t) { return sum + t.target_count; });
    current_trial_ = 0;
}

const Trial* LevelManager::get_current_trial() const {
    if (!current_trial_ || *current_trial_ >= trials_.size()) {
        return nullptr;
    }
    return &trials_[*current_trial_];
}

// An empty result means the press was not judged, and no tally changes.
std::optional<Answer> LevelManager::select_cell(int index) {
    if (!current_trial_ || *current_trial_ >= trials_.size()) {
        return std::nullopt;
    }
    Trial& trial = trials_[*current_trial_];
    if (index < 0 || static_cast<std::size_t>(index) >= trial.cells.size()) {
        return std::nullopt;
    }
    // A finished trial expects nothing more; the engine never presses one.
    if (trial.step < 0 || static_cast<std::size_t>(trial.step) >= trial.digits.size()) {
        return std::nullopt;
    }

    // Compares label text, not key position, so the keypad's order does not affect judging.
    if (trial.cells[static_cast<std::size_t>(index)].text !=
        trial.digits[static_cast<std::size_t>(trial.step)]) {
        // `step` stays put, so the same digit is still expected.
        ++misses_;
        return Answer::wrong;
    }
    ++trial.step;
    ++found_;
    if (static_cast<std::size_t>(trial.step) >= trial.digits.size()) {
        return Answer::trial_complete;
    }
    return Answer::target;
}

bool LevelManager::next_trial() {
    ++current_trial_index_;
    if (current_trial_index_ >= 0 &&
        static_cast<std::size_t>(current_trial_index_) < trials_.size()) {
        // Reached only while a trial remains; otherwise the last trial stays current.
        current_trial_ = static_cast<std::size_t>(current_trial_index_);
        return true;
    }
    return false;
}

bool LevelManager::is_last_level() const {
    // Levels count from 0, hence the minus one.
    return current_level_ >= TOTAL_LEVELS - 1;
}

void LevelManager::next_level() {
    ++current_level_;
}

LevelInfo LevelManager::get_level_info() const {
    return {current_level_ + 1,
            current_trial_index_ + 1,
            static_cast<int>(trials_.size()),
            found_,
            targets_,
            misses_};
}

} // namespace romika
