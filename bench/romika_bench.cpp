// What the desktop game costs per frame at 1440 x 900, measured against one fill of the whole
// surface, plus a press, the start-up, appending a session row to a long file and reading the
// records screen's figures from one.
//
//   romika_bench [benchmark flags]     the benchmarks, then one ratio line per frame benchmark
//                                      and for the two file-length benchmarks
//   romika_bench --smoke               every benchmark once, only to show the program still runs
//   romika_bench --memory-check [--frames N] [--report-only]
//                                      N frames (10000) of scripted play; resident memory at
//                                      N/10 and N frames; fails above 64 MB or on growth,
//                                      unless only reporting
//   romika_bench --digests             a digest of every screen's pixels, to compare before
//                                      and after a change to the drawing code
//
// SDL_VIDEODRIVER defaults to "offscreen".
#include "records.hpp"
#include "scenes.hpp"
#include "scripted_player.hpp"
#include "shapes.hpp"
#include "shared_session_logger.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

// ---- Counting allocations -------------------------------------------------------------------

namespace {
std::atomic<std::uint64_t> g_allocations{0};

// Out of line, so that the compiler does not pair the inlined malloc and free of the
// replacement operators and warn about a mismatch.
[[gnu::noinline]] void* acquire(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    return acquire(size);
}
void* operator new[](std::size_t size) {
    return acquire(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

namespace romika::bench {
namespace {

constexpr int WIDTH = 1440;
constexpr int HEIGHT = 900;

std::uint64_t allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

// ---- Games kept for the frame benchmarks ----------------------------------------------------

struct LiveGame {
    ScratchDir dir;
    std::unique_ptr<Game> game;
};

std::map<std::string, std::unique_ptr<LiveGame>>& live_games() {
    static std::map<std::string, std::unique_ptr<LiveGame>> games;
    return games;
}

const Scene& scene_named(const std::string& name) {
    static const std::vector<Scene> scenes = frame_scenes();
    for (const Scene& scene : scenes) {
        if (scene.name == name) {
            return scene;
        }
    }
    std::fprintf(stderr, "romika_bench: no scene %s\n", name.c_str());
    std::abort();
}

// A game showing `name`, reached by play once and then kept.
Game& game_in(const std::string& name) {
    auto& games = live_games();
    auto found = games.find(name);
    if (found == games.end()) {
        auto live = std::make_unique<LiveGame>();
        drain_events();
        live->game = std::make_unique<Game>(bench_options(live->dir.path(), WIDTH, HEIGHT));
        scene_named(name).reach(*live->game);
        found = games.emplace(name, std::move(live)).first;
    }
    return *found->second->game;
}

void report_allocations(benchmark::State& state, std::uint64_t before) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs"] =
        iterations > 0 ? static_cast<double>(allocations() - before) / iterations : 0.0;
}

// ---- Benchmarks -----------------------------------------------------------------------------

void BM_clear(benchmark::State& state) {
    Game& game = game_in("menu");
    for (auto _ : state) {
        SurfaceTarget target(game.screen);
        fill_surface(target, COLORS::BACKGROUND);
        benchmark::ClobberMemory();
    }
    game.request_redraw(); // the fills spoilt the shown frame
}
BENCHMARK(BM_clear)->Unit(benchmark::kMicrosecond);

// One whole draw of a screen, painted and presented: the shown frame is declared spoilt first,
// so that the frame skip does not turn this into the cost of an unchanged frame.
void BM_frame(benchmark::State& state, const char* scene) {
    Game& game = game_in(scene);
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        game.request_redraw();
        game.draw();
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}
BENCHMARK_CAPTURE(BM_frame, menu, "menu")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_frame, board, "board")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_frame, board_feedback, "board_feedback")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_frame, level_complete, "level_complete")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_frame, game_complete, "game_complete")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_frame, guide, "guide")->Unit(benchmark::kMicrosecond);

// A frame identical to the one shown, as the loop meets it 60 times a second on a still screen.
void BM_frame_unchanged(benchmark::State& state, const char* scene) {
    Game& game = game_in(scene);
    game.draw();
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        game.draw();
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}
BENCHMARK_CAPTURE(BM_frame_unchanged, board, "board")->Unit(benchmark::kMicrosecond);

// One pointer press on a keypad cell handled, then the frame's update. "*" is always a wrong
// key, so every press finds the game in the same state.
void BM_press(benchmark::State& state) {
    ScratchDir dir;
    drain_events();
    Game game(bench_options(dir.path(), WIDTH, HEIGHT));
    reach_board(game);
    const Point star = cell_centre(game, cell_of("*"));
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        push_click(star);
        game.handle_events();
        game.update();
    }
    report_allocations(state, before);
    state.counters["wrong"] = game.level_manager.get_level_info().misses;
}
BENCHMARK(BM_press)->Unit(benchmark::kMicrosecond);

// Constructing the game (window, fonts, managers) up to its first drawn frame.
void BM_startup(benchmark::State& state) {
    ScratchDir dir;
    const EngineOptions options = bench_options(dir.path(), WIDTH, HEIGHT);
    for (auto _ : state) {
        auto game = std::make_unique<Game>(options);
        frame(*game);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_startup)->Unit(benchmark::kMillisecond);

class FixedSessionClock final : public SessionClock {
  public:
    std::chrono::system_clock::time_point wall_now() override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600));
    }
    std::chrono::steady_clock::time_point monotonic_now() override {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(1000));
    }
};

// One finished session appended to a file that already holds `rows` rows.
void BM_log_append(benchmark::State& state) {
    ScratchDir dir;
    FixedSessionClock clock;
    SessionLogger logger("orvel_73_romika", dir.path(), std::nullopt, clock);
    {
        std::string text =
            csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
        const std::string row =
            csv_row({"orvel_73_romika", "completed", "2026-01-01T09:00:00", "2026-01-01T09:12:34",
                     "754", "ko", "0", "390", "17", "0", "0", "390"});
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            text += row;
        }
        std::ofstream(logger.csv_path(), std::ios::binary) << text;
    }
    for (auto _ : state) {
        state.PauseTiming();
        logger.start("ko");
        logger.increment("correct_actions", 12);
        logger.set_metric("score", 12);
        state.ResumeTiming();
        logger.finish("stopped");
    }
    state.counters["file_kb"] =
        static_cast<double>(std::filesystem::file_size(logger.csv_path())) / 1024.0;
    if (!logger.unwritten_rows().empty()) {
        state.SkipWithError("rows could not be written");
    }
}
BENCHMARK(BM_log_append)
    ->ArgName("rows")
    ->Arg(10)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Opening the records screen: both session files read from their end, parsed and summed up,
// for a file of `rows` sessions three a day up to now and no per-user file, as usual.
void BM_records_load(benchmark::State& state) {
    ScratchDir dir;
    const fs::path csv = dir.path() / "orvel_73_romika_sessions.csv";
    const LocalSeconds now = *parse_local_stamp("2026-01-01T12:00:00");
    {
        std::string text =
            csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            const CivilTime end = civil_time(now - (state.range(0) - i) * 8 * 3600);
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", end.year, end.month,
                          end.day, end.hour, end.minute, end.second);
            text +=
                csv_row({"orvel_73_romika", i % 21 == 20 ? "completed" : "stopped", stamp, stamp,
                         "754", "ko", std::to_string(i % 21), "120", "17", "0", "0", "120"});
        }
        std::ofstream(csv, std::ios::binary) << text;
    }
    const fs::path paths[] = {csv, dir.path() / "fallback" / "orvel_73_romika_sessions.csv"};
    int sessions = 0;
    for (auto _ : state) {
        const RecordsFigures figures = load_records(paths, "orvel_73_romika", now);
        sessions = figures.sessions;
        benchmark::DoNotOptimize(figures);
    }
    state.counters["rows_read"] = sessions;
    state.counters["file_kb"] = static_cast<double>(fs::file_size(csv)) / 1024.0;
}
BENCHMARK(BM_records_load)
    ->ArgName("rows")
    ->Arg(10)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// ---- The ratio lines ------------------------------------------------------------------------

// Prints as usual and keeps each benchmark's real time per iteration for the summary: the
// median of its repetitions when there are several, else its single run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    bool ReportContext(const Context& context) override {
        // The machine is described once, however many groups run.
        if (context_shown_) {
            return true;
        }
        context_shown_ = true;
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string name = run.run_name.str();
            if (median || !medians_.contains(name)) {
                seconds_[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
            if (median) {
                medians_.insert(name);
            }
        }
    }

    std::optional<double> seconds(const std::string& name) const {
        const auto found = seconds_.find(name);
        return found == seconds_.end() ? std::nullopt : std::optional<double>(found->second);
    }

  private:
    bool context_shown_ = false;
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

struct FrameTarget {
    const char* name;
    double limit; // times BM_clear
};

constexpr FrameTarget FRAME_TARGETS[] = {
    {"BM_frame/menu", 2.0},           {"BM_frame/board", 2.0},
    {"BM_frame/board_feedback", 2.0}, {"BM_frame/level_complete", 3.0},
    {"BM_frame/game_complete", 3.0},  {"BM_frame/guide", 2.0},
};

// Returns the number of figures over their target.
int print_summary(const RatioReporter& reporter) {
    int over = 0;
    std::printf("\n");
    // Appending a row and opening the records screen cost the same for any file length.
    for (const char* name : {"BM_log_append", "BM_records_load"}) {
        const auto small = reporter.seconds(std::string(name) + "/rows:10");
        const auto large = reporter.seconds(std::string(name) + "/rows:100000");
        if (small && large && *small > 0) {
            const double ratio = *large / *small;
            const bool ok = ratio <= 1.5;
            over += ok ? 0 : 1;
            std::printf("%s/rows:100000 %8.3f ms = %.2fx %s/rows:10 (limit 1.5x) %s\n", name,
                        *large * 1e3, ratio, name, ok ? "ok" : "OVER");
        }
    }
    const auto clear = reporter.seconds("BM_clear");
    if (!clear || *clear <= 0) {
        return over;
    }
    std::printf("BM_clear %8.3f ms\n", *clear * 1e3);
    for (const FrameTarget& target : FRAME_TARGETS) {
        const auto time = reporter.seconds(target.name);
        if (!time) {
            continue;
        }
        const double ratio = *time / *clear;
        const bool ok = ratio <= target.limit;
        over += ok ? 0 : 1;
        std::printf("%-24s %8.3f ms = %.2fx BM_clear (limit %.1fx) %s\n", target.name, *time * 1e3,
                    ratio, target.limit, ok ? "ok" : "OVER");
    }
    return over;
}

// ---- Memory ---------------------------------------------------------------------------------

struct Resident {
    long peak_kb = -1; // VmHWM
    long now_kb = -1;  // VmRSS
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            r.peak_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            r.now_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return r;
}

// The texts each font keeps: how many, and their kilobytes.
std::string font_caches(const Game& game) {
    std::string text;
    const std::pair<const char*, const UIFont*> fonts[] = {
        {"large", &game.ui_renderer->font_large},
        {"medium", &game.ui_renderer->font_medium},
        {"small", &game.ui_renderer->font_small}};
    for (const auto& [name, font] : fonts) {
        char part[80];
        std::snprintf(part, sizeof part, "%s%s %zu/%zu kB", text.empty() ? "" : ", ", name,
                      font->cached_count(), font->cached_bytes() / 1024);
        text += part;
    }
    return text;
}

int memory_check(int total_frames) {
    constexpr long LIMIT_KB = 64 * 1024;
    ScratchDir dir;
    drain_events();
    Resident early;
    std::string early_fonts;
    int levels_seen = 0;
    int games_completed = 0;
    {
        Game game(bench_options(dir.path(), WIDTH, HEIGHT));
        tools::SteadyPlayer player;
        const int early_frame = std::max(1, total_frames / 10);
        Screen previous = Screen::menu;
        for (int n = 1; n <= total_frames; ++n) {
            player.play(game);
            frame(game);
            const Screen now = game.state().screen;
            levels_seen += now == Screen::level_complete && previous != now ? 1 : 0;
            games_completed += now == Screen::game_complete && previous != now ? 1 : 0;
            previous = now;
            if (n == early_frame) {
                early = resident();
                early_fonts = font_caches(game);
            }
        }
        const Resident late = resident();
        const std::string late_fonts = font_caches(game);
        // Growth is judged on what is resident at the end against what was resident at the
        // first reading, with one megabyte for the allocator's and the kernel's page noise.
        constexpr long NOISE_KB = 1024;
        const long growth = late.now_kb - early.now_kb;
        const bool peak_ok = late.peak_kb >= 0 && late.peak_kb <= LIMIT_KB;
        const bool growth_ok = growth <= NOISE_KB;
        std::printf("memory: frame %d: VmHWM %ld kB, VmRSS %ld kB; texts kept %s\n", early_frame,
                    early.peak_kb, early.now_kb, early_fonts.c_str());
        std::printf("memory: frame %d: VmHWM %ld kB, VmRSS %ld kB; texts kept %s\n", total_frames,
                    late.peak_kb, late.now_kb, late_fonts.c_str());
        std::printf("memory: %d level-complete screens, %d completed games, %llu frames "
                    "presented\n",
                    levels_seen, games_completed,
                    static_cast<unsigned long long>(game.presented_frames()));
        std::printf("memory: peak %.1f MB (limit 64 MB) %s; VmRSS change from frame %d to %d: "
                    "%+ld kB (limit +1024 kB), peak change %+ld kB %s\n",
                    static_cast<double>(late.peak_kb) / 1024.0, peak_ok ? "ok" : "OVER",
                    early_frame, total_frames, growth, late.peak_kb - early.peak_kb,
                    growth_ok ? "ok" : "GROWS");
        return peak_ok && growth_ok ? 0 : 1;
    }
}

// ---- Digests --------------------------------------------------------------------------------

int print_digests() {
    ScratchDir dir;
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        for (const Scene& scene : digest_scenes()) {
            drain_events();
            Game game(bench_options(dir.path(), w, h));
            scene.reach(game);
            game.request_redraw();
            game.draw();
            std::printf("%dx%d %-20s %016llx %s\n", w, h, scene.name.c_str(),
                        static_cast<unsigned long long>(surface_digest(game.screen)),
                        std::string(game.state_word()).c_str());
        }
    }
    return 0;
}

} // namespace
} // namespace romika::bench

int main(int argc, char** argv) {
    using namespace romika::bench;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    romika::configure_process();

    std::vector<char*> args(argv, argv + argc);
    bool smoke = false;
    std::optional<int> memory_frames;
    bool digests = false;
    bool report_only = false; // the memory check prints its figures without judging them
    for (auto it = args.begin() + 1; it != args.end();) {
        if (std::strcmp(*it, "--smoke") == 0) {
            smoke = true;
            it = args.erase(it);
        } else if (std::strcmp(*it, "--memory-check") == 0) {
            memory_frames = memory_frames.value_or(10000);
            it = args.erase(it);
        } else if (std::strcmp(*it, "--frames") == 0 && it + 1 != args.end()) {
            memory_frames = std::max(10, std::atoi(*(it + 1)));
            it = args.erase(it, it + 2);
        } else if (std::strcmp(*it, "--report-only") == 0) {
            report_only = true;
            it = args.erase(it);
        } else if (std::strcmp(*it, "--digests") == 0) {
            digests = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }

    int status = 0;
    if (memory_frames) {
        status = memory_check(*memory_frames);
        if (report_only) {
            status = 0;
        }
    } else if (digests) {
        status = print_digests();
    } else {
        // This machine's memory bandwidth is shared: repetitions run in random order spread
        // any disturbance over all benchmarks, and their medians are compared. Flags given on
        // the command line come later and win.
        static char repetitions[] = "--benchmark_repetitions=9";
        static char interleave[] = "--benchmark_enable_random_interleaving=true";
        static char aggregates[] = "--benchmark_report_aggregates_only=true";
        static char min_time[] = "--benchmark_min_time=0.1";
        static char warmup[] = "--benchmark_min_warmup_time=0.02";
        static char smoke_time[] = "--benchmark_min_time=0.000001";
        static char smoke_repetitions[] = "--benchmark_repetitions=1";
        std::vector<char*> defaults = {repetitions, interleave, aggregates, min_time, warmup};
        if (smoke) {
            defaults = {smoke_time, smoke_repetitions};
        }
        args.insert(args.begin() + 1, defaults.begin(), defaults.end());
        int count = static_cast<int>(args.size());
        benchmark::Initialize(&count, args.data());
        if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
            return 2;
        }
        RatioReporter reporter;
        const std::string filter = benchmark::GetBenchmarkFilter();
        if (filter.empty() || filter == "." || filter == "all") {
            // The frames and the fill they are compared with run as a group of their own:
            // loading fonts and writing files in between would disturb the comparison.
            benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_(clear|frame)");
            benchmark::RunSpecifiedBenchmarks(&reporter,
                                              "^BM_(press|startup|log_append|records_load)");
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter);
        }
        print_summary(reporter);
        benchmark::Shutdown();
    }
    live_games().clear();
    romika::MultiSelectGame::shutdown_media();
    return status;
}
