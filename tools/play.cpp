// The scripted random player on its own, headless on SDL's dummy video driver: for the memory
// checkers (scripts/memcheck.sh) and the kill test of tests/program/faults.sh.
//
//   romika_play [--frames N] [--flavour desktop|web] [--seed S] [--log-dir D]
//               [--fallback-dir D] [--base-dir D] [--p-correct P]
//                      plays N frames (default 2000)
//   romika_play --cycle --log-dir D [--frames N] ...
//                      starts and finishes sessions as fast as it can, until killed (or for N
//                      frames), writing to D

#include "game.hpp"
#include "scripted_player.hpp"
#include "temp_dir.hpp"
#include "tool_args.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#ifndef ROMIKA_SOURCE_DIR
#define ROMIKA_SOURCE_DIR "."
#endif

namespace romika::tools {
namespace {

namespace fs = std::filesystem;

struct Options {
    long long frames = 2000; // 0: until killed
    bool cycle = false;
    bool web = false;
    std::uint64_t seed = 1;
    std::optional<fs::path> log_dir;
    std::optional<fs::path> fallback_dir;
    fs::path base_dir = ROMIKA_SOURCE_DIR;
    double p_correct = 0.4;
};

Options parse_options(int argc, char** argv) {
    Args args(argc, argv,
              "romika_play [--frames N | --cycle] [--flavour desktop|web] [--seed S] "
              "[--log-dir D] [--fallback-dir D] [--base-dir D] [--p-correct P]");
    Options options;
    bool frames_given = false;
    std::string_view arg;
    while (args.next(arg)) {
        if (arg == "--frames") {
            options.frames = args.count();
            frames_given = true;
        } else if (arg == "--cycle") {
            options.cycle = true;
        } else if (arg == "--flavour") {
            const std::string f = args.value();
            if (f != "desktop" && f != "web") {
                args.fail("unknown flavour: " + f);
            }
            options.web = f == "web";
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint64_t>(args.count());
        } else if (arg == "--log-dir") {
            options.log_dir = fs::path(args.value());
        } else if (arg == "--fallback-dir") {
            options.fallback_dir = fs::path(args.value());
        } else if (arg == "--base-dir") {
            options.base_dir = args.value();
        } else if (arg == "--p-correct") {
            options.p_correct = args.real();
        } else {
            args.fail("unknown option: " + std::string(arg));
        }
    }
    if (options.cycle && !options.log_dir) {
        args.fail("--cycle needs --log-dir");
    }
    if (options.cycle && !frames_given) {
        options.frames = 0;
    }
    return options;
}

// Counts the rows the logger reports written.
class CountingSink final : public RowSink {
  public:
    void rows_written(const fs::path&, const std::string&, const std::string&) override { ++rows; }
    long long rows = 0;
};

int play(const Options& options) {
    TempDir temp("romika-play-" + std::to_string(::getpid()) + "-");
    Failures failures; // the page double's checks: only the soak judges them
    CountingSink sink;
    std::unique_ptr<RandomPage> page;
    if (options.web) {
        page = std::make_unique<RandomPage>(options.seed * 7919 + 1, failures);
    }
    const ScriptedSetup setup{options.web,
                              options.seed,
                              options.log_dir.value_or(temp.path() / "session_logs"),
                              options.fallback_dir.value_or(temp.path() / "fallback"),
                              options.base_dir,
                              nullptr,
                              &sink,
                              page.get()};
    std::map<Screen, long long> frames_in_screen;
    long long frames = 0;
    const auto began = std::chrono::steady_clock::now();
    {
        Game game(scripted_options(setup));
        if (options.web) {
            apply_web_dom_overlay(game);
        }
        Player player(options.seed, options.p_correct, 1.0 / 800);
        for (long long frame = 1; options.frames == 0 || frame <= options.frames; ++frame) {
            if (page) {
                page->frame = frame;
            }
            if (options.cycle) {
                player.cycle(game);
            } else {
                player.play(game);
            }
            game.step();
            frames = frame;
            ++frames_in_screen[game.state().screen];
        }
        // As the entry point does on the way out.
        game.stop_session();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%s: %lld frames in %.1f s; frames per state:", options.web ? "web" : "desktop",
                frames, seconds);
    for (const Screen screen : ALL_SCREENS) {
        std::printf(" %s=%lld", std::string(state_word(screen)).c_str(), frames_in_screen[screen]);
    }
    std::printf("; %lld rows written\n", sink.rows);
    return 0;
}

} // namespace
} // namespace romika::tools

int main(int argc, char** argv) {
    romika::tools::headless_environment();
    const romika::tools::Options options = romika::tools::parse_options(argc, argv);
    return romika::tools::run_tool("romika_play", [&] { return romika::tools::play(options); });
}
