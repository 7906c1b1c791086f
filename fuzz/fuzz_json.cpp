// The JSON encoder on any text: the result is one line of printable ASCII that a strict JSON
// string parser reads back to the same characters, where every byte that does not belong to
// a well-formed UTF-8 sequence has become U+FFFD. The first eight bytes, read as a double,
// check the number form: the shortest text that reads back as the same value, or null.

#include "json_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_json: %s: %s\n", what, detail.c_str());
    std::abort();
}

// ---- What the text holds, by the Unicode standard's table of well-formed UTF-8 --------------

// The code point of the well-formed sequence at `pos` and its length, or nothing.
std::optional<std::pair<char32_t, std::size_t>> well_formed_at(std::string_view s,
                                                               std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const std::size_t left = s.size() - pos;
    const unsigned char b0 = b(0);
    if (b0 <= 0x7F) {
        return std::pair<char32_t, std::size_t>{b0, 1};
    }
    const auto in = [](unsigned char v, unsigned char lo, unsigned char hi) {
        return v >= lo && v <= hi;
    };
    if (in(b0, 0xC2, 0xDF)) {
        if (left >= 2 && in(b(1), 0x80, 0xBF)) {
            return std::pair<char32_t, std::size_t>{((b0 & 0x1Fu) << 6) | (b(1) & 0x3Fu), 2};
        }
        return std::nullopt;
    }
    if (in(b0, 0xE0, 0xEF)) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (left >= 3 && in(b(1), lo, hi) && in(b(2), 0x80, 0xBF)) {
            return std::pair<char32_t, std::size_t>{
                ((b0 & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu), 3};
        }
        return std::nullopt;
    }
    if (in(b0, 0xF0, 0xF4)) {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (left >= 4 && in(b(1), lo, hi) && in(b(2), 0x80, 0xBF) && in(b(3), 0x80, 0xBF)) {
            return std::pair<char32_t, std::size_t>{((b0 & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) |
                                                        ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu),
                                                    4};
        }
    }
    return std::nullopt;
}

// The characters the page is to receive: well-formed sequences as themselves, every other
// byte as U+FFFD.
std::u32string expected_characters(std::string_view s) {
    std::u32string out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (const auto seq = well_formed_at(s, pos)) {
            out += seq->first;
            pos += seq->second;
        } else {
            out += U'\uFFFD';
            ++pos;
        }
    }
    return out;
}

// ---- A strict parser for one JSON string in the encoder's canonical form --------------------

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1; // upper-case digits are not the encoder's form
}

// Parses the string that starts at `pos`; leaves `pos` after its closing quote.
std::u32string parse_string(const std::string& json, std::size_t& pos) {
    if (pos >= json.size() || json[pos] != '"') {
        fail("no opening quote", json);
    }
    ++pos;
    std::u32string out;
    std::optional<unsigned> high; // a high surrogate waiting for its low half
    while (true) {
        if (pos >= json.size()) {
            fail("unterminated string", json);
        }
        const char c = json[pos++];
        unsigned unit = 0;
        bool from_u = false;
        if (c == '"') {
            if (high) {
                fail("high surrogate at the end", json);
            }
            return out;
        }
        if (c == '\\') {
            if (pos >= json.size()) {
                fail("dangling backslash", json);
            }
            const char e = json[pos++];
            switch (e) {
            case '"':
                unit = '"';
                break;
            case '\\':
                unit = '\\';
                break;
            case 'b':
                unit = '\b';
                break;
            case 'f':
                unit = '\f';
                break;
            case 'n':
                unit = '\n';
                break;
            case 'r':
                unit = '\r';
                break;
            case 't':
                unit = '\t';
                break;
            case 'u': {
                if (pos + 4 > json.size()) {
                    fail("short \\u escape", json);
                }
                for (int i = 0; i < 4; ++i) {
                    const int v = hex_value(json[pos++]);
                    if (v < 0) {
                        fail("\\u escape not in four lower-case hex digits", json);
                    }
                    unit = unit * 16 + static_cast<unsigned>(v);
                }
                from_u = true;
                break;
            }
            default:
                fail("escape the encoder does not write", json);
            }
        } else {
            unit = static_cast<unsigned char>(c);
        }
        if (from_u) {
            // Canonical form: printable ASCII raw, the seven named escapes by name.
            if ((unit >= 32 && unit <= 126) || unit == '\b' || unit == '\f' || unit == '\n' ||
                unit == '\r' || unit == '\t') {
                fail("\\u escape for a character with a shorter form", json);
            }
        }
        if (high) {
            if (!from_u || unit < 0xDC00 || unit > 0xDFFF) {
                fail("high surrogate without its low half", json);
            }
            out += static_cast<char32_t>(0x10000 + ((*high - 0xD800) << 10) + (unit - 0xDC00));
            high.reset();
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            fail("lone low surrogate", json);
        }
        out += static_cast<char32_t>(unit);
    }
}

void expect_ascii_line(const std::string& json) {
    for (const char c : json) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            fail("byte outside printable ASCII", json);
        }
    }
}

void check_text(const std::string& text) {
    const std::string json = romika::encode_json(romika::JsonValue(text));
    expect_ascii_line(json);
    std::size_t pos = 0;
    const std::u32string decoded = parse_string(json, pos);
    if (pos != json.size()) {
        fail("text after the string", json);
    }
    if (decoded != expected_characters(text)) {
        fail("string did not read back", json);
    }

    // The same text inside an array and as an object's key and value.
    using romika::JsonArray;
    using romika::JsonObject;
    using romika::JsonValue;
    const std::string in_array = romika::encode_json(JsonValue(JsonArray{text, 7, text}));
    if (in_array != "[" + json + ", 7, " + json + "]") {
        fail("array form", in_array);
    }
    const std::string in_object = romika::encode_json(JsonValue(JsonObject{{text, text}}));
    if (in_object != "{" + json + ": " + json + "}") {
        fail("object form", in_object);
    }
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    if (i < t.size() && t[i] == '-') {
        ++i;
    }
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (digits() == 0) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == t.size();
}

int significant_digits(std::string_view t) {
    std::string mantissa;
    for (const char c : t.substr(0, t.find_first_of("eE"))) {
        if (c >= '0' && c <= '9') {
            mantissa += c;
        }
    }
    const std::size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) {
        return 1;
    }
    const std::size_t last = mantissa.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

void check_number(double value) {
    const std::string json = romika::encode_json(romika::JsonValue(value));
    if (!std::isfinite(value)) {
        if (json != "null") {
            fail("a non-finite number is not null", json);
        }
        return;
    }
    if (!is_json_number(json)) {
        fail("not a JSON number", json);
    }
    if (std::strtod(json.c_str(), nullptr) != value) {
        fail("number did not read back", json);
    }
    const int digits = significant_digits(json);
    if (digits > 1) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
        if (std::strtod(shorter, nullptr) == value) {
            fail("a shorter form reads back too", json + " vs " + shorter);
        }
    }

    // The page's text form of a number (action words): reads back, and is JavaScript's.
    const std::string js = romika::js_number_text(value);
    if (std::strtod(js.c_str(), nullptr) != value) {
        fail("js_number_text did not read back", js);
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e21 &&
        js.find_first_of(".e") != std::string::npos) {
        fail("js_number_text of a whole number below 1e21 is not plain digits", js);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_text(text);
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        check_number(value);
    }
    return 0;
}
