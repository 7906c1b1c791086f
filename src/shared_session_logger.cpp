/*
 * Records one play session at a time and appends it as a CSV row to a file named after the game
 * key. start notes the time and zeroes the standard metrics, the setters change values while the
 * session is active, and finish builds the row and closes the session. append_row tries the main
 * folder and then the fallback; rows that fail in both wait in unwritten_ and go out ahead of the
 * next session's row. Errors in start and finish are swallowed so that logging does not interrupt
 * play, and the destructor reports rows still waiting.
 */
#include "shared_session_logger.hpp"

#include "os_files.hpp"

#include <cstdio>
#include <ctime>
#include <exception>

namespace romika {

namespace fs = std::filesystem;

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool HAS_FALLBACK_DIR = false; // the browser's storage is the only place
#else
constexpr bool HAS_FALLBACK_DIR = true;
#endif

// Wall time supplies the start and end stamps of a row, monotonic time its duration.
class SystemSessionClock final : public SessionClock {
  public:
    std::chrono::system_clock::time_point wall_now() override {
        return std::chrono::system_clock::now();
    }
    std::chrono::steady_clock::time_point monotonic_now() override {
        return std::chrono::steady_clock::now();
    }
};

// finish writes these values in this order after the six leading fields, while the header comes
// from SESSION_COLUMNS, so the two lists have to stay in step.
constexpr std::string_view STANDARD_METRICS[] = {
    "levels_cleared", "correct_actions", "wrong_actions", "hints_used", "restarts", "score"};

std::string header_row() {
    return csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
}

// Sets `key` in an ordered map of pairs, adding it at the end when it is new.
template <typename Value>
void assign(std::vector<std::pair<std::string, Value>>& map, std::string_view key, Value value) {
    for (auto& [name, current] : map) {
        if (name == key) {
            current = std::move(value);
            return;
        }
    }
    map.emplace_back(std::string(key), std::move(value));
}

} // namespace

// Built on the first call and kept until the program ends, so the pointer a SessionLogger stores
// to it stays valid.
SessionClock& system_session_clock() {
    static SystemSessionClock clock;
    return clock;
}

std::string format_local_time(std::chrono::system_clock::time_point t) {
    // floor, not a cast: before 1970 a cast would round the second up.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    const auto as_time_t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be converted gives an empty string, which ends up as an empty field in
    // the row.
    if (!local_time(as_time_t, local)) {
        return {};
    }
    // Six ints of up to 11 characters, five separators and the terminator need 72 bytes, so no
    // value is cut off.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A field is quoted when it holds a comma, a quote or a line break, and quotes inside are doubled:
// a"b becomes "a""b".
std::string csv_field(std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(value);
    }
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            row += ',';
        }
        row += csv_field(fields[i]);
    }
    row += "\r\n";
    return row;
}

fs::path session_dir_for(const fs::path& program_dir, const fs::path& user_dir) {
    std::error_code ec;
    // With an error code the check does not throw; a marker that cannot be examined counts as
    // absent, which selects the folder beside the program.
    if (!fs::exists(program_dir / INSTALLED_MARKER, ec)) {
        return program_dir / "session_logs";
    }
    return user_dir.empty() ? fs::path() : user_dir / "session_logs";
}

fs::path default_log_dir() {
#ifdef __EMSCRIPTEN__
    return "/romika/session_logs";
#else
    fs::path dir = program_dir();
    std::error_code ec;
    // When the program's own folder is unknown, the current directory stands in for it.
    return session_dir_for(dir.empty() ? fs::current_path(ec) : dir, user_data_dir());
#endif
}

fs::path default_fallback_dir() {
#ifdef __EMSCRIPTEN__
    return {};
#else
    const fs::path data = user_data_dir();
    return data.empty() ? fs::path() : data / "session_logs"; // none known: no fallback
#endif
}

SessionLogger::SessionLogger(std::string game_key_in, RowSink* sink)
    : SessionLogger(std::move(game_key_in), default_log_dir(),
                    HAS_FALLBACK_DIR ? std::optional<fs::path>(default_fallback_dir())
                                     : std::nullopt,
                    system_session_clock(), sink) {}

// An empty fallback path is stored as none; joined with a file name it would point into the
// current directory. The clock and the sink are kept as pointers, so both must outlive the logger.
// The sink may be null.
SessionLogger::SessionLogger(std::string game_key_in, fs::path log_dir_in,
                             std::optional<fs::path> fallback_dir, SessionClock& clock,
                             RowSink* sink)
    : game_key(std::move(game_key_in)), log_dir(std::move(log_dir_in)),
      fallback_dir_(fallback_dir && !fallback_dir->empty() ? std::move(fallback_dir)
                                                           : std::nullopt),
      clock_(&clock), sink_(sink) {}

SessionLogger::~SessionLogger() {
    // Makes no further attempt to write; it just tells on stderr how many rows are lost and where
    // they should have gone.
    if (unwritten_.empty()) {
        return;
    }
    // An exception leaving a destructor would end the program, so building the message is guarded.
    try {
        const std::size_t count = unwritten_.size();
        std::string where = path_utf8(csv_path());
        if (const auto fallback = fallback_csv_path(); fallback && *fallback != csv_path()) {
            where += where.empty() ? "" : " or ";
            where += path_utf8(*fallback);
        }
        if (where.empty()) {
            where = "any file: no per-user folder is known";
        }
        std::fprintf(stderr, "romika: %zu session %s could not be saved to %s\n", count,
                     count == 1 ? "row" : "rows", where.c_str());
    } catch (...) {
        // Nothing more can be done for these rows.
    }
}

fs::path SessionLogger::csv_path() const {
    // Without this check, joining an empty folder with the file name would give a relative path in
    // the current directory.
    if (log_dir.empty()) {
        return {}; // an installed copy with no per-user folder: nowhere to write
    }
    return log_dir / (game_key + "_sessions.csv");
}

std::optional<fs::path> SessionLogger::fallback_csv_path() const {
    if (!fallback_dir_) {
        return std::nullopt;
    }
    return *fallback_dir_ / (game_key + "_sessions.csv");
}

void SessionLogger::start(std::string_view language) {
    try {
        // A failure here is no reason to refuse the session, since append_row creates the folder
        // again before it writes.
        std::error_code ignored;
        fs::create_directories(log_dir, ignored);

        active = true;
        started_at = clock_->wall_now();
        started_monotonic_ = clock_->monotonic_now();
        // Calling start during a running session discards that session's values without writing a
        // row.
        metrics.clear();
        for (std::string_view key : STANDARD_METRICS) {
            metrics.emplace_back(std::string(key), 0);
        }
        metadata.clear();
        metadata.emplace_back("language", std::string(language));
    } catch (...) {
        // Out of memory at worst; the session then simply is not running.
        active = false;
        started_at.reset();
        started_monotonic_.reset();
        metrics.clear();
        metadata.clear();
    }
}

// A key not seen before is added with amount as its first value. Outside a session the call does
// nothing.
void SessionLogger::increment(std::string_view key, std::int64_t amount) {
    if (!active) {
        return;
    }
    for (auto& [name, value] : metrics) {
        if (name == key) {
            // Wraps instead of overflowing; a counter never gets near it in play.
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) +
                                              static_cast<std::uint64_t>(amount));
            return;
        }
    }
    metrics.emplace_back(std::string(key), amount);
}

void SessionLogger::set_metric(std::string_view key, std::int64_t value) {
    if (active) {
        assign(metrics, key, value);
    }
}

void SessionLogger::set_metadata(std::string_view key, std::string_view value) {
    if (active) {
        assign(metadata, key, std::string(value));
    }
}

void SessionLogger::finish(std::string_view status) {
    // Without a started session there is no row to write, so a second finish in a row has no
    // effect.
    if (!active || !started_at) {
        return;
    }
    try {
        const auto ended_wall = clock_->wall_now();
        const auto ended_monotonic = clock_->monotonic_now();
        // The monotonic clock, so that a wall clock set back or forward does not distort it.
        const std::int64_t duration =
            started_monotonic_
                ? std::chrono::duration_cast<std::chrono::seconds>(ended_monotonic -
                                                                   *started_monotonic_)
                      .count()
                : std::chrono::duration_cast<std::chrono::seconds>(ended_wall - *started_at)
                      .count();

        // Used when the metadata holds no language entry; start normally puts one there.
        std::string language = "ko";
        for (const auto& [name, value] : metadata) {
            if (name == "language") {
                language = value;
            }
        }

        std::vector<std::string> fields = {game_key,
                                           std::string(status),
                                           format_local_time(*started_at),
                                           format_local_time(ended_wall),
                                           std::to_string(duration),
                                           language};
        // Metrics under other names have no column and are left out of the row; a standard one
        // that is missing counts as 0.
        for (std::string_view key : STANDARD_METRICS) {
            std::int64_t value = 0;
            for (const auto& [name, v] : metrics) {
                if (name == key) {
                    value = v;
                }
            }
            fields.push_back(std::to_string(value));
        }

        // Rows that found no place before go first, so the file keeps the sessions in order.
        unwritten_.push_back(csv_row(fields));
        // Waiting rows and the new one go out in a single append. If it fails they all stay in
        // unwritten_ for the next finish.
        std::string pending;
        for (const std::string& row : unwritten_) {
            pending += row;
        }
        if (append_row(pending)) {
            unwritten_.clear();
        }
    } catch (...) {
        // The log must never stop the game.
    }

    // Runs after success and failure alike, so the next session starts from a clean state; rows
    // waiting in unwritten_ are kept.
    active = false;
    started_at.reset();
    started_monotonic_.reset();
    metrics.clear();
    metadata.clear();
}

bool SessionLogger::append_row(const std::string& row) {
    const std::string header = header_row();

    // Called after a successful append. It returns true whatever the sink does, so finish clears
    // its rows and does not write them twice.
    const auto written = [this, &header, &row](const fs::path& path) {
        if (sink_ != nullptr) {
            try {
                sink_->rows_written(path, header, row);
            } catch (...) {
                // The row is on disk; a failing sink does not undo that.
            }
        }
        return true;
    };

    // The folder is made again in case it went away since the session started.
    std::error_code ignored;
    const fs::path primary = csv_path();
    // An empty path means there is no main folder, and the fallback is tried straight away.
    if (!primary.empty()) {
        fs::create_directories(log_dir, ignored);
        if (append_csv_row(primary, header, row)) {
            return written(primary);
        }
    }

    const auto fallback = fallback_csv_path();
    // A fallback equal to the main path has just failed, so it is not tried again.
    if (!fallback || *fallback == primary) {
        return false;
    }
    fs::create_directories(*fallback_dir_, ignored);
    if (append_csv_row(*fallback, header, row)) {
        return written(*fallback);
    }
    // Returning false makes finish keep the rows.
    return false;
}

} // namespace romika
