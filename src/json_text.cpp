/*
 * Turns a JsonValue tree into one line of JSON, and a lone double into the text JavaScript would
 * show for it. append_value walks the tree depth first and hands strings and doubles to their own
 * writers, all of which append to one output string, so nothing is joined afterwards. Both number
 * paths share shortest_printf, which searches for the shortest digits; they part in how they lay
 * those digits out and in how they treat NaN and infinities. The decimal point of the C locale is
 * either replaced or filtered out before text leaves here.
 */
#include "json_text.hpp"

#include "text_utils.hpp"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace romika {

namespace {

void append_hex4(std::string& out, unsigned unit) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += HEX[(unit >> shift) & 0xF];
    }
}

// The loop relies on decode_utf8 moving `pos` past a character it could decode; only the failure
// branch steps by hand, one byte at a time, so decoding resumes at the very next byte.
void append_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::optional<char32_t> decoded = decode_utf8(text, pos);
        if (!decoded) {
            // A stray byte: the replacement character keeps the output valid JSON.
            append_hex4(out, 0xFFFD);
            ++pos;
            continue;
        }
        const char32_t cp = *decoded;
        switch (cp) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        default:
            // The remaining control characters and 127 miss this range and are escaped below.
            if (cp >= 32 && cp <= 126) {
                out += static_cast<char>(cp);
            } else if (cp <= 0xFFFF) {
                append_hex4(out, static_cast<unsigned>(cp));
            } else {
                // A surrogate pair carries the 20 bits left after subtracting 0x10000, ten in each
                // half: U+1F600 leaves 0xF600, which gives d83d and de00.
                const unsigned v = static_cast<unsigned>(cp) - 0x10000;
                append_hex4(out, 0xD800 + (v >> 10));
                append_hex4(out, 0xDC00 + (v & 0x3FF));
            }
        }
    }
    out += '"';
}

// printf writes the decimal point of the C locale; the page needs a '.'.
std::string with_dot(std::string text) {
    // The point may be longer than one byte in some locales, hence the measured length rather than
    // a single character swap.
    const char* point = std::localeconv()->decimal_point;
    const std::size_t length = point != nullptr ? std::strlen(point) : 0;
    if (length == 0 || (length == 1 && point[0] == '.')) {
        return text;
    }
    const std::size_t at = text.find(point);
    // Text such as "1e+20" has no point to replace.
    if (at == std::string::npos) {
        return text;
    }
    std::string dotted(text, 0, at);
    dotted += '.';
    dotted.append(text, at + length);
    return dotted;
}

// The fewest significant digits (1 to 17) that read back as `value`, printed with `format`
// (which takes a precision). strtod reads in the same locale as snprintf wrote.
std::string shortest_printf(double value, const char* format, int offset) {
    // Ample room: 17 digits with sign, point and a three-digit exponent take 24 characters.
    char buffer[64];
    // %g counts significant digits but %e counts those after the point, so `offset` is 0 for the
    // first and 1 for the second. Seventeen digits identify every finite double, so the search
    // succeeds at the latest there; 0.1 already stops at one digit. NaN equals nothing and has to
    // be handled before the call.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, format, digits - offset, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::string text = with_dot(shortest_printf(value, "%.*g", 0));
    // Looks for '.', so it must follow with_dot. 123.0 prints as "123" and gains ".0", while 100.0
    // already reads back from "1e+02" and stays so.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0"; // a float stays recognisable as one, as 1.0 rather than 1
    }
    out += text;
}

// Recurses once per nesting level. The types are matched exactly, so a bool is never written as a
// number, and the final branch is left for JsonObject. Members with the same key are all written.
void append_value(std::string& out, const JsonValue& json) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                append_double(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                append_string(out, v);
            } else if constexpr (std::is_same_v<T, JsonArray>) {
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) {
                        out += ", ";
                    }
                    append_value(out, v[i]);
                }
                out += ']';
            } else {
                out += '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) {
                        out += ", ";
                    }
                    append_string(out, v[i].first);
                    out += ": ";
                    append_value(out, v[i].second);
                }
                out += '}';
            }
        },
        json.value);
}

} // namespace

std::string encode_json(const JsonValue& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string js_number_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return "0"; // -0 included
    }
    // Shortest digits in exponent form: d[.ddd]e±x, whatever the locale's decimal point.
    const std::string raw = shortest_printf(std::fabs(value), "%.*e", 1);
    // Finite values printed with %e always contain an 'e'. Keeping only the digits before it also
    // discards the point, whatever its bytes.
    const std::size_t e_at = raw.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e_at; ++i) {
        if (raw[i] >= '0' && raw[i] <= '9') {
            digits += raw[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int k = static_cast<int>(digits.size());
    // For 1234.5 the raw text is 1.2345e+03, so the digits are "12345", k is 5 and n is 4.
    const int n = std::atoi(raw.c_str() + e_at + 1) + 1; // the decimal point follows n digits

    std::string text = value < 0 ? "-" : "";
    // Appended piece by piece: g++ 12 warns wrongly about the temporaries of a + chain here.
    if (k <= n && n <= 21) {
        text += digits;
        // Whole numbers are padded with zeros: 1500 has digits "15" and n = 4, so two are added.
        // 1e20 has n = 21 and is still written out; 1e21 goes to the exponent form.
        text.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text.append(digits, 0, static_cast<std::size_t>(n));
        text += '.';
        text.append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00123 has n = -2 and gets two zeros after the point. 0.000001 (n = -5) is the smallest
        // power of ten written this way.
        text += "0.";
        text.append(static_cast<std::size_t>(-n), '0');
        text += digits;
    } else {
        // 1.5e-7 has n = -6 and ends here as "1.5e-7". The exponent's sign is written separately,
        // so only its magnitude follows.
        text += digits[0];
        if (k > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += n - 1 >= 0 ? "e+" : "e-";
        text += std::to_string(std::abs(n - 1));
    }
    return text;
}

} // namespace romika
