// The session row's levels_cleared: the levels finished in that session, however it ends, in
// both flavours of the game.
#include "page_double.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace romika {
namespace {

using namespace romika::testing;

// Plays one session per table row through the real engine, on the desktop or against a page
// double, and checks the single CSV row it leaves. The parameterised body finishes the asked
// number of levels, ends the session in the way the case names, then compares status and level
// count. Input is queued first and takes effect in the frame run after it, so every step pairs the
// two.
struct ClearedCase {
    std::string name;
    bool web;
    int levels;       // finished before the session ends
    // A word that matches no branch of the test, such as "none", sends nothing more and expects
    // the finished game's screen.
    std::string stop; // how it ends
    std::string status;

    // GoogleTest finds this by argument-dependent lookup; without it a failing case would be
    // printed as raw bytes.
    friend void PrintTo(const ClearedCase& c, std::ostream* os) { *os << c.name; }
};

class LevelsCleared : public ::testing::TestWithParam<ClearedCase> {
  protected:
    void SetUp() override {
        drain_events();
        game = std::make_unique<Game>(test_options(dir, GetParam().web, 7, &page));
        if (GetParam().web) {
            // A fatal failure in SetUp makes GoogleTest skip the test body.
            ASSERT_NE(apply_web_dom_overlay(*game), nullptr);
        }
    }
    void TearDown() override {
        game.reset();
        // The signal case raises a quit request; clearing it keeps the next case from starting
        // with one.
        clear_quit_request();
        drain_events();
    }

    // Space on the desktop, the page's button in the browser.
    void go_on(const char* word) {
        // The desktop ignores the word, as Space serves for both "start" and "next".
        if (GetParam().web) {
            page.send(word);
        } else {
            push_key(SDLK_SPACE);
        }
        frame(*game);
    }

    TempDir dir;
    PageDouble page;
    std::unique_ptr<Game> game;
};

TEST_P(LevelsCleared, counts_the_levels_finished_in_the_session) {
    const ClearedCase& c = GetParam();
    go_on("start");
    for (int level = 0; level < c.levels; ++level) {
        for (int trial = 0; trial < TRIALS_PER_LEVEL; ++trial) {
            // With two levels asked for, this holds only for the last number of level index 1.
            if (c.stop == "escape in feedback" && level + 1 == c.levels &&
                trial + 1 == TRIALS_PER_LEVEL) {
                dial_number(*game); // left while "다 하셨습니다." still shows
                ASSERT_EQ(game->state_word(), "feedback");
            } else {
                dial_number_and_wait(*game);
            }
        }
        // The last level gets no "next", so each ending below starts from where that level left
        // the game.
        if (level + 1 < c.levels) {
            ASSERT_EQ(game->state_word(), "level_complete");
            go_on("next");
        }
    }
    if (c.stop == "escape") {
        // After five levels this opens the sixth, whose one dialled digit must not raise the
        // count; with none finished, the board is already open.
        if (c.levels > 0) {
            go_on("next");
        }
        dial_next_digit(*game);
        push_key(SDLK_ESCAPE);
        frame(*game);
    } else if (c.stop == "escape in feedback") {
        push_key(SDLK_ESCAPE);
        frame(*game);
    } else if (c.stop == "close") {
        push_quit();
        frame(*game);
    } else if (c.stop == "signal") {
        install_quit_signal_handlers();
        std::raise(SIGTERM);
        frame(*game);
        // Restores the default action, so a later SIGTERM ends the test process again.
        std::signal(SIGTERM, SIG_DFL);
    } else if (c.stop == "page menu") {
        ASSERT_EQ(game->state_word(), "level_complete");
        page.send("menu");
        frame(*game);
    } else {
        ASSERT_EQ(game->state_word(), "game_complete");
    }
    EXPECT_FALSE(game->state().session_active);
    // Read while the game still exists, so the row must come from the session's end, not from the
    // destructor.
    const std::vector<std::string> all = csv_rows(csv_of(dir));
    ASSERT_EQ(all.size(), 1u);
    const std::vector<std::string> fields = split_fields(all[0]);
    // Fatal, because the checks below index up to field 10.
    ASSERT_EQ(fields.size(), SESSION_COLUMNS.size());
    EXPECT_EQ(fields[1], c.status);
    EXPECT_EQ(fields[6], std::to_string(c.levels)); // levels_cleared
    EXPECT_EQ(fields[9], "0");                      // hints_used: this game has none
    EXPECT_EQ(fields[10], "0");                     // restarts
}

// The lambda turns each case's name into its test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sessions, LevelsCleared,
    ::testing::Values(ClearedCase{"desktop_none", false, 0, "escape", "stopped"},
                      ClearedCase{"desktop_one_then_close", false, 1, "close", "stopped"},
                      ClearedCase{"desktop_five_then_escape", false, 5, "escape", "stopped"},
                      ClearedCase{"desktop_five_then_signal", false, 5, "signal", "stopped"},
                      ClearedCase{"desktop_two_left_in_the_last_feedback", false, 2,
                                  "escape in feedback", "stopped"},
                      ClearedCase{"desktop_whole_game", false, 20, "none", "completed"},
                      ClearedCase{"web_none", true, 0, "escape", "stopped"},
                      ClearedCase{"web_one_then_page_menu", true, 1, "page menu", "stopped"},
                      ClearedCase{"web_five_then_escape", true, 5, "escape", "stopped"},
                      ClearedCase{"web_one_left_in_the_last_feedback", true, 1,
                                  "escape in feedback", "stopped"},
                      ClearedCase{"web_whole_game", true, 20, "none", "completed"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace romika
