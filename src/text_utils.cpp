/*
 * Decodes UTF-8 one code point at a time, and finds and trims Unicode white space on top of that.
 * `trim_end` asks `white_space_at` at successive positions, which decodes with `decode_utf8` and
 * tests the result with `is_white_space`; bytes that do not decode count as text. No state is kept
 * between calls.
 */
#include "text_utils.hpp"

#include <charconv>
#include <iterator>

namespace romika {

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `pos` must be below `text.size()`: this read comes before the length check.
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;  // the range of the second byte, which rules out overlong forms,
    unsigned char high = 0xBF; // surrogates and values above U+10FFFF
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED A0 80 would be U+D800, the first surrogate, so after ED the second byte stops at 9F.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        return std::nullopt;
    }
    const unsigned char second = byte(pos + 1);
    if (second < low || second > high) {
        return std::nullopt;
    }
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC, the euro sign.
    cp = (cp << 6) | (second & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return cp;
}

bool is_white_space(char32_t c) {
    switch (c) {
    case U' ':
    case U'\t':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\n':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::size_t white_space_at(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    const std::optional<char32_t> c = decode_utf8(text, end);
    return c && is_white_space(*c) ? end - pos : 0;
}

void trim_end(std::string& text) {
    // White space is found from the front, so that a multi-byte one at the end is seen whole.
    std::size_t keep = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t space = white_space_at(text, pos);
        if (space == 0) {
            // One byte, not one character: a continuation byte does not decode on its own, so
            // `keep` still ends after the whole character.
            ++pos;
            keep = pos;
        } else {
            pos += space;
        }
    }
    text.resize(keep);
}

void append_number(std::string& text, long long value) {
    char digits[24];
    // The longest value, -9223372036854775808, takes 20 characters, so 24 are enough and the error
    // code is not looked at.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text.append(digits, end);
}

} // namespace romika
