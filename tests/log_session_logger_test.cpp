// One session, one row: counters, time stamps and duration, the header rule, and where the row
// goes when the game's own folder cannot take it.
#include "file_support.hpp"
#include "shared_session_logger.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace romika {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Builds the wall time from local calendar fields, so the times of day written in the expected
// rows match in whatever time zone the tests run. Months count from zero and years from 1900.
std::chrono::system_clock::time_point local_time(int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2; // March
    tm.tm_mday = 5;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out for itself whether daylight saving applies on that day.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Both clocks under the test's control; they move together unless told otherwise.
class FakeClock : public SessionClock {
  public:
    std::chrono::system_clock::time_point wall = local_time(10, 0, 0);
    // The starting value is unrelated to the wall time. Row times come from one clock and
    // durations from the other, so mixing them up would show in the expected rows.
    std::chrono::steady_clock::time_point monotonic{std::chrono::hours(1)};

    std::chrono::system_clock::time_point wall_now() override { return wall; }
    std::chrono::steady_clock::time_point monotonic_now() override { return monotonic; }

    // A test that needs the clocks to disagree changes the two fields directly instead.
    void advance(std::chrono::milliseconds by) {
        wall += by;
        monotonic += by;
    }
};

using testing::read_file;
using testing::write_file;

// Twelve columns, ending in CR LF. The last six are the counters, in the order in which start()
// lists them in metrics, so an expected row can be read against this line from the right.
const std::string HEADER = "game,status,started_at,ended_at,duration_seconds,language,"
                           "levels_cleared,correct_actions,wrong_actions,hints_used,restarts,"
                           "score\r\n";
const std::string KEY = "orvel_73_romika";
// The key followed by "_sessions.csv". The key also fills the first column of each row written
// under it.
const std::string FILE_NAME = "orvel_73_romika_sessions.csv";

// Gives each test its own folder tree, clock and paths. The members are public because the lambdas
// in the fallback test reach them through a SessionLogTest reference, which protected access would
// not allow from a derived test class.
class SessionLogTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() /
               ("romika-log-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        // create_directory returns false for a folder that already exists, so a name clash stops
        // the test instead of letting it run on another run's files.
        ASSERT_TRUE(fs::create_directory(root)) << root;
        // The two log folders are named here but not created: several tests check which of them
        // the logger makes and when.
        primary = root / "game" / "session_logs";
        fallback = root / "user" / "romika" / "session_logs";
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of a finished test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Uses primary and fallback as they stand at the call, so a test that redirects or blocks a
    // folder must do so first. The logger sees later changes to the fixture's clock, and a sink
    // passed in belongs to the test and must outlive the logger.
    std::unique_ptr<SessionLogger> make_logger(RowSink* sink = nullptr) {
        return std::make_unique<SessionLogger>(KEY, primary, fallback, clock, sink);
    }

    // Runs one session of `length` from the clock's current time.
    void play(SessionLogger& logger, std::chrono::milliseconds length, int correct = 0,
              int wrong = 0, std::string_view status = "completed") {
        logger.start("ko");
        for (int i = 0; i < correct; ++i) {
            logger.increment("correct_actions");
            // The score follows the number of correct actions, so a session played with correct =
            // 2 ends with 2 in both columns; wrong actions leave it alone.
            logger.set_metric("score", i + 1);
        }
        for (int i = 0; i < wrong; ++i) {
            logger.increment("wrong_actions");
        }
        // The clock is not wound back afterwards, so the next session starts at the second in
        // which this one ended.
        clock.advance(length);
        logger.finish(status);
    }

    fs::path primary_csv() const { return primary / FILE_NAME; }
    fs::path fallback_csv() const { return fallback / FILE_NAME; }

    // A path nothing can be created under, even for root: a folder inside a regular file.
    fs::path blocked_dir(const std::string& name) {
        write_file(root / name, "not a folder");
        return root / name / "session_logs";
    }

    fs::path root;
    fs::path primary;
    fs::path fallback;
    FakeClock clock;
};

// ---- The row ---------------------------------------------------------------------------------

TEST_F(SessionLogTest, first_session_creates_the_file_with_header_and_row_byte_for_byte) {
    auto logger = make_logger();
    // The fractions are chosen so that the two ways of measuring disagree: the written times, cut
    // to whole seconds, are 2 apart, while the elapsed 1.2 seconds give a duration of 1.
    clock.advance(900ms); // 10:00:00.900
    logger->start("ko");
    for (int i = 1; i <= 3; ++i) {
        logger->increment("correct_actions");
        logger->set_metric("score", i);
    }
    logger->increment("wrong_actions");
    clock.advance(1200ms); // 10:00:02.100
    logger->finish("completed");

    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,completed,2024-03-05T10:00:00,2024-03-05T10:00:02,1,ko,"
                       "0,3,1,0,0,3\r\n");
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(SessionLogTest, later_sessions_append_only_their_row) {
    auto logger = make_logger();
    play(*logger, 5s, 2, 0, "stopped");
    // Starts at 10:00:05, where the first session ended, and 61 seconds later it is 10:01:06. The
    // correct count and the score are back at 0, since nothing carries over from the first
    // session.
    play(*logger, 61s, 0, 4, "completed");
    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:05,5,ko,"
                       "0,2,0,0,0,2\r\n"
                       "orvel_73_romika,completed,2024-03-05T10:00:05,2024-03-05T10:01:06,61,ko,"
                       "0,0,4,0,0,0\r\n");
}

// A file whose last line was cut short (by a crash outside the game, or an editor that left
// out the last line end) gets the row on a line of its own: the torn line stays one damaged
// line, and the new row is whole.
TEST_F(SessionLogTest, a_row_after_a_torn_last_line_starts_a_line_of_its_own) {
    // What play() yields for 5 seconds and two correct actions from a clock at 10:00:00; the same
    // row is expected in every case below.
    const std::string row = "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:05,5,"
                            "ko,0,2,0,0,0,2\r\n";
    const std::string torn = "orvel_73_romika,completed,2024-03-0";
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Just the missing part of the line end is added: both bytes after a torn row, the LF alone
    // after a CR, and nothing after whole lines. A header that lost its line end is completed in
    // the same way and not written a second time.
    const Case cases[] = {
        {"whole lines", HEADER, HEADER + row},
        {"torn in a row", HEADER + torn, HEADER + torn + "\r\n" + row},
        {"torn between CR and LF", HEADER + torn + "\r", HEADER + torn + "\r\n" + row},
        {"a header without its line end", HEADER.substr(0, HEADER.size() - 2), HEADER + row},
    };
    for (const Case& c : cases) {
        fs::create_directories(primary);
        write_file(primary_csv(), c.before);
        // Back to 10:00:00, or the row times would drift by 5 seconds from case to case.
        clock = FakeClock();
        auto logger = make_logger();
        play(*logger, 5s, 2, 0, "stopped");
        EXPECT_EQ(read_file(primary_csv()), c.after) << c.what;
        fs::remove(primary_csv());
    }
}

TEST_F(SessionLogTest, duration_is_truncated_monotonic_time_whatever_the_wall_clock_does) {
    struct Case {
        const char* what;
        std::chrono::milliseconds start_offset;
        std::chrono::milliseconds wall_change;
        std::chrono::milliseconds monotonic_change;
        std::string started;
        std::string ended;
        std::string duration;
    };
    // With the wall clock set back, a session begun at 10:00:05 ends at 10:00:02, yet its 4.5
    // monotonic seconds give a duration of 4. In "under a second" the wall time passes from 0.100
    // to 1.099, so the written seconds differ although the duration is 0.
    const Case cases[] = {
        {"fractions", 900ms, 1200ms, 1200ms, "10:00:00", "10:00:02", "1"},
        {"under a second", 100ms, 999ms, 999ms, "10:00:00", "10:00:01", "0"},
        {"wall set back", 5000ms, -3000ms, 4500ms, "10:00:05", "10:00:02", "4"},
        {"wall set forward", 0ms, 3600000ms, 10000ms, "10:00:00", "11:00:00", "10"},
    };
    for (const auto& c : cases) {
        FakeClock fresh;
        clock = fresh;
        // Removing a file that is not there, as in the first case, is no error. Later cases need
        // it gone so that the file again holds one header and one row.
        fs::remove(primary_csv());
        auto logger = make_logger();
        clock.advance(c.start_offset);
        // Called without a language; the expected row shows that "ko" is the default.
        logger->start();
        // The clocks are moved by separate amounts here, which advance() cannot do.
        clock.wall += c.wall_change;
        clock.monotonic += c.monotonic_change;
        logger->finish("stopped");
        EXPECT_EQ(read_file(primary_csv()), HEADER + "orvel_73_romika,stopped,2024-03-05T" +
                                                c.started + ",2024-03-05T" + c.ended + "," +
                                                c.duration + ",ko,0,0,0,0,0,0\r\n")
            << c.what;
    }
}

TEST_F(SessionLogTest, only_the_six_standard_counters_and_language_reach_the_row) {
    auto logger = make_logger();
    logger->start("ko");
    logger->increment("hints_used", 2);
    // Counters are not held at zero: 2 - 5 is written as -3, just as the restarts set to -7 below
    // are written unchanged.
    logger->increment("hints_used", -5);
    logger->set_metric("restarts", -7);
    logger->increment("bonus", 100); // kept in the map, never written
    // Too large for 32 bits, so the value has to stay 64-bit from the call to the written text.
    logger->set_metric("levels_cleared", 4000000000LL);
    logger->set_metadata("language", "en");
    logger->set_metadata("theme", "dark");
    // metrics keeps insertion order, so an unknown name lands behind the standard six; it must not
    // add a column or shift one.
    EXPECT_EQ(logger->metrics.back(), (std::pair<std::string, std::int64_t>{"bonus", 100}));
    logger->finish("stopped");

    logger->start("ko");
    logger->metadata.clear(); // a missing language tag reads as Korean
    logger->metrics.clear();  // and missing counters as zero
    logger->finish("stopped");

    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:00,0,en,"
                       "4000000000,0,0,-3,-7,0\r\n"
                       "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:00,0,ko,"
                       "0,0,0,0,0,0\r\n");
}

TEST_F(SessionLogTest, texts_with_separators_are_quoted) {
    // The comma in the key goes into the file name as it is, while in the row the key is put in
    // quotes.
    SessionLogger logger("a,b", primary, fallback, clock);
    // Quotes inside a field are doubled: k"o becomes "k""o". The CR LF in the status below stays
    // inside its quotes, so this one row spans two lines of text.
    logger.start("k\"o");
    logger.finish("stopped\r\n");
    EXPECT_EQ(read_file(primary / "a,b_sessions.csv"),
              HEADER + "\"a,b\",\"stopped\r\n\",2024-03-05T10:00:00,2024-03-05T10:00:00,0,"
                       "\"k\"\"o\",0,0,0,0,0,0\r\n");
}

// ---- Session lifecycle -----------------------------------------------------------------------

TEST_F(SessionLogTest, start_sets_up_a_session_and_creates_only_the_game_folder) {
    auto logger = make_logger();
    EXPECT_FALSE(logger->active);
    logger->start("ko");
    EXPECT_TRUE(logger->active);
    // started_at is empty outside a session and holds the wall time during one.
    EXPECT_EQ(logger->started_at, clock.wall);
    // The order matters as well as the zeros, because it is the order of the header's last six
    // columns.
    EXPECT_THAT(logger->metrics,
                ElementsAre(std::pair<std::string, std::int64_t>{"levels_cleared", 0},
                            std::pair<std::string, std::int64_t>{"correct_actions", 0},
                            std::pair<std::string, std::int64_t>{"wrong_actions", 0},
                            std::pair<std::string, std::int64_t>{"hints_used", 0},
                            std::pair<std::string, std::int64_t>{"restarts", 0},
                            std::pair<std::string, std::int64_t>{"score", 0}));
    EXPECT_THAT(logger->metadata,
                ElementsAre(std::pair<std::string, std::string>{"language", "ko"}));
    EXPECT_TRUE(fs::is_directory(primary)); // with its missing parents
    // The folder is made at start, but the file waits until there is a row to put in it.
    EXPECT_FALSE(fs::exists(primary_csv()));
    EXPECT_FALSE(fs::exists(root / "user"));

    // Finishing clears the whole session state, which is what makes a later finish or increment do
    // nothing.
    logger->finish("completed");
    EXPECT_FALSE(logger->active);
    EXPECT_FALSE(logger->started_at);
    EXPECT_TRUE(logger->metrics.empty());
    EXPECT_TRUE(logger->metadata.empty());
}

TEST_F(SessionLogTest, finish_without_a_session_writes_and_creates_nothing) {
    auto logger = make_logger();
    logger->finish("stopped");
    // Neither constructing the logger nor finishing without a start touches the disk.
    EXPECT_FALSE(fs::exists(primary));
    EXPECT_FALSE(fs::exists(fallback));

    play(*logger, 1s);
    logger->finish("stopped"); // a second finish after one start
    const std::string written = read_file(primary_csv());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2); // header and one row
}

TEST_F(SessionLogTest, calls_between_sessions_are_ignored_and_next_session_starts_from_zero) {
    auto logger = make_logger();
    // Without a running session these three calls are dropped, not stored for the next start; the
    // empty maps below show it.
    logger->increment("correct_actions", 5);
    logger->set_metric("score", 9);
    logger->set_metadata("language", "en");
    EXPECT_TRUE(logger->metrics.empty());
    EXPECT_TRUE(logger->metadata.empty());

    play(*logger, 1s, 1);
    // The same holds after a finish: the first row must keep 1 correct action and a score of 1,
    // and the second must show zeros.
    logger->increment("correct_actions", 5);
    logger->set_metric("score", 9);

    logger->start("ko");
    // Counted in the session that the next start throws away, so the final row has 0 wrong
    // actions.
    logger->increment("wrong_actions");
    logger->start("ko"); // a fresh start discards the running session without a row
    logger->finish("stopped");

    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,completed,2024-03-05T10:00:00,2024-03-05T10:00:01,1,ko,"
                       "0,1,0,0,0,1\r\n"
                       "orvel_73_romika,stopped,2024-03-05T10:00:01,2024-03-05T10:00:01,0,ko,"
                       "0,0,0,0,0,0\r\n");
}

TEST_F(SessionLogTest, deleted_file_gets_a_new_header_but_an_emptied_one_does_not) {
    auto logger = make_logger();
    play(*logger, 1s);
    // The same logger goes on after the deletion, so whether a header is due has to be decided at
    // each write and not remembered from the first.
    fs::remove(primary_csv());
    play(*logger, 1s);
    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,completed,2024-03-05T10:00:01,2024-03-05T10:00:02,1,ko,"
                       "0,0,0,0,0,0\r\n");

    // The file's existence decides about the header, not its size: an empty file that is there
    // gets the bare row.
    write_file(primary_csv(), "");
    play(*logger, 1s);
    EXPECT_EQ(read_file(primary_csv()),
              "orvel_73_romika,completed,2024-03-05T10:00:02,2024-03-05T10:00:03,1,ko,"
              "0,0,0,0,0,0\r\n");
}

TEST_F(SessionLogTest, a_game_folder_removed_during_the_session_is_made_again) {
    auto logger = make_logger();
    logger->start("ko");
    // Takes away the folder that start() had just made. finish() has to create it again, with its
    // parent, before it turns to the fallback.
    fs::remove_all(root / "game");
    logger->finish("stopped");
    EXPECT_EQ(read_file(primary_csv()).substr(0, HEADER.size()), HEADER);
    EXPECT_FALSE(fs::exists(fallback));
}

// A sink that keeps what it is told, and may fail after hearing it.
struct ListeningSink final : RowSink {
    std::vector<fs::path> seen;
    std::string heard;
    bool fail = false;
    void rows_written(const fs::path& path, const std::string& header,
                      const std::string& rows) override {
        // Records the call before it may throw, so a test can check what was passed even when the
        // sink fails.
        seen.push_back(path);
        heard += header + rows;
        if (fail) {
            throw std::runtime_error("sink failed");
        }
    }
};

TEST_F(SessionLogTest, sink_hears_of_each_written_row_and_cannot_break_the_log) {
    ListeningSink sink;
    sink.fail = true;
    auto logger = make_logger(&sink);
    const std::vector<fs::path>& seen = sink.seen;
    const std::string& heard = sink.heard;
    EXPECT_NO_THROW(play(*logger, 1s));
    // A second session shows that the logger still calls the sink after it has thrown once.
    EXPECT_NO_THROW(play(*logger, 1s));
    EXPECT_THAT(seen, ElementsAre(primary_csv(), primary_csv()));
    // The sink hears each row as the file has it, with the file's header.
    const std::string rows = read_file(primary_csv()).substr(HEADER.size());
    // The 2 steps past the CR LF, so each part keeps its own line end.
    const std::size_t first_end = rows.find("\r\n") + 2;
    // The header is passed along with the second row too, although the file itself holds it once.
    EXPECT_EQ(heard, HEADER + rows.substr(0, first_end) + HEADER + rows.substr(first_end));
    // A row that reached the file counts as saved even if the sink then throws; kept as unwritten,
    // it would be written again at the next finish.
    EXPECT_TRUE(logger->unwritten_rows().empty());
}

// ---- When the game's folder cannot take the row ------------------------------------------------

TEST_F(SessionLogTest, rows_go_to_the_fallback_when_the_game_folder_is_unusable) {
    // Each spoil function breaks the game's folder in its own way, working on the fixture it is
    // handed.
    struct Case {
        const char* what;
        std::function<void(SessionLogTest&)> spoil;
    };
    std::vector<Case> cases = {
        {"folder cannot be created", [](SessionLogTest& t) { t.primary = t.blocked_dir("f1"); }},
        {"folder is a regular file",
         [](SessionLogTest& t) {
             fs::create_directories(t.primary.parent_path());
             write_file(t.primary, "x");
         }},
        {"file name is taken by a folder",
         [](SessionLogTest& t) { fs::create_directories(t.primary_csv()); }},
    };
#if !defined(_WIN32)
    // On Linux, /dev/full can be opened but refuses what is written to it for lack of space. A
    // successful open is therefore no proof that the row was saved.
    cases.push_back({"file is on a full device", [](SessionLogTest& t) {
                         fs::create_directories(t.primary);
                         fs::create_symlink("/dev/full", t.primary_csv());
                     }});
#endif
    for (const auto& c : cases) {
        // A separate tree for each case, so that no rows or obstacles are left over from the one
        // before.
        const fs::path base = root / c.what;
        primary = base / "game" / "session_logs";
        fallback = base / "user" / "romika" / "session_logs";
        clock = FakeClock();
        // Has to come after the paths are set and before the logger is made, since the first case
        // replaces primary itself.
        c.spoil(*this);
        ListeningSink sink;
        const std::vector<fs::path>& seen = sink.seen;
        {
            auto logger = make_logger(&sink);
            play(*logger, 2s, 1, 0);
            // The second row goes to the fallback as well, behind the first and without another
            // header.
            play(*logger, 1s, 0, 1);
            EXPECT_TRUE(logger->unwritten_rows().empty()) << c.what;
        }
        EXPECT_EQ(read_file(fallback_csv()),
                  HEADER + "orvel_73_romika,completed,2024-03-05T10:00:00,2024-03-05T10:00:02,2,ko,"
                           "0,1,0,0,0,1\r\n"
                           "orvel_73_romika,completed,2024-03-05T10:00:02,2024-03-05T10:00:03,1,ko,"
                           "0,0,1,0,0,0\r\n")
            << c.what;
        // The sink is given the file that took the row, not the one that was tried first.
        EXPECT_THAT(seen, ElementsAre(fallback_csv(), fallback_csv())) << c.what;
    }
}

TEST_F(SessionLogTest, an_existing_fallback_file_gets_no_second_header) {
    fs::create_directories(fallback);
    // A header with no rows yet, as if another run had prepared the file; the row must simply
    // follow it.
    write_file(fallback_csv(), HEADER);
    primary = blocked_dir("blocked");
    auto logger = make_logger();
    play(*logger, 1s);
    EXPECT_EQ(read_file(fallback_csv()),
              HEADER + "orvel_73_romika,completed,2024-03-05T10:00:00,2024-03-05T10:00:01,1,ko,"
                       "0,0,0,0,0,0\r\n");
}

TEST_F(SessionLogTest, rows_that_found_no_place_are_written_first_at_the_next_finish) {
    // A regular file where the parent folder should be blocks primary without changing its path,
    // so deleting that file later is enough to free it.
    write_file(root / "game", "in the way");
    fallback = blocked_dir("user_blocked");
    auto logger = make_logger();
    EXPECT_NO_THROW(play(*logger, 1s, 1, 0, "stopped"));
    EXPECT_NO_THROW(play(*logger, 2s, 2, 0, "stopped"));
    // Unsaved rows pile up in the logger across sessions, and failing to save one does not keep
    // its session from ending.
    EXPECT_EQ(logger->unwritten_rows().size(), 2u);
    EXPECT_FALSE(logger->active);

    fs::remove(root / "game"); // the game's folder becomes usable again
    // The two kept rows go in first, oldest first, then the new one, all under a single header.
    // They carry the times of their own sessions, not the moment at which they were finally
    // written.
    play(*logger, 3s, 3, 0, "completed");
    EXPECT_TRUE(logger->unwritten_rows().empty());
    EXPECT_EQ(read_file(primary_csv()),
              HEADER + "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:01,1,ko,"
                       "0,1,0,0,0,1\r\n"
                       "orvel_73_romika,stopped,2024-03-05T10:00:01,2024-03-05T10:00:03,2,ko,"
                       "0,2,0,0,0,2\r\n"
                       "orvel_73_romika,completed,2024-03-05T10:00:03,2024-03-05T10:00:06,3,ko,"
                       "0,3,0,0,0,3\r\n");
}

TEST_F(SessionLogTest, rows_lost_at_the_end_are_reported_in_one_line_on_stderr) {
    primary = blocked_dir("game_blocked");
    fallback = blocked_dir("user_blocked");
    {
        auto logger = make_logger();
        play(*logger, 1s);
        ::testing::internal::CaptureStderr();
        // Destroying the logger is what triggers the report. Capturing starts just before, so the
        // text compared is the destructor's alone.
        logger.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "romika: 1 session row could not be saved to " + primary_csv().string() + " or " +
                      fallback_csv().string() + "\n");
    }
    {
        // With no fallback, the message names one path and drops the "or"; with two rows the noun
        // turns plural.
        auto logger = std::make_unique<SessionLogger>(KEY, primary, std::nullopt, clock);
        play(*logger, 1s);
        play(*logger, 1s);
        ::testing::internal::CaptureStderr();
        logger.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "romika: 2 session rows could not be saved to " + primary_csv().string() + "\n");
    }
}

// An installed copy is told apart by the marker beside it, and then never writes beside itself,
// whoever runs it: with no per-user folder it has nowhere to write at all.
TEST_F(SessionLogTest, an_installed_copy_keeps_its_rows_in_the_per_user_folder_only) {
    const fs::path portable = root / "portable";
    const fs::path installed = root / "prefix" / "lib" / "romika";
    fs::create_directories(portable);
    fs::create_directories(installed);
    // The marker file is the one thing that sets the two program folders apart.
    write_file(installed / INSTALLED_MARKER, "installed\n");
    const fs::path user = root / "user" / "romika";
    struct Case {
        fs::path program;
        fs::path user;
        fs::path expected;
    };
    // The marker decides before the per-user folder is looked at: without it, rows stay beside the
    // program even when a user folder is known. An empty result means that there is nowhere to
    // write.
    const Case cases[] = {
        {portable, user, portable / "session_logs"},
        {portable, fs::path(), portable / "session_logs"},
        {installed, user, user / "session_logs"},
        {installed, fs::path(), fs::path()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_dir_for(c.program, c.user), c.expected) << c.program << " " << c.user;
    }

    // The installed copy's logger as the game makes it: folder and fallback are the same.
    {
        const fs::path dir = session_dir_for(installed, user);
        SessionLogger logger(KEY, dir, dir, clock);
        play(logger, 1s, 1, 0, "stopped");
        EXPECT_TRUE(logger.unwritten_rows().empty());
        EXPECT_EQ(read_file(dir / FILE_NAME),
                  HEADER + "orvel_73_romika,stopped,2024-03-05T10:00:00,2024-03-05T10:00:01,1,"
                           "ko,0,1,0,0,0,1\r\n");
    }
    // Without a per-user folder the row is kept, nothing appears anywhere (the current folder
    // included), and the loss is said once at the end.
    const fs::path cwd = fs::current_path();
    // A bare file name joined to an empty folder would be a relative path and land in the current
    // folder. Moving into root puts such a stray file where the checks below look for it.
    fs::current_path(root);
    {
        auto logger = std::make_unique<SessionLogger>(KEY, session_dir_for(installed, fs::path()),
                                                      std::nullopt, clock);
        // An empty folder gives an empty path, not the file name alone.
        EXPECT_EQ(logger->csv_path(), fs::path());
        play(*logger, 1s);
        EXPECT_EQ(logger->unwritten_rows().size(), 1u);
        ::testing::internal::CaptureStderr();
        logger.reset();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "romika: 1 session row could not be saved to any file: no per-user folder is "
                  "known\n");
    }
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before TearDown removes root.
    fs::current_path(cwd);
    EXPECT_FALSE(fs::exists(root / FILE_NAME));
    EXPECT_FALSE(fs::exists(root / "session_logs"));
    // The one entry left is the marker written above.
    EXPECT_EQ(std::distance(fs::directory_iterator(installed), fs::directory_iterator()), 1);
}

TEST_F(SessionLogTest, nothing_is_said_when_every_row_was_saved) {
    auto logger = make_logger();
    play(*logger, 1s);
    ::testing::internal::CaptureStderr();
    logger.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SessionLogTest, default_logger_writes_beside_the_program_and_knows_its_fallback) {
    // This logger points at the real folders of the machine, so the test just reads its settings
    // and starts no session, which would create a folder there.
    const SessionLogger logger(KEY);
    EXPECT_EQ(logger.game_key, KEY);
    EXPECT_EQ(logger.log_dir, default_log_dir());
    EXPECT_EQ(logger.csv_path(), default_log_dir() / FILE_NAME);
    EXPECT_FALSE(logger.active);
    const fs::path user_dir = default_fallback_dir();
    // The per-user folder depends on the machine. Where none is known, the fallback path must be
    // absent, not a bare file name.
    if (user_dir.empty()) {
        EXPECT_FALSE(logger.fallback_csv_path());
    } else {
        EXPECT_EQ(logger.fallback_csv_path(), user_dir / FILE_NAME);
    }
}

} // namespace
} // namespace romika
