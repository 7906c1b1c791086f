// JSON text as the hosting page receives it: one line, members in the order they were added.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace romika {

// A JSON value whose objects keep their members in the order they were added.
struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, JsonArray, JsonObject>
        value;

    JsonValue() : value(nullptr) {}
    JsonValue(std::nullptr_t) : value(nullptr) {}
    JsonValue(bool b) : value(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T n) : value(static_cast<std::int64_t>(n)) {}
    JsonValue(double d) : value(d) {}
    JsonValue(std::string s) : value(std::move(s)) {}
    JsonValue(std::string_view s) : value(std::string(s)) {}
    JsonValue(const char* s) : value(std::string(s != nullptr ? s : "")) {}
    JsonValue(JsonArray a) : value(std::move(a)) {}
    JsonValue(JsonObject o) : value(std::move(o)) {}
};

// One line of JSON text: ", " and ": " as separators, no other whitespace; strings in pure
// ASCII with \uXXXX escapes (surrogate pairs above U+FFFF; each byte that is not valid UTF-8
// becomes \ufffd); fractional numbers in the shortest form that reads back as the same double,
// independent of the C locale; NaN and infinities, which JSON cannot express, as null.
std::string encode_json(const JsonValue& value);

// A double as JavaScript's String(number) writes it: 2 -> "2", 1.5 -> "1.5", 1e21 -> "1e+21".
std::string js_number_text(double value);

} // namespace romika
