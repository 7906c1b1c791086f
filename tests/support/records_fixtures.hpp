// The cases of tests/fixtures/records/expected.json, which both builds' readers are held to:
// their files, and the generated ones made as its "_about" says.
#pragma once

#include "file_support.hpp"
#include "json_reader.hpp"
#include "record_stamp.hpp"
#include "records.hpp"
#include "shared_session_logger.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace romika::testing {

// Gives the tests the text of each session file case, either read from disk or computed from a
// short spec in the expected JSON. records_expected loads the cases, and records_case_text picks
// the source for one of them. Generated rows depend only on their index and the spec, so the same
// spec gives the same text on each run.
inline const std::filesystem::path RECORDS_FIXTURES =
    std::filesystem::path(ROMIKA_SOURCE_DIR) / "tests" / "fixtures" / "records";

inline Json records_expected() {
    // The temporary text lives until parse has returned. If the file can't be opened, read_file
    // gives an empty text and parse throws.
    return JsonParser(read_file(RECORDS_FIXTURES / "expected.json")).parse();
}

inline std::string session_header() {
    return csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
}

// A generated file; `quote_language` writes every row's language quoted, which only the
// reader's general path takes.
inline std::string generated_session_file(const Json& spec, bool quote_language = false) {
    const std::int64_t rows = spec["rows"].number;
    const std::int64_t spacing = spec["spacing_seconds"].number;
    const LocalSeconds last_end = parse_local_stamp(spec["last_end"].string).value_or(0);
    std::string text = session_header();
    for (std::int64_t i = 0; i < rows; ++i) {
        // Counts back from the last row, which ends exactly at last_end: with 3 rows spaced 100
        // seconds apart, the first ends 200 earlier.
        const LocalSeconds end = last_end - (rows - 1 - i) * spacing;
        const std::int64_t duration = 60 + (i * 37) % 1200;
        const std::int64_t levels = i % 21;
        std::int64_t right = (i * 13) % 400;
        std::int64_t wrong = (i * 5) % 23;
        // Every hundredth row has no answers at all: row 99 would otherwise have 87 right and 12
        // wrong.
        if (i % 100 == 99) {
            right = wrong = 0;
        }
        text +=
            csv_row({"orvel_73_romika", levels == 20 ? "completed" : "stopped",
                     tools::stamp_text(end - duration), tools::stamp_text(end),
                     std::to_string(duration), "ko", std::to_string(levels), std::to_string(right),
                     std::to_string(wrong), "0", "0", std::to_string(right)});
        if (quote_language) {
            // Searching from the end finds the row just appended.
            text.replace(text.rfind(",ko,"), 4, ",\"ko\",");
        }
    }
    if (spec.has("then")) {
        for (const Json& then : spec["then"].array) {
            const std::int64_t times = then.has("times") ? then["times"].number : 1;
            for (std::int64_t k = 0; k < times; ++k) {
                // These lines go in exactly as given, so each must bring its own line ending.
                text += then["line"].string;
            }
        }
    }
    return text;
}

// The bytes of a case's session file.
inline std::string records_case_text(const Json& c) {
    return c.has("file") ? read_file(RECORDS_FIXTURES / c["file"].string)
                         : generated_session_file(c["generate"]);
}

} // namespace romika::testing
