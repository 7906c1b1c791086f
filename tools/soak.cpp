// The soak: a deterministic random player plays N frames of each flavour and the game's
// invariants are checked after every frame: the state word names the screen, the focus lies
// on a key, found <= targets, one whole row of this game per finished session and the records
// screen showing them, completed games with all their presses, and resident memory flat
// after a warm-up.
//
//   romika_soak FRAMES [--flavour desktop|web|both] [--seed S] [--base-dir D] [--p-correct P]
//                      [--max-rss-growth-mb M] [--partial]
//
// --partial: a run too short to reach every state (one under sanitizers, say); the invariants
// are checked all the same. --max-rss-growth-mb 0 turns the memory check off.

#include "game.hpp"
#include "records.hpp"
#include "scripted_player.hpp"
#include "shared_session_logger.hpp"
#include "temp_dir.hpp"
#include "tool_args.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#ifndef ROMIKA_SOURCE_DIR
#define ROMIKA_SOURCE_DIR "."
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ROMIKA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROMIKA_UNDER_ASAN 1
#endif
#endif

namespace romika::tools {
namespace {

namespace fs = std::filesystem;

struct Options {
    long long frames = 0;
    std::uint64_t seed = 1;
    std::vector<bool> flavours = {false, true}; // web flavour?
    fs::path base_dir = ROMIKA_SOURCE_DIR;
    double p_correct = 0.4;
    double max_rss_growth_mb = 12.0; // the board font's cache alone swings by about 6 MB
    bool require_every_state = true; // a run that misses a state fails
};

Options parse_options(int argc, char** argv) {
    Args args(argc, argv,
              "romika_soak FRAMES [--flavour desktop|web|both] [--seed S] [--base-dir D] "
              "[--p-correct P] [--max-rss-growth-mb M] [--partial]");
    Options options;
    bool frames_given = false;
    std::string_view arg;
    while (args.next(arg)) {
        if (arg == "--flavour") {
            const std::string f = args.value();
            if (f == "desktop") {
                options.flavours = {false};
            } else if (f == "web") {
                options.flavours = {true};
            } else if (f == "both") {
                options.flavours = {false, true};
            } else {
                args.fail("unknown flavour: " + f);
            }
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint64_t>(args.count());
        } else if (arg == "--base-dir") {
            options.base_dir = args.value();
        } else if (arg == "--p-correct") {
            options.p_correct = args.real();
        } else if (arg == "--max-rss-growth-mb") {
            options.max_rss_growth_mb = args.real();
        } else if (arg == "--partial") {
            options.require_every_state = false;
        } else if (!frames_given && !arg.empty() && arg.front() != '-') {
            char* end = nullptr;
            const std::string text(arg);
            options.frames = std::strtoll(text.c_str(), &end, 10);
            if (*end != '\0' || options.frames <= 0) {
                args.fail("not a frame count: " + text);
            }
            frames_given = true;
        } else {
            args.fail("unknown option: " + std::string(arg));
        }
    }
    if (!frames_given) {
        args.fail("how many frames?");
    }
    return options;
}

// ---- A session clock that counts its readings -----------------------------------------------

// Both `start` and `finish` read each clock once, and the game alternates them, so the number
// of monotonic readings tells how many sessions have been started and finished, independently
// of what reached the file. Time advances by one frame per frame in the soak.
class CountingClock final : public SessionClock {
  public:
    std::chrono::system_clock::time_point wall_now() override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
    }
    std::chrono::steady_clock::time_point monotonic_now() override {
        ++readings_;
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed()));
    }

    void advance_frame() { ++frame_; }
    long long sessions_finished() const { return readings_ / 2; }
    bool session_running() const { return readings_ % 2 == 1; }

  private:
    std::chrono::microseconds elapsed() const {
        return std::chrono::microseconds(frame_ * 1'000'000 / FPS);
    }

    long long frame_ = 0;
    long long readings_ = 0;
};

// Counts the rows the logger reports written.
class CountingSink final : public RowSink {
  public:
    void rows_written(const fs::path&, const std::string&, const std::string&) override { ++rows; }
    long long rows = 0;
};

// ---- The session file -----------------------------------------------------------------------

// The session file's header, as the logger writes it.
const std::string CSV_HEADER =
    csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));

struct FileSummary {
    long long rows = 0;
    long long completed = 0;
    std::vector<std::string> problems;
};

// Correct presses of a game up to the end of `levels` levels.
long long presses_through(std::int64_t levels) {
    long long total = 0;
    for (int level = 0; level < levels; ++level) {
        total += static_cast<long long>(TRIALS_PER_LEVEL) * get_level_config(level).length;
    }
    return total;
}

bool levels_agree(std::int64_t levels_cleared, std::int64_t correct) {
    if (levels_cleared < 0 || levels_cleared > TOTAL_LEVELS) {
        return false;
    }
    return correct >= presses_through(levels_cleared) &&
           (levels_cleared == TOTAL_LEVELS || correct < presses_through(levels_cleared + 1));
}

// The file as the records reader takes it: the header first, then whole rows of this game
// only, none damaged, each with its levels matching its presses.
FileSummary read_session_file(const fs::path& path) {
    FileSummary summary;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return summary;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    if (text.compare(0, CSV_HEADER.size(), CSV_HEADER) != 0) {
        summary.problems.push_back("the file does not begin with the header row");
        return summary;
    }
    // Every line ends in CR LF; the fields the records reader has no use for hold what this
    // game writes: the language, the two unused counters, and the score equal to the right
    // presses (this game's rows need no quotes, so a comma splits them).
    long long lines = 0;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        if (++lines == 1) {
            continue;
        }
        std::vector<std::string_view> f;
        const std::string_view line(text.data() + start, end - start);
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            f.push_back(line.substr(from, comma - from));
            if (comma == std::string_view::npos) {
                break;
            }
            from = comma + 1;
        }
        if (f.size() == SESSION_COLUMNS.size() &&
            (f[5] != "ko" || f[9] != "0" || f[10] != "0" || f[11] != f[7])) {
            summary.problems.push_back("line " + std::to_string(lines) + " (" + std::string(line) +
                                       "): language, the unused counters or the score");
        }
    }
    if (!text.empty() && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0) {
        summary.problems.push_back("the last row has no CR LF");
    }
    SessionRows rows;
    parse_session_rows(text, /*at_file_start=*/true, Game::SESSION_NAME, rows);
    summary.rows = static_cast<long long>(rows.rows.size());
    if (rows.damaged != 0 || summary.rows != lines - 1) {
        summary.problems.push_back(std::to_string(rows.damaged) + " damaged lines and " +
                                   std::to_string(lines - 1 - summary.rows) +
                                   " rows of another game or cut short");
    }
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const SessionRecord& r = rows.rows[i];
        const auto bad = [&](const std::string& why) {
            summary.problems.push_back("row " + std::to_string(i + 1) + ": " + why);
        };
        if (r.ended_at < r.started_at) {
            bad("ends before it starts");
        }
        if (!levels_agree(r.levels_cleared, r.right)) {
            bad(std::to_string(r.levels_cleared) + " levels cleared with " +
                std::to_string(r.right) + " correct presses");
        }
        if (r.completed) {
            ++summary.completed;
            if (r.right != presses_through(TOTAL_LEVELS) || r.levels_cleared != TOTAL_LEVELS) {
                bad("completed with " + std::to_string(r.right) + " correct presses");
            }
        }
    }
    return summary;
}

// ---- Memory ---------------------------------------------------------------------------------

// The bytes the program holds from malloc: unlike resident memory, not blurred by how the
// heap is laid out. Zero where the C library cannot tell (or a sanitizer owns the heap).
double heap_in_use_mb() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33)) &&          \
    !defined(ROMIKA_UNDER_ASAN)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    if (!(statm >> size >> resident)) {
        return 0.0;
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// ---- One flavour's soak -----------------------------------------------------------------------

struct SoakResult {
    long long frames = 0;
    long long sessions = 0;
    long long rows = 0;
    long long completed = 0;
    std::map<Screen, long long> frames_in_screen;
    long long page_states = 0;
    long long warm_frame = 0;
    double rss_warm_mb = 0;
    double rss_end_mb = 0;
    double rss_max_mb = 0;
    double heap_warm_mb = 0;
    double heap_end_mb = 0;
    double seconds = 0;
};

// The checks after each frame; the file is read again whenever it changed.
class Invariants {
  public:
    Invariants(Failures& failures, bool web) : failures_(failures), web_(web) {}

    void check(long long frame, const Game& game, const CountingClock& clock,
               const CountingSink& sink, SoakResult& result) {
        const Screen screen = game.state().screen;
        if (screen_of_word(game.state_word()) != screen) {
            fail(frame, "state '" + std::string(game.state_word()) + "' does not name its screen");
        }
        if (screen == Screen::game_complete && previous_ != Screen::game_complete) {
            ++result.completed;
        }
        previous_ = screen;
        const int focus = game.state().keyboard_focus_index;
        const std::size_t cells = game.state().cell_rects.size();
        if (cells != 0 && (focus < 0 || focus >= static_cast<int>(cells))) {
            fail(frame, "focus " + std::to_string(focus) + " outside the " + std::to_string(cells) +
                            " cells");
        }
        const LevelInfo info = game.level_manager.get_level_info();
        if (info.found > info.targets || info.found < 0) {
            fail(frame, "found " + std::to_string(info.found) + " of " +
                            std::to_string(info.targets) + " targets");
        }
        if (game.level_manager.current_level() < 0 ||
            game.level_manager.current_level() >= TOTAL_LEVELS) {
            fail(frame, "level index " + std::to_string(game.level_manager.current_level()));
        }
        if (game.state().license_scroll_offset < 0) {
            fail(frame, "negative guide scroll offset");
        }
        if (screen == Screen::records) {
            // The screen shows every row of the file: the soak's rows are whole, of this game
            // and within a day, and far fewer than the largest tail holds.
            const RecordsFigures& shown = game.shown_view().records;
            if (web_ || shown.damaged != 0 || (file_.rows < 2000 && shown.sessions != file_.rows)) {
                fail(frame, "the records screen shows " + std::to_string(shown.sessions) +
                                " sessions and " + std::to_string(shown.damaged) +
                                " damaged lines of " + std::to_string(file_.rows) + " rows");
            }
        }
        if (clock.session_running() != game.state().session_active) {
            fail(frame, "the logger and the game disagree on a running session");
        }
        const fs::path csv = game.session_logger->csv_path();
        std::error_code ec;
        const std::uintmax_t size = fs::exists(csv, ec) ? fs::file_size(csv, ec) : 0;
        if (size != csv_size_) {
            csv_size_ = size;
            file_ = read_session_file(csv);
            for (const std::string& problem : file_.problems) {
                fail(frame, problem);
            }
        }
        if (file_.rows != clock.sessions_finished() || sink.rows != file_.rows) {
            fail(frame, std::to_string(clock.sessions_finished()) + " sessions finished, " +
                            std::to_string(file_.rows) + " rows in the file, " +
                            std::to_string(sink.rows) + " reported written");
        }
        if (file_.completed != result.completed) {
            fail(frame, std::to_string(result.completed) + " games completed, " +
                            std::to_string(file_.completed) + " completed rows");
        }
    }

  private:
    void fail(long long frame, const std::string& what) { failures_.add(frame, what); }

    Failures& failures_;
    bool web_;
    Screen previous_ = Screen::menu;
    std::uintmax_t csv_size_ = 0;
    FileSummary file_;
};

struct TempFolder : TempDir {
    TempFolder() : TempDir("romika-soak-" + std::to_string(::getpid()) + "-") {}
};

SoakResult soak_flavour(const Options& options, bool web, Failures& failures) {
    TempFolder temp;
    CountingClock clock;
    CountingSink sink;
    std::unique_ptr<RandomPage> page;
    if (web) {
        page = std::make_unique<RandomPage>(options.seed * 7919 + 1, failures);
    }
    ScriptedSetup setup{web,
                        options.seed,
                        temp.path() / "session_logs",
                        temp.path() / "fallback",
                        options.base_dir,
                        &clock,
                        &sink,
                        page.get()};

    SoakResult result;
    const auto began = std::chrono::steady_clock::now();
    {
        Game game(scripted_options(setup));
        if (web) {
            apply_web_dom_overlay(game);
            page->game = &game;
        }
        // A soak game must get through whole games now and then, so Escape is rare.
        Player player(options.seed, options.p_correct, 1.0 / 12000);
        Invariants invariants(failures, web);
        const long long warm_up =
            std::min(std::max(options.frames / 10, 10'000LL), options.frames / 2);

        for (long long frame = 1; frame <= options.frames; ++frame) {
            if (page) {
                page->frame = frame;
            }
            player.play(game);
            game.step();
            clock.advance_frame();
            result.frames = frame;
            ++result.frames_in_screen[game.state().screen];
            invariants.check(frame, game, clock, sink, result);

            // Memory, sampled. The warm-up lasts until the board font's cache of rendered
            // lines is full (it is bounded; the web board renders no text) and the heap has
            // settled: a tenth of the run, at least 10,000 frames, at most half of it.
            if (frame % 500 == 0 || frame == options.frames) {
                const double rss = resident_mb();
                const bool caches_full =
                    web || game.ui_renderer->font_medium.cached_count() >= UIFont::CACHE_CAPACITY;
                if (frame >= warm_up && (caches_full || result.rss_warm_mb > 0)) {
                    if (result.rss_warm_mb == 0) {
                        result.rss_warm_mb = rss;
                        result.heap_warm_mb = heap_in_use_mb();
                        result.warm_frame = frame;
                    }
                    result.rss_max_mb = std::max(result.rss_max_mb, rss);
                }
                result.rss_end_mb = rss;
                result.heap_end_mb = heap_in_use_mb();
            }
        }

        // As the entry point does on the way out.
        game.stop_session();
        result.sessions = clock.sessions_finished();
        const FileSummary final_file = read_session_file(game.session_logger->csv_path());
        result.rows = final_file.rows;
        for (const std::string& problem : final_file.problems) {
            failures.add(result.frames, problem);
        }
        if (final_file.rows != result.sessions) {
            failures.add(result.frames, "at the end " + std::to_string(result.sessions) +
                                            " sessions but " + std::to_string(final_file.rows) +
                                            " rows");
        }
        std::error_code ec;
        if (fs::exists(setup.fallback_dir, ec) && !fs::is_empty(setup.fallback_dir, ec)) {
            failures.add(result.frames, "rows went to the fallback folder");
        }
        if (page) {
            result.page_states = page->states_received;
            page->game = nullptr;
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

void report(const Options& options, bool web, const SoakResult& r, Failures& failures) {
    std::printf("soak %s: %lld frames in %.1f s; frames per state:", web ? "web" : "desktop",
                r.frames, r.seconds);
    for (const Screen screen : ALL_SCREENS) {
        const auto found = r.frames_in_screen.find(screen);
        const long long n = found != r.frames_in_screen.end() ? found->second : 0;
        const std::string word(state_word(screen));
        std::printf(" %s=%lld", word.c_str(), n);
        // The web flavour leaves R to its page, which shows the records itself.
        const bool reachable = !(web && screen == Screen::records);
        if (n == 0 && reachable && options.require_every_state) {
            failures.add(r.frames, "the player never reached '" + word + "'");
        }
    }
    std::printf("\n  sessions %lld (games completed %lld), rows %lld, rows lost %lld", r.sessions,
                r.completed, r.rows, r.sessions - r.rows);
    if (web) {
        std::printf(", payloads handed to the page %lld", r.page_states);
    }
    if (r.rss_warm_mb > 0) {
        std::printf("\n  resident memory %.1f MB after warm-up (frame %lld), %.1f MB at the end, "
                    "%.1f MB max",
                    r.rss_warm_mb, r.warm_frame, r.rss_end_mb, r.rss_max_mb);
        if (r.heap_warm_mb > 0) {
            std::printf("; heap in use %.2f MB after warm-up, %.2f MB at the end", r.heap_warm_mb,
                        r.heap_end_mb);
        }
        std::printf("\n");
    } else {
        std::printf("\n  resident memory %.1f MB at the end; the run was too short to warm up\n",
                    r.rss_end_mb);
    }
#ifndef ROMIKA_UNDER_ASAN
    // AddressSanitizer's quarantine grows on its own; the check means nothing there.
    const double growth = r.rss_max_mb - r.rss_warm_mb;
    if (options.max_rss_growth_mb > 0 && r.rss_warm_mb > 0 && growth > options.max_rss_growth_mb) {
        failures.add(r.frames,
                     "resident memory grew by " + std::to_string(growth) + " MB after warm-up");
    }
#endif
    std::fflush(stdout);
}

} // namespace
} // namespace romika::tools

int main(int argc, char** argv) {
    using namespace romika::tools;
    headless_environment();
    const Options options = parse_options(argc, argv);
    return run_tool("romika_soak", [&] {
        Failures failures;
        for (const bool web : options.flavours) {
            report(options, web, soak_flavour(options, web, failures), failures);
        }
        if (failures.count() > 0) {
            std::fprintf(stderr, "%lld invariant failures\n", failures.count());
            return 1;
        }
        return 0;
    });
}
