// One play session as a few counters and a tag, appended as one CSV row when it ends.
#pragma once

#include "os_files.hpp" // append_csv_row

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace romika {

// The two clocks a session reads: local wall-clock time for the row's timestamps, and a
// monotonic clock for its duration, so that a clock set back never gives a negative duration.
class SessionClock {
  public:
    virtual ~SessionClock() = default;
    virtual std::chrono::system_clock::time_point wall_now() = 0;
    virtual std::chrono::steady_clock::time_point monotonic_now() = 0;
};

SessionClock& system_session_clock();

// Told of every row once it has reached a file, with the file's header (the web build hands
// them to the page's storage; tests count them).
class RowSink {
  public:
    virtual ~RowSink() = default;
    // `rows` are the rows just written, each ended by CR LF.
    virtual void rows_written(const std::filesystem::path& file, const std::string& header,
                              const std::string& rows) = 0;
};

inline constexpr std::array<std::string_view, 12> SESSION_COLUMNS = {
    "game",     "status",         "started_at",      "ended_at",      "duration_seconds",
    "language", "levels_cleared", "correct_actions", "wrong_actions", "hints_used",
    "restarts", "score"};

// "YYYY-MM-DDTHH:MM:SS" in local time, the fraction of the second dropped.
std::string format_local_time(std::chrono::system_clock::time_point t);

// One CSV field: quoted only when it holds a comma, a double quote, CR or LF.
std::string csv_field(std::string_view value);
// Fields joined by commas, ended by CR LF.
std::string csv_row(const std::vector<std::string>& fields);

// The marker file that the install target and the Windows installer put beside the program.
inline constexpr std::string_view INSTALLED_MARKER = "INSTALLED";

// Where a program in `program_dir` keeps its rows: `session_logs` beside itself, but only in
// the per-user folder `user_dir` when it is an installed copy (INSTALLED_MARKER beside it), so
// that no one, root included, writes into an installation; empty when that folder is unknown.
std::filesystem::path session_dir_for(const std::filesystem::path& program_dir,
                                      const std::filesystem::path& user_dir);

std::filesystem::path default_log_dir();      // session_dir_for this program, resolved
std::filesystem::path default_fallback_dir(); // session_logs in the per-user folder, or empty

class SessionLogger {
  public:
    explicit SessionLogger(std::string game_key, RowSink* sink = nullptr);
    SessionLogger(std::string game_key, std::filesystem::path log_dir,
                  std::optional<std::filesystem::path> fallback_dir, SessionClock& clock,
                  RowSink* sink = nullptr);
    ~SessionLogger();
    SessionLogger(const SessionLogger&) = delete;
    SessionLogger& operator=(const SessionLogger&) = delete;

    std::string game_key;
    std::filesystem::path log_dir;
    bool active = false;
    std::optional<std::chrono::system_clock::time_point> started_at;
    std::vector<std::pair<std::string, std::int64_t>> metrics; // in insertion order
    std::vector<std::pair<std::string, std::string>> metadata;

    void start(std::string_view language = "ko");
    void increment(std::string_view key, std::int64_t amount = 1);
    void set_metric(std::string_view key, std::int64_t value);
    void set_metadata(std::string_view key, std::string_view value);
    void finish(std::string_view status);

    // log_dir / game_key + "_sessions.csv"; empty without a log_dir.
    std::filesystem::path csv_path() const;
    std::optional<std::filesystem::path> fallback_csv_path() const;

    // Rows that could be written nowhere yet; they are retried at the next `finish`.
    const std::vector<std::string>& unwritten_rows() const { return unwritten_; }

  private:
    bool append_row(const std::string& row);

    std::optional<std::filesystem::path> fallback_dir_;
    SessionClock* clock_;
    RowSink* sink_; // may be null
    std::optional<std::chrono::steady_clock::time_point> started_monotonic_;
    std::vector<std::string> unwritten_;
};

} // namespace romika
