#include "records.hpp"

#include "language.hpp"
#include "os_files.hpp"
#include "shared_session_logger.hpp"
#include "text_utils.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace romika {

namespace {

constexpr LocalSeconds DAY = 86'400;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, for the years of
// a stamp (0000 to 9999). Counted from a year 400 years earlier, so that everything stays
// positive and the divisions by constants compile to multiplications.
constexpr std::int64_t days_from_civil(unsigned y, unsigned m, unsigned d) {
    y += 400 - (m <= 2 ? 1 : 0);
    const unsigned era = y / 400;
    const unsigned yoe = y - era * 400;
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468 - 146097;
}
static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(days_from_civil(0, 1, 1) == -719528);

constexpr bool is_leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int days_in_month(int y, int m) {
    constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

LocalSeconds floor_to_day(LocalSeconds t) {
    const LocalSeconds q = t / DAY;
    return (t % DAY != 0 && t < 0 ? q - 1 : q) * DAY;
}

// Reads stamps, working out the day number once for consecutive stamps of the same date (a
// row's two stamps, and the rows of one day): the calendar arithmetic is most of a row's cost.
class StampReader {
  public:
    std::optional<LocalSeconds> read(std::string_view text) {
        if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
            text[13] != ':' || text[16] != ':') {
            return std::nullopt;
        }
        const char* const t = text.data();
        const auto digit = [t](std::size_t i) {
            return static_cast<unsigned>(static_cast<unsigned char>(t[i])) - unsigned{'0'};
        };
        const auto two = [&digit](std::size_t at) { return digit(at) * 10 + digit(at + 1); };
        // Any byte that is no digit gives a value above 9; the tests are or-ed, not branched.
        const auto not_digits = [&digit](std::size_t a, std::size_t b) {
            return static_cast<unsigned>(digit(a) > 9) | static_cast<unsigned>(digit(b) > 9);
        };
        if ((not_digits(11, 12) | not_digits(14, 15) | not_digits(17, 18)) != 0) {
            return std::nullopt;
        }
        const unsigned hour = two(11);
        const unsigned minute = two(14);
        const unsigned second = two(17);
        if (hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
        if (std::memcmp(t, date_, 10) != 0) {
            if ((not_digits(0, 1) | not_digits(2, 3) | not_digits(5, 6) | not_digits(8, 9)) != 0) {
                return std::nullopt;
            }
            const auto year = static_cast<int>(two(0) * 100 + two(2));
            const auto month = static_cast<int>(two(5));
            const auto day = static_cast<int>(two(8));
            if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
                return std::nullopt;
            }
            std::memcpy(date_, t, 10);
            day_start_ = days_from_civil(static_cast<unsigned>(year), static_cast<unsigned>(month),
                                         static_cast<unsigned>(day)) *
                         DAY;
        }
        return day_start_ + static_cast<LocalSeconds>(hour * 3600 + minute * 60 + second);
    }

  private:
    char date_[10] = {}; // the last valid date read, "YYYY-MM-DD"
    LocalSeconds day_start_ = 0;
};

// The start of the day six days before the day of `now`.
LocalSeconds week_start(LocalSeconds now) {
    return floor_to_day(now) - (RECORDS_WEEK_DAYS - 1) * DAY;
}

// Counts are whole numbers of at most nine digits: no counter of a game gets near that, and
// every sum of them stays exact in the page's script as well.
std::optional<std::int64_t> parse_count(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// ---- The CSV reader -------------------------------------------------------------------------

constexpr std::size_t FIELDS = 12;

// One record of the text: its fields (a quoted field's quotes removed, doubled quotes made
// single in `scratch`), how many there were, and whether the record had its line end.
struct Record {
    std::array<std::string_view, FIELDS> fields;
    std::size_t count = 0;
    bool ended = false; // by CR LF or LF
    bool malformed = false;
};

// The general reader, for records with quoted fields: such a field may hold commas, doubled
// quotes and line breaks.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }

    // Everything up to and including the next line feed.
    void skip_line() {
        const std::size_t lf = text_.find('\n', pos_);
        pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    }

    // The record at the current position; on a malformed one the rest of its line is
    // skipped.
    void next(Record& record) {
        record.count = 0;
        record.ended = false;
        record.malformed = false;
        const std::size_t n = text_.size();
        while (true) {
            std::string_view field;
            if (pos_ < n && text_[pos_] == '"') {
                if (!quoted(record.count, field)) {
                    record.malformed = true;
                    return; // the text ended inside the quotes: a torn line
                }
            } else {
                const std::size_t start = pos_;
                while (pos_ < n) {
                    const char c = text_[pos_];
                    if (c == ',' || c == '\n' || c == '\r' || c == '"') {
                        break;
                    }
                    ++pos_;
                }
                field = text_.substr(start, pos_ - start);
            }
            if (record.count < FIELDS) {
                record.fields[record.count] = field;
            }
            ++record.count;
            if (pos_ >= n) {
                return; // no line end
            }
            const char c = text_[pos_];
            if (c == ',') {
                ++pos_;
                continue;
            }
            if (c == '\n') {
                ++pos_;
                record.ended = true;
                return;
            }
            if (c == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n') {
                pos_ += 2;
                record.ended = true;
                return;
            }
            if (c == '\r' && pos_ + 1 >= n) {
                ++pos_;
                return; // torn between CR and LF
            }
            // A quote inside an unquoted field, junk after a closing quote or a lone CR.
            record.malformed = true;
            skip_line();
            return;
        }
    }

  private:
    // A quoted field from the opening quote on; false when the text ends inside it.
    bool quoted(std::size_t index, std::string_view& field) {
        const std::size_t n = text_.size();
        const std::size_t start = ++pos_;
        std::string* unescaped = nullptr;
        std::size_t piece = start;
        while (true) {
            const std::size_t q = text_.find('"', pos_);
            if (q == std::string_view::npos) {
                pos_ = n;
                return false;
            }
            if (q + 1 < n && text_[q + 1] == '"') {
                // A doubled quote: the field is put together in a scratch string.
                if (unescaped == nullptr) {
                    unescaped = &scratch_[std::min(index, FIELDS - 1)];
                    unescaped->clear();
                }
                unescaped->append(text_.substr(piece, q + 1 - piece));
                pos_ = q + 2;
                piece = pos_;
                continue;
            }
            pos_ = q + 1;
            if (unescaped == nullptr) {
                field = text_.substr(start, q - start);
            } else {
                unescaped->append(text_.substr(piece, q - piece));
                field = *unescaped;
            }
            return true;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::array<std::string, FIELDS> scratch_;
};

bool is_header(const Record& record) {
    if (record.count != FIELDS) {
        return false;
    }
    for (std::size_t i = 0; i < FIELDS; ++i) {
        if (record.fields[i] != SESSION_COLUMNS[i]) {
            return false;
        }
    }
    return true;
}

// The row's values, or none when one of them is not of its column's form.
std::optional<SessionRecord> session_of(const Record& record, StampReader& stamps) {
    const auto& f = record.fields;
    SessionRecord row;
    if (f[1] == "completed") {
        row.completed = true;
    } else if (f[1] != "stopped") {
        return std::nullopt;
    }
    const auto started = stamps.read(f[2]);
    const auto ended = stamps.read(f[3]);
    if (!started || !ended) {
        return std::nullopt;
    }
    row.started_at = *started;
    row.ended_at = *ended;
    // duration, then levels_cleared, correct_actions, wrong_actions, hints_used, restarts,
    // score; the language (f[5]) is not shown.
    std::int64_t counts[7] = {};
    constexpr std::size_t COUNT_FIELDS[7] = {4, 6, 7, 8, 9, 10, 11};
    for (std::size_t i = 0; i < 7; ++i) {
        const auto value = parse_count(f[COUNT_FIELDS[i]]);
        if (!value) {
            return std::nullopt;
        }
        counts[i] = *value;
    }
    row.duration_seconds = counts[0];
    row.levels_cleared = counts[1];
    row.right = counts[2];
    row.wrong = counts[3];
    return row;
}

// ---- Texts ----------------------------------------------------------------------------------

void append_two_digits(std::string& text, std::int64_t value) {
    if (value < 10) {
        text += '0';
    }
    append_number(text, value);
}

int start_year(const SessionRecord& record) {
    return civil_time(record.started_at).year;
}

// Whether the table names the year of `row` on a line above it: `above` is the session on the
// line above (none for the first).
bool year_line_above(const SessionRecord* above, const SessionRecord& row, LocalSeconds now) {
    const int year = start_year(row);
    return above != nullptr ? year != start_year(*above) : year != civil_time(now).year;
}

// "1시간 05분" from an hour on, else "12분 05초".
std::string playing_time_text(std::int64_t seconds) {
    if (seconds < 3600) {
        return minutes_seconds_text(seconds);
    }
    std::string text;
    append_number(text, seconds / 3600);
    text += RECORDS_HOURS;
    text += ' ';
    append_two_digits(text, seconds % 3600 / 60);
    text += RECORDS_MINUTES;
    return text;
}

} // namespace

// ---- Local time -----------------------------------------------------------------------------

std::optional<LocalSeconds> parse_local_stamp(std::string_view text) {
    return StampReader().read(text);
}

CivilTime civil_time(LocalSeconds t) {
    const LocalSeconds day_start = floor_to_day(t);
    const std::int64_t z = day_start / DAY + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime c;
    c.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
    c.month = static_cast<int>(m);
    c.day = static_cast<int>(d);
    const auto within = static_cast<int>(t - day_start);
    c.hour = within / 3600;
    c.minute = within % 3600 / 60;
    c.second = within % 60;
    return c;
}

std::string local_stamp_text(LocalSeconds t) {
    const CivilTime c = civil_time(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

// ---- Rows -----------------------------------------------------------------------------------

std::optional<int> share_percent(std::int64_t right, std::int64_t wrong) {
    const std::int64_t total = right + wrong;
    if (total <= 0) {
        return std::nullopt;
    }
    // Half up, in integers: floor((200 r + t) / 2t) = floor(100 r / t + 1/2).
    return static_cast<int>((200 * right + total) / (2 * total));
}

namespace {

// A line without quotes: split at its commas. False for a lone CR.
bool split_plain_line(std::string_view line, Record& record) {
    if (line.find('\r') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        if (record.count < FIELDS) {
            record.fields[record.count] = line.substr(start, comma - start);
        }
        ++record.count;
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// The logger's own row of this game, read in one pass: the key, a status, two stamps and
// counts, each followed by its comma, and CR LF. Anything else (another game, quotes, a
// damaged line) is left to the general path, which gives the same answer for these rows:
// the reading cost of the screen is mostly this function, run for each row read.
bool read_fast_row(std::string_view text, std::size_t pos, std::string_view key,
                   StampReader& stamps, SessionRecord& row, std::size_t& length) {
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    // The shortest row: key, "stopped", two stamps, six one-digit counts, a language, CR LF.
    if (static_cast<std::size_t>(end - p) < key.size() + 60 ||
        std::memcmp(p, key.data(), key.size()) != 0 || p[key.size()] != ',') {
        return false;
    }
    p += key.size() + 1;
    if (std::memcmp(p, "completed,", 10) == 0) {
        row.completed = true;
        p += 10;
    } else if (std::memcmp(p, "stopped,", 8) == 0) {
        row.completed = false;
        p += 8;
    } else {
        return false;
    }
    if (end - p < 40 || p[19] != ',' || p[39] != ',') {
        return false;
    }
    const std::optional<LocalSeconds> started = stamps.read({p, 19});
    const std::optional<LocalSeconds> ended = stamps.read({p + 20, 19});
    if (!started || !ended) {
        return false;
    }
    row.started_at = *started;
    row.ended_at = *ended;
    p += 40;
    // A count of one to nine digits and the comma after it (CR LF after the last).
    const auto count = [&p, end](std::int64_t& value, char next) {
        const char* const first = p;
        value = 0;
        while (p < end && static_cast<unsigned>(*p - '0') <= 9 && p - first < 9) {
            value = value * 10 + (*p - '0');
            ++p;
        }
        if (p == first || p >= end || *p != next) {
            return false;
        }
        ++p;
        return true;
    };
    if (!count(row.duration_seconds, ',')) {
        return false;
    }
    while (p < end && *p != ',' && *p != '"' && *p != '\r' && *p != '\n') {
        ++p; // the language
    }
    if (p >= end || *p != ',') {
        return false;
    }
    ++p;
    std::int64_t unused = 0;
    if (!count(row.levels_cleared, ',') || !count(row.right, ',') || !count(row.wrong, ',') ||
        !count(unused, ',') || !count(unused, ',') || !count(unused, '\r') || p >= end ||
        *p != '\n') {
        return false;
    }
    length = static_cast<std::size_t>(p + 1 - (text.data() + pos));
    return true;
}

} // namespace

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// What a reading hands back besides the rows, when asked: each row's text as the logger writes
// it, and whether the header was read.
struct RowTexts {
    std::vector<std::string> texts;
    bool header = false;
};

// A record's fields as csv_row writes them, without the line end.
std::string logger_text(const Record& record) {
    std::string text;
    for (std::size_t i = 0; i < FIELDS; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += csv_field(record.fields[i]);
    }
    return text;
}

void parse_rows(std::string_view text, bool at_file_start, std::string_view game_key,
                SessionRows& out, RowTexts* extra) {
    Reader reader(text);
    Record record;
    StampReader stamps;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    if (at_file_start) {
        if (text.starts_with(BYTE_ORDER_MARK)) {
            pos = BYTE_ORDER_MARK.size();
        }
    } else {
        const std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            // The cut lies in the last line, which has no line end: a torn write, however long.
            out.damaged += n > 0 ? 1 : 0;
            return;
        }
        pos = lf + 1;
    }
    bool first = at_file_start;
    out.rows.reserve(out.rows.size() + n / 80); // the logger's rows are about 95 bytes
    while (pos < n) {
        SessionRecord row;
        std::size_t length = 0;
        if (read_fast_row(text, pos, game_key, stamps, row, length)) {
            out.rows.push_back(row);
            if (extra != nullptr) {
                extra->texts.emplace_back(text.substr(pos, length - 2)); // without CR LF
            }
            pos += length;
            first = false;
            continue;
        }
        const std::size_t lf = text.find('\n', pos);
        const std::size_t next_line = lf == std::string_view::npos ? n : lf + 1;
        std::string_view line = text.substr(pos, (lf == std::string_view::npos ? n : lf) - pos);
        if (line.find('"') == std::string_view::npos) {
            record.count = 0;
            record.ended = lf != std::string_view::npos;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            record.malformed = !split_plain_line(line, record);
            pos = next_line;
        } else {
            reader.seek(pos);
            reader.next(record);
            pos = reader.pos();
        }
        // A quoted field may hold line breaks, so a record can run on over several lines. One
        // that turns out to be no row is a quote left open (or closed by the next line's
        // quote): it damages the line it began on, and the lines after it are read again.
        const bool ran_on = pos > next_line;
        const bool header = first && !record.malformed && record.ended && is_header(record);
        first = false;
        if (header) {
            if (extra != nullptr) {
                extra->header = true;
            }
            continue;
        }
        const bool shaped = !record.malformed && record.ended && record.count == FIELDS;
        if (shaped && record.fields[0] != game_key) {
            continue; // another game's row: its columns are its own business
        }
        const std::optional<SessionRecord> parsed =
            shaped ? session_of(record, stamps) : std::nullopt;
        if (!parsed) {
            ++out.damaged;
            if (ran_on) {
                pos = next_line;
            }
            continue;
        }
        out.rows.push_back(*parsed);
        if (extra != nullptr) {
            extra->texts.push_back(logger_text(record));
        }
    }
}

// The first of `rows` (in the order read) that ended by `now`; none when all are later.
const SessionRecord* first_up_to(std::span<const SessionRecord> rows, LocalSeconds now) {
    for (const SessionRecord& row : rows) {
        if (row.ended_at <= now) {
            return &row;
        }
    }
    return nullptr;
}

// The tail reading of a file of `size` bytes, whose windows `window_text` gives.
template <typename WindowText>
void read_tail(std::uint64_t size, std::string_view game_key, LocalSeconds now, SessionRows& out,
               WindowText&& window_text) {
    // Parsed straight into `out`; a tail found too short is taken back before a longer one.
    const std::size_t rows_before = out.rows.size();
    const int damaged_before = out.damaged;
    for (std::size_t tail = RECORDS_FIRST_TAIL;; tail *= RECORDS_TAIL_GROWTH) {
        const TailWindow window = tail_window(size, tail);
        const std::string_view text = window_text(window);
        out.rows.resize(rows_before);
        out.damaged = damaged_before;
        parse_session_rows(text, window.at_file_start, game_key, out);
        const std::span<const SessionRecord> read(out.rows.data() + rows_before,
                                                  out.rows.size() - rows_before);
        if (window.at_file_start || tail_is_enough(read, now)) {
            return;
        }
        if (tail >= RECORDS_MAX_TAIL) {
            if (first_up_to(read, now) == nullptr) {
                out.unread_bytes += window.offset; // the screen says how much was left
            }
            return;
        }
    }
}

} // namespace

void parse_session_rows(std::string_view text, bool at_file_start, std::string_view game_key,
                        SessionRows& out) {
    parse_rows(text, at_file_start, game_key, out, nullptr);
}

SessionFileRows read_session_file(std::string_view text, std::string_view game_key) {
    SessionRows rows;
    RowTexts extra;
    parse_rows(text, true, game_key, rows, &extra);
    SessionFileRows file;
    file.has_header = extra.header;
    file.rows = std::move(rows.rows);
    file.texts = std::move(extra.texts);
    file.damaged = rows.damaged;
    return file;
}

TailWindow tail_window(std::uint64_t size, std::size_t tail) {
    // The byte before the tail is read too: when that is the file's first, the file is whole.
    if (size <= tail + 1) {
        return {0, static_cast<std::size_t>(size), true};
    }
    const std::uint64_t length = tail + 1;
    return {size - length, static_cast<std::size_t>(length), false};
}

bool tail_is_enough(std::span<const SessionRecord> rows, LocalSeconds now) {
    const auto charted = std::count_if(rows.begin(), rows.end(), [now](const SessionRecord& r) {
        return r.ended_at <= now && has_press(r);
    });
    if (static_cast<std::size_t>(charted) < RECORDS_CHART_SESSIONS) {
        return false;
    }
    return first_up_to(rows, now)->ended_at < week_start(now);
}

void read_session_tail(const ReadOnlyFile& file, std::string_view game_key, LocalSeconds now,
                       SessionRows& out, std::string& buffer) {
    read_tail(file.size(), game_key, now, out, [&file, &buffer](const TailWindow& window) {
        buffer.resize(window.length);
        // A file that got shorter meanwhile gives less: what was read stands.
        buffer.resize(file.read_at(window.offset, buffer.data(), window.length));
        return std::string_view(buffer);
    });
}

void read_session_tail(std::string_view text, std::string_view game_key, LocalSeconds now,
                       SessionRows& out) {
    read_tail(text.size(), game_key, now, out, [text](const TailWindow& window) {
        return text.substr(static_cast<std::size_t>(window.offset), window.length);
    });
}

// ---- Figures --------------------------------------------------------------------------------

RecordsFigures compute_records(SessionRows input, LocalSeconds now) {
    std::vector<SessionRecord>& rows = input.rows;
    std::stable_sort(rows.begin(), rows.end(), [](const SessionRecord& a, const SessionRecord& b) {
        return a.ended_at < b.ended_at;
    });
    RecordsFigures figures;
    figures.now = now;
    // Rows dated after now are set apart: a clock that was once set ahead must not put its
    // session at the head of the table for as long as that date lies ahead.
    const auto later =
        std::upper_bound(rows.begin(), rows.end(), now,
                         [](LocalSeconds t, const SessionRecord& row) { return t < row.ended_at; });
    figures.future = static_cast<int>(rows.end() - later);
    rows.erase(later, rows.end());
    figures.sessions = static_cast<int>(rows.size());
    figures.damaged = input.damaged;
    figures.unread_bytes = input.unread_bytes;

    const LocalSeconds start = week_start(now);
    for (const SessionRecord& row : rows) {
        if (row.ended_at >= start) {
            ++figures.week_sessions;
            figures.week_seconds += row.duration_seconds;
        }
        figures.best_level = std::max(figures.best_level.value_or(0), row.levels_cleared);
    }

    const std::size_t n = rows.size();
    for (std::size_t i = n - std::min(n, RECORDS_SHARE_SESSIONS); i < n; ++i) {
        figures.recent_right += rows[i].right;
        figures.recent_wrong += rows[i].wrong;
    }
    figures.recent_share = share_percent(figures.recent_right, figures.recent_wrong);

    // Newest first: sessions with a press fill the chart and the table's lines; those without
    // one are counted while the chart still takes sessions.
    std::size_t table_lines = 0;
    bool table_full = false;
    for (std::size_t i = n; i-- > 0 && figures.chart.size() < RECORDS_CHART_SESSIONS;) {
        const SessionRecord& row = rows[i];
        if (!has_press(row)) {
            ++figures.no_press;
            continue;
        }
        figures.chart.push_back(row);
        if (table_full) {
            continue;
        }
        const SessionRecord* above = figures.latest.empty() ? nullptr : &figures.latest.back();
        const std::size_t lines = year_line_above(above, row, now) ? 2 : 1;
        if (table_lines + lines > RECORDS_TABLE_ROWS) {
            table_full = true;
            continue;
        }
        table_lines += lines;
        figures.latest.push_back(row);
    }
    std::reverse(figures.chart.begin(), figures.chart.end());
    return figures;
}

RecordsFigures load_records(std::span<const std::filesystem::path> paths, std::string_view game_key,
                            LocalSeconds now) {
    SessionRows rows;
    std::string buffer;
    // The program's folder and the per-user one may be one folder (a link, another spelling):
    // files are told apart by what they are, not by how they are named.
    std::vector<FileIdentity> read;
    for (const std::filesystem::path& path : paths) {
        if (path.empty()) {
            continue;
        }
        const std::optional<ReadOnlyFile> file = ReadOnlyFile::open(path);
        if (!file || std::find(read.begin(), read.end(), file->identity()) != read.end()) {
            continue;
        }
        read.push_back(file->identity());
        read_session_tail(*file, game_key, now, rows, buffer);
    }
    return compute_records(std::move(rows), now);
}

// ---- Texts ----------------------------------------------------------------------------------

std::string minutes_seconds_text(std::int64_t seconds) {
    std::string text;
    append_number(text, seconds / 60);
    text += RECORDS_MINUTES;
    text += ' ';
    append_two_digits(text, seconds % 60);
    text += RECORDS_SECONDS;
    return text;
}

std::array<std::string, 3> records_summary_lines(const RecordsFigures& figures) {
    std::array<std::string, 3> lines;
    std::string& week = lines[0];
    week.assign(RECORDS_WEEK);
    append_number(week, figures.week_sessions);
    week += RECORDS_TIMES;
    week += RECORDS_WEEK_TOTAL;
    week += playing_time_text(figures.week_seconds);

    std::string& best = lines[1];
    best.assign(RECORDS_BEST);
    if (figures.best_level.value_or(0) > 0) {
        append_number(best, *figures.best_level);
        best += RECORDS_LEVEL;
    } else {
        best += RECORDS_BEST_NONE;
    }

    std::string& share = lines[2];
    share.assign(RECORDS_SHARE_LAST);
    append_number(share, static_cast<long long>(std::min<std::size_t>(
                             static_cast<std::size_t>(figures.sessions), RECORDS_SHARE_SESSIONS)));
    share += RECORDS_SHARE_OF;
    if (figures.recent_share) {
        append_number(share, *figures.recent_share);
        share += "% (";
        share += RECORDS_COLUMNS[3];
        share += ' ';
        append_number(share, figures.recent_right);
        share += ", ";
        share += RECORDS_COLUMNS[4];
        share += ' ';
        append_number(share, figures.recent_wrong);
        share += ')';
    } else {
        share += RECORDS_SHARE_NONE;
    }
    return lines;
}

std::array<std::string, 7> records_table_cells(const SessionRecord& record) {
    std::array<std::string, 7> cells;
    const CivilTime start = civil_time(record.started_at);
    std::string& when = cells[0];
    append_number(when, start.month);
    when += RECORDS_MONTH;
    when += ' ';
    append_number(when, start.day);
    when += RECORDS_DAY;
    when += ' ';
    append_two_digits(when, start.hour);
    when += ':';
    append_two_digits(when, start.minute);
    cells[1] = record.completed ? RECORDS_COMPLETED : RECORDS_STOPPED;
    append_number(cells[2], record.levels_cleared);
    append_number(cells[3], record.right);
    append_number(cells[4], record.wrong);
    if (const std::optional<int> share = share_percent(record.right, record.wrong)) {
        append_number(cells[5], *share);
        cells[5] += '%';
    } else {
        cells[5] = RECORDS_NO_SHARE;
    }
    cells[6] = minutes_seconds_text(record.duration_seconds);
    return cells;
}

std::string year_text(int year) {
    std::string text;
    append_number(text, year);
    text += RECORDS_YEAR;
    return text;
}

std::vector<RecordsYearLine> records_year_lines(const RecordsFigures& figures) {
    std::vector<RecordsYearLine> lines;
    for (std::size_t i = 0; i < figures.latest.size(); ++i) {
        const SessionRecord& row = figures.latest[i];
        if (year_line_above(i > 0 ? &figures.latest[i - 1] : nullptr, row, figures.now)) {
            lines.push_back({i, year_text(start_year(row))});
        }
    }
    return lines;
}

RecordsChartDate records_chart_date(const SessionRecord& record, LocalSeconds now) {
    const CivilTime start = civil_time(record.started_at);
    RecordsChartDate date;
    append_number(date.date, start.month);
    date.date += RECORDS_MONTH;
    date.date += ' ';
    append_number(date.date, start.day);
    date.date += RECORDS_DAY;
    if (start.year != civil_time(now).year) {
        date.year = year_text(start.year);
    }
    return date;
}

std::vector<std::size_t> records_chart_labels(const RecordsFigures& figures) {
    std::vector<std::size_t> labels;
    const std::size_t n = figures.chart.size();
    if (n == 0) {
        return labels;
    }
    std::vector<RecordsChartDate> shown;
    for (const std::size_t i : {n - 1, std::size_t{0}, (n - 1) / 2}) {
        RecordsChartDate date = records_chart_date(figures.chart[i], figures.now);
        if (std::find(shown.begin(), shown.end(), date) == shown.end()) {
            labels.push_back(i);
            shown.push_back(std::move(date));
        }
    }
    return labels;
}

std::string records_no_press_line(int no_press) {
    if (no_press <= 0) {
        return {};
    }
    std::string line(RECORDS_NO_PRESS);
    append_number(line, no_press);
    line += RECORDS_NO_PRESS_END;
    return line;
}

std::string records_damaged_line(int damaged) {
    if (damaged <= 0) {
        return {};
    }
    std::string line(RECORDS_DAMAGED);
    append_number(line, damaged);
    line += RECORDS_DAMAGED_END;
    return line;
}

std::string records_future_line(int future) {
    if (future <= 0) {
        return {};
    }
    std::string line(RECORDS_FUTURE);
    append_number(line, future);
    line += RECORDS_FUTURE_END;
    return line;
}

std::string byte_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t KIB = 1024;
    constexpr std::uint64_t MIB = KIB * KIB;
    std::string text;
    if (bytes < MIB) {
        append_number(text,
                      static_cast<long long>(std::max<std::uint64_t>(1, (bytes + KIB / 2) / KIB)));
        text += "KB";
    } else {
        append_number(text, static_cast<long long>((bytes + MIB / 2) / MIB));
        text += "MB";
    }
    return text;
}

std::string records_unread_line(std::uint64_t unread_bytes) {
    if (unread_bytes == 0) {
        return {};
    }
    std::string line(RECORDS_UNREAD);
    line += byte_size_text(unread_bytes);
    line += RECORDS_UNREAD_END;
    return line;
}

std::string records_message(const RecordsFigures& figures) {
    if (figures.sessions > 0) {
        return {};
    }
    // "No records yet" would not be true of a file whose end was all another game's.
    return figures.unread_bytes > 0 ? records_unread_line(figures.unread_bytes)
                                    : std::string(RECORDS_EMPTY);
}

std::vector<std::string> records_notes(const RecordsFigures& figures) {
    std::vector<std::string> notes;
    // What was not read and what is dated ahead are left out of everything alike: one line
    // says both, so that the smallest window keeps room for the line on the table.
    std::string skipped;
    if (figures.damaged > 0 && figures.future > 0) {
        skipped.assign(RECORDS_DAMAGED);
        append_number(skipped, figures.damaged);
        skipped += RECORDS_DAMAGED_AND;
        skipped += records_future_line(figures.future);
    } else {
        skipped = figures.damaged > 0 ? records_damaged_line(figures.damaged)
                                      : records_future_line(figures.future);
    }
    for (std::string line : {std::move(skipped), records_no_press_line(figures.no_press)}) {
        if (!line.empty()) {
            notes.push_back(std::move(line));
        }
    }
    return notes;
}

} // namespace romika
