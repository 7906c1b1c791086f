// Small text helpers shared by the logic, the drawing and the web code: UTF-8 decoding, white
// space, and decimal numbers appended in place.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace romika {

// Decodes the UTF-8 sequence at `pos` and advances `pos` past it. Nothing (and `pos` unmoved)
// when the byte there does not start a well-formed sequence: overlong forms, surrogates and
// values above U+10FFFF are not well-formed.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

// Unicode white space: the ASCII blanks, NEL, no-break space, the spaces of U+2000 to U+200A,
// the line and paragraph separators and the other space characters.
bool is_white_space(char32_t c);

// Length in bytes of the white-space character at `pos`, 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t pos);

// Removes white space from the end of `text`.
void trim_end(std::string& text);

// Appends `value` in decimal, without a temporary string.
void append_number(std::string& text, long long value);

// Integer division rounded toward minus infinity, as the layouts halve negative sizes.
constexpr int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace romika
