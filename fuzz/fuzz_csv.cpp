// The session file's CSV writer on any fields: a strict RFC 4180 reader gets exactly the same
// fields back from `csv_row`, as one record ended by CR LF, and from each `csv_field` alone;
// a field is quoted exactly when it holds a comma, a double quote, CR or LF.

#include "shared_session_logger.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_csv: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool needs_quotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// One field starting at `pos`; leaves `pos` on the separator or line end after it.
std::string read_field(const std::string& text, std::size_t& pos, bool& quoted) {
    std::string field;
    quoted = pos < text.size() && text[pos] == '"';
    if (!quoted) {
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\r') {
            if (text[pos] == '"' || text[pos] == '\n') {
                fail("a quote or line feed in an unquoted field", text);
            }
            field += text[pos++];
        }
        return field;
    }
    ++pos;
    while (true) {
        if (pos >= text.size()) {
            fail("unterminated quoted field", text);
        }
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                field += '"';
                pos += 2;
                continue;
            }
            ++pos;
            return field;
        }
        field += text[pos++];
    }
}

// Exactly one record, the whole text, ended by CR LF.
std::vector<std::string> read_record(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        bool quoted = false;
        std::string field = read_field(text, pos, quoted);
        if (quoted != needs_quotes(field)) {
            fail(quoted ? "a field quoted that needs no quotes" : "a field left unquoted", text);
        }
        fields.push_back(std::move(field));
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            continue;
        }
        if (text.compare(pos, std::string::npos, "\r\n") != 0) {
            fail("the record does not end with a single CR LF", text);
        }
        return fields;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> fields(input.ConsumeIntegralInRange<std::size_t>(0, 14));
    for (std::string& field : fields) {
        field = input.ConsumeRandomLengthString(64);
    }

    const std::string row = romika::csv_row(fields);
    if (fields.empty()) {
        if (row != "\r\n") {
            fail("a row of no fields is not a bare line end", row);
        }
        return 0;
    }
    if (read_record(row) != fields) {
        fail("the row did not read back as its fields", row);
    }
    for (const std::string& field : fields) {
        if (read_record(romika::csv_field(field) + "\r\n") != std::vector<std::string>{field}) {
            fail("a field did not read back", field);
        }
    }
    return 0;
}
