// The records screen's reader on any bytes, and on rows the logger's writer makes of any values:
// - any text parses without a fault; every row it gives has real time stamps and counts below
//   a billion, and no more lines are counted damaged than the text has lines;
// - rows written by `csv_row` (whatever their language field holds, quoted or not, and with
//   rows of another game between them) read back as exactly the values written, in order;
// - a whole file's rows come with texts that read back as the same rows.
// The logger's own rows take a fast path and quoted ones the general reader: this holds both
// to the writer.

#include "record_stamp.hpp"
#include "records.hpp"
#include "shared_session_logger.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace romika;

constexpr std::string_view KEY = "orvel_73_romika";

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_records: %s: %s\n", what, detail.c_str());
    std::abort();
}

using romika::tools::stamp_text;

void any_bytes(const std::string& text, bool at_file_start) {
    SessionRows rows;
    parse_session_rows(text, at_file_start, KEY, rows);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (rows.damaged > lines || static_cast<int>(rows.rows.size()) > lines) {
        fail("more rows or damaged lines than lines", text);
    }
    for (const SessionRecord& row : rows.rows) {
        if (parse_local_stamp(stamp_text(row.started_at)) != row.started_at ||
            parse_local_stamp(stamp_text(row.ended_at)) != row.ended_at) {
            fail("a row with a time that is no stamp", text);
        }
        for (const std::int64_t count :
             {row.duration_seconds, row.levels_cleared, row.right, row.wrong}) {
            if (count < 0 || count >= 1'000'000'000) {
                fail("a count out of range", text);
            }
        }
    }
    (void)compute_records(rows, 0);

    // A whole file brought in: each row's text, as the logger would write it, reads back as
    // the same row.
    const SessionFileRows file = read_session_file(text, KEY);
    if (file.texts.size() != file.rows.size()) {
        fail("rows and texts of a file differ in number", text);
    }
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        SessionRows again;
        parse_session_rows("\n" + file.texts[i] + "\r\n", false, KEY, again);
        if (again.damaged != 0 || again.rows.size() != 1 || again.rows[0] != file.rows[i]) {
            fail("a row's text reads back as another row", text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        const bool at_file_start = input.ConsumeBool();
        any_bytes(input.ConsumeBytesAsString(input.remaining_bytes()), at_file_start);
        return 0;
    }

    // Rows of any values the logger could be given, written as it writes them.
    std::string text =
        csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
    std::vector<SessionRecord> written;
    while (input.remaining_bytes() > 0 && written.size() < 64) {
        SessionRecord row;
        row.completed = input.ConsumeBool();
        const LocalSeconds year_9999 = 253'402'300'799;
        row.started_at = input.ConsumeIntegralInRange<LocalSeconds>(-62'135'596'800, year_9999);
        row.ended_at = input.ConsumeIntegralInRange<LocalSeconds>(-62'135'596'800, year_9999);
        row.duration_seconds = input.ConsumeIntegralInRange<std::int64_t>(0, 999'999'999);
        row.levels_cleared = input.ConsumeIntegralInRange<std::int64_t>(0, 999'999'999);
        row.right = input.ConsumeIntegralInRange<std::int64_t>(0, 999'999'999);
        row.wrong = input.ConsumeIntegralInRange<std::int64_t>(0, 999'999'999);
        const std::string language = input.ConsumeRandomLengthString(12);
        const bool other_game = input.ConsumeBool() && input.ConsumeBool();
        const std::string game =
            other_game ? input.ConsumeRandomLengthString(20) : std::string(KEY);
        text += csv_row({game, row.completed ? "completed" : "stopped", stamp_text(row.started_at),
                         stamp_text(row.ended_at), std::to_string(row.duration_seconds), language,
                         std::to_string(row.levels_cleared), std::to_string(row.right),
                         std::to_string(row.wrong), "0", "0", std::to_string(row.right)});
        if (game == KEY) {
            written.push_back(row);
        }
    }
    SessionRows rows;
    parse_session_rows(text, true, KEY, rows);
    if (rows.damaged != 0 || rows.rows != written) {
        fail("written rows read back differently", text);
    }
    return 0;
}
