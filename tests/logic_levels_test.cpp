// Dialling rules: the level table, how numbers are drawn and shown, the prompt, judging presses
// and the succession of trials and levels.
#include "levels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace romika {
namespace {

using ::testing::ElementsAre;

// Splits a number into one-character strings, the form in which a Trial holds its digits and the
// keypad its labels.
std::vector<std::string> digits_of(const std::string& number) {
    std::vector<std::string> digits;
    for (char c : number) {
        digits.emplace_back(1, c);
    }
    return digits;
}

// The reverse of digits_of, so that whole numbers can be compared or strung together.
std::string joined(const std::vector<std::string>& digits) {
    std::string text;
    for (const auto& d : digits) {
        text += d;
    }
    return text;
}

// The keypad cell that carries `label`.
int cell_of(const std::string& label) {
    // A label that is not on the keypad gives the index one past the last cell, which select_cell
    // would ignore instead of counting as a miss.
    const auto it = std::find(KEYPAD.begin(), KEYPAD.end(), label);
    return static_cast<int>(it - KEYPAD.begin());
}

// These are cell indexes, not characters: the two cells on either side of 0, which is cell 10.
constexpr int STAR = 9;
constexpr int HASH = 11;

// A manager on level 1 whose numbers all dial `number` (four digits).
LevelManager manager_dialling(const std::string& number) {
    // The generator hands out one digit per call and starts again after the last: "0105" gives 0,
    // 1, 0, 5, 0, 1 and so on. Level 1 draws three numbers of four digits, so each begins at the
    // first character only if `number` has four digits too. The lambda owns its copy of the string
    // and its counter, since the manager outlives this function's parameter.
    LevelManager manager(
        [number, next = std::size_t{0}]() mutable { return number[next++ % number.size()] - '0'; });
    manager.start_level(0);
    return manager;
}

// ---- Level table -----------------------------------------------------------------------------

struct LevelRow {
    // Counted from zero; the level shown to the player is one higher.
    int index;
    int length;
    std::vector<int> grouping;
};

// The rows include both sides of each boundary, 5 and 6, 11 and 12, 16 and 17. Negative indexes
// take the first row and those past 19 the last, so no index is refused.
TEST(LevelTable, rows_are_chosen_by_upper_bounds_including_out_of_range_indexes) {
    const std::vector<LevelRow> rows = {
        {-5, 4, {4}},        {-1, 4, {4}},        {0, 4, {4}},         {5, 4, {4}},
        {6, 6, {3, 3}},      {11, 6, {3, 3}},     {12, 8, {4, 4}},     {16, 8, {4, 4}},
        {17, 10, {3, 3, 4}}, {19, 10, {3, 3, 4}}, {20, 10, {3, 3, 4}}, {1000, 10, {3, 3, 4}},
    };
    for (const auto& row : rows) {
        const LevelConfig config = get_level_config(row.index);
        EXPECT_EQ(config.length, row.length) << "level index " << row.index;
        EXPECT_EQ(config.grouping, row.grouping) << "level index " << row.index;
    }
}

// If the groups fell short, shown_number would add the leftover digits as an extra part, and the
// player would see a pattern the table does not list.
TEST(LevelTable, groups_of_every_row_add_up_to_its_length) {
    for (int index = 0; index < TOTAL_LEVELS; ++index) {
        const LevelConfig config = get_level_config(index);
        int sum = 0;
        for (int g : config.grouping) {
            sum += g;
        }
        EXPECT_EQ(sum, config.length) << "level index " << index;
    }
}

// ---- Trial -----------------------------------------------------------------------------------

TEST(Trial, starts_at_step_zero_with_the_twelve_keypad_cells_all_pressable) {
    const Trial trial(digits_of("0105"), {4});
    EXPECT_EQ(trial.step, 0);
    EXPECT_EQ(trial.target_count, 4);
    ASSERT_EQ(trial.cells.size(), 12u);
    // A press is an index into these cells, so their order has to be that of KEYPAD.
    for (std::size_t i = 0; i < trial.cells.size(); ++i) {
        EXPECT_EQ(trial.cells[i].text, KEYPAD[i]);
    }
}

struct ShownCase {
    std::string number;
    std::vector<int> grouping;
    std::string shown;
};

// Each group takes as many digits as are left, up to its size. With {3, 3}, "12345678" gives 123
// and 456, and the leftover 78 becomes a third part. With {4, 4, 4}, "123456" gives 1234 and 56,
// and the third group has nothing left and is dropped along with its dash.
TEST(Trial, shown_number_follows_grouping_and_keeps_leftovers_and_leading_zeros) {
    const std::vector<ShownCase> cases = {
        // The level table's patterns.
        {"0105", {4}, "0105"},
        {"123456", {3, 3}, "123 - 456"},
        {"12345678", {4, 4}, "1234 - 5678"},
        {"0123456789", {3, 3, 4}, "012 - 345 - 6789"},
        // Groups that do not add up: leftovers form a last part, empty parts vanish.
        {"12345678", {3, 3}, "123 - 456 - 78"},
        {"123456", {4, 4}, "1234 - 56"},
        {"123456", {4, 4, 4}, "1234 - 56"},
        {"12", {4}, "12"},
        {"1234", {}, "1234"},
        {"1234", {0, 2}, "12 - 34"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trial(digits_of(c.number), c.grouping).shown_number(), c.shown) << c.number;
    }
}

TEST(Trial, prompt_shows_number_until_first_press_then_dialled_digits_and_dots) {
    const std::array<std::string, 5> expected = {
        "이 번호로 걸어 주세요\n0105", "누른 번호\n0 ● ● ●",
        "누른 번호\n0 1 ● ●",          "누른 번호\n0 1 0 ●",
        "누른 번호\n0 1 0 5", // no trailing space once nothing is left to dial
    };
    // The step is set by hand, without a manager: the prompt depends only on the trial's digits,
    // grouping and step. At step 2 of "0105" the first two digits are shown and the other two are
    // dots.
    Trial trial(digits_of("0105"), {4});
    for (int step = 0; step <= 4; ++step) {
        trial.step = step;
        EXPECT_EQ(trial.prompt(), expected[static_cast<std::size_t>(step)]) << "step " << step;
    }
}

TEST(Trial, hidden_prompt_drops_grouping) {
    Trial trial(digits_of("0123456789"), {3, 3, 4});
    EXPECT_EQ(trial.prompt(), "이 번호로 걸어 주세요\n012 - 345 - 6789");
    // Three of ten digits are dialled, which leaves seven dots. The dashes go too, so the dots
    // give no hint of the groups.
    trial.step = 3;
    EXPECT_EQ(trial.prompt(), "누른 번호\n0 1 2 ● ● ● ● ● ● ●");
}

// ---- Drawing numbers -------------------------------------------------------------------------

TEST(BuildTrial, makes_length_digits_with_the_rows_grouping) {
    std::mt19937 rng(3);
    // The first index of each row in the level table, so each length and grouping is built once.
    for (int index : {0, 6, 12, 17}) {
        const LevelConfig config = get_level_config(index);
        const Trial trial = _build_trial(config, rng);
        EXPECT_EQ(static_cast<int>(trial.digits.size()), config.length);
        EXPECT_EQ(trial.target_count, config.length);
        EXPECT_EQ(trial.grouping, config.grouping);
        for (const auto& d : trial.digits) {
            // The next line looks only at the first character, so a longer string has to stop the
            // test here.
            ASSERT_EQ(d.size(), 1u);
            EXPECT_TRUE(d[0] >= '0' && d[0] <= '9') << d;
        }
    }
}

TEST(BuildTrial, digits_are_uniform_over_all_ten_including_a_leading_zero) {
    // The fixed seed makes the result repeatable: a build that passes once does not fail later by
    // bad luck.
    std::mt19937 rng(12345);
    const LevelConfig config = get_level_config(17);
    std::array<int, 10> counts{};
    int leading_zeros = 0;
    constexpr int TRIALS = 20000;
    for (int i = 0; i < TRIALS; ++i) {
        const Trial trial = _build_trial(config, rng);
        leading_zeros += trial.digits[0] == "0" ? 1 : 0;
        for (const auto& d : trial.digits) {
            // Turns the digit character into its slot: "7" adds to counts[7].
            ++counts[static_cast<std::size_t>(d[0] - '0')];
        }
    }
    // Chi-square with 9 degrees of freedom; 27.88 is the 0.1% critical value.
    const double expected = TRIALS * config.length / 10.0;
    // Here 20000 numbers of ten digits give 200000 draws, so 20000 are expected per digit. If each
    // count were off by 100, the sum would be 10 * 100 * 100 / 20000 = 5 and pass; off by 300 it
    // would be 45 and fail.
    double chi_square = 0;
    for (int c : counts) {
        chi_square += (c - expected) * (c - expected) / expected;
    }
    EXPECT_LT(chi_square, 27.88);
    // The bound is 1000 where about 2000 are expected. A generator that avoided a leading zero
    // would give none.
    EXPECT_GT(leading_zeros, TRIALS / 20); // about a tenth of the numbers begin with 0
}

TEST(LevelManager, same_seed_draws_same_numbers_and_each_level_start_draws_new_ones) {
    LevelManager a(99);
    LevelManager b(99);
    a.start_level(17);
    b.start_level(17);
    std::vector<std::string> first;
    // Two managers with one seed must agree number by number, not just as a set. The strings are
    // kept because the second start replaces the trials.
    for (std::size_t i = 0; i < a.trials().size(); ++i) {
        EXPECT_EQ(a.trials()[i].digits, b.trials()[i].digits);
        first.push_back(joined(a.trials()[i].digits));
    }
    // Starting the same level again goes on with the generator where it stood and does not seed it
    // anew, so a replayed level has new numbers.
    a.start_level(17);
    std::vector<std::string> again;
    for (const auto& t : a.trials()) {
        again.push_back(joined(t.digits));
    }
    EXPECT_NE(first, again);
}

TEST(LevelManager, default_construction_is_not_seeded_alike_each_time) {
    LevelManager a;
    LevelManager b;
    // A ten-digit level makes a chance match negligible: all 30 digits would have to agree, where
    // the first level would compare only 12.
    a.start_level(19);
    b.start_level(19);
    std::string numbers_a;
    std::string numbers_b;
    for (std::size_t i = 0; i < a.trials().size(); ++i) {
        numbers_a += joined(a.trials()[i].digits);
        numbers_b += joined(b.trials()[i].digits);
    }
    EXPECT_NE(numbers_a, numbers_b); // 30 random digits each
}

// ---- Level manager ---------------------------------------------------------------------------

TEST(LevelManager, before_any_level_there_is_no_trial_and_presses_are_ignored) {
    LevelManager manager(1);
    EXPECT_EQ(manager.get_current_trial(), nullptr);
    EXPECT_TRUE(manager.trials().empty());
    // Cells 0, 10 and 11 are on the keypad, but without a trial a press has nothing to be judged
    // against, so it is not counted as a miss either.
    for (int index : {-1, 0, 10, 11, 12}) {
        EXPECT_EQ(manager.select_cell(index), std::nullopt);
    }
    EXPECT_EQ(manager.get_level_info().misses, 0);
    EXPECT_EQ(manager.get_level_info().found, 0);
    EXPECT_EQ(manager.get_total_levels(), 20);
}

TEST(LevelManager, fresh_level_has_three_numbers_and_counts_from_zero) {
    struct Row {
        int index;
        int targets;
    };
    // The targets are three numbers times the row's length: index 6 has six digits, so 18.
    for (const Row row : {Row{0, 12}, Row{6, 18}, Row{12, 24}, Row{17, 30}, Row{19, 30}}) {
        LevelManager manager(5);
        // Leaves the manager with a miss and on its second trial, so that the zeros below show
        // what start_level resets and not just how a new manager looks.
        manager.start_level(2);
        manager.select_cell(STAR); // leftovers from an earlier level must not carry over
        manager.next_trial();
        manager.start_level(row.index);

        ASSERT_EQ(manager.trials().size(), 3u);
        // Compares addresses: the current trial is the element inside trials(), not a copy, so its
        // step can be read through either.
        EXPECT_EQ(manager.get_current_trial(), &manager.trials()[0]);
        const LevelInfo info = manager.get_level_info();
        EXPECT_EQ(info.level, row.index + 1);
        EXPECT_EQ(info.question, 1);
        EXPECT_EQ(info.total_questions, 3);
        EXPECT_EQ(info.found, 0);
        EXPECT_EQ(info.misses, 0);
        EXPECT_EQ(info.targets, row.targets) << "level index " << row.index;
        for (const auto& trial : manager.trials()) {
            EXPECT_EQ(trial.step, 0);
            EXPECT_EQ(trial.target_count, row.targets / 3);
        }
    }
}

TEST(LevelManager, correct_presses_advance_and_the_last_digit_completes_the_trial) {
    LevelManager manager = manager_dialling("3341");
    // What counts is the digit at the current step, not the key last pressed, so the double 3
    // needs two presses and both are accepted.
    EXPECT_EQ(manager.select_cell(cell_of("3")), Answer::target);
    EXPECT_EQ(manager.select_cell(cell_of("3")), Answer::target); // same key twice in a row
    EXPECT_EQ(manager.select_cell(cell_of("4")), Answer::target);
    EXPECT_EQ(manager.select_cell(cell_of("1")), Answer::trial_complete);
    // The finished trial stays current with its step at 4 until next_trial is called.
    EXPECT_EQ(manager.get_current_trial()->step, 4);
    EXPECT_EQ(manager.get_level_info().found, 4);
    EXPECT_EQ(manager.get_level_info().misses, 0);
}

TEST(LevelManager, zero_is_the_cell_below_eight) {
    // Uses bare indexes on purpose: cell_of searches KEYPAD itself and would follow a changed
    // layout without failing.
    LevelManager manager = manager_dialling("0000");
    EXPECT_EQ(manager.select_cell(9), Answer::wrong);
    EXPECT_EQ(manager.select_cell(10), Answer::target);
}

TEST(LevelManager, wrong_presses_count_misses_and_change_nothing_else) {
    LevelManager manager = manager_dialling("0105");
    // After this press the expected digit is 1. In the list below, 0 and 5 are both in the number
    // but not due at this step, so they are wrong as well.
    ASSERT_EQ(manager.select_cell(cell_of("0")), Answer::target);
    // Kept for comparison: a wrong press must neither bring the hidden number back nor uncover
    // another digit.
    const std::string prompt_before = manager.get_current_trial()->prompt();

    // The star and hash never match; any digit other than the expected one is wrong too.
    for (int index : {STAR, HASH, cell_of("0"), cell_of("5"), cell_of("9")}) {
        EXPECT_EQ(manager.select_cell(index), Answer::wrong) << "cell " << index;
    }
    EXPECT_EQ(manager.get_level_info().misses, 5);
    EXPECT_EQ(manager.get_level_info().found, 1);
    EXPECT_EQ(manager.get_current_trial()->step, 1);
    EXPECT_EQ(manager.get_current_trial()->prompt(), prompt_before);

    EXPECT_EQ(manager.select_cell(cell_of("1")), Answer::target); // same digit still expected
}

TEST(LevelManager, indexes_outside_the_keypad_answer_nothing_and_change_nothing) {
    LevelManager manager = manager_dialling("1234");
    // Cell 11 is the last. Answering nothing instead of wrong keeps a press outside the keys from
    // costing a miss.
    for (int index : {-100, -1, 12, 13, 1000}) {
        EXPECT_EQ(manager.select_cell(index), std::nullopt) << "cell " << index;
    }
    EXPECT_EQ(manager.get_level_info().misses, 0);
    EXPECT_EQ(manager.get_level_info().found, 0);
    EXPECT_EQ(manager.get_current_trial()->step, 0);
}

TEST(LevelManager, presses_on_a_completed_trial_are_ignored) {
    LevelManager manager = manager_dialling("1111");
    for (int i = 0; i < 4; ++i) {
        manager.select_cell(cell_of("1"));
    }
    // The fifth 1 would otherwise raise found above the number of digits, and the star after it
    // would count a miss on a number already dialled.
    EXPECT_EQ(manager.select_cell(cell_of("1")), std::nullopt);
    EXPECT_EQ(manager.select_cell(STAR), std::nullopt);
    EXPECT_EQ(manager.get_current_trial()->step, 4);
    EXPECT_EQ(manager.get_level_info().found, 4);
    EXPECT_EQ(manager.get_level_info().misses, 0);
}

TEST(LevelManager, next_trial_walks_three_trials_then_stays_on_the_last) {
    LevelManager manager(11);
    manager.start_level(0);
    EXPECT_TRUE(manager.next_trial());
    EXPECT_EQ(manager.get_current_trial(), &manager.trials()[1]);
    EXPECT_EQ(manager.get_level_info().question, 2);
    EXPECT_TRUE(manager.next_trial());
    EXPECT_EQ(manager.get_current_trial(), &manager.trials()[2]);
    // The return value says whether another trial follows. The third call still raises the index
    // to 3, so question reads 4 of 3, while get_current_trial stays on the last trial instead of
    // going past the end.
    EXPECT_FALSE(manager.next_trial());
    EXPECT_EQ(manager.get_current_trial(), &manager.trials()[2]);
    EXPECT_EQ(manager.current_trial_index(), 3);
    EXPECT_EQ(manager.get_level_info().question, 4);
    EXPECT_EQ(manager.get_level_info().total_questions, 3);
}

TEST(LevelManager, dialling_a_whole_level_with_slips_ends_with_found_equal_to_targets) {
    LevelManager manager(21);
    manager.start_level(12);
    int wrong = 0;
    // start_level has already made the first trial current, so the body runs before the first
    // next_trial, and the false result after the third trial ends the loop.
    do {
        const Trial& trial = *manager.get_current_trial();
        for (std::size_t i = 0; i < trial.digits.size(); ++i) {
            // A slip before each digit must leave the expected digit in place. Index 12 has three
            // numbers of eight digits, so this makes 24 misses next to 24 found.
            EXPECT_EQ(manager.select_cell(HASH), Answer::wrong);
            ++wrong;
            const auto answer = manager.select_cell(cell_of(trial.digits[i]));
            EXPECT_EQ(answer,
                      i + 1 == trial.digits.size() ? Answer::trial_complete : Answer::target);
        }
    } while (manager.next_trial());
    EXPECT_EQ(manager.get_level_info().found, manager.get_level_info().targets);
    EXPECT_EQ(manager.get_level_info().found, 24);
    EXPECT_EQ(manager.get_level_info().misses, wrong);
}

TEST(LevelManager, only_index_nineteen_is_the_last_level) {
    LevelManager manager(1);
    for (int index = 0; index < TOTAL_LEVELS; ++index) {
        manager.start_level(index);
        EXPECT_EQ(manager.is_last_level(), index == 19) << "level index " << index;
    }
}

TEST(LevelManager, next_level_moves_only_the_level_index) {
    LevelManager manager = manager_dialling("1234");
    manager.select_cell(cell_of("1"));
    manager.select_cell(STAR);
    // A copy, so that the comparison below is with the digits as they were before next_level.
    const auto before = manager.trials()[0].digits;
    // Only the index goes from 0 to 1. The counts, the current trial and the old numbers stay
    // until start_level is called for the new level, so a summary of the finished level can still
    // read them.
    manager.next_level();
    EXPECT_EQ(manager.current_level(), 1);
    EXPECT_EQ(manager.get_level_info().found, 1);
    EXPECT_EQ(manager.get_level_info().misses, 1);
    EXPECT_EQ(manager.current_trial_index(), 0);
    EXPECT_EQ(manager.trials()[0].digits, before);
    EXPECT_THAT(manager.trials()[0].grouping, ElementsAre(4));
}

} // namespace
} // namespace romika
