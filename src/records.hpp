// The records screen's figures, read from the end of the session files: sessions and playing
// time of the last seven days, the highest level finished, the share of right presses, and the
// last sessions for the table and the chart. The hosting page's web/records.js computes the
// same figures from the same text; tests/fixtures/records/expected.json holds them for both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

// ---- Local time -----------------------------------------------------------------------------

// A local wall-clock time as the session file writes it, in seconds from 1970-01-01T00:00:00
// of the same clock. The file has no zone, so every day here has 86,400 seconds.
using LocalSeconds = std::int64_t;

// "YYYY-MM-DDTHH:MM:SS" with a real date and 00:00:00 to 23:59:59; none for anything else.
std::optional<LocalSeconds> parse_local_stamp(std::string_view text);

struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
CivilTime civil_time(LocalSeconds t);

// ---- Rows -----------------------------------------------------------------------------------

// What the screen uses of one session row of this game.
struct SessionRecord {
    bool completed = false;
    LocalSeconds started_at = 0;
    LocalSeconds ended_at = 0;
    std::int64_t duration_seconds = 0;
    std::int64_t levels_cleared = 0;
    std::int64_t right = 0; // correct_actions
    std::int64_t wrong = 0; // wrong_actions

    friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

// right / (right + wrong) in whole percent, rounded half up; none when nothing was pressed.
std::optional<int> share_percent(std::int64_t right, std::int64_t wrong);

struct SessionRows {
    std::vector<SessionRecord> rows; // in the order read
    int damaged = 0;                 // lines that are no row of the file's form
};

// How much of the end of a session file is read. A file never shrinks (the game only appends),
// so reading all of it would make the screen slower to open every week; its end is read
// instead: first the last 3 KiB (about 32 sessions of this game), and only when those do not
// hold both the chart's 30 sessions and one that ended before the 7 days up to the newest, the
// last 12, 48 and at most 192 KiB (about 2,000 sessions). Opening the screen then costs the
// same for a file of ten rows and one of a million, unless a week held more than about 30
// sessions; "ever" on the screen means over these rows.
inline constexpr std::size_t RECORDS_FIRST_TAIL = 3072;
inline constexpr std::size_t RECORDS_TAIL_GROWTH = 4;
inline constexpr std::size_t RECORDS_MAX_TAIL = 196608;

// Reads the rows of `game_key` from session-file text, in the logger's dialect (fields quoted
// when they hold a comma, a quote, CR or LF; lines ended by CR LF; a lone LF is taken too).
// `at_file_start`: the text is the file from its first byte, whose header line is skipped.
// Otherwise it starts after a cut, and everything up to its first line feed is dropped.
// Rows of other games are skipped; lines that are damaged are counted: a last line without its
// line end, a wrong number of fields, an unknown status, a time stamp or count that is not one.
void parse_session_rows(std::string_view text, bool at_file_start, std::string_view game_key,
                        SessionRows& out);

// The part of a file of `size` bytes that a tail of `tail` bytes reads: its last `tail` bytes,
// with the byte before them so that a line starting right at the cut is whole.
struct TailWindow {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool at_file_start = true;
};
TailWindow tail_window(std::uint64_t size, std::size_t tail);

// Whether the rows of a tail are enough (see RECORDS_FIRST_TAIL): 30 sessions, one of which
// ended before the 7-day window of the newest row read (so, too, before the window of any
// later `now`).
bool tail_is_enough(std::span<const SessionRecord> rows);

// Reads the end of the file at `path` into `buffer` (reused) and parses it, growing the tail
// as RECORDS_FIRST_TAIL says. A missing or unreadable file adds nothing. The file is only
// read: opened read-only, never locked, written or touched.
void read_session_tail(const std::filesystem::path& path, std::string_view game_key,
                       SessionRows& out, std::string& buffer);

// ---- Figures --------------------------------------------------------------------------------

inline constexpr int RECORDS_WEEK_DAYS = 7;
inline constexpr std::size_t RECORDS_TABLE_ROWS = 10;
inline constexpr std::size_t RECORDS_SHARE_SESSIONS = 10;
inline constexpr std::size_t RECORDS_CHART_SESSIONS = 30;

struct RecordsFigures {
    int sessions = 0; // sessions of this game among the rows read
    int damaged = 0;
    // Sessions that ended from the start of the day six days before `now` up to `now`: today
    // and the six days before it.
    int week_sessions = 0;
    std::int64_t week_seconds = 0;
    std::optional<std::int64_t> best_level; // the highest levels_cleared read; none: no rows
    // The last RECORDS_SHARE_SESSIONS sessions pooled: their right and wrong presses summed.
    std::int64_t recent_right = 0;
    std::int64_t recent_wrong = 0;
    std::optional<int> recent_share;
    std::vector<SessionRecord> latest; // the last RECORDS_TABLE_ROWS, newest first
    std::vector<SessionRecord> chart;  // the last RECORDS_CHART_SESSIONS, oldest first

    friend bool operator==(const RecordsFigures&, const RecordsFigures&) = default;
};

// Sorts `rows` by ended_at (rows ending at the same second keep their order: the later one
// read is the newer) and computes the figures at `now`.
RecordsFigures compute_records(SessionRows rows, LocalSeconds now);

// The rows of every file in `paths` (the same file named twice is read once), merged.
RecordsFigures load_records(std::span<const std::filesystem::path> paths, std::string_view game_key,
                            LocalSeconds now);

// ---- Texts ----------------------------------------------------------------------------------

// The screen's three summary lines.
std::array<std::string, 3> records_summary_lines(const RecordsFigures& figures);
// One table row: date and time of the start, 완료 or 중단, levels, right, wrong, share, duration.
std::array<std::string, 7> records_table_cells(const SessionRecord& record);
// "읽지 못한 줄 2개는 건너뛰었습니다."; empty for none.
std::string records_damaged_line(int damaged);
// "12분 05초"
std::string minutes_seconds_text(std::int64_t seconds);

} // namespace romika
