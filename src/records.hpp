// The records screen's figures, read from the end of the session files: sessions and playing
// time of the last seven days, the highest level finished, the share of right presses (정답률),
// and the last sessions for the table and the two charts, with their texts. The web build hands the
// same figures of the page's session file to its records dialog (records_json);
// tests/fixtures/records/expected.json holds them for both builds.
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

class ReadOnlyFile;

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
// The stamp of `t`, as the session file writes it: parse_local_stamp's inverse.
std::string local_stamp_text(LocalSeconds t);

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

// A session left before its first press: it has no share, and the table and the charts leave
// it out (RecordsFigures::no_press counts it).
inline bool has_press(const SessionRecord& record) {
    return record.right + record.wrong > 0;
}

struct SessionRows {
    std::vector<SessionRecord> rows; // in the order read
    int damaged = 0;                 // lines that are no row of the file's form
    // Bytes before the end that were not read, of files whose read end reached
    // RECORDS_MAX_TAIL without one session of this game up to `now` (see read_session_tail).
    std::uint64_t unread_bytes = 0;
};

// How much of the end of a session file is read. A file never shrinks (the game only appends),
// so reading all of it would make the screen slower to open every week; its end is read
// instead: first the last 3 KiB (about 32 sessions of this game), and only when those do not
// hold both the chart's 30 sessions with a press up to `now` and, first among the sessions up
// to `now` in the file, one that ended before the 7 days up to `now`, the last 12, 48 and at most
// 192 KiB (about 2,000 sessions). Opening the screen then costs the same for a file of ten rows and
// one of a million, unless a week held more than about 30 sessions; "ever" on the screen means over
// these rows. Rows dated after `now` (a clock that was set ahead) count for neither.
inline constexpr std::size_t RECORDS_FIRST_TAIL = 3072;
inline constexpr std::size_t RECORDS_TAIL_GROWTH = 4;
inline constexpr std::size_t RECORDS_MAX_TAIL = 196608;

// Reads the rows of `game_key` from session-file text, in the logger's dialect (fields quoted
// when they hold a comma, a quote, CR or LF; lines ended by CR LF; a lone LF is taken too).
// `at_file_start`: the text is the file from its first byte, whose byte-order mark (as Windows
// editors write one) and header line are skipped. Otherwise it starts after a cut, and
// everything up to its first line feed is dropped; with no line feed at all the text lies in
// one torn last line, which counts as damaged. Rows of other games are skipped; lines that are
// damaged are counted: a last line without its line end, a wrong number of fields, an unknown
// status, a time stamp or count that is not one. A quote that is never closed, or that closes
// into a record that is no row, damages only the line it opened in; reading goes on at the
// next line.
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

// Whether the rows of a tail, in the order read, are enough (see RECORDS_FIRST_TAIL): 30
// sessions with a press that ended by `now`, and the first of the sessions that ended by `now`
// ended before the 7-day window of `now`.
// The file's order, not the rows' times, says how far back the window reached: one row with a
// wrong date does not end the reading early.
bool tail_is_enough(std::span<const SessionRecord> rows, LocalSeconds now);

// Reads the end of `file` into `buffer` (reused) and parses it, growing the tail as
// RECORDS_FIRST_TAIL says. When the largest tail holds no session up to `now`, the bytes
// before it are added to `out.unread_bytes`.
void read_session_tail(const ReadOnlyFile& file, std::string_view game_key, LocalSeconds now,
                       SessionRows& out, std::string& buffer);
// The same for a session file's whole text held in memory (the page's).
void read_session_tail(std::string_view text, std::string_view game_key, LocalSeconds now,
                       SessionRows& out);

// A whole session file, for bringing its rows into another store: whether its first line (after
// a byte-order mark) is the session header, and its rows of `game_key` in the order of the
// file, each with its text as the logger writes it (without the line end), so that two rows
// have the same text exactly when every field is the same.
struct SessionFileRows {
    bool has_header = false;
    std::vector<SessionRecord> rows;
    std::vector<std::string> texts;
    int damaged = 0;
};
SessionFileRows read_session_file(std::string_view text, std::string_view game_key);

// ---- Figures --------------------------------------------------------------------------------

inline constexpr int RECORDS_WEEK_DAYS = 7;
// The table's lines under its header: sessions, and the lines naming their year.
inline constexpr std::size_t RECORDS_TABLE_ROWS = 10;
inline constexpr std::size_t RECORDS_SHARE_SESSIONS = 10;
inline constexpr std::size_t RECORDS_CHART_SESSIONS = 30;

struct RecordsFigures {
    LocalSeconds now = 0; // the time the figures are for: its year is the one dates go without
    int sessions = 0;     // sessions of this game among the rows read, up to `now`
    int damaged = 0;
    // Sessions that ended after `now`, set apart: on none of the figures below.
    int future = 0;
    std::uint64_t unread_bytes = 0; // see SessionRows
    // Sessions that ended from the start of the day six days before `now` up to `now`: today
    // and the six days before it.
    int week_sessions = 0;
    std::int64_t week_seconds = 0;
    std::optional<std::int64_t> best_level; // the highest levels_cleared read; none: no rows
    // The last RECORDS_SHARE_SESSIONS sessions pooled: their right and wrong presses summed.
    std::int64_t recent_right = 0;
    std::int64_t recent_wrong = 0;
    std::optional<int> recent_share;
    // The sessions with a press only: the last of them, newest first, that fill the table's
    // RECORDS_TABLE_ROWS lines with the lines naming their years (records_year_lines).
    std::vector<SessionRecord> latest;
    // The last RECORDS_CHART_SESSIONS sessions with a press, oldest first.
    std::vector<SessionRecord> chart;
    // Sessions without a press, left out of both: those that ended after the chart's first
    // session (all of them when the chart is not full).
    int no_press = 0;

    friend bool operator==(const RecordsFigures&, const RecordsFigures&) = default;
};

// Sorts `rows` by ended_at (rows ending at the same second keep their order: the later one
// read is the newer), sets those after `now` apart and computes the figures at `now`.
RecordsFigures compute_records(SessionRows rows, LocalSeconds now);

// The rows of every file in `paths`, merged; a file reached by two paths (a link, another
// spelling) is read once.
RecordsFigures load_records(std::span<const std::filesystem::path> paths, std::string_view game_key,
                            LocalSeconds now);

// ---- Texts ----------------------------------------------------------------------------------

// The two charts' own axes: levels finished from 0 to 20 above, the share from 0 to 100 %
// below, at their bottom, middle and top lines.
inline constexpr std::array<std::string_view, 3> RECORDS_LEVEL_TICKS = {"0", "10", "20"};
inline constexpr std::array<std::string_view, 3> RECORDS_SHARE_TICKS = {"0%", "50%", "100%"};

// The screen's three summary lines.
std::array<std::string, 3> records_summary_lines(const RecordsFigures& figures);
// One table row: date and time of the start, 완료 or 중단, levels, right, wrong, share, duration.
// The date has no year: the table names it on a line of its own (records_year_lines).
std::array<std::string, 7> records_table_cells(const SessionRecord& record);
// "2025년"
std::string year_text(int year);

// A line of the table naming the year of the sessions under it, down to the next such line:
// it stands above latest[before].
struct RecordsYearLine {
    std::size_t before = 0;
    std::string text;

    friend bool operator==(const RecordsYearLine&, const RecordsYearLine&) = default;
};
// Above the first session when its start is not in the year of `now`, and above every session
// whose start is in another year than the one above it.
std::vector<RecordsYearLine> records_year_lines(const RecordsFigures& figures);

// The date of a chart session's start, "12월 6일", and its year, "2025년", or nothing when it
// is the year of `now`: the date axis shows the year under the date.
struct RecordsChartDate {
    std::string date;
    std::string year;

    friend bool operator==(const RecordsChartDate&, const RecordsChartDate&) = default;
};
RecordsChartDate records_chart_date(const SessionRecord& record, LocalSeconds now);
// The chart sessions whose dates the axis shows, as indices into `chart`, in the order a view
// places them as long as they keep apart: the newest, the oldest and the middle one, each
// only when its date is not one already there.
std::vector<std::size_t> records_chart_labels(const RecordsFigures& figures);

// "읽지 못한 줄 2개는 건너뛰었습니다."; empty for none.
std::string records_damaged_line(int damaged);
// "날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다."; empty for none.
std::string records_future_line(int future);
// "누른 숫자가 없는 기록 3개는 표와 그래프에 넣지 않았습니다."; empty for none.
std::string records_no_press_line(int no_press);
// "파일 끝에 다른 내용만 있어 앞쪽 152KB는 읽지 않았습니다."; empty for none.
std::string records_unread_line(std::uint64_t unread_bytes);
// The screen's one line without a session: that there is none yet, or, when the end of a file
// held none, how much before it was not read. Empty when there are sessions (the part not
// read of a file is then another file's business: the screen shows what the other gave).
std::string records_message(const RecordsFigures& figures);
// The small lines under the table, or under the message: damaged lines and sessions set apart
// (in one line when there are both), sessions without a press.
std::vector<std::string> records_notes(const RecordsFigures& figures);
// A size in bytes as the screen says it: "152KB", from a mebibyte on "49MB".
std::string byte_size_text(std::uint64_t bytes);
// "12분 05초"
std::string minutes_seconds_text(std::int64_t seconds);

} // namespace romika
