// The state record of each screen as the page receives it, and the capture behind it.
#include "json_reader.hpp"
#include "page_double.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;

// The seventeen members with every text and list empty, after the four flags given.
std::string plain_payload(const std::string& flags) {
    // The flags go in verbatim as the first four members, so a caller writes them in the record's
    // order and without a trailing comma. The text below adds the other thirteen. Tests compare
    // the result as a whole string, so spacing and member order count too.
    return "{" + flags +
           R"(, "leftLines": [], "rightLines": [], "centerLine": "", "contentBlocks": [], )"
           R"("toastText": "", "modalKicker": "", "modalTitle": "", "modalBody": "", )"
           R"("modalLines": [], "primaryAction": "", "primaryLabel": "", )"
           R"("secondaryAction": "", "secondaryLabel": ""})";
}

using OverlayPayloadTest = WebGameTest;

// One frame on a new game must hand over exactly one record. The whole text is compared, so a
// stray header line, toast or dialog text on the menu fails the test as well.
TEST_F(OverlayPayloadTest, menu_sends_only_the_menu_and_the_pointer_block) {
    frame(*game);
    ASSERT_EQ(page->states.size(), 1u);
    EXPECT_EQ(page->states[0], plain_payload(R"("menuVisible": true, "hudVisible": false, )"
                                             R"("modalVisible": false, "blockPointer": true)"));
}

TEST_F(OverlayPayloadTest, first_board_frame_is_the_exact_record) {
    reach("playing");
    // The number to dial is read from the running trial and spliced into the expected text, while
    // the rest of the record is written out as fixed text.
    const std::string number = game->level_manager.get_current_trial()->shown_number();
    const std::string expected =
        R"({"menuVisible": false, "hudVisible": true, "modalVisible": false, )"
        R"("blockPointer": false, "leftLines": ["\ub2e8\uacc4 1", "\ubb38\ud56d 1 / 3"], )"
        R"("rightLines": ["0 / 12"], )"
        R"("centerLine": "\ucc28\ub840\ub300\ub85c \ub20c\ub7ec \uc8fc\uc138\uc694.", )"
        R"("contentBlocks": [)"
        R"({"x": 140, "y": 126, "w": 1160, "h": 132, )"
        R"("text": "\uc774 \ubc88\ud638\ub85c \uac78\uc5b4 \uc8fc\uc138\uc694\n)" +
        number +
        R"(", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 18, )"
        R"("paddingY": 8, "lineHeight": 1.2}, )"
        R"({"x": 140, "y": 274, "w": 377, "h": 130, "text": "1", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 531, "y": 274, "w": 377, "h": 130, "text": "2", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 922, "y": 274, "w": 377, "h": 130, "text": "3", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 140, "y": 418, "w": 377, "h": 130, "text": "4", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 531, "y": 418, "w": 377, "h": 130, "text": "5", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 922, "y": 418, "w": 377, "h": 130, "text": "6", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 140, "y": 562, "w": 377, "h": 130, "text": "7", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 531, "y": 562, "w": 377, "h": 130, "text": "8", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 922, "y": 562, "w": 377, "h": 130, "text": "9", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 140, "y": 706, "w": 377, "h": 130, "text": "*", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 531, "y": 706, "w": 377, "h": 130, "text": "0", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}, )"
        R"({"x": 922, "y": 706, "w": 377, "h": 130, "text": "#", "fontSize": 49, "fontWeight": 800, "color": "#30323e", "paddingX": 8, "paddingY": 6, "lineHeight": 1.1}], )"
        R"("toastText": "", "modalKicker": "", "modalTitle": "", "modalBody": "", )"
        R"("modalLines": [], "primaryAction": "", "primaryLabel": "", "secondaryAction": "", )"
        R"("secondaryLabel": ""})";
    // back() on an empty vector is undefined, so the test stops here if no record was handed over.
    ASSERT_FALSE(page->states.empty());
    EXPECT_EQ(page->states.back(), expected);
}

TEST_F(OverlayPayloadTest, a_correct_key_hides_the_number_and_shows_the_toast) {
    reach("playing");
    const Trial* trial = game->level_manager.get_current_trial();
    // The first digit is copied before it is dialled, so the expected text does not depend on what
    // dialling does to the trial.
    const std::string first = trial->digits[0];
    dial_next_digit(*game);
    // This refers into the page's list of records. Another frame could append to the list and
    // leave the reference dangling, so no frame may run while it is in use.
    const std::string& text = page->states.back();
    // Level 1 numbers have four digits: one dialled, three dots to come.
    EXPECT_NE(text.find(R"("text": "\ub204\ub978 \ubc88\ud638\n)" + first +
                        R"( \u25cf \u25cf \u25cf", "fontSize": 49, "fontWeight": 800, )"
                        R"("color": "#30323e", "paddingX": 18)"),
              std::string::npos)
        << text;
    // The counter runs over the whole level and not over one number: three questions of four
    // digits make 12, and one digit has been dialled.
    EXPECT_NE(text.find(R"("rightLines": ["1 / 12"])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("toastText": "\ub9de\uc558\uc2b5\ub2c8\ub2e4.")"), std::string::npos)
        << text;
    // The record must be printable ASCII throughout. The lower bound catches a raw line break,
    // which has to arrive as an escape. The cast turns the bytes of unescaped Korean text into
    // values of 128 and up, so that the upper bound catches them even where char is signed.
    for (char c : text) {
        ASSERT_GE(static_cast<unsigned char>(c), 0x20);
        ASSERT_LE(static_cast<unsigned char>(c), 0x7E);
    }
}

// With the level finished, the header and the blocks are empty and the count of 12 / 12 moves into
// the dialog's own lines. Both buttons are filled in here, each with an action word and a label.
TEST_F(OverlayPayloadTest, level_complete_sends_the_dialog_with_its_line) {
    reach("level_complete");
    EXPECT_EQ(
        page->states.back(),
        R"({"menuVisible": false, "hudVisible": false, "modalVisible": true, "blockPointer": true, )"
        R"("leftLines": [], "rightLines": [], "centerLine": "", "contentBlocks": [], )"
        R"("toastText": "", "modalKicker": "ROUND CLEAR", )"
        R"("modalTitle": "\ub2e8\uacc4\ub97c \ub9c8\ucce4\uc2b5\ub2c8\ub2e4", )"
        R"("modalBody": "\ub2e4\uc74c \ub2e8\uacc4 \ubc84\ud2bc\uc774\ub098 \uc2a4\ud398\uc774\uc2a4\ubc14\ub85c \uacc4\uc18d \uc9c4\ud589\ud560 \uc218 \uc788\uc2b5\ub2c8\ub2e4.", )"
        R"("modalLines": ["\uc774\ubc88 \ub2e8\uacc4\uc5d0\uc11c \ucc3e\uc740 \ub0b1\ub9d0 12 / 12"], )"
        R"("primaryAction": "next", "primaryLabel": "\ub2e4\uc74c \ub2e8\uacc4", )"
        R"("secondaryAction": "menu", "secondaryLabel": "\uba54\uc778\uc73c\ub85c"})");
}

// One row of the table of payloads by state.
struct StateCase {
    std::string name;  // how the game is brought there
    std::string state; // the state it is then in
    // The cases below fill these by position, so two flags swapped in a row would still compile.
    // The order is that of the record's first four members.
    bool menu, hud, modal, block_pointer;
    // The exact text expected, with an empty string where no toast may show. The same holds for
    // the kicker.
    std::string toast;
    std::string kicker;
    std::vector<std::string> modal_lines;

    // GoogleTest finds this through argument-dependent lookup and prints the case's name in its
    // messages. Without it, a failure would show the struct as raw bytes.
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

// WebGameTest is already a test fixture, so only the parameter interface is mixed in.
// TestWithParam would bring in a second Test base.
class PayloadByState : public WebGameTest, public ::testing::WithParamInterface<StateCase> {
  protected:
    // Two of the names are not states of the game: playing_correct and playing_wrong both stay in
    // "playing" and differ by the one input given after it is reached. Other names go straight to
    // reach().
    void bring_there(const std::string& name) {
        if (name == "playing_correct") {
            reach("playing");
            dial_next_digit(*game);
        } else if (name == "playing_wrong") {
            reach("playing");
            // The click is only queued here, at the middle of a cell that is not the next digit.
            // The frame after it takes the click and draws the answer.
            push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
            frame(*game);
        } else {
            reach(name);
            frame(*game); // a frame drawn in that state, the menu included
        }
    }
};

// Checks the payload twice over: member by member against the row of the table, then as encoded
// text against the last record the page received.
TEST_P(PayloadByState, carries_what_the_screen_shows) {
    const StateCase& c = GetParam();
    bring_there(c.name);
    // Checked first, and fatally, so that a game that ended up on another screen is reported as
    // that and not as a string of wrong payload members.
    ASSERT_EQ(game->state_word(), c.state);
    const OverlayPayload p = payload();
    EXPECT_EQ(p.menuVisible, c.menu);
    EXPECT_EQ(p.hudVisible, c.hud);
    EXPECT_EQ(p.modalVisible, c.modal);
    EXPECT_EQ(p.blockPointer, c.block_pointer);
    EXPECT_EQ(p.toastText, c.toast);
    EXPECT_EQ(p.modalKicker, c.kicker);
    EXPECT_EQ(p.modalLines, c.modal_lines);
    if (c.hud) {
        // The expected header is worked out from the level's current figures, so the same lines
        // serve a fresh board, a board after one digit and a completed number.
        const LevelInfo info = game->level_manager.get_level_info();
        EXPECT_EQ(p.leftLines,
                  (std::vector<std::string>{"단계 " + std::to_string(info.level),
                                            "문항 " + std::to_string(info.question) + " / 3"}));
        EXPECT_EQ(p.centerLine, "차례대로 눌러 주세요.");
        EXPECT_EQ(p.rightLines, (std::vector<std::string>{std::to_string(info.found) + " / " +
                                                          std::to_string(info.targets)}));
        // One block for the prompt and twelve for the keys. The check is fatal because the lines
        // below index into the list, with key i in block i + 1.
        ASSERT_EQ(p.contentBlocks.size(), 13u);
        EXPECT_EQ(p.contentBlocks[0].text, game->level_manager.get_current_trial()->prompt());
        for (std::size_t i = 0; i < KEYPAD.size(); ++i) {
            EXPECT_EQ(p.contentBlocks[i + 1].text, KEYPAD[i]);
        }
    } else {
        EXPECT_TRUE(p.leftLines.empty());
        EXPECT_TRUE(p.rightLines.empty());
        EXPECT_EQ(p.centerLine, "");
        EXPECT_TRUE(p.contentBlocks.empty());
    }
    // Without a dialog its members must be empty, not merely hidden by the flag. The title, body
    // and buttons of the dialogs that do show are compared in ModalRecords.
    if (!c.modal) {
        EXPECT_EQ(p.modalTitle, "");
        EXPECT_EQ(p.modalBody, "");
        EXPECT_EQ(p.primaryAction, "");
        EXPECT_EQ(p.primaryLabel, "");
        EXPECT_EQ(p.secondaryAction, "");
        EXPECT_EQ(p.secondaryLabel, "");
    }
    // The record handed over is exactly this payload.
    ASSERT_FALSE(page->states.empty());
    // An unchanged record is not sent again, so the last one may come from an earlier frame. It
    // must still equal the payload built now.
    EXPECT_EQ(page->states.back(), encode_json(payload_to_json(p)));
}

// The name of a row also becomes the name of its test. Names must therefore be unique and made of
// letters, digits and underscores, which is why the three rows in state "playing" are named apart.
INSTANTIATE_TEST_SUITE_P(
    States, PayloadByState,
    ::testing::Values(
        StateCase{"menu", "menu", true, false, false, true, "", "", {}},
        StateCase{"playing", "playing", false, true, false, false, "", "", {}},
        StateCase{"playing_correct", "playing", false, true, false, false, "맞았습니다.", "", {}},
        StateCase{"playing_wrong",
                  "playing",
                  false,
                  true,
                  false,
                  false,
                  "차례가 다릅니다. 다시 떠올려 보세요.",
                  "",
                  {}},
        StateCase{"feedback", "feedback", false, true, false, false, "다 하셨습니다.", "", {}},
        StateCase{"level_complete",
                  "level_complete",
                  false,
                  false,
                  true,
                  true,
                  "",
                  "ROUND CLEAR",
                  {"이번 단계에서 찾은 낱말 12 / 12"}},
        StateCase{"game_complete",
                  "game_complete",
                  false,
                  false,
                  true,
                  true,
                  "",
                  "COMPLETE",
                  {"전체 찾은 낱말 30"}},
        StateCase{"license", "license", false, false, true, true, "", "GUIDE", {}}),
    [](const auto& info) { return info.param.name; });

// Calls the capture functions directly, with no game running. The lines given must come back
// unchanged and in order.
TEST(ModalRecords, hold_the_fixed_dialog_texts) {
    const std::vector<std::string> lines{"첫 줄", "둘째 줄"};
    EXPECT_EQ(_capture_level_complete(lines),
              (ModalRecord{"ROUND CLEAR", "단계를 마쳤습니다",
                           "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.", lines,
                           "next", "다음 단계", "menu", "메인으로"}));
    // After the last level there is nothing to go on to, so "menu" moves to the primary button and
    // the secondary action and label are both empty.
    EXPECT_EQ(_capture_game_complete(lines),
              (ModalRecord{"COMPLETE", "모든 단계를 마쳤습니다",
                           "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.", lines, "menu",
                           "메인으로", "", ""}));
    EXPECT_EQ(_capture_license(),
              (ModalRecord{"GUIDE",
                           "게임 안내",
                           "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
                           {},
                           "menu",
                           "메인으로",
                           "",
                           ""}));
}

// The page reads the game's own table rather than keeping copies: the words its buttons send,
// the tone of each feedback text and the record's members, each checked against what the game
// really takes and sends.
TEST(PageTable, names_what_the_game_takes_and_sends) {
    const LanguageManager lang;
    const std::string text = page_table_json(lang);
    // The table is parsed back from its text, so the checks below see what a reader of the JSON
    // would see.
    const Json table = JsonParser(text).parse();

    // The count closes the set: together with the three names below it leaves no room for a
    // further action. A new one needs both the count and the list extended.
    ASSERT_EQ(table["actions"].object.size(), 3u);
    for (const char* role : {"start", "next", "menu"}) {
        const std::string& word = table["actions"][role].string;
        EXPECT_EQ(word, role);
        EXPECT_TRUE(command_from_action(word).has_value()) << word;
    }
    // The check from the other side: a word that a dialog's button would send must be in the
    // table. An empty action means the dialog has no such button and is skipped.
    for (const ModalRecord& dialog : {_capture_level_complete({}), _capture_game_complete({}),
                                      _capture_license(), _capture_records()}) {
        for (const std::string& action : {dialog.primaryAction, dialog.secondaryAction}) {
            if (!action.empty()) {
                EXPECT_TRUE(table["actions"].has(action)) << action;
            }
        }
    }

    // The tones are keyed by the full feedback text, so a reworded message must change here and in
    // the toasts of the state table. A missing key makes at() throw, which fails the test.
    const std::map<std::string, Json>& tones = table["toastTones"].object;
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones.at("맞았습니다.").string, "success");
    EXPECT_EQ(tones.at("다 하셨습니다.").string, "success");
    EXPECT_EQ(tones.at("차례가 다릅니다. 다시 떠올려 보세요.").string, "error");

    // The members in the order the record's text lists them.
    const std::string record = encode_json(payload_to_json(OverlayPayload{}));
    // Taken with the walk below, the count makes sure that the table lists seventeen members and
    // that the record holds them in the same order.
    const std::vector<Json>& fields = table["fields"].array;
    ASSERT_EQ(fields.size(), 17u);
    std::size_t at = 0;
    for (const Json& field : fields) {
        // The search starts behind the previous match, so a member that comes too early in the
        // record is not found. The quotes and the colon keep a name from matching inside a longer
        // one.
        const std::size_t found = record.find("\"" + field["name"].string + "\": ", at);
        ASSERT_NE(found, std::string::npos) << field["name"].string;
        at = found + 1;
    }
    // One member of each kind: menuVisible is at 0, leftLines at 4, centerLine at 6 and
    // contentBlocks at 7. A member inserted before these shifts the indexes.
    EXPECT_EQ(fields[0]["kind"].string, "flag");
    EXPECT_EQ(fields[4]["kind"].string, "lines");
    EXPECT_EQ(fields[6]["kind"].string, "text");
    EXPECT_EQ(fields[7]["kind"].string, "blocks");

    // Ties the table's entry to the kicker that the guide's dialog really carries, so the two
    // cannot drift apart.
    EXPECT_EQ(table["guideKicker"].string, _capture_license().modalKicker);
}

struct FallbackCase {
    std::string state;
    std::optional<std::string> kicker; // absent: no dialog

    friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.state; }
};

class ModalFallback : public WebGameTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ModalFallback, a_dialog_state_has_its_record_even_when_none_was_captured) {
    reach(GetParam().state);
    // The capture is empty, so a dialog in this payload can come only from the state the game is
    // in.
    const OverlayPayload p = _build_payload(*game, OverlayCapture{});
    EXPECT_EQ(p.modalVisible, GetParam().kicker.has_value());
    EXPECT_EQ(p.modalKicker, GetParam().kicker.value_or(""));
    // The fallback brings back the fixed texts but not the result lines, which exist only in a
    // capture.
    EXPECT_TRUE(p.modalLines.empty());
    // The menu blocks the pointer without having a dialog, so it is named apart from the states
    // that have one.
    EXPECT_EQ(p.blockPointer, GetParam().kicker.has_value() || GetParam().state == "menu");
}

INSTANTIATE_TEST_SUITE_P(States, ModalFallback,
                         ::testing::Values(FallbackCase{"menu", std::nullopt},
                                           FallbackCase{"playing", std::nullopt},
                                           FallbackCase{"level_complete", "ROUND CLEAR"},
                                           FallbackCase{"game_complete", "COMPLETE"},
                                           FallbackCase{"license", "GUIDE"}),
                         [](const auto& info) { return info.param.state; });

TEST_F(OverlayPayloadTest, captured_texts_of_an_inactive_state_stay_off_the_page) {
    reach("level_complete");
    // A capture made by hand that contradicts the state: it holds a board header and a toast while
    // the game shows the level's end. The toast must be dropped because of the state, and no
    // blocks may appear.
    OverlayCapture stale;
    stale.hud = HudRecord{{"단계 1"}, "차례대로 눌러 주세요.", {"12 / 12"}};
    stale.toast = "다 하셨습니다.";
    const OverlayPayload p = _build_payload(*game, stale);
    EXPECT_EQ(p.toastText, "");
    EXPECT_TRUE(p.contentBlocks.empty());
    // The header comes from the capture whatever the state; this game captures none here.
    EXPECT_EQ(p.leftLines, stale.hud->left_lines);
}

TEST_F(OverlayPayloadTest, canvas_gets_no_text_and_the_capture_is_renewed_each_frame) {
    reach("playing");
    dial_next_digit(*game); // frame N
    // The next line dereferences the renderer, so a game without one has to stop the test here.
    ASSERT_NE(web_renderer_of(*game), nullptr);
    // Points at the renderer's own capture and not at a copy, so the checks after later frames
    // read through it what those frames captured.
    const OverlayCapture* capture = &web_renderer_of(*game)->capture();
    EXPECT_EQ(capture->toast, "맞았습니다.");
    ASSERT_TRUE(capture->hud.has_value());
    EXPECT_FALSE(capture->modal.has_value());

    // Escape leaves the board for the menu. The header and the toast of the previous frame must be
    // gone from the capture after one frame, although the toast had not yet run its time.
    push_key(SDLK_ESCAPE);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_FALSE(capture->hud.has_value());
    EXPECT_EQ(capture->toast, "");
    EXPECT_EQ(page->states.back(), plain_payload(R"("menuVisible": true, "hudVisible": false, )"
                                                 R"("modalVisible": false, "blockPointer": true)"));

    push_key(SDLK_i);
    frame(*game);
    // Fatal because the next line reads through the optional, which is undefined when it is empty.
    ASSERT_TRUE(capture->modal.has_value());
    EXPECT_EQ(capture->modal->modalKicker, "GUIDE");
    push_key(SDLK_ESCAPE);
    frame(*game);
    EXPECT_FALSE(capture->modal.has_value());
}

TEST_F(OverlayPayloadTest, web_box_shows_in_29_frames_and_the_30th_advances) {
    reach("playing");
    const Trial* trial = game->level_manager.get_current_trial();
    // Dials all digits but the last: with four digits, i runs from 0 to 2. Writing i + 1 < size
    // avoids the wrap-around that size - 1 would have on an empty list.
    for (std::size_t i = 0; i + 1 < trial->digits.size(); ++i) {
        dial_next_digit(*game);
    }
    // Without this wait the toast of the digit before would still be up, and the count of records
    // taken below would not start from a quiet board.
    frames(*game, game->feedback_duration()); // the last "correct" box runs out
    ASSERT_EQ(payload().toastText, "");
    const std::size_t sent_before = page->states.size();

    dial_next_digit(*game); // frame N completes the number
    ASSERT_EQ(game->state_word(), "feedback");
    // Frame N has already shown the box once. The 28 frames of the loop below make 29 in all, and
    // frame N+29 is the thirtieth, which moves on.
    EXPECT_EQ(game->state().feedback_timer, 29);
    for (int n = 1; n <= 28; ++n) {
        frame(*game);
        ASSERT_EQ(game->state_word(), "feedback") << "N+" << n;
        ASSERT_EQ(payload().toastText, "다 하셨습니다.") << "N+" << n;
    }
    // The box did not change the record after frame N: one hand-over for 29 frames.
    EXPECT_EQ(page->states.size(), sent_before + 1);

    frame(*game); // N+29
    EXPECT_EQ(game->state_word(), "playing");
    // The index counts from zero, so 1 is the second question, the one the header gives as 2 / 3.
    EXPECT_EQ(game->level_manager.current_trial_index(), 1);
    EXPECT_EQ(payload().toastText, "");
    // Clearing the toast and showing the next question must reach the page in a single record: one
    // hand-over for the box and one for the advance.
    EXPECT_EQ(page->states.size(), sent_before + 2);
    EXPECT_NE(page->states.back().find(R"("\ubb38\ud56d 2 / 3")"), std::string::npos);
}

} // namespace
} // namespace romika
