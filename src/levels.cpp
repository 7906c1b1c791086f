#include "levels.hpp"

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
        cells.push_back(Cell{std::string(label), true, false});
    }
    return cells;
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

Trial::Trial(std::vector<std::string> digits_in, std::vector<int> grouping_in)
    : digits(std::move(digits_in)), grouping(std::move(grouping_in)), step(0), cells(fresh_cells()),
      target_count(static_cast<int>(digits.size())) {}

std::string Trial::shown_number() const {
    const std::size_t count = digits.size();
    std::vector<std::string> parts;
    std::size_t cursor = 0;
    for (int size : grouping) {
        // A non-positive size yields an empty part and leaves the cursor where it is.
        const std::size_t take = size > 0 ? static_cast<std::size_t>(size) : 0;
        std::string part;
        for (std::size_t i = cursor; i < count && i < cursor + take; ++i) {
            part += digits[i];
        }
        parts.push_back(std::move(part));
        cursor += take;
    }
    if (cursor < count) {
        std::string rest;
        for (std::size_t i = cursor; i < count; ++i) {
            rest += digits[i];
        }
        parts.push_back(std::move(rest));
    }

    std::string shown;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!shown.empty()) {
            shown += " - ";
        }
        shown += part;
    }
    return shown;
}

std::string Trial::prompt() const {
    if (step == 0) {
        return std::string(PROMPT_BEFORE) + shown_number();
    }
    const std::size_t dialled =
        std::min(static_cast<std::size_t>(std::max(step, 0)), digits.size());

    std::string text(PROMPT_AFTER);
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
    while (!text.empty() && is_space(text.back())) {
        text.pop_back();
    }
    return text;
}

Trial _build_trial(const LevelConfig& config, std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, static_cast<int>(DIGIT_CHARS.size()) - 1);
    std::vector<std::string> digits;
    digits.reserve(static_cast<std::size_t>(std::max(config.length, 0)));
    for (int i = 0; i < config.length; ++i) {
        digits.emplace_back(1, DIGIT_CHARS[static_cast<std::size_t>(pick(rng))]);
    }
    return Trial(std::move(digits), config.grouping);
}

LevelManager::LevelManager() : rng_(std::random_device{}()) {}

LevelManager::LevelManager(std::uint32_t seed) : rng_(seed) {}

void LevelManager::start_level(int level_index) {
    current_level = level_index;
    current_trial_index = 0;
    found = 0;
    misses = 0;

    const LevelConfig config = get_level_config(level_index);
    std::vector<Trial> fresh;
    fresh.reserve(TRIALS_PER_LEVEL);
    for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
        fresh.push_back(_build_trial(config, rng_));
    }
    trials = std::move(fresh);

    targets = std::accumulate(trials.begin(), trials.end(), 0,
                              [](int sum, const Trial& t) { return sum + t.target_count; });
    current_trial_ = 0;
}

const Trial* LevelManager::get_current_trial() const {
    if (!current_trial_ || *current_trial_ >= trials.size()) {
        return nullptr;
    }
    return &trials[*current_trial_];
}

Trial* LevelManager::get_current_trial() {
    return const_cast<Trial*>(std::as_const(*this).get_current_trial());
}

std::optional<Answer> LevelManager::select_cell(int index) {
    Trial* trial = get_current_trial();
    if (trial == nullptr || index < 0 || static_cast<std::size_t>(index) >= trial->cells.size()) {
        return std::nullopt;
    }
    // A finished trial expects nothing more; the engine never presses one.
    if (trial->step < 0 || static_cast<std::size_t>(trial->step) >= trial->digits.size()) {
        return std::nullopt;
    }

    if (trial->cells[static_cast<std::size_t>(index)].text !=
        trial->digits[static_cast<std::size_t>(trial->step)]) {
        ++misses;
        return Answer::wrong;
    }
    ++trial->step;
    ++found;
    if (static_cast<std::size_t>(trial->step) >= trial->digits.size()) {
        return Answer::trial_complete;
    }
    return Answer::target;
}

bool LevelManager::next_trial() {
    ++current_trial_index;
    if (current_trial_index >= 0 && static_cast<std::size_t>(current_trial_index) < trials.size()) {
        current_trial_ = static_cast<std::size_t>(current_trial_index);
        return true;
    }
    return false;
}

bool LevelManager::is_last_level() const {
    return current_level >= TOTAL_LEVELS - 1;
}

void LevelManager::next_level() {
    ++current_level;
}

LevelInfo LevelManager::get_level_info() const {
    return {current_level + 1,
            current_trial_index + 1,
            static_cast<int>(trials.size()),
            found,
            targets,
            misses};
}

} // namespace romika
