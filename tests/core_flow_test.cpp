// The game's rules driven by commands alone, with no window and no video driver: the feedback
// countdown, the presses it ignores, the focus, the guide's scroll, a whole game's summaries
// and the session rows.
#include "core_support.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;
using Kind = Command::Kind;

class CoreFlow : public ::testing::Test {
  protected:
    void SetUp() override { game = make_core(dir); }

    // Puts the game into `target` the way a player would get there.
    void reach(std::string_view target) {
        if (target == "menu") {
            return;
        }
        if (target == "license") {
            send(*game, Kind::open_guide);
            frame(*game);
            return;
        }
        send(*game, Kind::press);
        frame(*game);
        if (target == "playing") {
            return;
        }
        if (target == "feedback") {
            dial_number(*game);
            return;
        }
        if (target == "game_complete") {
            game->start_level(19);
        }
        for (int trial = 0; trial < 3; ++trial) {
            dial_number_and_wait(*game);
        }
    }

    std::vector<std::string> rows() const { return csv_rows(csv_of(dir)); }

    TempDir dir;
    std::unique_ptr<GameCore> game;
};

TEST_F(CoreFlow, feedback_box_lasts_71_frames_and_the_72nd_advances) {
    reach("playing");
    const Trial* first = game->level_manager.get_current_trial();
    for (int i = 0; i + 1 < static_cast<int>(first->digits.size()); ++i) {
        dial_next_digit(*game);
    }
    dial_next_digit(*game); // frame N: the number is complete
    ASSERT_EQ(game->state_word(), "feedback");
    EXPECT_EQ(game->state().feedback_text, "다 하셨습니다.");
    EXPECT_EQ(game->state().feedback_timer, 71);
    // Frames N+1 .. N+70 still show the box, and the board stays in "feedback".
    for (int n = 1; n <= 70; ++n) {
        frame(*game);
        ASSERT_EQ(game->state_word(), "feedback") << "frame N+" << n;
        ASSERT_GT(game->state().feedback_timer, 0);
    }
    frame(*game); // N+71
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.current_trial_index(), 1);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 0);
    EXPECT_EQ(game->state().keyboard_focus_index, 0);
}

TEST_F(CoreFlow, the_web_rules_give_the_box_29_frames_and_advance_on_the_30th) {
    game = make_core(dir, WEB_GAME_RULES);
    EXPECT_EQ(game->feedback_duration(), 30);
    reach("feedback");
    EXPECT_EQ(game->state().feedback_timer, 29);
    frames(*game, 28);
    EXPECT_EQ(game->state_word(), "feedback");
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.current_trial_index(), 1);
    // The page shows the records itself: R on the menu is left to it.
    send(*game, Kind::back);
    EXPECT_EQ(send(*game, Kind::open_records), Outcome::ignored);
    EXPECT_EQ(game->state_word(), "menu");
}

// Whether the frame drawn now shows the feedback box, and with which text.
std::string_view shown_feedback(const GameCore& game) {
    FrameView view;
    game.build_view(view);
    return view.feedback_shown ? view.feedback_text : std::string_view();
}

// A message stays for the 180 frames of 3 s from its press on, whatever the countdown does:
// the flow moves on after a whole number when it always did, and the message goes with it
// onto the next number's board; the next press replaces it. The web's page holds its own box,
// so there the game's box lasts only the countdown.
TEST_F(CoreFlow, a_message_stays_3_s_unless_a_press_replaces_it_and_the_flow_keeps_its_time) {
    struct Case {
        const char* name;
        GameRules rules;
        bool whole_number; // the press finishes the number, else it is a wrong one
        int shown;         // frames drawn with the box, the press's included
        int advance;       // the frame after the press's whose countdown moves on; 0: none
    };
    const Case cases[] = {
        {"desktop wrong key", {}, false, 180, 0},
        {"desktop whole number", {}, true, 180, 71},
        {"web wrong key", WEB_GAME_RULES, false, 29, 0},
        {"web whole number", WEB_GAME_RULES, true, 29, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game = make_core(dir, c.rules);
        reach("playing");
        std::string_view text;
        if (c.whole_number) {
            dial_number(*game); // its last press was frame N
            text = "다 하셨습니다.";
        } else {
            click(*game, cell_centre(*game, wrong_cell()));
            frame(*game);
            text = "차례가 다릅니다. 다시 떠올려 보세요.";
        }
        EXPECT_EQ(shown_feedback(*game), text);
        for (int n = 1; n <= 200; ++n) {
            frame(*game);
            if (c.advance > 0) {
                // "feedback" until the countdown's end, the next number from then on.
                ASSERT_EQ(game->state_word(), n < c.advance ? "feedback" : "playing") << n;
                ASSERT_EQ(game->level_manager.current_trial_index(), n < c.advance ? 0 : 1) << n;
            }
            ASSERT_EQ(shown_feedback(*game), n < c.shown ? text : std::string_view()) << n;
            ASSERT_EQ(game->counting_down(), n < c.shown) << n;
        }
    }

    // The next press replaces the message at once, also after the flow moved on.
    game = make_core(dir);
    reach("feedback");
    frames(*game, 100);
    ASSERT_EQ(game->state_word(), "playing");
    ASSERT_EQ(shown_feedback(*game), "다 하셨습니다.");
    dial_next_digit(*game);
    EXPECT_EQ(shown_feedback(*game), "맞았습니다.");
    frames(*game, 179);
    EXPECT_EQ(shown_feedback(*game), "맞았습니다.");
    frame(*game);
    EXPECT_EQ(shown_feedback(*game), "");
}

// A message belongs to its level: the next level, and a game started from the menu, show it
// only for what is left of its countdown.
TEST_F(CoreFlow, a_new_level_keeps_a_message_only_for_its_countdown) {
    reach("playing");
    dial_number_and_wait(*game);
    dial_number_and_wait(*game);
    dial_number(*game);
    frames(*game, 71);
    ASSERT_EQ(game->state_word(), "level_complete");
    send(*game, Kind::press);
    frame(*game);
    EXPECT_EQ(shown_feedback(*game), "");

    click(*game, cell_centre(*game, wrong_cell()));
    frame(*game);
    send(*game, Kind::back);
    frames(*game, 9);
    send(*game, Kind::press); // the countdown has 61 frames left
    frame(*game);
    EXPECT_EQ(shown_feedback(*game), "차례가 다릅니다. 다시 떠올려 보세요.");
    frames(*game, 60);
    EXPECT_EQ(shown_feedback(*game), "차례가 다릅니다. 다시 떠올려 보세요.");
    frame(*game);
    EXPECT_EQ(shown_feedback(*game), "");
}

bool ring_shown(const GameCore& game) {
    FrameView view;
    game.build_view(view);
    return view.focus_ring_shown;
}

Outcome tap(GameCore& game, Point point) {
    Command c = Command::of(Command::Kind::pointer);
    c.point = point;
    c.touch = true;
    return game.apply(c);
}

// On the web a finger hides the focus ring, which does not follow taps and would look like a
// hint; the arrows and Space or Return bring it back, a mouse leaves it as it is. The desktop
// keeps its ring whatever presses.
TEST_F(CoreFlow, a_touch_hides_the_focus_ring_on_the_web_until_the_keyboard_is_used) {
    for (const bool web : {true, false}) {
        SCOPED_TRACE(web ? "web" : "desktop");
        game = make_core(dir, web ? WEB_GAME_RULES : GameRules{});
        const auto key = [&] { return cell_centre(*game, 4); }; // "5", away from the ring
        tap(*game, {700, 500});                                 // the game is started by a tap
        frame(*game);
        ASSERT_EQ(game->state_word(), "playing");
        EXPECT_EQ(ring_shown(*game), !web) << "after the tap that started the game";
        arrow(*game, Arrow::right);
        EXPECT_TRUE(ring_shown(*game)) << "after an arrow key";
        tap(*game, key());
        frame(*game);
        EXPECT_EQ(ring_shown(*game), !web) << "after a tap on a key";
        click(*game, key());
        EXPECT_EQ(ring_shown(*game), !web) << "a mouse press leaves it";
        send(*game, Kind::press);
        EXPECT_TRUE(ring_shown(*game)) << "after Space";
        tap(*game, {700, 40}); // on the header: no key, but a finger all the same
        EXPECT_EQ(ring_shown(*game), !web) << "after a tap beside the keys";
        // It stays hidden over the next number and the next game until the keyboard is used.
        dial_number_and_wait(*game);
        EXPECT_EQ(ring_shown(*game), !web) << "on the next number";
        send(*game, Kind::back);
        Command start = Command::of(Kind::page_start);
        game->apply(start);
        EXPECT_EQ(ring_shown(*game), !web) << "in a game started from the page's button";
        arrow(*game, Arrow::down);
        send(*game, Kind::back);
        start.touch = true; // the page's button tapped
        game->apply(start);
        EXPECT_EQ(ring_shown(*game), !web) << "in a game started by tapping the page's button";
    }
}

TEST_F(CoreFlow, presses_are_ignored_in_feedback_even_in_the_frame_it_ends) {
    reach("feedback");
    frames(*game, 70); // the countdown now stands at 1
    ASSERT_EQ(game->state().feedback_timer, 1);
    const int correct_before = game->state().total_found;
    EXPECT_EQ(click(*game, cell_centre(*game, 0)), Outcome::ignored);
    EXPECT_EQ(send(*game, Kind::press), Outcome::ignored);
    frame(*game);
    EXPECT_EQ(game->state().total_found, correct_before);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 0);
}

TEST_F(CoreFlow, a_new_press_replaces_the_box_and_restarts_the_countdown) {
    reach("playing");
    click(*game, cell_centre(*game, wrong_cell()));
    frame(*game);
    EXPECT_EQ(game->state().feedback_text, "차례가 다릅니다. 다시 떠올려 보세요.");
    EXPECT_EQ(game->state().feedback_color, COLORS::ERROR);
    frames(*game, 10);
    EXPECT_EQ(game->state().feedback_timer, 61);
    dial_next_digit(*game);
    EXPECT_EQ(game->state().feedback_text, "맞았습니다.");
    EXPECT_EQ(game->state().feedback_color, COLORS::SUCCESS);
    EXPECT_EQ(game->state().feedback_timer, 71);
}

TEST_F(CoreFlow, escape_keeps_the_countdown_and_drops_the_pending_advance) {
    reach("feedback");
    send(*game, Kind::back);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(game->state().feedback_timer, 70);
    EXPECT_EQ(game->state().feedback_text, "다 하셨습니다.");
    frames(*game, 80);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(game->state().feedback_timer, 0);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(CoreFlow, old_box_shows_over_a_game_started_before_it_ran_out) {
    reach("playing");
    click(*game, cell_centre(*game, wrong_cell()));
    frame(*game);
    send(*game, Kind::back);
    frame(*game);
    send(*game, Kind::press);
    frame(*game);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(game->state().feedback_timer, 69);
    EXPECT_EQ(game->state().feedback_text, "차례가 다릅니다. 다시 떠올려 보세요.");
    FrameView view;
    game->build_view(view);
    EXPECT_TRUE(view.feedback_shown);
    EXPECT_EQ(view.feedback_text, "차례가 다릅니다. 다시 떠올려 보세요.");
}

TEST_F(CoreFlow, keyboard_dials_and_pointer_presses_do_not_move_the_focus) {
    reach("playing");
    const Trial* trial = game->level_manager.get_current_trial();
    const int target = cell_index_of(trial->digits[0]);
    // Walk the focus to the expected key with the arrows: columns by Right, rows by Down.
    for (int i = 0; i < target % 3; ++i) {
        arrow(*game, Arrow::right);
    }
    for (int i = 0; i < target / 3; ++i) {
        arrow(*game, Arrow::down);
    }
    frame(*game);
    ASSERT_EQ(game->state().keyboard_focus_index, target);
    send(*game, Kind::press);
    frame(*game);
    EXPECT_EQ(game->level_manager.get_current_trial()->step, 1);
    EXPECT_EQ(game->state().total_found, 1);

    click(*game, cell_centre(*game, wrong_cell()));
    click(*game, {game->state().cell_rects[0].right() + 5,
                  game->state().cell_rects[0].centery()}); // in a gap
    click(*game, {700, 40});                               // the header
    frame(*game);
    EXPECT_EQ(game->state().keyboard_focus_index, target);
    EXPECT_EQ(game->level_manager.get_level_info().misses, 1);
}

TEST_F(CoreFlow, wheel_scrolls_the_guide_never_below_zero_and_the_offset_is_kept) {
    reach("license");
    wheel(*game, -3);
    EXPECT_EQ(game->state().license_scroll_offset, 3);
    wheel(*game, 2);
    wheel(*game, 5);
    EXPECT_EQ(game->state().license_scroll_offset, 0);
    wheel(*game, -40);
    EXPECT_EQ(game->state().license_scroll_offset, 40);
    send(*game, Kind::back);
    send(*game, Kind::press); // a game in between
    send(*game, Kind::back);
    send(*game, Kind::open_guide);
    frame(*game);
    EXPECT_EQ(game->state_word(), "license");
    EXPECT_EQ(game->state().license_scroll_offset, 40);
}

// Everything a screen shows or counts, to tell that an input changed nothing.
struct Snapshot {
    std::string state;
    int focus = 0;
    int scroll = 0;
    int timer = 0;
    int total = 0;
    LevelInfo level;
    int step = -1;

    static Snapshot of(const GameCore& game) {
        const Trial* trial = game.level_manager.get_current_trial();
        return {std::string(game.state_word()),     game.state().keyboard_focus_index,
                game.state().license_scroll_offset, game.state().feedback_timer,
                game.state().total_found,           game.level_manager.get_level_info(),
                trial != nullptr ? trial->step : -1};
    }
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// The arrows act only while a number is being dialled, the wheel only on the guide.
TEST_F(CoreFlow, arrows_and_the_wheel_change_nothing_where_they_do_not_act) {
    struct Case {
        std::string state;
        bool arrows_act;
        bool wheel_acts;
    };
    const Case cases[] = {{"menu", false, false},           {"license", false, true},
                          {"playing", true, false},         {"feedback", false, false},
                          {"level_complete", false, false}, {"game_complete", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SetUp();
        reach(c.state);
        if (c.state == "license") {
            wheel(*game, -5); // a scrolled guide, so that a wheel turn either way would show
        }
        ASSERT_EQ(game->state_word(), c.state);
        // Counters and countdowns move on their own; only the input is compared.
        const Snapshot before = Snapshot::of(*game);
        for (Arrow key : {Arrow::right, Arrow::down, Arrow::left, Arrow::up, Arrow::down}) {
            EXPECT_EQ(arrow(*game, key), c.arrows_act ? Outcome::applied : Outcome::ignored);
        }
        EXPECT_EQ(Snapshot::of(*game) == before, !c.arrows_act) << "arrows";
        const Snapshot after_arrows = Snapshot::of(*game);
        wheel(*game, 2);
        wheel(*game, -3);
        EXPECT_EQ(Snapshot::of(*game) == after_arrows, !c.wheel_acts) << "wheel";
    }
}

TEST_F(CoreFlow, a_whole_game_gives_nineteen_even_summaries_and_a_completed_row) {
    reach("playing");
    std::vector<std::string> summaries;
    for (int level = 0; level < TOTAL_LEVELS; ++level) {
        ASSERT_EQ(game->level_manager.current_level(), level);
        // A wrong press now and then changes neither the lines nor the total.
        click(*game, cell_centre(*game, wrong_cell()));
        frame(*game);
        for (int trial = 0; trial < 3; ++trial) {
            dial_number_and_wait(*game);
        }
        if (level + 1 < TOTAL_LEVELS) {
            ASSERT_EQ(game->state_word(), "level_complete");
            summaries.push_back(game->state().summary_lines.at(0));
            send(*game, Kind::press);
            frame(*game);
        }
    }
    EXPECT_EQ(game->state_word(), "game_complete");
    ASSERT_EQ(summaries.size(), 19u);
    for (int level = 0; level < 19; ++level) {
        const int n = level <= 5 ? 12 : level <= 11 ? 18 : level <= 16 ? 24 : 30;
        EXPECT_EQ(summaries[static_cast<std::size_t>(level)],
                  "이번 단계에서 찾은 낱말 " + std::to_string(n) + " / " + std::to_string(n));
    }
    EXPECT_EQ(game->state().total_found, 390);
    EXPECT_FALSE(game->state().session_active);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    const auto fields = split_fields(all[0]);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[0], "orvel_73_romika");
    EXPECT_EQ(fields[1], "completed");
    EXPECT_EQ(fields[5], "ko");
    EXPECT_EQ(fields[6], "20");   // levels_cleared
    EXPECT_EQ(fields[7], "390");  // correct_actions
    EXPECT_EQ(fields[8], "20");   // wrong_actions
    EXPECT_EQ(fields[11], "390"); // score

    // Back to the menu writes nothing more; a new game is a new session.
    send(*game, Kind::press);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    send(*game, Kind::press);
    frame(*game);
    EXPECT_EQ(game->state().total_found, 0);
    EXPECT_TRUE(game->state().session_active);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(CoreFlow, escape_then_a_new_game_writes_a_stopped_row_first) {
    reach("playing");
    dial_next_digit(*game);
    send(*game, Kind::back);
    frame(*game);
    send(*game, Kind::press);
    frame(*game);
    send(*game, Kind::back);
    frame(*game);
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(split_fields(all[0])[1], "stopped");
    EXPECT_EQ(split_fields(all[0])[7], "1");
    EXPECT_EQ(split_fields(all[0])[11], "1");
    EXPECT_EQ(split_fields(all[1])[7], "0");
}

TEST_F(CoreFlow, close_in_the_frame_the_last_countdown_ends_writes_stopped) {
    game->start_level(19);
    dial_number_and_wait(*game);
    dial_number_and_wait(*game);
    dial_number(*game);
    frames(*game, 70);
    ASSERT_EQ(game->state().feedback_timer, 1);
    // The close is handled before the frame's countdown, which would complete the game.
    EXPECT_EQ(send(*game, Kind::close), Outcome::quit);
    frame(*game);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(split_fields(all[0])[1], "stopped");
}

} // namespace
} // namespace romika
