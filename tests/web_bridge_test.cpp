// The game's channel to the page: action words in, state records out, only when changed.
#include "page_double.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace romika {
namespace {

using namespace romika::testing;

// The bridge is built from the page's pointer and members are initialised in the order they are
// declared, so `page` has to stay above `bridge`. The two payload helpers give records with
// different texts, which lets the tests tell a repeat from a change.
class PageBridge : public ::testing::Test {
  protected:
    static OverlayPayload menu_payload() {
        OverlayPayload p;
        p.menuVisible = true;
        p.blockPointer = true;
        return p;
    }
    static OverlayPayload toast_payload(const std::string& text) {
        OverlayPayload p;
        p.hudVisible = true;
        p.toastText = text;
        return p;
    }

    std::shared_ptr<PageDouble> page = std::make_shared<PageDouble>();
    BrowserOverlayBridge bridge{page.get()};
};

// One value the page may return and the word it must become. The outer optional of `returned`
// stands for the call itself failing, which is different from a call that succeeds and yields
// undefined or null.
struct ActionCase {
    std::string name;
    std::optional<PageValue> returned; // absent: the call failed
    std::optional<std::string> expected;

    friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }
};

class ConsumeAction : public PageBridge, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ConsumeAction, turns_what_the_page_returns_into_a_word_or_nothing) {
    // The value goes straight into the queue because send() is for words, while these cases also
    // need booleans, numbers and failed calls.
    page->actions.push_back(GetParam().returned);
    EXPECT_EQ(bridge.consume_action(), GetParam().expected);
    EXPECT_EQ(page->consume_calls, 1);
}

// The split follows JavaScript truthiness: undefined, null, "", false, 0, -0 and NaN give no word.
// Anything else becomes its JavaScript string, so a single space counts as a word and 1.0 reads
// "1", not "1.0".
INSTANTIATE_TEST_SUITE_P(
    Values, ConsumeAction,
    ::testing::Values(ActionCase{"failed_call", std::nullopt, std::nullopt},
                      ActionCase{"undefined", PageValue{JsUndefined{}}, std::nullopt},
                      ActionCase{"null", PageValue{JsNull{}}, std::nullopt},
                      ActionCase{"empty_string", PageValue{std::string()}, std::nullopt},
                      ActionCase{"false", PageValue{false}, std::nullopt},
                      ActionCase{"zero", PageValue{0.0}, std::nullopt},
                      ActionCase{"negative_zero", PageValue{-0.0}, std::nullopt},
                      ActionCase{"nan", PageValue{std::nan("")}, std::nullopt},
                      ActionCase{"word", PageValue{std::string("next")}, "next"},
                      ActionCase{"space", PageValue{std::string(" ")}, " "},
                      ActionCase{"true", PageValue{true}, "true"},
                      ActionCase{"one", PageValue{1.0}, "1"},
                      ActionCase{"minus_two", PageValue{-2.0}, "-2"},
                      ActionCase{"fraction", PageValue{1.5}, "1.5"},
                      ActionCase{"infinity", PageValue{std::numeric_limits<double>::infinity()},
                                 "Infinity"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PageBridge, throwing_page_calls_are_absorbed) {
    // The double still records a text before it throws, which is why one entry is found below
    // after two syncs: the first was tried, the second was skipped.
    page->throw_from_calls = true;
    EXPECT_EQ(bridge.consume_action(), std::nullopt);
    EXPECT_NO_THROW(bridge.focus());
    EXPECT_NO_THROW(bridge.sync(menu_payload()));
    // The text counts as handed over, so the same one is not offered again.
    EXPECT_TRUE(bridge._cache.has_value());
    bridge.sync(menu_payload());
    EXPECT_EQ(page->states.size(), 1u);
}

// A missing bridge differs from a failing one. Nothing may be cached here, or a page that gets its
// bridge later would be taken as up to date and receive no record.
TEST_F(PageBridge, without_a_bridge_nothing_is_called_or_cached) {
    page->bridge_present = false;
    page->send("start");
    EXPECT_EQ(bridge._bridge(), nullptr);
    EXPECT_EQ(bridge.consume_action(), std::nullopt);
    bridge.focus();
    bridge.sync(menu_payload());
    EXPECT_EQ(page->consume_calls, 0);
    EXPECT_EQ(page->focus_calls, 0);
    EXPECT_TRUE(page->states.empty());
    EXPECT_FALSE(bridge._cache.has_value());
    EXPECT_EQ(page->actions.size(), 1u); // still pending on the page's side
}

// A text is compared only with the last one sent, not with all earlier ones. The order menu, menu,
// toast, toast, menu therefore gives three sends, the third equal to the first.
TEST_F(PageBridge, sends_each_change_once_and_keeps_the_text_it_sent) {
    bridge.sync(menu_payload());
    bridge.sync(menu_payload());
    ASSERT_EQ(page->states.size(), 1u);
    EXPECT_EQ(bridge._cache, page->states[0]);

    bridge.sync(toast_payload("맞았습니다."));
    bridge.sync(toast_payload("맞았습니다."));
    bridge.sync(menu_payload()); // back to an earlier text is a change too
    ASSERT_EQ(page->states.size(), 3u);
    EXPECT_NE(page->states[1], page->states[0]);
    EXPECT_EQ(page->states[2], page->states[0]);
}

// The text is cached even when the hand-over fails, so a broken page is not offered the same
// record on every frame. The cost is that recovery alone sends nothing; only a different payload
// does.
TEST_F(PageBridge, a_failed_hand_over_is_not_repeated_but_the_next_change_is_sent) {
    page->fail_set_state = true;
    bridge.sync(menu_payload());
    bridge.sync(menu_payload());
    EXPECT_EQ(page->states.size(), 1u);
    page->fail_set_state = false;
    bridge.sync(menu_payload());
    EXPECT_EQ(page->states.size(), 1u);
    bridge.sync(toast_payload("x"));
    EXPECT_EQ(page->states.size(), 2u);
}

TEST_F(PageBridge, focus_reaches_the_page_when_it_has_a_bridge) {
    bridge.focus();
    EXPECT_EQ(page->focus_calls, 1);
}

// ---- In the running game --------------------------------------------------------------------

using GameBridge = WebGameTest;

// The two directions behave differently: the page is asked for a word on every frame, 5 in 5
// frames, but the unchanged menu record goes out only on the first.
TEST_F(GameBridge, asks_for_one_action_per_frame_and_idle_frames_send_nothing_new) {
    frames(*game, 5);
    EXPECT_EQ(page->consume_calls, 5);
    EXPECT_EQ(page->states.size(), 1u);
    EXPECT_EQ(page->focus_calls, 0);
}

TEST_F(GameBridge, a_page_without_its_bridge_yet_gets_the_full_record_once_it_appears) {
    page->bridge_present = false;
    // The keyboard starts the game without any help from the page. By the time the bridge appears
    // the menu is long gone, so the first record must describe the board.
    push_key(SDLK_SPACE);
    frames(*game, 3);
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_TRUE(page->states.empty());
    EXPECT_EQ(page->consume_calls, 0);
    EXPECT_FALSE(bridge()._cache.has_value());

    page->bridge_present = true;
    frame(*game);
    ASSERT_EQ(page->states.size(), 1u);
    EXPECT_EQ(page->states[0], encode_json(payload_to_json(payload())));
    EXPECT_EQ(payload().contentBlocks.size(), 13u);
}

// The page's objects as the browser has them: the page may replace its bridge at any time.
class SwitchingPage : public PageHost {
  public:
    // `current` is not owned. The test points it at another page between frames, and every call is
    // forwarded to whichever page it names at that moment.
    explicit SwitchingPage(PageHost* first) : current(first) {}
    PageHost* current;

    std::optional<CanvasMetrics> canvas_metrics() override { return current->canvas_metrics(); }
    bool has_bridge() override { return current->has_bridge(); }
    bool set_state(const std::string& text) override { return current->set_state(text); }
    std::optional<PageValue> consume_action() override { return current->consume_action(); }
    bool focus_canvas() override { return current->focus_canvas(); }
};

// The cache belongs to the game's side and does not know who received the text. A replacement page
// is asked for words at once but gets no record until the payload changes, here by opening the
// guide.
TEST(ReplacedBridge, waits_for_the_next_change) {
    drain_events();
    TempDir dir;
    PageDouble first;
    PageDouble second;
    SwitchingPage page(&first);
    // The game is declared last so that it is destroyed first, while the pages it points to still
    // exist.
    Game game(test_options(dir, /*web=*/true, 7, &page));
    ASSERT_NE(apply_web_dom_overlay(game), nullptr);
    frame(game);
    ASSERT_EQ(first.states.size(), 1u);
    page.current = &second;
    frames(game, 3);
    EXPECT_TRUE(second.states.empty());
    EXPECT_EQ(second.consume_calls, 3);

    push_key(SDLK_i);
    frame(game);
    ASSERT_EQ(second.states.size(), 1u);
    EXPECT_NE(second.states[0].find(R"("modalKicker": "GUIDE")"), std::string::npos);
    EXPECT_EQ(first.states.size(), 1u);
    drain_events();
}

TEST_F(GameBridge, scrolling_the_guide_changes_nothing_on_the_page) {
    reach("license");
    // Reaching the guide has already sent several records, so only the count from here on matters.
    // The scroll offset is not part of the record, and moving it must not cause a send.
    const std::size_t sent = page->states.size();
    push_wheel(-4);
    frame(*game);
    EXPECT_EQ(game->state().license_scroll_offset, 4);
    EXPECT_EQ(page->states.size(), sent);
}

// Every page call throws here, yet each frame must finish and the keyboard must go on working.
TEST_F(GameBridge, a_failing_page_leaves_the_game_running) {
    page->throw_from_calls = true;
    page->send("start");
    EXPECT_NO_THROW(frame(*game));
    EXPECT_EQ(game->state_word(), "menu"); // no word gets through a failing call
    push_key(SDLK_SPACE);
    EXPECT_NO_THROW(frames(*game, 3));
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_EQ(page->states.size(), 2u); // menu, then the board: each offered once
}

} // namespace
} // namespace romika
