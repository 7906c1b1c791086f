// The records screen's figures: the fixture files of tests/fixtures/records through the game's
// reader, with the values expected.json holds for it and for the page's script alike; merging
// the two session files; reading only the end of a long file, and never writing to it.
#include "file_support.hpp"
#include "json_reader.hpp"
#include "record_stamp.hpp"
#include "records.hpp"
#include "shared_session_logger.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace romika {
namespace {

namespace fs = std::filesystem;
using testing::Json;
using tools::TempDir;

constexpr std::string_view KEY = "orvel_73_romika";
const fs::path FIXTURES = fs::path(ROMIKA_SOURCE_DIR) / "tests" / "fixtures" / "records";

using testing::read_file;

LocalSeconds stamp(std::string_view text) {
    const auto value = parse_local_stamp(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(0);
}

using tools::stamp_text;

std::string header() {
    return csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
}

// The generated files of expected.json: see its "_about".
std::string generated_file(const Json& spec, bool quote_language = false) {
    const std::int64_t rows = spec["rows"].number;
    const std::int64_t spacing = spec["spacing_seconds"].number;
    const LocalSeconds last_end = stamp(spec["last_end"].string);
    std::string text = header();
    for (std::int64_t i = 0; i < rows; ++i) {
        const LocalSeconds end = last_end - (rows - 1 - i) * spacing;
        const std::int64_t duration = 60 + (i * 37) % 1200;
        const std::int64_t levels = i % 21;
        std::int64_t right = (i * 13) % 400;
        std::int64_t wrong = (i * 5) % 23;
        if (i % 100 == 99) {
            right = wrong = 0;
        }
        text += csv_row({std::string(KEY), levels == 20 ? "completed" : "stopped",
                         stamp_text(end - duration), stamp_text(end), std::to_string(duration),
                         "ko", std::to_string(levels), std::to_string(right), std::to_string(wrong),
                         "0", "0", std::to_string(right)});
        if (quote_language) {
            // The same row with a quoted field, which only the general reader takes.
            text.replace(text.rfind(",ko,"), 4, ",\"ko\",");
        }
    }
    return text;
}

class RecordsFixtures : public ::testing::Test {
  protected:
    void SetUp() override {
        expected = testing::JsonParser(read_file(FIXTURES / "expected.json")).parse();
        now = stamp(expected["now"].string);
    }

    fs::path file_of(const Json& c) {
        if (c.has("file")) {
            return FIXTURES / c["file"].string;
        }
        return dir.write(c["name"].string + ".csv", generated_file(c["generate"]));
    }

    // Every figure the screen shows, against the case's expectation.
    static void expect_figures(const RecordsFigures& f, const Json& e, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(f.sessions, e["sessions"].number);
        EXPECT_EQ(f.damaged, e["damaged"].number);
        EXPECT_EQ(f.week_sessions, e["week_sessions"].number);
        EXPECT_EQ(f.week_seconds, e["week_seconds"].number);
        EXPECT_EQ(f.best_level, e["best_level"].optional_number());
        EXPECT_EQ(f.recent_right, e["recent_right"].number);
        EXPECT_EQ(f.recent_wrong, e["recent_wrong"].number);
        EXPECT_EQ(f.recent_share, e["recent_share"].optional_number());
        const auto lines = records_summary_lines(f);
        ASSERT_EQ(e["summary"].array.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i], e["summary"].array[i].string);
        }
        EXPECT_EQ(records_damaged_line(f.damaged), e["damaged_line"].string);
        ASSERT_EQ(f.latest.size(), e["latest"].array.size());
        for (std::size_t r = 0; r < f.latest.size(); ++r) {
            const auto cells = records_table_cells(f.latest[r]);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                EXPECT_EQ(cells[c], e["latest"].array[r].array[c].string) << "row " << r;
            }
        }
        ASSERT_EQ(f.chart.size(), e["chart"].array.size());
        for (std::size_t i = 0; i < f.chart.size(); ++i) {
            const Json& point = e["chart"].array[i];
            EXPECT_EQ(f.chart[i].levels_cleared, point["levels"].number) << "chart " << i;
            EXPECT_EQ(share_percent(f.chart[i].right, f.chart[i].wrong),
                      point["share"].optional_number())
                << "chart " << i;
        }
    }

    Json expected;
    LocalSeconds now = 0;
    TempDir dir{"romika-records-"};
};

TEST_F(RecordsFixtures, every_fixture_gives_the_figures_the_page_gives_too) {
    ASSERT_GE(expected["cases"].array.size(), 12u);
    for (const Json& c : expected["cases"].array) {
        const fs::path paths[] = {file_of(c)};
        expect_figures(load_records(paths, KEY, now), c["expect"], c["name"].string);
    }
}

// The logger's rows are read by a fast path; the same rows with a quoted field go through the
// general reader and must read the same.
TEST_F(RecordsFixtures, rows_with_quoted_fields_read_as_the_loggers_own) {
    const Json& spec = expected["cases"].array.back()["generate"];
    SessionRows plain;
    parse_session_rows(generated_file(spec), true, KEY, plain);
    SessionRows quoted;
    parse_session_rows(generated_file(spec, /*quote_language=*/true), true, KEY, quoted);
    EXPECT_EQ(plain.rows.size(), static_cast<std::size_t>(spec["rows"].number));
    EXPECT_EQ(quoted.damaged, 0);
    EXPECT_TRUE(quoted.rows == plain.rows);
}

TEST_F(RecordsFixtures, reading_never_changes_the_file) {
    const fs::path path =
        dir.write("sessions.csv", generated_file(expected["cases"].array.back()["generate"]));
    const auto written_before = fs::last_write_time(path);
#if !defined(_WIN32)
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
#endif
    const std::string bytes = read_file(path);
    const fs::path paths[] = {path};
    for (int i = 0; i < 3; ++i) {
        (void)load_records(paths, KEY, now);
    }
    EXPECT_EQ(read_file(path), bytes);
    EXPECT_EQ(fs::last_write_time(path), written_before);
#if !defined(_WIN32) // not even the file's status changes (no chmod, no touch)
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
#endif
}

// ---- Rows and figures -----------------------------------------------------------------------

std::string row(std::string_view status, std::string_view start, std::string_view end, int levels,
                int right, int wrong, int duration = 60) {
    return csv_row({std::string(KEY), std::string(status), std::string(start), std::string(end),
                    std::to_string(duration), "ko", std::to_string(levels), std::to_string(right),
                    std::to_string(wrong), "0", "0", std::to_string(right)});
}

TEST(Records, the_two_files_are_merged_by_end_and_one_file_named_twice_is_read_once) {
    TempDir dir("romika-records-");
    const fs::path primary = dir.write(
        "a.csv", header() + row("stopped", "2026-03-01T09:00:00", "2026-03-01T09:01:00", 1, 10, 0) +
                     row("stopped", "2026-03-03T09:00:00", "2026-03-03T09:01:00", 3, 30, 0));
    const fs::path fallback = dir.write(
        "b.csv", header() + row("stopped", "2026-03-02T09:00:00", "2026-03-02T09:01:00", 2, 20, 0) +
                     row("completed", "2026-03-04T09:00:00", "2026-03-04T09:01:00", 20, 390, 0));
    const fs::path paths[] = {primary, dir / "missing.csv", fallback, primary};
    const RecordsFigures f = load_records(paths, KEY, stamp("2026-03-05T00:00:00"));
    ASSERT_EQ(f.chart.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(f.chart[i].levels_cleared, i == 3 ? 20 : static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(f.latest.front().levels_cleared, 20);
    EXPECT_EQ(f.sessions, 4);
}

TEST(Records, sessions_ending_in_the_same_second_keep_the_order_they_were_read_in) {
    SessionRows rows;
    parse_session_rows(header() +
                           row("stopped", "2026-03-01T09:00:00", "2026-03-01T09:01:00", 1, 1, 0) +
                           row("stopped", "2026-03-01T09:00:30", "2026-03-01T09:01:00", 2, 1, 0),
                       true, KEY, rows);
    const RecordsFigures f = compute_records(rows, stamp("2026-03-02T00:00:00"));
    ASSERT_EQ(f.latest.size(), 2u);
    EXPECT_EQ(f.latest[0].levels_cleared, 2); // the later one read is the newer
    EXPECT_EQ(f.chart[0].levels_cleared, 1);
}

TEST(Records, the_table_and_the_share_take_the_last_ten_and_the_chart_the_last_thirty) {
    std::string text = header();
    for (int i = 0; i < 40; ++i) {
        const std::string end = stamp_text(stamp("2026-03-01T00:00:00") + i * 3600);
        text += row("stopped", end, end, i % 21, i, 1);
    }
    SessionRows rows;
    parse_session_rows(text, true, KEY, rows);
    const RecordsFigures f = compute_records(rows, stamp("2026-03-10T00:00:00"));
    ASSERT_EQ(f.latest.size(), 10u);
    EXPECT_EQ(f.latest.front().right, 39);
    EXPECT_EQ(f.latest.back().right, 30);
    EXPECT_EQ(f.recent_right, 30 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39);
    EXPECT_EQ(f.recent_wrong, 10);
    ASSERT_EQ(f.chart.size(), 30u);
    EXPECT_EQ(f.chart.front().right, 10);
    EXPECT_EQ(f.chart.back().right, 39);
}

TEST(Records, the_share_is_rounded_half_up_and_absent_without_a_press) {
    struct Case {
        int right, wrong;
        std::optional<int> share;
    };
    for (const Case c :
         {Case{0, 0, std::nullopt}, Case{1, 1, 50}, Case{7, 1, 88}, Case{1, 7, 13}, Case{1, 2, 33},
          Case{2, 1, 67}, Case{0, 5, 0}, Case{5, 0, 100}, Case{199, 1, 100}, Case{1, 199, 1}}) {
        EXPECT_EQ(share_percent(c.right, c.wrong), c.share) << c.right << "/" << c.wrong;
    }
}

TEST(Records, stamps_are_local_times_of_the_loggers_form_only) {
    EXPECT_EQ(parse_local_stamp("1970-01-01T00:00:00"), 0);
    EXPECT_EQ(parse_local_stamp("2000-03-01T00:00:01"), 11017 * 86400 + 1);
    EXPECT_EQ(parse_local_stamp("2024-02-29T23:59:59"), stamp("2024-03-01T00:00:00") - 1);
    for (const char* bad : {"2026-02-29T10:00:00", "2026-13-01T10:00:00", "2026-00-10T10:00:00",
                            "2026-04-31T10:00:00", "2026-03-01T24:00:00", "2026-03-01T10:60:00",
                            "2026-03-01T10:00:60", "2026-03-01 10:00:00", "2026-3-01T10:00:00",
                            "2026-03-01T10:00:00Z", "", "+026-03-01T10:00:00"}) {
        EXPECT_EQ(parse_local_stamp(bad), std::nullopt) << bad;
    }
    for (const char* text : {"1970-01-01T00:00:00", "1969-12-31T23:59:59", "2024-02-29T12:34:56",
                             "2100-03-01T00:00:00", "0001-01-01T00:00:00", "9999-12-31T23:59:59"}) {
        EXPECT_EQ(stamp_text(stamp(text)), text);
    }
}

// A file longer than the first tail is read from its end; a line starting exactly at the cut
// is whole, the one cut through is dropped without counting as damaged.
TEST(Records, a_long_file_is_read_from_its_end) {
    const std::string one = row("stopped", "2026-03-01T09:00:00", "2026-03-01T09:01:00", 1, 1, 0);
    EXPECT_EQ(tail_window(100, RECORDS_FIRST_TAIL).at_file_start, true);
    const TailWindow cut = tail_window(10'000, RECORDS_FIRST_TAIL);
    EXPECT_FALSE(cut.at_file_start);
    EXPECT_EQ(cut.offset + cut.length, 10'000u);
    EXPECT_EQ(cut.length, RECORDS_FIRST_TAIL + 1);

    SessionRows rows;
    parse_session_rows("\n" + one + one, false, KEY, rows); // the byte before the cut is LF
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.damaged, 0);
    rows = {};
    parse_session_rows(one.substr(5) + one, false, KEY, rows);
    EXPECT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.damaged, 0);
}

} // namespace
} // namespace romika
