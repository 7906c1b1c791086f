// The Korean text catalogue and the guide text.
#include "language.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace romika {
namespace {

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            lines.emplace_back(text.substr(begin));
            break;
        }
        lines.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Decodes UTF-8; an invalid sequence yields U+FFFD, which no text of the game contains.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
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
            extra = text.size(); // a stray continuation byte
        }
        if (i + extra >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(valid ? cp : 0xFFFD);
        i += extra + 1;
    }
    return out;
}

TEST(Catalogue, holds_the_twenty_three_keys_in_order_each_once) {
    const std::vector<std::string> keys = {
        "press_space", "controls",     "level",      "question",    "score",     "found",
        "misses",      "find_all",     "study_hint", "paper_basis", "study_now", "study_continue",
        "complete",    "all_complete", "next_level", "menu",        "press_i",   "license_title",
        "press_esc",   "pick_answer",  "correct",    "wrong",       "trial_done"};
    std::vector<std::string> actual;
    for (const auto& [key, text] : TRANSLATIONS) {
        actual.emplace_back(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    EXPECT_EQ(actual, keys);
}

TEST(Catalogue, texts_other_screens_rely_on_are_exact) {
    const LanguageManager lang;
    EXPECT_EQ(lang.get_text("correct"), "맞았습니다.");
    EXPECT_EQ(lang.get_text("wrong"), "차례가 다릅니다. 다시 떠올려 보세요.");
    EXPECT_EQ(lang.get_text("trial_done"), "다 하셨습니다.");
    EXPECT_EQ(lang.get_text("level"), "단계");
    EXPECT_EQ(lang.get_text("question"), "문항");
    EXPECT_EQ(lang.get_text("press_i"), "I: 게임 안내");
    EXPECT_EQ(lang.get_title(), "로미카");
}

TEST(Catalogue, shared_texts_are_identical_where_they_coincide) {
    const LanguageManager lang;
    EXPECT_EQ(lang.get_text("paper_basis"), std::string(PAPER_BASIS));
    EXPECT_EQ(lang.get_text("find_all"), lang.get_text("pick_answer"));
    EXPECT_EQ(lang.get_text("controls"), lang.get_subtitle());
    EXPECT_EQ(lang.get_subtitle(), std::string(GAME_SUBTITLE));
    EXPECT_EQ(lang.get_text("study_hint"), split_lines(lang.get_license_text())[2]);
}

TEST(Catalogue, unknown_keys_come_back_unchanged) {
    const LanguageManager lang;
    for (std::string_view key : {"", "nope", "CORRECT", "correct ", "게임"}) {
        EXPECT_EQ(lang.get_text(key), std::string(key));
    }
}

TEST(Catalogue, every_text_is_ascii_or_precomposed_hangul_with_two_middle_dots) {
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
            const bool syllable = cp >= 0xAC00 && cp <= 0xD7A3; // not decomposed jamo
            if (cp == 0x00B7) {
                EXPECT_TRUE(name == "PAPER_BASIS" || name == "paper_basis") << name;
                dots_in_basis += name == "PAPER_BASIS" ? 1 : 0;
                continue;
            }
            EXPECT_TRUE(ascii || syllable)
                << name << " has U+" << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
    EXPECT_EQ(dots_in_basis, 2);
}

TEST(GuideText, has_seventeen_lines_each_ended_by_a_line_break) {
    const std::string text(LanguageManager().get_license_text());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 17u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool should_be_empty = i == 1 || i == 6 || i == 13;
        EXPECT_EQ(lines[i].empty(), should_be_empty) << "line " << i + 1;
    }
    EXPECT_EQ(lines[0], "로미카 안내");
    EXPECT_EQ(lines[7], "조작 방법");
    EXPECT_THAT(lines[16], ::testing::HasSubstr("RESEARCH_BASIS.md"));
}

TEST(LanguageManager, stays_korean_and_toggle_only_says_so) {
    LanguageManager lang;
    EXPECT_EQ(lang.current_language, "ko");
    EXPECT_EQ(lang.get_current_language(), "ko");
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
