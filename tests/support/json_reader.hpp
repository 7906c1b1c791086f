// A small JSON reader for the tests' fixture files: null, booleans, whole numbers, strings
// (with \u escapes), arrays and objects. A malformed file fails the test that reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace romika::testing {

// Turns JSON text into a tree of Json values by recursive descent. JsonParser::parse reads one
// value, and parse_value calls itself for the elements of arrays and the members of objects, while
// a single read position, pos_, moves forward through the text. In a Json, kind tells which of the
// value fields was filled; the others keep their defaults. A call to fail throws out of the whole
// parse, so the caller then gets no half-read tree.
struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    bool is_null() const { return kind == Kind::null; }
    // Throws for a missing member instead of giving a null, so a misspelt name stops the test. A
    // value of another kind has an empty map and throws too. The reference lasts only as long as
    // this value.
    const Json& operator[](const std::string& key) const {
        const auto found = object.find(key);
        if (found == object.end()) {
            throw std::runtime_error("no member " + key);
        }
        return found->second;
    }
    bool has(const std::string& key) const { return object.contains(key); }
    // A JSON null becomes nullopt, which keeps it apart from the number 0.
    std::optional<std::int64_t> optional_number() const {
        return is_null() ? std::nullopt : std::optional<std::int64_t>(number);
    }
};

class JsonParser {
  public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json parse() {
        Json value = parse_value();
        skip_space();
        // Only whitespace may follow the value: "1 2" fails at byte 2.
        if (pos_ != text_.size()) {
            fail("text after the value");
        }
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON at byte " + std::to_string(pos_) + ": " + what);
    }
    void skip_space() {
        while (pos_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
    }
    // Moves past word only if the text goes on with it, and otherwise leaves pos_ alone, so that
    // callers can try one alternative after another. Near the end substr gives a shorter piece,
    // which compares unequal.
    bool take(std::string_view word) {
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    void expect(char c) {
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != c) {
            fail(std::string("expected ") + c);
        }
        ++pos_;
    }

    Json parse_value() {
        skip_space();
        Json value;
        if (take("null")) {
            return value;
        }
        if (take("true") || take("false")) {
            value.kind = Json::Kind::boolean;
            // pos_ is just past the word, so its last two letters decide: "ue" gives true, "se"
            // gives false.
            value.boolean = text_[pos_ - 1] == 'e' && text_[pos_ - 2] == 'u';
            return value;
        }
        if (pos_ >= text_.size()) {
            fail("value expected");
        }
        const char c = text_[pos_];
        if (c == '"') {
            value.kind = Json::Kind::string;
            value.string = parse_string();
        } else if (c == '[') {
            value.kind = Json::Kind::array;
            ++pos_;
            skip_space();
            if (!take("]")) {
                // The empty array is dealt with above, so a value must follow the bracket and each
                // comma: "[1,]" fails with "not a value".
                do {
                    value.array.push_back(parse_value());
                    skip_space();
                } while (take(","));
                expect(']');
            }
        } else if (c == '{') {
            value.kind = Json::Kind::object;
            ++pos_;
            skip_space();
            if (!take("}")) {
                do {
                    skip_space();
                    std::string key = parse_string();
                    expect(':');
                    // When a key is repeated, the later value replaces the earlier one.
                    value.object[key] = parse_value();
                    skip_space();
                } while (take(","));
                expect('}');
            }
        } else {
            value.kind = Json::Kind::number;
            const bool negative = take("-");
            const std::size_t start = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                value.number = value.number * 10 + (text_[pos_++] - '0');
            }
            // With no digit read, this is no number either. For "1.5" reading stops after the 1,
            // and the caller then fails on the dot.
            if (pos_ == start) {
                fail("not a value");
            }
            value.number = negative ? -value.number : value.number;
        }
        return value;
    }

    std::string parse_string() {
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            fail("string expected");
        }
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) {
                fail("unterminated string");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = text_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
                pos_ += 4;
                if (code >= 0xD800 && code < 0xDC00 && take("\\u")) {
                    const unsigned low =
                        std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
                    pos_ += 4;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, code);
                break;
            }
            default:
                out += e; // \" \\ \/
                break;
            }
        }
    }

    // The first byte's high bits tell the length of the sequence, and each later byte carries six
    // bits: U+AC00 becomes EA B0 80.
    static void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Only a view: the text must outlive the parser, whereas the Json values hold their own copies
    // of the strings.
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace romika::testing
