// The JSON text the page receives: escapes, UTF-8 handling, numbers and layout.
#include "json_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace romika {
namespace {

// One value and the exact text it must give. The comparison is character for character, so
// spacing, key order and number format are all fixed by these rows.
struct EncodeCase {
    std::string name;
    JsonValue value;
    std::string expected;

    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
};

class Encoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, writes_the_exact_text) {
    EXPECT_EQ(encode_json(GetParam().value), GetParam().expected);
}

// Builds malformed UTF-8 from separate values. In a literal such as "\x80b" the hex escape would
// swallow the 'b', and a zero byte would end the string early.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

const double INF = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Strings, Encoding,
    ::testing::Values(
        EncodeCase{"empty", "", R"("")"}, EncodeCase{"quote", "say \"hi\"", R"("say \"hi\"")"},
        EncodeCase{"backslash", "a\\b", R"("a\\b")"},
        EncodeCase{"short_escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        EncodeCase{"nul", std::string(1, '\0'), R"("\u0000")"},
        EncodeCase{"controls", "\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        EncodeCase{"vertical_tab", "\v", R"("\u000b")"},
        EncodeCase{"slash_and_printable_edges", "a/b ~", R"("a/b ~")"},
        EncodeCase{"latin", "\xc3\xa9", R"("\u00e9")"}, EncodeCase{"dot", "●", R"("\u25cf")"},
        EncodeCase{"hangul", "맞았습니다.", R"("\ub9de\uc558\uc2b5\ub2c8\ub2e4.")"},
        EncodeCase{"emoji", "\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
        EncodeCase{"first_astral", "\xf0\x90\x80\x80", R"("\ud800\udc00")"},
        EncodeCase{"last_code_point", "\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},
        EncodeCase{"stray_byte", bytes({'a', 0x80, 'b'}), R"("a\ufffdb")"},
        EncodeCase{"invalid_lead", bytes({0xff, 0xfe}), R"("\ufffd\ufffd")"},
        EncodeCase{"cut_short", bytes({0xe2, 0x82, 'A'}), R"("\ufffd\ufffdA")"},
        EncodeCase{"cut_at_end", bytes({'x', 0xf0, 0x9f, 0x98}), R"("x\ufffd\ufffd\ufffd")"},
        EncodeCase{"overlong", bytes({0xc0, 0xaf}), R"("\ufffd\ufffd")"},
        EncodeCase{"overlong_three", bytes({0xe0, 0x80, 0xaf}), R"("\ufffd\ufffd\ufffd")"},
        EncodeCase{"encoded_surrogate", bytes({0xed, 0xa0, 0x80}), R"("\ufffd\ufffd\ufffd")"},
        EncodeCase{"beyond_unicode", bytes({0xf4, 0x90, 0x80, 0x80}),
                   R"("\ufffd\ufffd\ufffd\ufffd")"}),
    [](const auto& info) { return info.param.name; });

// Doubles and integers stay apart in the text: 1.0 keeps its ".0" while 49 has none. Exponents
// have a sign and at least two digits, as in 2.5e-07. NaN and the infinities become null, because
// JSON has no way to write them.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Encoding,
    ::testing::Values(
        EncodeCase{"one_point_two", 1.2, "1.2"}, EncodeCase{"one_point_one", 1.1, "1.1"},
        EncodeCase{"tenth", 0.1, "0.1"}, EncodeCase{"huge", 1e300, "1e+300"},
        EncodeCase{"integral_double", 1.0, "1.0"}, EncodeCase{"zero_double", 0.0, "0.0"},
        EncodeCase{"negative_zero", -0.0, "-0.0"}, EncodeCase{"negative", -2.5, "-2.5"},
        EncodeCase{"sum_of_tenths", 0.1 + 0.2, "0.30000000000000004"},
        EncodeCase{"small", 2.5e-7, "2.5e-07"}, EncodeCase{"big_whole", 1e16, "1e+16"},
        EncodeCase{"mixed", 123456.789, "123456.789"},
        EncodeCase{"largest", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        EncodeCase{"denormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
        EncodeCase{"nan", std::nan(""), "null"}, EncodeCase{"infinity", INF, "null"},
        EncodeCase{"minus_infinity", -INF, "null"}, EncodeCase{"int_zero", 0, "0"},
        EncodeCase{"int", 49, "49"}, EncodeCase{"negative_int", -7, "-7"},
        EncodeCase{"int64_min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        EncodeCase{"int64_max", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}),
    [](const auto& info) { return info.param.name; });

// Members come out in the order they were given, not sorted. The blank after each comma and colon
// matters too, since other tests search the record for pieces such as "modalKicker": "GUIDE". In
// the mixed array "a" must stay a string, although a C string pointer could also convert to a
// bool.
INSTANTIATE_TEST_SUITE_P(
    Structures, Encoding,
    ::testing::Values(EncodeCase{"null", nullptr, "null"},
                      EncodeCase{"booleans", JsonArray{true, false}, "[true, false]"},
                      EncodeCase{"empty_array", JsonArray{}, "[]"},
                      EncodeCase{"empty_object", JsonObject{}, "{}"},
                      EncodeCase{"mixed_array", JsonArray{1, "a", true, nullptr, 1.5},
                                 R"([1, "a", true, null, 1.5])"},
                      EncodeCase{"members_keep_their_order",
                                 JsonObject{{"z", 1}, {"a", 2}, {"m", 3}},
                                 R"({"z": 1, "a": 2, "m": 3})"},
                      EncodeCase{"nested",
                                 JsonObject{{"a", JsonArray{1, JsonObject{{"b", JsonArray{}}}}},
                                            {"c", JsonObject{}}},
                                 R"({"a": [1, {"b": []}], "c": {}})"},
                      EncodeCase{"escaped_key", JsonObject{{"k\"\xea\xb0\x80", "v\n"}},
                                 R"({"k\"\uac00": "v\n"})"}),
    [](const auto& info) { return info.param.name; });

// In rising order no lead byte is followed by a continuation byte (0xC2 is followed by 0xC3), so
// the upper half of the loop is entirely malformed. The valid Hangul and emoji added after it
// check that decoding recovers.
TEST(JsonText, every_byte_value_comes_out_as_printable_ascii) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    all += "이 번호로 걸어 주세요\n1234 - 5678 ● 😀";
    const std::string text = encode_json(JsonObject{{"text", all}, {"list", JsonArray{all}}});
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The range also rules out raw line breaks and DEL (0x7F), which must appear as escapes.
        ASSERT_GE(byte, 0x20) << text;
        ASSERT_LE(byte, 0x7E) << text;
    }
}

// Random bit patterns reach the whole exponent range, from denormals to the largest values, which
// evenly spread numbers would hardly touch. The fixed seed gives the same values on each run, so a
// failure can be repeated.
TEST(JsonText, doubles_read_back_exactly_and_no_shorter_form_would) {
    std::mt19937_64 rng(2024);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits_value = rng();
        double value = 0;
        std::memcpy(&value, &bits_value, sizeof value);
        // NaN and the infinities are written as null, which cannot be read back as a number.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = encode_json(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // One significant digit fewer must not read back as the same value.
        const std::string mantissa = text.substr(0, text.find('e'));
        // Counts the significant digits before any exponent: the sign, the point and leading zeros
        // are left out, so "-0.0012" has 2.
        int digits = 0;
        bool leading = true;
        for (char c : mantissa) {
            if (c >= '1' && c <= '9') {
                leading = false;
            }
            if (c >= '0' && c <= '9' && !leading) {
                ++digits;
            }
        }
        // A single digit cannot be shortened. A text ending in ".0" is passed over because that
        // zero is only there to mark a double and would be counted as a digit: "120.0" counts 4
        // though 2 are enough. "1.05" is still checked, as its ".0" is not at the end.
        if (digits > 1 && text.find(".0") + 2 != text.size()) {
            char shorter[400];
            // For 0.1 + 0.2 the text has 17 digits; with 16 it would print as 0.3, which reads
            // back as a different double.
            std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
            ASSERT_NE(std::strtod(shorter, nullptr), value) << text;
        }
    }
}

// `expected` also serves as the printed name of a case in failure messages.
struct JsNumberCase {
    double value;
    std::string expected;

    friend void PrintTo(const JsNumberCase& c, std::ostream* os) { *os << c.expected; }
};

class JsNumberText : public ::testing::TestWithParam<JsNumberCase> {};

TEST_P(JsNumberText, matches_what_the_page_would_write) {
    EXPECT_EQ(js_number_text(GetParam().value), GetParam().expected);
}

// These are JavaScript's own number forms and differ from encode_json: 1 has no ".0", 1e-7 has no
// padded exponent, -0.0 loses its sign, and the infinities are written out. The neighbouring pairs
// fix where the exponent form starts: 1e20 is written in full but 1e21 is not, and 0.000001 is
// plain while 1e-7 is not.
INSTANTIATE_TEST_SUITE_P(
    Values, JsNumberText,
    ::testing::Values(JsNumberCase{1, "1"}, JsNumberCase{2, "2"}, JsNumberCase{-2, "-2"},
                      JsNumberCase{100, "100"}, JsNumberCase{1.5, "1.5"}, JsNumberCase{0.1, "0.1"},
                      JsNumberCase{-0.5, "-0.5"}, JsNumberCase{123456789.125, "123456789.125"},
                      JsNumberCase{1e20, "100000000000000000000"}, JsNumberCase{1e21, "1e+21"},
                      JsNumberCase{1.5e300, "1.5e+300"}, JsNumberCase{0.000001, "0.000001"},
                      JsNumberCase{1e-7, "1e-7"}, JsNumberCase{1.25e-7, "1.25e-7"},
                      JsNumberCase{-0.0, "0"}, JsNumberCase{INF, "Infinity"},
                      JsNumberCase{-INF, "-Infinity"}, JsNumberCase{std::nan(""), "NaN"}));

// printf writes the C locale's decimal point; the page reads only a '.'. The test needs a
// locale with a decimal comma (scripts/setup.sh makes de_DE.UTF-8; Windows has German built in).
TEST(JsonText, numbers_use_a_dot_whatever_the_c_locale) {
    const char* chosen = nullptr;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"}) {
        // setlocale returns null and changes nothing when a locale is not installed, so the names
        // can simply be tried in turn.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                chosen = name;
                break;
            }
            // A locale that exists but has no decimal comma is of no use here. It is undone at
            // once, so that the test does not fail below with that locale still set for the whole
            // process.
            std::setlocale(LC_NUMERIC, "C");
        }
    }
    ASSERT_NE(chosen, nullptr) << "no locale with a decimal comma is installed (scripts/setup.sh "
                                  "makes de_DE.UTF-8)";
    char printed[16];
    // This is the control: if printf itself wrote a point, the checks on the two encoders would
    // pass without showing anything.
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    const std::string lineheight = encode_json(JsonArray{1.1, 1.0, 2.5e-7, -0.5});
    const std::string page_word = js_number_text(1.5);
    // The locale applies to the whole process, so it is put back before anything is compared. The
    // results are already stored as text by then and no longer depend on it.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(printed, "1,5") << chosen << ": the locale really writes a comma";
    EXPECT_EQ(lineheight, "[1.1, 1.0, 2.5e-07, -0.5]") << chosen;
    EXPECT_EQ(page_word, "1.5") << chosen;
}

} // namespace
} // namespace romika
