// The records screen's figures: the fixture files of tests/fixtures/records through the game's
// reader, with the values expected.json holds for it and for the web build alike; merging the
// two session files, each once however it is reached; reading only the end of a long file, and
// never writing to it; a whole file's rows for bringing them into the page's storage.
#include "file_support.hpp"
#include "records.hpp"
#include "records_fixtures.hpp"
#include "shared_session_logger.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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

// The rows' first field. The readers take only rows that carry this key; rows of another game are
// passed over without counting as damaged.
constexpr std::string_view KEY = "orvel_73_romika";

using testing::read_file;

// Text that does not parse records a test failure and gives 0, the start of 1970. EXPECT is needed
// here, as ASSERT works only in functions that return void.
LocalSeconds stamp(std::string_view text) {
    const auto value = parse_local_stamp(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(0);
}

using testing::generated_session_file;
using testing::session_header;
using tools::stamp_text;

std::string header() {
    return session_header();
}

class RecordsFixtures : public ::testing::Test {
  protected:
    void SetUp() override {
        expected = testing::records_expected();
        // The present moment comes from the expectations and not from the clock, so the week's
        // figures stay the same on whatever day the tests run.
        now = stamp(expected["now"].string);
    }

    // A case either names a fixture file, which is read where it lies, or describes one to
    // generate, which is written into this test's own temporary folder.
    fs::path file_of(const Json& c) {
        if (c.has("file")) {
            return testing::RECORDS_FIXTURES / c["file"].string;
        }
        return dir.write(c["name"].string + ".csv", generated_session_file(c["generate"]));
    }

    const Json& generated_case(std::string_view name) const {
        for (const Json& c : expected["cases"].array) {
            if (c["name"].string == name) {
                return c["generate"];
            }
        }
        // The exception makes the calling test fail with the name in the message, instead of
        // letting it go on with an empty case.
        throw std::runtime_error("no case " + std::string(name));
    }

    // Every figure the screen shows, against the case's expectation.
    static void expect_figures(const RecordsFigures& f, const Json& e, const std::string& name) {
        // Adds the case's name to each failure reported below, which would otherwise give only the
        // line.
        SCOPED_TRACE(name);
        EXPECT_EQ(f.sessions, e["sessions"].number);
        EXPECT_EQ(f.damaged, e["damaged"].number);
        EXPECT_EQ(f.future, e["future"].number);
        EXPECT_EQ(f.unread_bytes, static_cast<std::uint64_t>(e["unread_bytes"].number));
        EXPECT_EQ(f.week_sessions, e["week_sessions"].number);
        EXPECT_EQ(f.week_seconds, e["week_seconds"].number);
        // Compared as optionals, so that having no best level differs from a best level of 0.
        EXPECT_EQ(f.best_level, e["best_level"].optional_number());
        EXPECT_EQ(f.recent_right, e["recent_right"].number);
        EXPECT_EQ(f.recent_wrong, e["recent_wrong"].number);
        EXPECT_EQ(f.recent_share, e["recent_share"].optional_number());
        const auto lines = records_summary_lines(f);
        // The loops index the expected arrays by the actual counts, so the sizes must agree first.
        // A failed ASSERT leaves only this function; the caller goes on with its next case.
        ASSERT_EQ(e["summary"].array.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i], e["summary"].array[i].string);
        }
        EXPECT_EQ(records_damaged_line(f.damaged), e["damaged_line"].string);
        EXPECT_EQ(records_message(f), e["message"].string);
        const std::vector<std::string> notes = records_notes(f);
        ASSERT_EQ(notes.size(), e["notes"].array.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i], e["notes"].array[i].string);
        }
        ASSERT_EQ(f.latest.size(), e["latest"].array.size());
        for (std::size_t r = 0; r < f.latest.size(); ++r) {
            const auto cells = records_table_cells(f.latest[r]);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                EXPECT_EQ(cells[c], e["latest"].array[r].array[c].string) << "row " << r;
            }
        }
        const std::vector<RecordsYearLine> years = records_year_lines(f);
        ASSERT_EQ(years.size(), e["latest_years"].array.size());
        for (std::size_t i = 0; i < years.size(); ++i) {
            // `before` is the index of the session in f.latest above which the year's line stands.
            EXPECT_EQ(years[i].before, e["latest_years"].array[i]["before"].number);
            EXPECT_EQ(years[i].text, e["latest_years"].array[i]["text"].string);
        }
        EXPECT_EQ(f.no_press, e["no_press"].number);
        ASSERT_EQ(f.chart.size(), e["chart"].array.size());
        for (std::size_t i = 0; i < f.chart.size(); ++i) {
            const Json& point = e["chart"].array[i];
            EXPECT_EQ(f.chart[i].levels_cleared, point["levels"].number) << "chart " << i;
            // Each chart point has the share of its own session, unlike recent_share, which pools
            // the presses of the last ten.
            EXPECT_EQ(share_percent(f.chart[i].right, f.chart[i].wrong),
                      point["share"].optional_number())
                << "chart " << i;
            const RecordsChartDate date = records_chart_date(f.chart[i], f.now);
            EXPECT_EQ(date.date, point["date"].string) << "chart " << i;
            EXPECT_EQ(date.year, point["year"].string) << "chart " << i;
        }
        const std::vector<std::size_t> labels = records_chart_labels(f);
        ASSERT_EQ(labels.size(), e["chart_labels"].array.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            // The labels are indices into f.chart, and their order is checked too.
            EXPECT_EQ(labels[i], e["chart_labels"].array[i].number);
        }
    }

    Json expected;
    LocalSeconds now = 0;
    // The framework builds a new fixture object for each test, so each test gets its own folder.
    TempDir dir{"romika-records-"};
};

TEST_F(RecordsFixtures, every_fixture_gives_the_figures_the_page_gives_too) {
    // Without this floor a truncated expectations file would pass, as the loop would have little
    // or nothing to check.
    ASSERT_GE(expected["cases"].array.size(), 18u);
    for (const Json& c : expected["cases"].array) {
        const fs::path paths[] = {file_of(c)};
        expect_figures(load_records(paths, KEY, now), c["expect"], c["name"].string);
        // The page's text in memory reads as the file does.
        SessionRows rows;
        read_session_tail(testing::records_case_text(c), KEY, now, rows);
        // The text is held to the same expectations as the file, unread_bytes among them.
        // compute_records gets only the rows and the time, so that figure has to travel inside
        // SessionRows.
        expect_figures(compute_records(std::move(rows), now), c["expect"],
                       c["name"].string + " (text)");
    }
}

// The logger's rows are read by a fast path; the same rows with a quoted field go through the
// general reader and must read the same.
TEST_F(RecordsFixtures, rows_with_quoted_fields_read_as_the_loggers_own) {
    const Json& spec = generated_case("dense_week");
    SessionRows plain;
    parse_session_rows(generated_session_file(spec), true, KEY, plain);
    SessionRows quoted;
    parse_session_rows(generated_session_file(spec, /*quote_language=*/true), true, KEY, quoted);
    // Two empty results would also be equal. This count shows that the plain rows were really read
    // before they serve as the measure for the quoted ones.
    EXPECT_EQ(plain.rows.size(), static_cast<std::size_t>(spec["rows"].number));
    EXPECT_EQ(quoted.damaged, 0);
    EXPECT_TRUE(quoted.rows == plain.rows);
}

TEST_F(RecordsFixtures, reading_never_changes_the_file) {
    const fs::path path =
        dir.write("sessions.csv", generated_session_file(generated_case("dense_week")));
    const auto written_before = fs::last_write_time(path);
#if !defined(_WIN32)
    struct stat before {};
    // The status time changes with the content and with permissions, owner or links, and a program
    // cannot simply set it back as it can the modification time. The access time is not compared,
    // since plain reading may move it.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
#endif
    const std::string bytes = read_file(path);
    const fs::path paths[] = {path};
    for (int i = 0; i < 3; ++i) {
        (void)load_records(paths, KEY, now);
    }
    // Read back only after the three loads, so that a change made by a repeated load shows as
    // well.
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
    // The score repeats `right`, hints and restarts are 0, and the duration is passed in without
    // being worked out from the two stamps. csv_row adds the CR LF, so rows can simply be strung
    // together.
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
    // The missing file in the middle must add nothing and must not stop the reading; the first
    // file named again at the end must not count twice.
    const fs::path paths[] = {primary, dir / "missing.csv", fallback, primary};
    const RecordsFigures f = load_records(paths, KEY, stamp("2026-03-05T00:00:00"));
    ASSERT_EQ(f.chart.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The files hold levels 1, 3 and 2, 20. Read one after the other they would give 1, 3, 2,
        // 20; ordered by end they give 1, 2, 3, 20.
        EXPECT_EQ(f.chart[i].levels_cleared, i == 3 ? 20 : static_cast<std::int64_t>(i + 1));
    }
    // The table runs from the newest session back, the chart from the oldest forward, so the same
    // session is first in one and last in the other.
    EXPECT_EQ(f.latest.front().levels_cleared, 20);
    EXPECT_EQ(f.sessions, 4);
}

TEST(Records, sessions_ending_in_the_same_second_keep_the_order_they_were_read_in) {
    SessionRows rows;
    parse_session_rows(header() +
                           row("stopped", "2026-03-01T09:00:00", "2026-03-01T09:01:00", 1, 1, 0) +
                           row("stopped", "2026-03-01T09:00:30", "2026-03-01T09:01:00", 2, 1, 0),
                       true, KEY, rows);
    // Both rows end at 09:01:00 and only their starts differ, so ordering by end must be stable.
    // An unstable sort could swap them from run to run or between platforms.
    const RecordsFigures f = compute_records(rows, stamp("2026-03-02T00:00:00"));
    ASSERT_EQ(f.latest.size(), 2u);
    EXPECT_EQ(f.latest[0].levels_cleared, 2); // the later one read is the newer
    EXPECT_EQ(f.chart[0].levels_cleared, 1);
}

TEST(Records, the_table_and_the_share_take_the_last_ten_and_the_chart_the_last_thirty) {
    std::string text = header();
    for (int i = 0; i < 40; ++i) {
        const std::string end = stamp_text(stamp("2026-03-01T00:00:00") + i * 3600);
        // `right` is the session's number, so the checks below can tell which sessions were taken.
        // The one wrong press gives session 0 a press too, and the remainder keeps the levels
        // between 0 and 20.
        text += row("stopped", end, end, i % 21, i, 1);
    }
    SessionRows rows;
    parse_session_rows(text, true, KEY, rows);
    const RecordsFigures f = compute_records(rows, stamp("2026-03-10T00:00:00"));
    ASSERT_EQ(f.latest.size(), 10u);
    EXPECT_EQ(f.latest.front().right, 39);
    EXPECT_EQ(f.latest.back().right, 30);
    // Sessions 30 to 39, one wrong press each: 345 right and 10 wrong.
    EXPECT_EQ(f.recent_right, 30 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39);
    EXPECT_EQ(f.recent_wrong, 10);
    ASSERT_EQ(f.chart.size(), 30u);
    // Thirty of the forty sessions are kept, so the chart starts at session 10.
    EXPECT_EQ(f.chart.front().right, 10);
    EXPECT_EQ(f.chart.back().right, 39);
}

// Sessions left before the first press are in neither the table nor the charts, which take
// the sessions before them instead; they are counted back to the chart's first session.
TEST(Records, sessions_without_a_press_are_left_out_and_counted_back_to_the_charts_first) {
    const LocalSeconds now = stamp("2026-03-10T15:00:00");
    // `pressed[i]`: whether session i (oldest first, an hour apart up to now) had a press.
    const auto figures_of = [now](const std::vector<bool>& pressed) {
        SessionRows rows;
        for (std::size_t i = 0; i < pressed.size(); ++i) {
            SessionRecord r;
            // The newest session ends one hour before now and the oldest size() hours before, so
            // none counts as dated ahead.
            r.ended_at = now - static_cast<LocalSeconds>(pressed.size() - i) * 3600;
            r.started_at = r.ended_at - 60;
            r.right = pressed[i] ? static_cast<std::int64_t>(i) : 0;
            // With one wrong press, session 0 still has a press although its `right` is 0.
            r.wrong = pressed[i] ? 1 : 0;
            rows.rows.push_back(r);
        }
        return compute_records(rows, now);
    };
    struct Case {
        const char* what;
        std::vector<bool> pressed;
        std::size_t latest, chart;
        int no_press;
    };
    std::vector<bool> spread(45, true); // 45 sessions, the 5th, 15th, ... newest without a press
    for (std::size_t i = 4; i < spread.size(); i += 10) {
        // Position i counts back from the newest, so i = 4, 14, 24, 34, 44 clears sessions 40, 30,
        // 20, 10 and 0. The newest 33 sessions then hold three without a press and the 30 that
        // fill the chart.
        spread[spread.size() - 1 - i] = false;
    }
    std::vector<bool> newest_three_empty(40, true);
    newest_three_empty[37] = newest_three_empty[38] = newest_three_empty[39] = false;
    const Case cases[] = {
        {"none without a press", std::vector<bool>(12, true), 10, 12, 0},
        {"only sessions without a press", std::vector<bool>(4, false), 0, 0, 4},
        {"three newest without a press", newest_three_empty, 10, 30, 3},
        // The 30th newest with a press is the 33rd newest session: the 35th and 45th are
        // older than the chart's first and not counted.
        {"spread over the file", spread, 10, 30, 3},
    };
    for (const Case& c : cases) {
        const RecordsFigures f = figures_of(c.pressed);
        EXPECT_EQ(f.latest.size(), c.latest) << c.what;
        // In the third case the chart passes over sessions 39 to 37 and takes 36 back to 7, which
        // still makes 30.
        EXPECT_EQ(f.chart.size(), c.chart) << c.what;
        EXPECT_EQ(f.no_press, c.no_press) << c.what;
        // Sessions without a press still count in the total; only the table and the chart leave
        // them out.
        EXPECT_EQ(f.sessions, static_cast<int>(c.pressed.size())) << c.what;
        for (const auto* shown : {&f.latest, &f.chart}) {
            EXPECT_TRUE(std::all_of(shown->begin(), shown->end(), has_press)) << c.what;
        }
        EXPECT_TRUE(std::is_sorted(
            f.chart.begin(), f.chart.end(),
            [](const SessionRecord& a, const SessionRecord& b) { return a.ended_at < b.ended_at; }))
            << c.what;
        if (!f.latest.empty()) {
            EXPECT_EQ(f.latest.front(), f.chart.back()) << c.what;
        }
        const std::vector<std::string> notes = records_notes(f);
        const std::string line = records_no_press_line(c.no_press);
        // The line appears once when there is something to report and not at all for a count of
        // zero.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), line), c.no_press > 0 ? 1 : 0) << c.what;
    }
    // The pooled share still goes over the last ten sessions: those without a press add nothing.
    const RecordsFigures f = figures_of(newest_three_empty);
    // The last ten sessions are 30 to 39, and 37 to 39 add nothing, which leaves seven with one
    // wrong press each. The table, by contrast, goes back to session 27 to fill its ten rows.
    EXPECT_EQ(f.recent_right, 30 + 31 + 32 + 33 + 34 + 35 + 36);
    EXPECT_EQ(f.recent_wrong, 7);
    EXPECT_EQ(records_no_press_line(3),
              "누른 숫자가 없는 기록 3개는 표와 그래프에 넣지 않았습니다.");
}

// Under the table: what was left out of everything in one line, however many kinds, and the
// sessions without a press in another.
TEST(Records, the_notes_take_one_line_for_what_is_left_out_and_one_for_sessions_without_a_press) {
    struct Case {
        int damaged, future, no_press;
        std::vector<std::string> notes;
    };
    // With both damaged and future rows the first clause ends in a joining form, so the shared
    // sentence is not just the two single ones put together. The line about sessions without a
    // press always comes second.
    const Case cases[] = {
        {0, 0, 0, {}},
        {2, 0, 0, {"읽지 못한 줄 2개는 건너뛰었습니다."}},
        {0, 1, 0, {"날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다."}},
        {0, 0, 4, {"누른 숫자가 없는 기록 4개는 표와 그래프에 넣지 않았습니다."}},
        {12,
         3,
         0,
         {"읽지 못한 줄 12개는 건너뛰고, 날짜가 지금보다 뒤인 기록 3개는 빼고 보여 드립니다."}},
        {1,
         1,
         1,
         {"읽지 못한 줄 1개는 건너뛰고, 날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다.",
          "누른 숫자가 없는 기록 1개는 표와 그래프에 넣지 않았습니다."}},
    };
    for (const Case& c : cases) {
        RecordsFigures f;
        f.sessions = 1;
        f.damaged = c.damaged;
        f.future = c.future;
        f.no_press = c.no_press;
        EXPECT_EQ(records_notes(f), c.notes) << c.damaged << " " << c.future << " " << c.no_press;
    }
}

// The table names a year on a line of its own above the sessions of each year other than
// now's; such a line is one of the table's ten, so that the table keeps its height.
TEST(Records, a_line_names_each_other_year_in_the_table_and_takes_one_of_its_ten_lines) {
    const LocalSeconds now = stamp("2026-01-03T12:00:00");
    // Sessions, newest first, that started on the given days.
    const auto figures_of = [now](std::initializer_list<const char*> starts) {
        SessionRows rows;
        LocalSeconds end = now;
        for (const char* start : starts) {
            SessionRecord r;
            r.started_at = stamp(start);
            // Keeps each end before the one given ahead of it, even where the starts jump. In "a
            // year and back" the third session starts on 1 January 2026 but ends at 10:09:59 on 30
            // December 2025. It thus stays third, while its year is still taken from its start.
            r.ended_at = std::min(end - 1, r.started_at + 600);
            end = r.ended_at;
            // Without a press the session would be left out of both the table and the chart.
            r.right = 5;
            // The days are listed newest first while a file holds its oldest row first, so each
            // goes in at the front.
            rows.rows.insert(rows.rows.begin(), r);
        }
        return compute_records(rows, now);
    };
    struct Case {
        const char* what;
        RecordsFigures figures;
        std::vector<RecordsYearLine> years;
        std::size_t latest;
    };
    // Each expected line pairs a table index with a year: {1, "2025년"} stands above the second
    // session. Nine sessions of this year plus a line and its session would make eleven, so the
    // table ends at nine. With eight, the line and one session make exactly ten, and the second
    // one from 2025 is dropped.
    const Case cases[] = {
        {"all this year", figures_of({"2026-01-03T10:00:00", "2026-01-02T10:00:00"}), {}, 2},
        {"last year after this year's",
         figures_of({"2026-01-02T10:00:00", "2025-12-31T23:55:00", "2025-12-30T10:00:00"}),
         {{1, "2025년"}},
         3},
        {"none this year",
         figures_of({"2025-12-30T10:00:00", "2024-05-01T10:00:00"}),
         {{0, "2025년"}, {1, "2024년"}},
         2},
        // A clock once set back: back in this year after last year's, named again.
        {"a year and back",
         figures_of({"2026-01-02T10:00:00", "2025-12-30T10:00:00", "2026-01-01T10:00:00"}),
         {{1, "2025년"}, {2, "2026년"}},
         3},
        {"nine this year then last year: no room for the line and its session",
         figures_of({"2026-01-03T11:00:00", "2026-01-03T10:00:00", "2026-01-03T09:00:00",
                     "2026-01-03T08:00:00", "2026-01-03T07:00:00", "2026-01-03T06:00:00",
                     "2026-01-03T05:00:00", "2026-01-03T04:00:00", "2026-01-03T03:00:00",
                     "2025-12-31T10:00:00"}),
         {},
         9},
        {"eight this year then last year: both fit",
         figures_of({"2026-01-03T11:00:00", "2026-01-03T10:00:00", "2026-01-03T09:00:00",
                     "2026-01-03T08:00:00", "2026-01-03T07:00:00", "2026-01-03T06:00:00",
                     "2026-01-03T05:00:00", "2026-01-03T04:00:00", "2025-12-31T10:00:00",
                     "2025-12-30T10:00:00"}),
         {{8, "2025년"}},
         9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.figures.latest.size(), c.latest) << c.what;
        EXPECT_EQ(records_year_lines(c.figures), c.years) << c.what;
        EXPECT_LE(c.figures.latest.size() + c.years.size(), RECORDS_TABLE_ROWS) << c.what;
    }
    // The chart's dates carry a year only outside now's; the axis names each date once.
    const RecordsFigures f = figures_of({"2026-01-02T10:00:00", "2026-01-02T09:00:00",
                                         "2025-12-31T23:55:00", "2025-12-30T10:00:00"});
    ASSERT_EQ(f.chart.size(), 4u);
    // The chart starts with the oldest session, so index 0 is 30 December and index 3 the newest,
    // on 2 January. The year's text is empty when it is the same as now's.
    EXPECT_EQ(records_chart_date(f.chart[0], now), (RecordsChartDate{"12월 30일", "2025년"}));
    EXPECT_EQ(records_chart_date(f.chart[3], now), (RecordsChartDate{"1월 2일", ""}));
    // The newest point is labelled first, then the oldest, then those between. Index 2 gets no
    // label because it falls on 2 January like index 3.
    EXPECT_EQ(records_chart_labels(f), (std::vector<std::size_t>{3, 0, 1}));
    const RecordsFigures same_day =
        figures_of({"2026-01-02T10:00:00", "2026-01-02T09:00:00", "2026-01-02T08:00:00"});
    // With one date for all three sessions only the newest keeps its label.
    EXPECT_EQ(records_chart_labels(same_day), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(records_chart_labels(figures_of({})).empty());
}

TEST(Records, the_share_is_rounded_half_up_and_absent_without_a_press) {
    struct Case {
        int right, wrong;
        std::optional<int> share;
    };
    // The halves decide the rounding: 7 of 8 is 87.5 and gives 88, 1 of 8 is 12.5 and gives 13,
    // 199 of 200 gives 100 and 1 of 200 gives 1. No press at all has no share, while five wrong
    // ones have a share of 0.
    for (const Case c :
         {Case{0, 0, std::nullopt}, Case{1, 1, 50}, Case{7, 1, 88}, Case{1, 7, 13}, Case{1, 2, 33},
          Case{2, 1, 67}, Case{0, 5, 0}, Case{5, 0, 100}, Case{199, 1, 100}, Case{1, 199, 1}}) {
        EXPECT_EQ(share_percent(c.right, c.wrong), c.share) << c.right << "/" << c.wrong;
    }
}

TEST(Records, stamps_are_local_times_of_the_loggers_form_only) {
    EXPECT_EQ(parse_local_stamp("1970-01-01T00:00:00"), 0);
    // Stamps count seconds from 1970 as if each day had 86400, with no zone involved. 1 March 2000
    // is 30 years of 365 days, 7 leap days and then 31 + 29 days, 11017 in all.
    EXPECT_EQ(parse_local_stamp("2000-03-01T00:00:01"), 11017 * 86400 + 1);
    EXPECT_EQ(parse_local_stamp("2024-02-29T23:59:59"), stamp("2024-03-01T00:00:00") - 1);
    // Each entry breaks one rule: a day, month or time out of range, a space for the T, a digit
    // missing, something after the end, nothing at all, or a sign where a digit belongs, which a
    // lenient number parser would accept.
    for (const char* bad : {"2026-02-29T10:00:00", "2026-13-01T10:00:00", "2026-00-10T10:00:00",
                            "2026-04-31T10:00:00", "2026-03-01T24:00:00", "2026-03-01T10:60:00",
                            "2026-03-01T10:00:60", "2026-03-01 10:00:00", "2026-3-01T10:00:00",
                            "2026-03-01T10:00:00Z", "", "+026-03-01T10:00:00"}) {
        EXPECT_EQ(parse_local_stamp(bad), std::nullopt) << bad;
    }
    // The round trip covers negative values before 1970, the century year 2100, which has no 29
    // February, and both ends of the four-digit years.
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
    // One byte more than the tail is read, because the byte before the cut tells whether the first
    // line is whole: after a line feed it is, after anything else it was cut through.
    EXPECT_EQ(cut.length, RECORDS_FIRST_TAIL + 1);

    // The byte before the tail is the file's first: the file is read whole, its first line too.
    EXPECT_TRUE(tail_window(RECORDS_FIRST_TAIL + 1, RECORDS_FIRST_TAIL).at_file_start);
    EXPECT_EQ(tail_window(RECORDS_FIRST_TAIL + 1, RECORDS_FIRST_TAIL).length,
              RECORDS_FIRST_TAIL + 1);

    SessionRows rows;
    // `false` says that the text does not begin at the start of the file, so what comes before the
    // first line feed is dropped. Here that is nothing, and both rows count.
    parse_session_rows("\n" + one + one, false, KEY, rows); // the byte before the cut is LF
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.damaged, 0);
    rows = {};
    // The first row has lost its first five characters and goes without being counted as damaged;
    // the second is whole.
    parse_session_rows(one.substr(5) + one, false, KEY, rows);
    EXPECT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.damaged, 0);
    // A tail without any line feed lies inside the torn last line: one damaged line.
    rows = {};
    parse_session_rows(std::string(5000, '9'), false, KEY, rows);
    EXPECT_EQ(rows.damaged, 1);
    EXPECT_TRUE(rows.rows.empty());
    rows = {};
    parse_session_rows("", false, KEY, rows);
    // An empty tail has no line at all, so unlike the run of digits above it reports no damage.
    EXPECT_EQ(rows.damaged, 0);
}

// The file's order says how far back a tail reaches: a row dated ahead (a clock set ahead)
// or back (one set back) does not make a short tail look long enough.
TEST(Records, a_tail_is_enough_with_thirty_sessions_up_to_now_the_first_before_the_week) {
    const LocalSeconds now = stamp("2026-03-10T15:00:00");
    const auto rows_of = [now](std::initializer_list<LocalSeconds> first, int in_week) {
        std::vector<SessionRecord> rows;
        for (const LocalSeconds end : first) {
            // One right press makes these rows count towards the thirty; the rows of the week
            // below get one wrong press for the same purpose.
            rows.push_back({.ended_at = end, .right = 1});
        }
        for (int i = 0; i < in_week; ++i) {
            // The rows end an hour apart, the last one an hour before now. Even thirty of them
            // reach back only 30 hours, to 9 March 09:00, well inside the week.
            rows.push_back({.ended_at = now - 3600 * (in_week - i), .wrong = 1});
        }
        return rows;
    };
    // The last second before the seven calendar days that end on 10 March.
    const LocalSeconds before_week = stamp("2026-03-03T23:59:59");
    const LocalSeconds ahead = stamp("2027-01-01T00:00:00");
    struct Case {
        const char* what;
        std::vector<SessionRecord> rows;
        bool enough;
    };
    // Two things must hold: thirty sessions with a press up to now, and the first session up to
    // now ending before the week. One older row and 29 make thirty; with 28 one is lacking. A row
    // dated ahead neither counts nor takes the first place. Thirty in the week alone are not
    // enough, as earlier rows of that week may lie before the tail.
    const Case cases[] = {
        {"29 in the week after an older one", rows_of({before_week}, 29), true},
        {"28 in the week after an older one", rows_of({before_week}, 28), false},
        {"30 in the week", rows_of({}, 30), false},
        {"an older one, then a row dated ahead and 28", rows_of({before_week, ahead}, 28), false},
        {"a row dated ahead, then an older one and 29", rows_of({ahead, before_week}, 29), true},
        {"30 in the week and an older one after them",
         [&] {
             auto r = rows_of({}, 30);
             // An old row at the end does not help: the first row of the tail still lies in the
             // week, so more of the week may come before it.
             r.push_back({.ended_at = before_week});
             return r;
         }(),
         false},
        // The chart takes only sessions with a press: one without does not count towards 30.
        {"29 in the week after an older one, one of them without a press",
         [&] {
             auto r = rows_of({before_week}, 29);
             // Index 0 is the older row, so index 5 is one from the week. Taking its only press
             // away leaves 29 of the 30 rows counting.
             r[5].wrong = 0;
             return r;
         }(),
         false},
        {"30 in the week, one without a press, after an older one",
         [&] {
             auto r = rows_of({before_week}, 30);
             // Here there are 31 rows, so 30 with a press remain and the tail is long enough.
             r[5].wrong = 0;
             return r;
         }(),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tail_is_enough(c.rows, now), c.enough) << c.what;
    }
}

TEST(Records, one_file_reached_by_two_paths_is_read_once_and_two_alike_files_twice) {
    TempDir dir("romika-records-");
    std::string text = header();
    for (int i = 0; i < 30; ++i) {
        const std::string end = stamp_text(stamp("2026-03-09T00:00:00") + i * 600);
        text += row("stopped", end, end, 1, 1, 0);
    }
    const fs::path file = dir.write("app/session_logs/sessions.csv", text);
    // Byte for byte the same as the first file but a file of its own, so its rows count again: 60.
    // Comparing contents instead of files would wrongly give 30.
    const fs::path twin = dir.write("other/session_logs/sessions.csv", text);
    const LocalSeconds now = stamp("2026-03-10T00:00:00");
    struct Case {
        const char* what;
        fs::path second;
        int sessions;
    };
    std::vector<Case> cases = {
        {"the same spelling", file, 30},
        {"with a dot", dir / "app" / "." / "session_logs" / "sessions.csv", 30},
        {"through its parent",
         dir / "app" / "session_logs" / ".." / "session_logs" / "sessions.csv", 30},
        {"another file alike", twin, 60},
    };
#if defined(_WIN32)
    cases.push_back({"in capitals", dir / "APP" / "SESSION_LOGS" / "SESSIONS.CSV", 30});
#else
    fs::create_directory_symlink(dir / "app", dir / "link");
    // A hard link is a second name for the same file, and tidying up or resolving the path cannot
    // show that. Only a check of the file's identity on disk keeps it from being read twice.
    fs::create_hard_link(file, dir / "hard.csv");
    cases.push_back(
        {"through a link to its folder", dir / "link" / "session_logs" / "sessions.csv", 30});
    cases.push_back({"a hard link", dir / "hard.csv", 30});
#endif
    for (const Case& c : cases) {
        const fs::path paths[] = {file, c.second};
        EXPECT_EQ(load_records(paths, KEY, now).sessions, c.sessions) << c.what;
    }
}

// A whole file, as the page brings one into its storage: the header tells a session file, and
// each row of this game comes with its text as the logger writes it.
TEST(Records,
     a_whole_file_gives_its_rows_with_the_loggers_text_and_says_whether_it_has_the_header) {
    const std::string a = row("stopped", "2026-03-01T09:00:00", "2026-03-01T09:01:00", 1, 10, 0);
    const std::string b =
        row("completed", "2026-03-02T09:00:00", "2026-03-02T09:30:00", 20, 390, 4);
    std::string b_quoted = b;
    // Replaces the four characters ,ko, by the same field in quotes. The row means the same, and
    // the expected text is that of the plain row, as the reader gives texts in the logger's form
    // and not as found.
    b_quoted.replace(b_quoted.find(",ko,"), 4, ",\"ko\",");
    const std::string other =
        "orvel_37_hanoi,completed,2026-03-08T09:00:00,2026-03-08T09:10:00,600,ko,5,50,5,0,0,50\r\n";
    // The texts come back without their line end, so the two characters CR LF are cut off here.
    const std::string plain_a = a.substr(0, a.size() - 2);
    const std::string plain_b = b.substr(0, b.size() - 2);
    struct Case {
        const char* what;
        std::string text;
        bool header;
        std::vector<std::string> texts;
        int damaged;
    };
    // The first 40 characters of b end inside its start time, which with the short row makes two
    // damaged lines. A header that is not the logger's, or is cut short, counts as one damaged
    // line, yet the rows after it are still read. Without a header nothing is damaged, only
    // has_header is false. Rows of the other game are passed over and not counted.
    const Case cases[] = {
        {"the logger's file", header() + a + b, true, {plain_a, plain_b}, 0},
        {"with a byte-order mark", "\xEF\xBB\xBF" + header() + a, true, {plain_a}, 0},
        {"a quoted field", header() + b_quoted, true, {plain_b}, 0},
        {"another game's rows between", header() + other + a + other, true, {plain_a}, 0},
        {"damaged lines",
         header() + a + "orvel_73_romika,stopped,x\r\n" + b.substr(0, 40),
         true,
         {plain_a},
         2},
        {"no header", a + b, false, {plain_a, plain_b}, 0},
        {"another header", "game,status\r\n" + a, false, {plain_a}, 1},
        {"a torn header", header().substr(0, 30), false, {}, 1},
        {"nothing", "", false, {}, 0},
    };
    for (const Case& c : cases) {
        const SessionFileRows file = read_session_file(c.text, KEY);
        EXPECT_EQ(file.has_header, c.header) << c.what;
        EXPECT_EQ(file.texts, c.texts) << c.what;
        // rows and texts run side by side: entry i of one belongs to entry i of the other, so a
        // row that is left out must be missing from both.
        EXPECT_EQ(file.rows.size(), file.texts.size()) << c.what;
        EXPECT_EQ(file.damaged, c.damaged) << c.what;
    }
    const SessionFileRows file = read_session_file(header() + a + b_quoted, KEY);
    ASSERT_EQ(file.rows.size(), 2u);
    // The quoted row must give its values as well as its text; a quote taken wrongly would shift
    // the columns after the language, the levels first.
    EXPECT_EQ(file.rows[1].levels_cleared, 20);
    EXPECT_EQ(file.rows[1].ended_at, stamp("2026-03-02T09:30:00"));
}

} // namespace
} // namespace romika
