// The page's action words applied to the game, and how the overlay is put in place.
#include "keyboard_nav.hpp"
#include "page_double.hpp"
#include "pixel_support.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace romika {
namespace {

using namespace romika::testing;

// One row of the action table: in state `from` the page sends `word`, and one frame later the game
// must be in `to`. A refused word is written as a row whose `to` equals `from` and whose `focused`
// is false.
struct ActionRow {
    std::string from;
    std::string word;
    std::string to;
    bool focused; // the canvas got the keyboard focus back

    friend void PrintTo(const ActionRow& r, std::ostream* os) {
        *os << r.from << " + \"" << r.word << "\"";
    }
};

class ActionTable : public WebGameTest, public ::testing::WithParamInterface<ActionRow> {};

// The row's state is reached first, then exactly one word and one frame follow, so each difference
// seen afterwards comes from that word alone. The ASSERT on the starting state stops a row that
// never got there from passing by chance.
TEST_P(ActionTable, word_acts_only_where_the_table_says) {
    const ActionRow& row = GetParam();
    reach(row.from);
    ASSERT_EQ(game->state_word(), row.from);
    const int level_before = game->level_manager.current_level();
    // Getting to the starting state may already have handed the focus over, since the "start" that
    // begins a game does so. Only the difference from this count belongs to the word under test.
    const int focus_before = page->focus_calls;
    page->send(row.word);
    frame(*game);
    EXPECT_EQ(game->state_word(), row.to);
    EXPECT_EQ(page->focus_calls - focus_before, row.focused ? 1 : 0);
    EXPECT_TRUE(page->actions.empty()); // taken and, when not accepted, dropped
    // "next" has to move on by exactly one level and begin at that level's first trial. The state
    // word alone would also read "playing" if the same level were started again.
    if (row.from == "level_complete" && row.word == "next") {
        EXPECT_EQ(game->level_manager.current_level(), level_before + 1);
        EXPECT_EQ(game->level_manager.current_trial_index(), 0);
    }
    if (row.word == "start" && row.to == "playing") {
        EXPECT_EQ(game->level_manager.current_level(), 0);
    }
    // The change is already in the record handed over at the end of the same frame.
    EXPECT_EQ(page->states.back(), encode_json(payload_to_json(payload())));
}

// Words are compared exactly: "Start" and " start" leave the menu alone where "start" begins a
// game. In "playing" and "feedback" none of the three action words is accepted, so the page cannot
// break off a trial.
INSTANTIATE_TEST_SUITE_P(
    States, ActionTable,
    ::testing::Values(
        ActionRow{"menu", "start", "playing", true}, ActionRow{"menu", "next", "menu", false},
        ActionRow{"menu", "menu", "menu", false}, ActionRow{"menu", "Start", "menu", false},
        ActionRow{"menu", " start", "menu", false}, ActionRow{"playing", "start", "playing", false},
        ActionRow{"playing", "next", "playing", false},
        ActionRow{"playing", "menu", "playing", false},
        ActionRow{"feedback", "start", "feedback", false},
        ActionRow{"feedback", "next", "feedback", false},
        ActionRow{"feedback", "menu", "feedback", false},
        ActionRow{"level_complete", "start", "level_complete", false},
        ActionRow{"level_complete", "next", "playing", true},
        ActionRow{"level_complete", "menu", "menu", true},
        ActionRow{"level_complete", "quit", "level_complete", false},
        ActionRow{"game_complete", "start", "game_complete", false},
        ActionRow{"game_complete", "next", "game_complete", false},
        ActionRow{"game_complete", "menu", "menu", true},
        ActionRow{"license", "start", "license", false},
        ActionRow{"license", "next", "license", false}, ActionRow{"license", "menu", "menu", true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and names
        // must not repeat. The space in " start" becomes an underscore, giving "menu__start",
        // which stays distinct from "menu_start" and "menu_Start".
        std::string word;
        for (char c : info.param.word) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char may hold.
            word += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return info.param.from + "_" + word;
    });

// One row of the session table: what the results file holds after the word, and whether a session
// is still open. An empty `statuses` means that no row was written at all.
struct SessionRow {
    std::string from;
    std::string word;
    std::vector<std::string> statuses; // of the rows in the file afterwards
    bool session_running;

    friend void PrintTo(const SessionRow& r, std::ostream* os) {
        *os << r.from << " + \"" << r.word << "\"";
    }
};

class ActionSessions : public WebGameTest, public ::testing::WithParamInterface<SessionRow> {};

TEST_P(ActionSessions, write_the_rows_the_table_lists) {
    const SessionRow& row = GetParam();
    reach(row.from);
    page->send(row.word);
    frame(*game);
    std::vector<std::string> statuses;
    for (const std::string& line : rows()) {
        // Field 1 of a row is its status. Using at() makes a line that is too short throw here
        // instead of being read past its end.
        statuses.push_back(split_fields(line).at(1));
    }
    EXPECT_EQ(statuses, row.statuses);
    EXPECT_EQ(game->state().session_active, row.session_running);
}

// A row is written when a session ends, not when it starts or moves on to another level. Leaving
// after a finished level ends it as "stopped". A finished game already counts as "completed", and
// going to the menu must not add a second, "stopped" row.
INSTANTIATE_TEST_SUITE_P(Rows, ActionSessions,
                         ::testing::Values(SessionRow{"menu", "start", {}, true},
                                           SessionRow{"level_complete", "next", {}, true},
                                           SessionRow{"level_complete", "menu", {"stopped"}, false},
                                           SessionRow{
                                               "game_complete", "menu", {"completed"}, false},
                                           SessionRow{"license", "menu", {}, false}),
                         [](const auto& info) { return info.param.from + "_" + info.param.word; });

TEST_F(WebGameTest, leaving_a_level_by_the_page_writes_its_counts_and_a_new_game_starts_over) {
    reach("level_complete");
    page->send("menu");
    frame(*game);
    // The summary belongs to the finished level and has to go when the menu is shown.
    EXPECT_TRUE(game->state().summary_lines.empty());
    auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(split_fields(all[0])[1], "stopped");
    EXPECT_EQ(split_fields(all[0])[7], "12");  // correct_actions
    EXPECT_EQ(split_fields(all[0])[11], "12"); // score

    page->send("start");
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.current_level(), 0);
    EXPECT_EQ(game->state().total_found, 0);
    EXPECT_TRUE(game->state().session_active);
    // Starting again opens a new session but writes nothing, so the stopped game's row is still
    // the only one.
    EXPECT_EQ(rows().size(), 1u);
}

// Both games end with 30 found, so a total carried over from the first would show up as 60 in the
// second, both in the page's record and in the file.
TEST_F(WebGameTest, a_game_started_after_a_completed_one_counts_only_its_own_presses) {
    reach("game_complete");
    ASSERT_EQ(game->state().total_found, 30);
    page->send("menu");
    frame(*game);
    page->send("start");
    frame(*game);
    EXPECT_EQ(game->state().total_found, 0);
    // Jumping to the last level makes one level's worth of trials enough to complete the game.
    game->start_level(TOTAL_LEVELS - 1);
    for (int trial = 0; trial < TRIALS_PER_LEVEL; ++trial) {
        dial_number_and_wait(*game);
    }
    ASSERT_EQ(game->state_word(), "game_complete");
    EXPECT_NE(
        page->states.back().find(R"("modalLines": ["\uc804\uccb4 \ucc3e\uc740 \ub0b1\ub9d0 30"])"),
        std::string::npos);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(split_fields(all[1])[1], "completed");
    EXPECT_EQ(split_fields(all[1])[11], "30");
}

TEST_F(WebGameTest, start_clears_what_the_last_game_left_behind) {
    // A wrong key's box still counting down, a scrolled guide: the page's start resets both.
    reach("playing");
    // Pressing a wrong key starts the feedback timer. The keys that follow leave play and open the
    // guide while that timer is still running.
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_i);
    push_wheel(-5);
    frame(*game);
    ASSERT_EQ(game->state_word(), "license");
    // Without a running timer here, the zero expected after "start" would prove nothing.
    ASSERT_GT(game->state().feedback_timer, 0);
    // The guide does not accept "start", so Escape must lead back to the menu before the word is
    // sent.
    push_key(SDLK_ESCAPE);
    frame(*game);

    page->send("start");
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->state().license_scroll_offset, 0);
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(game->state().feedback_text, "");
    EXPECT_EQ(payload().toastText, "");
}

TEST_F(WebGameTest, menu_from_the_guide_resets_the_scroll_and_any_box) {
    reach("playing");
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_i);
    push_wheel(-7);
    frame(*game);
    // A wheel step of -7 moves the guide by +7, one unit for each step with the sign turned round.
    // This also makes sure there is an offset to reset.
    ASSERT_EQ(game->state().license_scroll_offset, 7);
    page->send("menu");
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(game->state().license_scroll_offset, 0);
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(game->state().feedback_text, "");
    EXPECT_EQ(rows().size(), 1u); // the row of the game left with Escape only
}

// A touch game: the canvas shows no focus ring from a game started by tapping the page's
// button on, nor after a tap on a key; an arrow key brings it back, and a mouse press leaves it.
TEST_F(WebGameTest, a_touch_game_draws_no_focus_ring_until_an_arrow_key) {
    // Counts exact ACCENT pixels at every second column and row, so about a quarter of the canvas
    // is looked at. A count of 0 also needs the rest of the board to be free of that colour.
    const auto ring_pixels = [&] {
        int count = 0;
        for (int y = 0; y < game->screen->h; y += 2) {
            for (int x = 0; x < game->screen->w; x += 2) {
                count += read_pixel(game->screen, x, y) == COLORS::ACCENT ? 1 : 0;
            }
        }
        return count;
    };
    // SDL gives finger positions as fractions of the window from 0 to 1, so the key's centre in
    // pixels is divided by the screen size.
    const auto tap = [&](int key) {
        const Point c = game->state().cell_rects[static_cast<std::size_t>(key)].center();
        push_finger(static_cast<float>(c.x) / static_cast<float>(game->screen->w),
                    static_cast<float>(c.y) / static_cast<float>(game->screen->h));
        frame(*game);
    };
    CanvasMetrics tapped;
    // The metrics must be in place before the frame that takes "start", because that frame decides
    // whether the new game shows a ring.
    tapped.touchPress = 1; // the page saw a finger press its start button
    page->metrics = tapped;
    page->send("start");
    frame(*game);
    ASSERT_EQ(game->state_word(), "playing");
    EXPECT_EQ(ring_pixels(), 0) << "a game started by a tap";
    tap(wrong_cell());
    // The miss proves that the tap landed on a key. Otherwise a missing ring could simply mean
    // that nothing was pressed.
    EXPECT_EQ(game->level_manager.get_level_info().misses, 1) << "the tap pressed its key";
    EXPECT_EQ(ring_pixels(), 0) << "after a tap on a key";
    push_key(SDLK_RIGHT);
    frame(*game);
    // The focus begins on index 0, so one step to the right puts it on index 1. The pixel read is
    // the middle of the ring's top edge.
    const Rect ring = get_focus_rect(game->state().cell_rects[1]);
    EXPECT_EQ(read_pixel(game->screen, ring.centerx(), ring.y), COLORS::ACCENT) << "on key 2";
    EXPECT_GT(ring_pixels(), 500);
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    // The same pixel is read again: the click pressed another control but must leave the ring
    // where the arrow key put it.
    EXPECT_EQ(read_pixel(game->screen, ring.centerx(), ring.y), COLORS::ACCENT) << "after a click";
    tap(wrong_cell());
    EXPECT_EQ(ring_pixels(), 0) << "after another tap";
    // The page's payload is the same either way: the ring is the canvas's alone.
    EXPECT_EQ(payload().contentBlocks.size(), 13u);
}

// Either input alone would advance the level. Once one has done so the game is in "playing", where
// the other no longer counts, so the level rises by 1 and not by 2.
TEST_F(WebGameTest, space_and_next_in_one_frame_advance_a_single_level) {
    reach("level_complete");
    const int level = game->level_manager.current_level();
    push_key(SDLK_SPACE);
    page->send("next");
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.current_level(), level + 1);
    // An accepted "next" would have made this 2, so it was the space key that advanced the level
    // and the word that was refused.
    EXPECT_EQ(page->focus_calls, 1); // from the "start" that began the game only
}

TEST_F(WebGameTest, one_word_is_taken_per_frame) {
    reach("level_complete");
    page->send("next");
    page->send("menu");
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    // This is the check that tells the cases apart. Taking both words at once would also end in
    // "playing", because "menu" is refused there, but would leave the queue empty.
    EXPECT_EQ(page->actions.size(), 1u);
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing"); // "menu" is not accepted during play
    EXPECT_TRUE(page->actions.empty());
    EXPECT_TRUE(game->state().session_active);
}

TEST_F(WebGameTest, the_overlay_is_installed_once_on_the_web_renderer) {
    EXPECT_EQ(game->frame_observer(), overlay);
    // The overlay's renderer has to be the very object the game draws with, not a second one
    // beside it. The cast to the base type lets the two pointers be compared.
    EXPECT_EQ(static_cast<const UIRenderer*>(web_renderer_of(*game)), game->ui_renderer.get());
    EXPECT_EQ(apply_web_dom_overlay(*game), nullptr); // a second overlay is not put on
    EXPECT_EQ(game->frame_observer(), overlay);
    // The web renderer has its fonts too: the board's text measures are available.
    EXPECT_GT(game->ui_renderer->font_medium.line_spacing(), 0);
}

// The game gets the page as a plain pointer, so the page has to outlive it. The event queue is
// shared by the whole process and is drained on both sides, so that no test sees another's input.
class DesktopGame : public ::testing::Test {
  protected:
    void SetUp() override {
        drain_events();
        game = std::make_unique<Game>(test_options(dir, /*web=*/false, 7, page.get()));
    }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    TempDir dir;
    std::shared_ptr<PageDouble> page = std::make_shared<PageDouble>();
    std::unique_ptr<Game> game;
};

TEST_F(DesktopGame, overlay_leaves_the_game_untouched) {
    const UIRenderer* renderer = game->ui_renderer.get();
    EXPECT_EQ(apply_web_dom_overlay(*game), nullptr);
    EXPECT_EQ(game->ui_renderer.get(), renderer);
    EXPECT_EQ(web_renderer_of(*game), nullptr);
    EXPECT_EQ(game->frame_observer(), nullptr);
    EXPECT_EQ(game->page(), nullptr); // a desktop game asks no page for anything

    // The word is left waiting on the page while the space key starts the game. The final state
    // would be the same if the word had been taken, so the count of consume calls is what shows
    // that the page was not asked.
    page->send("start");
    push_key(SDLK_SPACE);
    frames(*game, 3);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(page->consume_calls, 0);
    EXPECT_TRUE(page->states.empty());
}

} // namespace
} // namespace romika
