// The CSV form of a session row, the local time stamps, the default folders and the single
// append that either lands whole or leaves the file as it was.
#include "env_support.hpp"
#include "file_support.hpp"
#include "shared_session_logger.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include <stdlib.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace romika {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AppendCsvRow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("romika-csv-" + std::to_string(seed()) + "-" + std::to_string(seed()));
        // create_directory returns false for a folder that is already there, so a name clash stops
        // the test instead of mixing in old files.
        ASSERT_TRUE(fs::create_directory(root)) << root;
    }
    void TearDown() override {
        // With an error_code, a clean-up that fails does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

using testing::read_file;
using testing::write_file;

std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute,
                                                 int second) {
    // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2;
    // callers pass ordinary calendar numbers.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime whether summer time applies on that date. The zero from the
    // initialiser would claim standard time and shift summer dates by an hour in zones that have
    // it.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Written out apart from SESSION_COLUMNS. The CsvRow test compares the two, so a column renamed or
// moved in only one of them fails.
const std::string HEADER = "game,status,started_at,ended_at,duration_seconds,language,"
                           "levels_cleared,correct_actions,wrong_actions,hints_used,restarts,"
                           "score\r\n";

// ---- Fields and rows -------------------------------------------------------------------------

TEST(CsvField, quotes_only_fields_with_separators_quotes_or_line_ends) {
    // A quoted field gets an outer pair of quotes and each inner quote is doubled, so a lone quote
    // becomes four. Spaces, semicolons, apostrophes and Korean text do not cause quoting, and an
    // empty field stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"orvel_73_romika", "orvel_73_romika"},
        {"", ""},
        {"-12", "-12"},
        {"한글 안내", "한글 안내"},
        {"a b;c'd", "a b;c'd"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
    };
    for (const auto& [raw, written] : cases) {
        EXPECT_EQ(csv_field(raw), written) << raw;
    }
}

TEST(CsvRow, joins_with_commas_and_ends_with_cr_lf) {
    // The empty third field shows as two commas in a row, so the column count survives empty
    // values.
    EXPECT_EQ(csv_row({"a", "b,c", "", "d"}), "a,\"b,c\",,d\r\n");
    EXPECT_EQ(csv_row({}), "\r\n");
    EXPECT_EQ(csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end())),
              HEADER);
}

// ---- Time stamps -----------------------------------------------------------------------------

TEST(LocalTime, is_iso_to_the_second_with_the_fraction_dropped) {
    // The inputs go through mktime and the outputs through the local formatter, so these cases
    // hold in whatever zone they run. 23:59:59.999999 on 31 December must not roll over into 2025.
    const std::pair<std::chrono::system_clock::time_point, std::string> cases[] = {
        {local_time(2024, 3, 5, 10, 0, 0), "2024-03-05T10:00:00"},
        {local_time(2024, 3, 5, 10, 0, 0) + 999ms, "2024-03-05T10:00:00"},
        {local_time(2024, 12, 31, 23, 59, 59) + 999999us, "2024-12-31T23:59:59"},
        {local_time(2031, 1, 2, 3, 4, 5), "2031-01-02T03:04:05"},
#if !defined(_WIN32) // Windows' C library knows no local time before 1970
        // Before 1970 the second must still be floored, not rounded towards the epoch.
        {local_time(1969, 6, 1, 12, 0, 0) + 500ms, "1969-06-01T12:00:00"},
#endif
    };
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(format_local_time(time), text);
    }
}

// The log tests run with TZ=Asia/Seoul (KST-9 on Windows; tests/CMakeLists.txt): a zone nine
// hours ahead of UTC, without summer time, so that a stamp written in UTC instead of local time
// shows.
TEST(LocalTime, is_the_wall_clock_of_the_zone_not_utc) {
    // The expected strings below hold only in this zone, so the test stops here when the program
    // is started without the setting.
    ASSERT_STREQ(std::getenv("TZ"), ROMIKA_TEST_TZ);
    // 2026-12-18 00:30:00 UTC is 09:30 in Seoul; 2026-06-30 20:15:07 UTC is 05:15 the next day.
    const auto utc = [](std::int64_t seconds) {
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    };
    // Formatted as UTC these would read 00:30:00 and 2026-06-30T20:15:07; the second also checks
    // that the nine hours carry into the next day and month.
    EXPECT_EQ(format_local_time(utc(1797553800)), "2026-12-18T09:30:00");
    EXPECT_EQ(format_local_time(utc(1782850507)), "2026-07-01T05:15:07");
}

TEST(SystemClock, gives_the_real_wall_and_monotonic_time) {
    SessionClock& clock = system_session_clock();
    const auto wall = clock.wall_now();
    // Five seconds leave room for a slow machine and still tell the real clock from a fixed or
    // wrongly based one.
    EXPECT_LT(std::chrono::abs(wall - std::chrono::system_clock::now()), 5s);
    const auto a = clock.monotonic_now();
    const auto b = clock.monotonic_now();
    // Two quick readings may fall on the same tick, so equal values are allowed; only going
    // backwards is an error.
    EXPECT_LE(a, b);
    EXPECT_LT(std::chrono::abs(a - std::chrono::steady_clock::now()), 5s);
    EXPECT_EQ(&system_session_clock(), &clock);
}

// ---- Default folders -------------------------------------------------------------------------

class FallbackDir : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME", "LOCALAPPDATA"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // The optional keeps an unset variable apart from one set to an empty string, so that
            // TearDown can restore either state.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // The environment belongs to the whole process, so without this later tests would see the
    // values set here. It also runs after a failed assertion in the test body.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // A null value removes the variable, while an empty string sets it to empty; the cases below
    // use both.
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#if defined(_WIN32)
TEST_F(FallbackDir, fallback_folder_is_under_local_app_data_when_it_is_absolute) {
    struct Case {
        const char* local;
        fs::path expected;
    };
    const Case cases[] = {
        {"C:\\Users\\me\\AppData\\Local", "C:\\Users\\me\\AppData\\Local\\romika\\session_logs"},
        {"relative\\data", fs::path()},
        {nullptr, fs::path()},
    };
    for (const auto& c : cases) {
        set("LOCALAPPDATA", c.local);
        // lexically_normal works on the text of the path alone, so none of the folders has to
        // exist.
        EXPECT_EQ(default_fallback_dir().lexically_normal(), c.expected.lexically_normal())
            << (c.local ? c.local : "(unset)");
    }
}
#else
// An absolute XDG_DATA_HOME wins. When it is unset, empty or relative, .local/share under HOME is
// used, and with HOME unset or empty as well the result is an empty path. A trailing slash makes
// no difference.
TEST_F(FallbackDir, fallback_folder_follows_xdg_data_home_only_when_absolute) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/romika/session_logs"},
        {"/data/me/", "/home/me", "/data/me/romika/session_logs"},
        {nullptr, "/home/me", "/home/me/.local/share/romika/session_logs"},
        {"", "/home/me", "/home/me/.local/share/romika/session_logs"},
        {"relative/data", "/home/me", "/home/me/.local/share/romika/session_logs"},
        {nullptr, nullptr, fs::path()},
        {nullptr, "", fs::path()},
    };
    for (const auto& c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(default_fallback_dir().lexically_normal(), c.expected.lexically_normal())
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}
#endif

TEST(DefaultLogDir, is_session_logs_beside_the_program_with_links_resolved) {
    // The folder itself need not exist: the checks below look at its name and at its parent, which
    // must hold this very test program.
    const fs::path dir = default_log_dir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_EQ(dir.filename(), "session_logs");
#if defined(_WIN32)
    EXPECT_TRUE(fs::exists(dir.parent_path() / "test_log.exe")) << dir;
#else
    EXPECT_TRUE(fs::exists(dir.parent_path() / "test_log")) << dir;
#endif
    // canonical resolves each link, so the two are equal only if the returned path has none left
    // in it.
    EXPECT_EQ(dir.parent_path(), fs::canonical(dir.parent_path()));
}

// ---- Appending -------------------------------------------------------------------------------

TEST_F(AppendCsvRow, new_file_gets_header_then_row_and_existing_files_only_the_row) {
    const fs::path file = root / "log.csv";
    // The first call creates the file and writes header and row; the second finds it there and
    // adds only its row.
    ASSERT_TRUE(append_csv_row(file, "h\r\n", "r1\r\n"));
    ASSERT_TRUE(append_csv_row(file, "h\r\n", "r2\r\n"));
    EXPECT_EQ(read_file(file), "h\r\nr1\r\nr2\r\n");

    const fs::path empty = root / "empty.csv";
    write_file(empty, "");
    ASSERT_TRUE(append_csv_row(empty, "h\r\n", "r\r\n"));
    EXPECT_EQ(read_file(empty), "r\r\n"); // existence alone decides the header

    // A new file appears whole, from a temporary name that is gone afterwards.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.csv", "log.csv"}));
}

TEST_F(AppendCsvRow, unreachable_targets_fail_without_creating_anything) {
    write_file(root / "plain", "x");
    fs::create_directory(root / "dir.csv");
    // Three ways to be unreachable: a plain file stands where a folder is needed, the parent
    // folders are missing, or the target is itself a folder. The dangling link below adds a
    // fourth.
    std::vector<fs::path> paths = {root / "plain" / "log.csv", root / "no" / "such" / "log.csv",
                                   root / "dir.csv"};
#if !defined(_WIN32) // links need rights there that a player's account lacks
    fs::create_symlink(root / "missing" / "target.csv", root / "dangling.csv");
    paths.push_back(root / "dangling.csv");
#endif
    for (const fs::path& path : paths) {
        EXPECT_FALSE(append_csv_row(path, "h\r\n", "r\r\n")) << path;
    }
    EXPECT_EQ(read_file(root / "plain"), "x");
    // The link's target must not come into being either: neither the file nor its folder.
    EXPECT_FALSE(fs::exists(root / "missing"));
}

#if !defined(_WIN32) // a full device and a cap on file sizes are POSIX's
TEST_F(AppendCsvRow, full_device_is_a_failure) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    // /dev/full can be opened, but writes to it fail for lack of space, so the failure shows only
    // while writing. It is reached through a link inside root, so TearDown removes the link and
    // not the device.
    fs::create_symlink("/dev/full", root / "full.csv");
    EXPECT_FALSE(append_csv_row(root / "full.csv", "h\r\n", "r\r\n"));
}

// Caps the size of files this process may write, so that a write stops part-way.
class FileSizeCap {
  public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the code under test can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cap = saved_;
        // Only the soft limit is lowered. An ordinary process may not raise its hard limit again,
        // so the destructor could not undo a lower one.
        cap.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~FileSizeCap() {
        // The limit is lifted before the signal handler comes back, so no write can meet the cap
        // with the default action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_F(AppendCsvRow, a_row_cut_short_is_taken_back_out_of_an_existing_file) {
    const fs::path file = root / "log.csv";
    const std::string earlier = HEADER + std::string(200, 'x') + "\r\n";
    write_file(file, earlier);
    const std::string row = "orvel_73_romika,completed,2024-03-05T10:00:00,2024-03-05T10:00:02,"
                            "1,ko,0,3,1,0,0,3\r\n";
    bool appended = true;
    {
        // The cap counts from the start of the file, so an append gets at most ten bytes in,
        // "orvel_73_r", before it fails. The block ends the cap before the checks, so that nothing
        // else runs under it.
        FileSizeCap cap(earlier.size() + 10); // room for only part of the row
        ASSERT_TRUE(cap.ok());
        appended = append_csv_row(file, HEADER, row);
    }
    EXPECT_FALSE(appended);
    // The earlier bytes must be back exactly: a leftover piece of a row would run into the next
    // one appended.
    EXPECT_EQ(read_file(file), earlier);
}

TEST_F(AppendCsvRow, a_new_file_whose_write_fails_is_removed) {
    const fs::path file = root / "log.csv";
    bool appended = true;
    {
        FileSizeCap cap(HEADER.size() / 2); // the header itself does not fit
        ASSERT_TRUE(cap.ok());
        appended = append_csv_row(file, HEADER, "r\r\n");
    }
    EXPECT_FALSE(appended);
    // Since existence alone decides the header, a partial file left behind would never get a whole
    // one.
    EXPECT_FALSE(fs::exists(file));

    // With the file gone, the next successful append starts it with the header again.
    ASSERT_TRUE(append_csv_row(file, HEADER, "r\r\n"));
    EXPECT_EQ(read_file(file), HEADER + "r\r\n");
}
#endif

} // namespace
} // namespace romika
