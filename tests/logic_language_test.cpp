// The Korean text catalogue and the guide text.
#include "language.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace romika {
namespace {

// Decodes UTF-8; an invalid sequence yields U+FFFD, which no text of the game contains.
std::vector<char32_t> code_points(std::string_view text) {
    // Works one sequence at a time: the lead byte gives the sequence length and the first payload
    // bits, then each continuation byte adds six more.
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // extra is the number of continuation bytes the lead announces. For 로, bytes EB A1 9C, the
        // lead EB gives extra 2 and cp 0x0B; A1 makes it 0x2E1 and 9C makes it U+B85C.
        std::size_t extra = 0;
        char32_t cp = lead;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else if (lead >= 0x80) {
            // Leads from F8 to FF land here too. Adding the whole length makes the bounds check
            // below hold whatever i is.
            extra = text.size(); // a stray continuation byte
        }
        // Keeps text[i + k] inside the text. Only one byte is skipped, so a three-byte sequence
        // cut after its second byte yields two U+FFFD: one for the lead and one for the byte left
        // over.
        if (i + extra >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // One bad continuation byte spoils the whole sequence: the loop still runs to its end,
            // and all extra + 1 bytes are skipped for a single U+FFFD.
            valid = valid && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(valid ? cp : 0xFFFD);
        i += extra + 1;
    }
    return out;
}

// Every text of the catalogue, in order and each once, and every line of the guide, byte for
// byte.
TEST(Catalogue, every_text_and_guide_line_is_exactly_the_games_own) {
    const std::pair<std::string_view, std::string_view> catalogue[] = {
        {"press_space", "화면을 눌러 시작하세요"},
        {"controls", "알려 준 번호를 숫자판에서 차례로 눌러 보세요."},
        {"level", "단계"},
        {"question", "문항"},
        {"score", "점수"},
        {"found", "누름"},
        {"misses", "잘못 누름"},
        {"find_all", "차례대로 눌러 주세요."},
        {"study_hint", "연구 힌트"},
        {"paper_basis", "숫자 계열 기억·생활 절차 훈련 · 관련 연구를 참고했습니다"},
        {"study_now", "잘 보아 두세요."},
        {"study_continue", "화면을 누르거나 스페이스를 누르세요."},
        {"complete", "단계를 마쳤습니다."},
        {"all_complete", "모든 단계를 마쳤습니다."},
        {"next_level", "화면을 누르면 다음 단계로 갑니다."},
        {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
        {"press_i", "I: 게임 안내"},
        {"license_title", "게임 안내"},
        {"press_esc", "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다."},
        {"pick_answer", "차례대로 눌러 주세요."},
        {"correct", "맞았습니다."},
        {"wrong", "차례가 다릅니다. 다시 떠올려 보세요."},
        {"trial_done", "다 하셨습니다."},
    };
    // Must stop the test on a mismatch, because the loop below uses one index for both tables.
    ASSERT_EQ(std::size(catalogue), TRANSLATIONS.size());
    const LanguageManager lang;
    for (std::size_t i = 0; i < TRANSLATIONS.size(); ++i) {
        EXPECT_EQ(TRANSLATIONS[i].first, catalogue[i].first) << "entry " << i;
        EXPECT_EQ(TRANSLATIONS[i].second, catalogue[i].second) << catalogue[i].first;
        // The two checks above pin the table's order and content; this one pins the lookup by key.
        EXPECT_EQ(lang.get_text(catalogue[i].first), catalogue[i].second);
    }
    const std::string_view guide[] = {
        "로미카 안내",
        "",
        "연구 힌트",
        "- 번호를 잠깐 붙들고 차례대로 눌러 내는 일은 작업기억과 절차를 함께 씁니다.",
        "- 37번(하노바)이 머릿속에서 뒤집는다면, 이 게임은 차례를 지켜 내는 쪽입니다.",
        "- 첫 숫자를 누르는 순간 번호가 사라지므로 실제로 전화를 걸 때와 같습니다.",
        "",
        "조작 방법",
        "- 화면 위에 걸어야 할 번호가 나옵니다.",
        "- 숫자판에서 그 번호를 차례로 눌러 주세요.",
        "- 첫 숫자를 누르면 번호가 사라집니다. 나머지는 외워서 누르셔야 합니다.",
        "- 틀리면 알려 드리고, 그 자리에서 다시 이으면 됩니다.",
        "- 시간 제한이 없습니다.",
        "",
        "이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다.",
        "특정 기관의 검사나 프로그램과는 관련이 없습니다.",
        "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.",
    };
    std::string expected;
    // Each line gets its own newline, the last one included, so the guide has to end with a line
    // break, and an empty entry stands for a blank line.
    for (const std::string_view line : guide) {
        expected.append(line).append("\n");
    }
    EXPECT_EQ(lang.get_license_text(), expected);
    EXPECT_EQ(GAME_TITLE, "로미카");
    EXPECT_EQ(lang.get_title(), "로미카");
    EXPECT_EQ(GAME_SUBTITLE, "알려 준 번호를 숫자판에서 차례로 눌러 보세요.");
    EXPECT_EQ(lang.get_subtitle(), "알려 준 번호를 숫자판에서 차례로 눌러 보세요.");
    EXPECT_EQ(PAPER_BASIS, "숫자 계열 기억·생활 절차 훈련 · 관련 연구를 참고했습니다");
    // The trailing space in this text and the next is part of the comparison.
    EXPECT_EQ(LEVEL_SUMMARY, "이번 단계에서 찾은 낱말 ");
    EXPECT_EQ(GAME_TOTAL, "전체 찾은 낱말 ");
}

TEST(Catalogue, unknown_keys_come_back_unchanged) {
    const LanguageManager lang;
    // The lookup is exact: "CORRECT" differs from a real key only in case and "correct " only by a
    // space, yet neither finds the text of "correct".
    for (std::string_view key : {"", "nope", "CORRECT", "correct ", "게임"}) {
        EXPECT_EQ(lang.get_text(key), std::string(key));
    }
}

TEST(Catalogue, every_text_is_ascii_or_precomposed_hangul_with_two_middle_dots) {
    // The names label failures and also tell the PAPER_BASIS constant from the catalogue entry
    // paper_basis, which carries the same text.
    std::vector<std::pair<std::string, std::string_view>> texts = {{"GAME_TITLE", GAME_TITLE},
                                                                   {"GAME_SUBTITLE", GAME_SUBTITLE},
                                                                   {"PAPER_BASIS", PAPER_BASIS},
                                                                   {"LICENSE_TEXT", LICENSE_TEXT}};
    for (const auto& [key, text] : TRANSLATIONS) {
        texts.emplace_back(std::string(key), text);
    }
    int dots_in_basis = 0;
    for (const auto& [name, text] : texts) {
        for (char32_t cp : code_points(text)) {
            const bool ascii = cp < 0x80;
            // U+FFFD lies above this range, so invalid UTF-8 reported by code_points fails the
            // test as well.
            const bool syllable = cp >= 0xAC00 && cp <= 0xD7A3; // not decomposed jamo
            if (cp == 0x00B7) {
                EXPECT_TRUE(name == "PAPER_BASIS" || name == "paper_basis") << name;
                // Only the constant's dots are counted. The catalogue entry repeats them, so
                // counting both would give 4 rather than 2.
                dots_in_basis += name == "PAPER_BASIS" ? 1 : 0;
                continue;
            }
            EXPECT_TRUE(ascii || syllable)
                << name << " has U+" << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
    EXPECT_EQ(dots_in_basis, 2);
}

TEST(LanguageManager, stays_korean_and_toggle_only_says_so) {
    LanguageManager lang;
    EXPECT_EQ(lang.current_language, "ko");
    EXPECT_EQ(lang.get_current_language(), "ko");
    // A toggle between two languages would be back at "ko" after two calls, so the language is
    // checked after each call and not just at the end.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lang.toggle_language(), "한글 안내를 사용합니다.");
        EXPECT_EQ(lang.current_language, "ko");
        EXPECT_EQ(lang.get_current_language(), "ko");
    }
    lang.current_language = "en"; // the answer does not follow the field
    EXPECT_EQ(lang.get_current_language(), "ko");
}

} // namespace
} // namespace romika
