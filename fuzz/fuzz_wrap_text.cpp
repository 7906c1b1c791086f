// Word wrapping on any text and width, with a font of known glyph widths: every line feed ends
// a line, the words of each paragraph come back whole and in order, one space apart; a line
// is wider than the limit only when it is a single word; and no line could have taken the
// next line's first word.

#include "senior_helpers.hpp"
#include "ui_font.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_wrap_text: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Widths by byte: a space 4, ASCII 5 to 9 by character, every byte of a multi-byte character
// 7 (a Hangul syllable is 21).
class MeasuringFont final : public romika::FontMetrics {
  public:
    int text_width(std::string_view text) const override {
        int width = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            width += byte == ' ' ? 4 : byte < 0x80 ? 5 + byte % 5 : 7;
        }
        return width;
    }
    int line_spacing() const override { return 20; }
};

// The canonical UTF-8 forms of Unicode's White_Space characters.
const std::vector<std::string>& white_space_forms() {
    static const std::vector<std::string> forms = [] {
        std::vector<std::string> list;
        const auto utf8 = [](char32_t c) {
            std::string s;
            if (c < 0x80) {
                s += static_cast<char>(c);
            } else if (c < 0x800) {
                s += static_cast<char>(0xC0 | (c >> 6));
                s += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                s += static_cast<char>(0xE0 | (c >> 12));
                s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (c & 0x3F));
            }
            return s;
        };
        for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029,
                           0x202F, 0x205F, 0x3000}) {
            list.push_back(utf8(c));
        }
        for (char32_t c = 0x2000; c <= 0x200A; ++c) {
            list.push_back(utf8(c));
        }
        return list;
    }();
    return forms;
}

std::size_t white_space_length(std::string_view text, std::size_t pos) {
    for (const std::string& form : white_space_forms()) {
        if (text.substr(pos, form.size()) == form) {
            return form.size();
        }
    }
    return 0;
}

std::vector<std::string> words_of(std::string_view paragraph) {
    std::vector<std::string> words;
    std::string word;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
        if (const std::size_t n = white_space_length(paragraph, pos)) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
            pos += n;
        } else {
            word += paragraph[pos++];
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> split_spaces(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = line.find(' ', start);
        parts.push_back(line.substr(start, space - start));
        if (space == std::string::npos) {
            return parts;
        }
        start = space + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // -512 to 511 pixels: limits below any word, around a few words, and above whole texts.
    const int max_width = static_cast<std::int16_t>(data[0] | (data[1] << 8)) / 64;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const MeasuringFont font;

    const std::vector<std::string> lines = romika::wrap_text(text, font, max_width);
    if (lines.empty()) {
        fail("no lines", text);
    }

    std::size_t next_line = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view paragraph =
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        const std::vector<std::string> words = words_of(paragraph);

        if (words.empty()) {
            if (next_line >= lines.size() || !lines[next_line].empty()) {
                fail("a paragraph without words is not one empty line", text);
            }
            ++next_line;
        } else {
            std::size_t taken = 0;
            std::size_t first_line = next_line;
            while (taken < words.size()) {
                if (next_line >= lines.size()) {
                    fail("words lost", text);
                }
                const std::string& line = lines[next_line];
                const std::vector<std::string> parts = split_spaces(line);
                for (const std::string& part : parts) {
                    if (taken >= words.size() || part != words[taken]) {
                        fail("a word broken, changed, reordered or spaced wrongly", line);
                    }
                    ++taken;
                }
                if (parts.size() > 1 && font.text_width(line) > max_width) {
                    fail("a line of several words wider than the limit", line);
                }
                ++next_line;
            }
            // Greedy: each line ends only where the next word would not have fitted.
            for (std::size_t i = first_line; i + 1 < next_line; ++i) {
                const std::string next_word = split_spaces(lines[i + 1]).front();
                if (font.text_width(lines[i] + " " + next_word) <= max_width) {
                    fail("a line ended although the next word fitted", lines[i]);
                }
            }
        }

        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (next_line != lines.size()) {
        fail("more lines than the paragraphs and words account for", text);
    }
    return 0;
}
