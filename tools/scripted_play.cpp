// A deterministic random player for the game, headless on SDL's dummy video driver.
//
//   romika_scripted_play [--frames N]        plays N frames (default 2000), for memory checkers
//   romika_scripted_play --soak N            plays N frames and checks the game's invariants
//                                            after every frame, in both flavours by default
//   romika_scripted_play --print-layout WxH  the board's rectangles and the session file's name
//                                            and header at that screen size, as shell
//                                            assignments for the program tests
//   romika_scripted_play --cycle --log-dir D starts and finishes sessions as fast as it can,
//                                            until killed (or for --frames N), writing to D
//
// Other options: --flavour desktop|web|both, --seed S, --log-dir D, --fallback-dir D,
// --base-dir D (where assets/fonts is looked for), --p-correct P (how often the player dials
// the digit the number expects), --max-rss-growth-mb M (soak; 0 turns the check off),
// --partial (soak: a run too short to reach every state, such as one under sanitizers).
//
// The player sends keys, clicks and touches anywhere (on and off the screen), wheel turns and,
// in the web flavour, page actions through a page double, including the page's falsy answers
// and failing calls. With probability P it dials the expected digit, so that it gets through
// levels and reaches the level-complete and game-complete screens.

#include "game.hpp"
#include "game_input.hpp"
#include "levels.hpp"
#include "platform_utils.hpp"
#include "shared_session_logger.hpp"
#include "temp_dir.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#ifndef ROMIKA_SOURCE_DIR
// When the build does not set the source folder, assets/fonts is looked for under the working
// directory, unless --base-dir names another place.
#define ROMIKA_SOURCE_DIR "."
#endif

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, Clang through __has_feature. The flag
// set here turns off the two memory measures that mean nothing under it: the heap figure and the
// limit on resident growth.
#define ROMIKA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for address_sanitizer sits in an #if of its own, inside the check that __has_feature
// exists: a preprocessor without that operator could not parse both in one condition.
#define ROMIKA_UNDER_ASAN 1
#endif
#endif

namespace romika::tools {

namespace fs = std::filesystem;

// The session file's header, as the logger writes it.
const std::string CSV_HEADER =
    csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));

// Correct presses in a game played from the first level to the last.
constexpr int FULL_GAME_PRESSES = 390;

// play and cycle run the game without the checks made after each frame, soak runs it with them,
// and print_layout starts no game at all. Every mode option overwrites the last one, so the final
// one on the command line decides.
enum class Mode { play, soak, cycle, print_layout };

// Zero frames means no limit. The flavours run one after the other in the order of the vector,
// each with a game of its own but with the same seed.
struct Options {
    Mode mode = Mode::play;
    long long frames = 2000;
    std::uint64_t seed = 1;
    std::vector<bool> flavours = {false}; // web flavour?
    std::optional<fs::path> log_dir;
    std::optional<fs::path> fallback_dir;
    fs::path base_dir = ROMIKA_SOURCE_DIR;
    double p_correct = 0.4;
    ScreenSize layout_size;          // --print-layout
    double max_rss_growth_mb = 12.0; // the board font's cache alone swings by about 6 MB
    bool require_every_state = true; // soak: a run that misses a state fails
};

// Declared as not returning, so callers need no path after it: the value and count readers below
// go straight on to use what they checked. Exit status 2 keeps a bad command line apart from
// status 1, a failed run.
[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr, "romika_scripted_play: %s\n", problem.c_str());
    std::fprintf(stderr, "usage: romika_scripted_play [--frames N | --soak N | --cycle] "
                         "[--flavour desktop|web|both] [--seed S] [--log-dir D] "
                         "[--fallback-dir D] [--base-dir D] [--p-correct P] "
                         "[--max-rss-growth-mb M] [--partial]\n");
    std::exit(2);
}

// Turns the command line into Options in one pass; what depends on several options together is
// settled after the loop, so that their order does not matter there. It does not return on a bad
// option.
Options parse_options(int argc, char** argv) {
    Options options;
    bool flavour_given = false;
    // Takes the next argument and moves the caller's loop index on to it, so the loop does not
    // read it again as an option. Whatever follows is taken as the value: "--seed --soak" fails as
    // "not a count: --soak".
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) {
            usage(std::string(argv[i]) + " needs a value");
        }
        return argv[++i];
    };
    auto number = [&](int& i) -> long long {
        const std::string text = value(i);
        char* end = nullptr;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        // The whole text has to be a number: "12x" stops at the x, empty text leaves end at the
        // start, and "-5" parses but is below zero, so all three are refused. "0" is accepted.
        if (end == text.c_str() || *end != '\0' || n < 0) {
            usage("not a count: " + text);
        }
        return n;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--frames") {
            options.frames = number(i);
        } else if (arg == "--soak") {
            options.mode = Mode::soak;
            options.frames = number(i);
        } else if (arg == "--print-layout") {
            options.mode = Mode::print_layout;
            const std::string size = value(i);
            if (std::sscanf(size.c_str(), "%dx%d", &options.layout_size.width,
                            &options.layout_size.height) != 2 ||
                options.layout_size.width <= 0 || options.layout_size.height <= 0) {
                usage("not a screen size: " + size);
            }
        } else if (arg == "--cycle") {
            options.mode = Mode::cycle;
            // No limit: the loop runs until the process is killed. A --frames later on the command
            // line sets a limit again.
            options.frames = 0;
        } else if (arg == "--flavour") {
            const std::string f = value(i);
            flavour_given = true;
            if (f == "desktop") {
                options.flavours = {false};
            } else if (f == "web") {
                options.flavours = {true};
            } else if (f == "both") {
                options.flavours = {false, true};
            } else {
                usage("unknown flavour: " + f);
            }
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint64_t>(number(i));
        } else if (arg == "--log-dir") {
            options.log_dir = fs::path(value(i));
        } else if (arg == "--fallback-dir") {
            options.fallback_dir = fs::path(value(i));
        } else if (arg == "--base-dir") {
            options.base_dir = value(i);
        } else if (arg == "--p-correct") {
            options.p_correct = std::strtod(value(i).c_str(), nullptr);
        } else if (arg == "--partial") {
            options.require_every_state = false;
        } else if (arg == "--max-rss-growth-mb") {
            options.max_rss_growth_mb = std::strtod(value(i).c_str(), nullptr);
        } else {
            usage("unknown option: " + std::string(arg));
        }
    }
    // Decided after the loop because --flavour may stand before or after --soak. The flag is
    // needed: the default {false} looks the same as an explicit "--flavour desktop".
    if (options.mode == Mode::soak && !flavour_given) {
        options.flavours = {false, true};
    }
    // Without a named folder the rows would go to a temporary one whose name is not printed, and
    // whoever kills the run could not find the file to look at.
    if (options.mode == Mode::cycle && !options.log_dir) {
        usage("--cycle needs --log-dir");
    }
    return options;
}

// ---- Randomness -----------------------------------------------------------------------------

class Dice {
  public:
    // One engine feeds every draw, so a seed replays a run only as long as the draws come in the
    // same number and order. Adding or removing a single draw changes everything the same Dice
    // decides afterwards.
    explicit Dice(std::uint64_t seed) : rng_(seed) {}

    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    // Both ends are included, unlike the half-open range of real. The distribution requires low <=
    // high, so callers working from a size must rule out an empty range first.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }
    // Returns a reference into the array it was given. Some callers pass a temporary array, which
    // lives only until the end of the full expression, so the item has to be copied there and
    // then, as they do.
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
    }
    std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }

  private:
    std::mt19937_64 rng_;
};

// ---- A session clock that counts its readings -----------------------------------------------

// Both `start` and `finish` read each clock once, and the game alternates them, so the number
// of monotonic readings tells how many sessions have been started and finished, independently
// of what reached the file. Time advances by one frame per frame in the soak.
class CountingClock final : public SessionClock {
  public:
    // With real_time the readings come from the system's clocks; without it both clocks stand
    // still until advance_frame. The count of monotonic readings is kept either way.
    explicit CountingClock(bool real_time) : real_time_(real_time) {}

    std::chrono::system_clock::time_point wall_now() override {
        if (real_time_) {
            return std::chrono::system_clock::now();
        }
        // A fixed starting point plus the simulated time, so the stamps in the session file do not
        // depend on when the soak is run.
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)) +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed());
    }
    std::chrono::steady_clock::time_point monotonic_now() override {
        // Only this clock counts. Counting wall_now as well would give two readings for each start
        // and each finish, and the sums below would be wrong.
        ++readings_;
        if (real_time_) {
            return std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(elapsed()));
    }

    void advance_frame() { ++frame_; }
    // After five readings two sessions are finished and a third is running (5 / 2 = 2, 5 % 2 = 1).
    // A further reading, at its finish, makes it three and none.
    long long sessions_finished() const { return readings_ / 2; }
    bool session_running() const { return readings_ % 2 == 1; }

  private:
    // Worked out from the frame count each time rather than added up, so the rounding does not
    // pile up. At 60 frames a second, for instance, frame 1 is at 16,666 microseconds and frame 60
    // at exactly 1,000,000.
    std::chrono::microseconds elapsed() const {
        return std::chrono::microseconds(frame_ * 1'000'000 / FPS);
    }

    bool real_time_;
    long long frame_ = 0;
    long long readings_ = 0;
};

// ---- Invariant failures ---------------------------------------------------------------------

class Failures {
  public:
    // Every failure counts towards the exit status, but only the first twenty are printed: a
    // broken invariant tends to fail again on each later frame. One object serves both flavours of
    // a run, so they share the twenty lines.
    void add(long long frame, const std::string& what) {
        ++count_;
        if (count_ <= 20) {
            std::fprintf(stderr, "frame %lld: %s\n", frame, what.c_str());
        }
    }
    long long count() const { return count_; }

  private:
    long long count_ = 0;
};

// ---- The page, as a double that answers at random -------------------------------------------

class RandomPage final : public PageHost {
  public:
    // The page has dice of its own, so the number of questions the game asks it does not shift the
    // player's draws.
    RandomPage(std::uint64_t seed, Failures& failures) : dice_(seed), failures_(failures) {}

    // Set by the run loop once the game exists and cleared before the game is destroyed, because
    // the page outlives it. While it is null, payloads are checked for their bytes but not against
    // the game's state.
    const MultiSelectGame* game = nullptr;
    long long frame = 0;
    long long states_received = 0;

    // One answer in four has no metrics at all. In the others each field is drawn separately, so a
    // reply can mix missing, absurd and ordinary values, and the game has to cope with each
    // combination.
    std::optional<CanvasMetrics> canvas_metrics() override {
        if (dice_.chance(0.25)) {
            return std::nullopt;
        }
        CanvasMetrics m;
        m.left = field(0, 400);
        m.top = field(0, 300);
        m.width = field(1, 2000);
        m.height = field(1, 1300);
        m.clientX = field(-200, 2400);
        m.clientY = field(-200, 1600);
        // A device is turned now and then, not every frame: the viewport stays a while.
        if (dice_.chance(0.003)) {
            // At 0.003 the viewport changes about once in 333 answers that carry metrics. Either
            // side may come out missing or extreme, and it then stays that way until the next
            // change.
            viewport_ = {field(0, 2400), field(0, 1600)};
        }
        m.viewportWidth = viewport_.first;
        m.viewportHeight = viewport_.second;
        return m;
    }

    bool has_bridge() override { return !dice_.chance(0.02); }

    // The text is counted and checked before the dice decide how the call ends, so payloads whose
    // delivery throws or is answered with false are checked like the others.
    bool set_state(const std::string& json_text) override {
        ++states_received;
        check_payload_text(json_text);
        if (dice_.chance(0.01)) {
            throw std::runtime_error("setState failed");
        }
        return !dice_.chance(0.05);
    }

    // Failures come first: 0.5 % of calls throw. Of the rest 6 % bring some action, and the
    // remaining calls answer undefined, as a page with nothing to report would.
    std::optional<PageValue> consume_action() override {
        if (dice_.chance(0.005)) {
            throw std::runtime_error("consumeAction failed");
        }
        if (!dice_.chance(0.06)) {
            return PageValue{JsUndefined{}};
        }
        // The first six entries are three words listed twice, which doubles their odds to 2 in 12
        // each. The last five are near misses: empty text, a different case, a leading space, a
        // trailing newline, and two bytes that cannot occur in UTF-8.
        static constexpr std::array<std::string_view, 12> WORDS = {
            "start", "start", "next",  "next",  "menu",   "menu",
            "quit",  "",      "Start", " next", "menu\n", "\xff\xfe"};
        // The cases 0 to 3 take one tenth each and the default the other six, so a word arrives in
        // 60 % of the actions.
        switch (dice_.between(0, 9)) {
        case 0:
            return PageValue{JsNull{}};
        case 1:
            return PageValue{dice_.chance(0.5)};
        case 2:
            // JavaScript treats 0, -0 and NaN as false but 1 and Infinity as true, so the numbers
            // cover both sides of a truthiness test.
            return PageValue{dice_.pick(std::array<double, 5>{
                0.0, -0.0, 1.0, std::nan(""), std::numeric_limits<double>::infinity()})};
        case 3:
            return std::nullopt; // the call failed
        default:
            return PageValue{std::string(dice_.pick(WORDS))};
        }
    }

    bool focus_canvas() override {
        if (dice_.chance(0.01)) {
            throw std::runtime_error("focusCanvas failed");
        }
        return true;
    }

  private:
    // Starts at the size run_flavour gives the game's settings, so a run begins with a page and a
    // board of the same size.
    std::pair<std::optional<double>, std::optional<double>> viewport_{1440.0, 900.0};

    // A field is missing in 8 % of the draws. Of the remaining 92 % another 8 %, about 7.4 % of
    // the total, are zero, negative, huge or not finite; the other 84.6 % or so lie between low
    // and high.
    std::optional<double> field(double low, double high) {
        if (dice_.chance(0.08)) {
            return std::nullopt;
        }
        if (dice_.chance(0.08)) {
            return dice_.pick(std::array<double, 7>{0.0, -1.0, -1e9, 1e308, std::nan(""),
                                                    std::numeric_limits<double>::infinity(),
                                                    -std::numeric_limits<double>::infinity()});
        }
        return dice_.real(low, high);
    }

    // The text the page receives: one line of printable ASCII, and what it says about the
    // menu and the header agrees with the state the game is in while it draws.
    void check_payload_text(const std::string& text) {
        for (const char c : text) {
            // Plain char may be signed, and then a byte such as 0xC3 would be reported as -61; the
            // cast makes it 195. The loop stops at the first bad byte, so one payload yields at
            // most one such failure.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7E) {
                failures_.add(frame, "payload holds the byte " + std::to_string(byte));
                break;
            }
        }
        if (game == nullptr) {
            return;
        }
        const Screen screen = game->state().screen;
        const bool menu = screen == Screen::menu;
        const bool active = screen == Screen::playing || screen == Screen::feedback;
        // The comparison is exact, spaces and key order included. On the menu the text must begin
        // with {"menuVisible": true, "hudVisible": false, and a text shorter than that fails as
        // well. A change to the payload's first two keys has to be made here too.
        const std::string expected = std::string("{\"menuVisible\": ") + (menu ? "true" : "false") +
                                     ", \"hudVisible\": " + (active ? "true" : "false") + ", ";
        if (text.compare(0, expected.size(), expected) != 0) {
            failures_.add(frame, "payload in '" + std::string(game->state_word()) + "' begins " +
                                     text.substr(0, 60));
        }
    }

    Dice dice_;
    Failures& failures_;
};

// ---- Input ----------------------------------------------------------------------------------

using tools::keypad_index;
using tools::push_click;
using tools::push_finger;
using tools::push_key;
using tools::push_wheel;

class Player {
  public:
    Player(std::uint64_t seed, double p_correct, double p_escape)
        : dice_(seed), p_correct_(p_correct), p_escape_(p_escape) {}

    // The events of one frame, pushed before the frame runs.
    void play(const MultiSelectGame& game) {
        const Screen screen = game.state().screen;
        // Dialling takes the whole frame: the player returns even if dial_expected found nothing
        // to press, so no random event mixes with it. The dice are thrown only on the playing
        // screen, as && stops before them elsewhere.
        if (screen == Screen::playing && dice_.chance(p_correct_)) {
            dial_expected(game);
            return;
        }
        // Reached on the playing screen only when the dialling chance has failed, so the real rate
        // of Escape there is p_escape_ times (1 - p_correct_).
        if ((screen == Screen::playing || screen == Screen::feedback) && dice_.chance(p_escape_)) {
            push_key(SDLK_ESCAPE);
            return;
        }
        // The guide is reached only from the menu, which a single press leaves, so the player
        // asks for it often there; on the guide it mostly turns the wheel.
        if (screen == Screen::menu && dice_.chance(0.3)) {
            push_key(SDLK_i);
            return;
        }
        // The records screen likewise, now and then (it reads the session file as it opens).
        if (screen == Screen::menu && dice_.chance(0.05)) {
            push_key(SDLK_r);
            return;
        }
        if (screen == Screen::license && dice_.chance(0.6)) {
            push_wheel(dice_.between(-4, 6));
            return;
        }
        const int roll = dice_.between(0, 99);
        // Rolls 0 to 39 give no event, 40 to 84 one, and 85 to 99 two or three. Idle frames matter
        // too: they let the game move on by its own timing, and several events in one frame test
        // how it handles a full queue.
        const int count = roll < 40 ? 0 : roll < 85 ? 1 : dice_.between(2, 3);
        for (int i = 0; i < count; ++i) {
            random_event(game);
        }
    }

    // Starts a game, presses a few keys, leaves it: one session row per frame.
    void cycle(const MultiSelectGame& game) {
        push_key(SDLK_SPACE);
        const int presses = dice_.between(0, 2);
        // Nothing pushed here is handled until the frame runs, so the rectangles are those the
        // previous frame left. When there are none the clicks are skipped, and the frame has just
        // its Space and its Escape.
        for (int i = 0; i < presses && !game.state().cell_rects.empty(); ++i) {
            const Rect& cell = game.state().cell_rects[static_cast<std::size_t>(
                dice_.between(0, static_cast<int>(game.state().cell_rects.size()) - 1))];
            push_click(cell.centerx(), cell.centery());
        }
        push_key(SDLK_ESCAPE);
    }

  private:
    // Presses the key for the digit at the trial's current step, at a random point inside its
    // rectangle. It only reads the game and pushes an event; whether the press counts as correct
    // is left to the game's own input handling.
    void dial_expected(const MultiSelectGame& game) {
        const Trial* trial = game.level_manager.get_current_trial();
        // There may be no trial, and a step equal to the number of digits has no digit to dial:
        // with three digits the steps 0, 1 and 2 are usable and 3 is not.
        if (trial == nullptr || trial->step < 0 ||
            static_cast<std::size_t>(trial->step) >= trial->digits.size()) {
            return;
        }
        const int index = keypad_index(trial->digits[static_cast<std::size_t>(trial->step)]);
        if (index < 0 || static_cast<std::size_t>(index) >= game.state().cell_rects.size()) {
            return;
        }
        const Rect& cell = game.state().cell_rects[static_cast<std::size_t>(index)];
        // The last pixel inside is x + w - 1: a cell at 100 with width 50 gives 100 to 149. The
        // max keeps the range valid for a cell without width, since between needs low <= high.
        const int x = cell.x + dice_.between(0, std::max(0, cell.w - 1));
        const int y = cell.y + dice_.between(0, std::max(0, cell.h - 1));
        if (!game.is_web_platform() && game.screen != nullptr && dice_.chance(0.25)) {
            // A finger's position is a fraction of the screen. Half a pixel is added so that
            // turning it back into pixels lands inside the chosen one: pixel 0 of 1440 becomes 0.5
            // / 1440, which scales back to 0.5 and truncates to 0, with room for float rounding on
            // either side.
            push_finger((static_cast<float>(x) + 0.5f) / static_cast<float>(game.screen->w),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(game.screen->h));
        } else {
            push_click(x, y);
        }
    }

    void random_event(const MultiSelectGame& game) {
        // Escape is left out on purpose of the rates: it ends a game, and how often that happens
        // is set by p_escape_. Left and Down are listed twice, so each comes up in 2 of 17 picks.
        static constexpr std::array<SDL_Keycode, 17> KEYS = {
            SDLK_SPACE, SDLK_RETURN, SDLK_i,    SDLK_LEFT,      SDLK_RIGHT, SDLK_UP,
            SDLK_DOWN,  SDLK_LEFT,   SDLK_DOWN, SDLK_KP_ENTER,  SDLK_0,     SDLK_5,
            SDLK_a,     SDLK_TAB,    SDLK_KP_5, SDLK_BACKSPACE, SDLK_r};
        // Out of 100 events about 40 are keys, 32 clicks, 10 touches and 18 wheel turns.
        const int kind = dice_.between(0, 99);
        if (kind < 40) {
            // Three keys in a hundred are any 32-bit value, most of which belong to no real key.
            push_key(dice_.chance(0.97) ? dice_.pick(KEYS)
                                        : static_cast<SDL_Keycode>(dice_.word()));
        } else if (kind < 72) {
            const int w = game.screen != nullptr ? game.screen->w : 1440;
            const int h = game.screen != nullptr ? game.screen->h : 900;
            const Uint8 button =
                dice_.chance(0.85) ? SDL_BUTTON_LEFT : static_cast<Uint8>(dice_.between(2, 5));
            if (dice_.chance(0.03)) {
                // At the ends of int, subtracting a rectangle's corner or adding an offset to x
                // would overflow, so hit tests must get by without such sums.
                push_click(dice_.chance(0.5) ? std::numeric_limits<int>::min()
                                             : std::numeric_limits<int>::max(),
                           dice_.between(-5, h + 5), button);
            } else {
                push_click(dice_.between(-60, w + 60), dice_.between(-60, h + 60), button);
            }
        } else if (kind < 82) {
            if (dice_.chance(0.05)) {
                // NaN compares false with everything, so a range check written as "below 0 or
                // above 1" lets it through. Converting it or infinity to int is undefined.
                push_finger(std::nanf(""), std::numeric_limits<float>::infinity());
            } else {
                push_finger(static_cast<float>(dice_.real(-0.3, 1.3)),
                            static_cast<float>(dice_.real(-0.3, 1.3)));
            }
        } else {
            if (dice_.chance(0.03)) {
                // The smallest int has no positive counterpart, so merely negating the wheel's
                // movement would overflow.
                push_wheel(dice_.chance(0.5) ? std::numeric_limits<int>::min()
                                             : std::numeric_limits<int>::max());
            } else {
                push_wheel(dice_.between(-6, 6));
            }
        }
    }

    Dice dice_;
    double p_correct_;
    double p_escape_;
};

// ---- The session file -----------------------------------------------------------------------

struct FileSummary {
    bool readable = false;
    long long rows = 0;
    long long completed = 0;
    std::vector<std::string> problems;
};

// Gives one field more than there are commas: "a,,b" makes three with an empty one in the middle,
// and an empty row makes one empty field. Quotes have no meaning here.
std::vector<std::string> split_commas(std::string_view row) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = row.find(',', start);
        // For the last field comma is npos; npos - start is then a huge length, which substr cuts
        // down to the rest of the row.
        fields.emplace_back(row.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return fields;
}

// At most 18 digits, so any text that passes fits a long long and can go to std::stoll. Signs,
// spaces and empty text are refused.
bool is_count(const std::string& text) {
    return !text.empty() && text.size() < 19 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks the shape only, not the calendar: a month 99 passes. The fixed width is what lets two
// stamps be compared as plain text, the earlier one sorting first.
bool is_stamp(const std::string& text) {
    static constexpr std::string_view FORM = "dddd-dd-ddTdd:dd:dd";
    if (text.size() != FORM.size()) {
        return false;
    }
    for (std::size_t i = 0; i < FORM.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (FORM[i] == 'd' ? !digit : text[i] != FORM[i]) {
            return false;
        }
    }
    return true;
}

// Correct presses of a game up to the end of `levels` levels.
long long presses_through(int levels) {
    long long total = 0;
    for (int level = 0; level < levels; ++level) {
        total += static_cast<long long>(TRIALS_PER_LEVEL) * get_level_config(level).length;
    }
    return total;
}

bool levels_agree(int levels_cleared, long long correct) {
    if (levels_cleared < 0 || levels_cleared > TOTAL_LEVELS) {
        return false;
    }
    // The correct presses must reach the end of the last cleared level and stay short of the end
    // of the next. With every level cleared there is no next one, and the test for TOTAL_LEVELS
    // comes first so that presses_through is not asked about a level past the last.
    return correct >= presses_through(levels_cleared) &&
           (levels_cleared == TOTAL_LEVELS || correct < presses_through(levels_cleared + 1));
}

// The header and whole rows of twelve fields, each ended by CR LF; the values this game
// writes (none of which needs quotes).
FileSummary read_session_file(const fs::path& path) {
    // A file that cannot be opened comes back with no rows and no problems. That is right before
    // the first session ends; later the callers notice it by comparing the rows with the sessions
    // finished.
    FileSummary summary;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return summary;
    }
    summary.readable = true;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // A text shorter than the header, an empty file included, fails this comparison too. After it
    // CSV_HEADER.size() is a valid place to start reading rows.
    if (text.compare(0, CSV_HEADER.size(), CSV_HEADER) != 0) {
        summary.problems.push_back("the file does not begin with the header row");
        return summary;
    }
    std::size_t pos = CSV_HEADER.size();
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        // Without the ending there is no telling where the next row starts, so reading stops here.
        // The unfinished row is not counted in rows.
        if (end == std::string::npos) {
            summary.problems.push_back("a row without its CR LF at byte " + std::to_string(pos));
            break;
        }
        const std::string row = text.substr(pos, end - pos);
        pos = end + 2;
        ++summary.rows;
        const std::vector<std::string> f = split_commas(row);
        const auto bad = [&](const std::string& why) {
            summary.problems.push_back("row " + std::to_string(summary.rows) + " (" + row +
                                       "): " + why);
        };
        // The checks below index fields 0 to 11, so a row of another length must not get that far.
        // It has been counted as a row all the same, which keeps the comparison with the sessions
        // meaningful.
        if (f.size() != 12) {
            bad(std::to_string(f.size()) + " fields");
            continue;
        }
        if (f[0] != Game::SESSION_NAME) {
            bad("game");
        }
        if (f[1] != "completed" && f[1] != "stopped") {
            bad("status");
        }
        // The text comparison relies on both stamps having the fixed form, which is tested first.
        // Equal stamps are fine: the simulated clock stands still within a frame, so a session may
        // start and finish at the same instant.
        if (!is_stamp(f[2]) || !is_stamp(f[3]) || f[3] < f[2]) {
            bad("time stamps");
        }
        if (!is_count(f[4]) || f[5] != "ko" || f[9] != "0" || f[10] != "0") {
            bad("duration, language or the unused counters");
        }
        // The order keeps std::stoll away from text that is not a number: the else branch is
        // reached only when field 7 has passed is_count, and field 6 is tested just before it is
        // converted.
        if (!is_count(f[7]) || !is_count(f[8]) || f[11] != f[7]) {
            bad("correct_actions, wrong_actions or score");
        } else if (!is_count(f[6]) || !levels_agree(std::stoi(f[6]), std::stoll(f[7]))) {
            // Games are played from the first level on: the correct presses of the levels
            // cleared, and fewer than those of the next level besides.
            bad("levels_cleared " + f[6] + " with " + f[7] + " correct presses");
        }
        if (f[1] == "completed") {
            ++summary.completed;
            // levels_agree sets no upper limit once every level is cleared, so a completed game is
            // held to the exact total here.
            if (f[7] != std::to_string(FULL_GAME_PRESSES) || f[6] != std::to_string(TOTAL_LEVELS)) {
                bad("a completed game with " + f[7] + " correct presses");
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
    // uordblks covers the blocks in use inside the heap's arenas and hblkhd the large ones malloc
    // maps separately; leaving out the second would miss big buffers. mallinfo2 came with glibc
    // 2.33, hence the condition above.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

// The second number in statm is the resident size in pages: 2,560 pages of 4,096 bytes make 10 MB.
// Zero means it could not be read, and run_flavour then never counts the run as warmed up.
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

// ---- Running the game -----------------------------------------------------------------------

struct TempFolder : tools::TempDir {
    TempFolder() : TempDir("romika-play-" + std::to_string(::getpid()) + "-") {}
};

// What one flavour's run measured. completed and the memory figures are filled in only by a soak,
// page_states only with a page. sessions comes from the clock and rows from the file, so their
// difference means something; rss_warm_mb at 0 means the run never warmed up.
struct RunResult {
    long long frames = 0;
    long long sessions = 0;
    long long rows = 0;
    long long completed = 0;
    std::map<std::string, long long> frames_in_state;
    long long page_states = 0;
    long long warm_frame = 0;
    double rss_warm_mb = 0;
    double rss_end_mb = 0;
    double rss_max_mb = 0;
    double heap_warm_mb = 0;
    double heap_end_mb = 0;
    double seconds = 0;
};

// Builds a game around a counting clock and, for the web, a random page, drives it frame by frame
// and gathers the figures. The engine options hold plain pointers to the clock and the page, so
// both are declared before the game and outlive it.
RunResult run_flavour(const Options& options, bool web, Failures& failures) {
    TempFolder temp;
    // The soak compares every row in the file with the sessions of this run alone, so a folder
    // given with --log-dir must not hold a session file yet. By default each flavour gets a
    // temporary folder of its own.
    const fs::path log_dir = options.log_dir.value_or(temp.path() / "session_logs");
    const fs::path fallback_dir = options.fallback_dir.value_or(temp.path() / "fallback");
    const bool soak = options.mode == Mode::soak;
    const bool cycle = options.mode == Mode::cycle;

    // Sessions made in cycle mode carry the real time; elsewhere the clock moves with the frames,
    // so durations do not depend on how fast the machine is.
    CountingClock clock(/*real_time=*/cycle);
    EngineOptions engine;
    engine.settings = Settings::for_screen(1440, 900);
    engine.web_platform = web;
    // The game takes 32 bits of the seed while the player and the page use all 64, so seeds 1 and
    // 4294967297 give the game the same start but different input.
    engine.seed = static_cast<std::uint32_t>(options.seed);
    engine.log_dir = log_dir;
    engine.fallback_log_dir = fallback_dir;
    engine.clock = &clock;
    engine.fonts = FontLookup{options.base_dir, get_font_name(), find_system_font_fontconfig};

    std::shared_ptr<RandomPage> page;
    if (web) {
        // Derived from the run's seed, so the page is repeatable too, yet different from the
        // player's: seed 1 gives the page 7920.
        page = std::make_shared<RandomPage>(options.seed * 7919 + 1, failures);
        engine.page = page.get();
    }

    RunResult result;
    const auto began = std::chrono::steady_clock::now();
    {
        Game game(engine);
        if (web) {
            apply_web_dom_overlay(game);
            page->game = &game;
        }
        long long rows_written = 0;
        // A third count of the rows, besides the clock's sessions and the rows read from the file.
        // Comparing all three shows whether a row was lost on the way to the file or only not
        // reported.
        game.session_logger->on_row_written = [&rows_written](const fs::path&, const std::string&,
                                                              const std::string&) {
            ++rows_written;
        };

        // A soak game must get through whole games now and then, so Escape is rare there.
        Player player(options.seed, options.p_correct, soak ? 1.0 / 12000 : 1.0 / 800);
        const fs::path csv = game.session_logger->csv_path();
        std::uintmax_t csv_size = 0;
        FileSummary file;
        Screen previous_screen = game.state().screen;
        // 1,000,000 frames warm up for 100,000; 50,000 frames for 10,000, the minimum; 2,000
        // frames for 1,000, as half the run caps it.
        const long long warm_up =
            std::min(std::max(options.frames / 10, 10'000LL), options.frames / 2);

        for (long long frame = 1; options.frames == 0 || frame <= options.frames; ++frame) {
            if (page) {
                page->frame = frame;
            }
            if (cycle) {
                player.cycle(game);
            } else {
                player.play(game);
            }
            // The frame's events are already queued when this runs. The clock moves only after
            // drawing, so whatever the game does within one frame sees one time. The checks below
            // then look at the state the frame ended in.
            game.handle_events();
            game.update();
            game.draw();
            clock.advance_frame();
            result.frames = frame;
            const Screen screen = game.state().screen;
            ++result.frames_in_state[std::string(game.state_word())];

            if (!soak) {
                // Without a soak nothing below runs: no file is read back during play and no
                // memory is sampled, so a memory checker sees mostly the game itself.
                continue;
            }
            // The state machine: the word the logs and the page see names the screen.
            if (screen_of_word(game.state_word()) != screen) {
                failures.add(frame, "state '" + std::string(game.state_word()) +
                                        "' does not name its screen");
            }
            // The screen stays up for many frames, so only the change to it counts as a completed
            // game.
            if (screen == Screen::game_complete && previous_screen != Screen::game_complete) {
                ++result.completed;
            }
            previous_screen = screen;
            // The focus needs to be a valid index only while there are cells; on a screen without
            // them any value is accepted.
            const int focus = game.state().keyboard_focus_index;
            if (!game.state().cell_rects.empty() &&
                (focus < 0 || focus >= static_cast<int>(game.state().cell_rects.size()))) {
                failures.add(frame, "focus " + std::to_string(focus) + " outside the " +
                                        std::to_string(game.state().cell_rects.size()) + " cells");
            }
            const LevelInfo info = game.level_manager.get_level_info();
            if (info.found > info.targets || info.found < 0) {
                failures.add(frame, "found " + std::to_string(info.found) + " of " +
                                        std::to_string(info.targets) + " targets");
            }
            if (game.level_manager.current_level() < 0 ||
                game.level_manager.current_level() >= TOTAL_LEVELS) {
                failures.add(frame,
                             "level index " + std::to_string(game.level_manager.current_level()));
            }
            if (game.state().license_scroll_offset < 0) {
                failures.add(frame, "negative guide scroll offset");
            }
            if (screen == Screen::records) {
                // The screen shows every row of the file: the soak's rows are whole, of this
                // game and within a day, and far fewer than the largest tail holds.
                const RecordsFigures& shown = game.shown_view().records;
                // The web flavour must not show this screen at all, so being here is itself a
                // failure. From 2,000 rows on the number of sessions is no longer compared, but a
                // damaged line still counts.
                if (web || shown.damaged != 0 ||
                    (file.rows < 2000 && shown.sessions != file.rows)) {
                    failures.add(frame, "the records screen shows " +
                                            std::to_string(shown.sessions) + " sessions and " +
                                            std::to_string(shown.damaged) + " damaged lines of " +
                                            std::to_string(file.rows) + " rows");
                }
            }
            // Sessions and rows.
            if (clock.session_running() != game.state().session_active) {
                failures.add(frame, "the logger and the game disagree on a running session");
            }
            std::error_code ec;
            // A file that does not exist yet has size 0, which equals the starting csv_size, so
            // nothing is read before the first row. Afterwards the whole file is parsed again only
            // when its size changes, as doing so each frame would slow a long soak badly.
            const std::uintmax_t size = fs::exists(csv, ec) ? fs::file_size(csv, ec) : 0;
            if (size != csv_size) {
                csv_size = size;
                file = read_session_file(csv);
                for (const std::string& problem : file.problems) {
                    failures.add(frame, problem);
                }
            }
            // Checked on every frame, so a row has to be in the file by the end of the frame in
            // which its session finishes. A row left in a buffer until later would fail here.
            if (file.rows != clock.sessions_finished() || rows_written != file.rows) {
                failures.add(frame, std::to_string(clock.sessions_finished()) +
                                        " sessions finished, " + std::to_string(file.rows) +
                                        " rows in the file, " + std::to_string(rows_written) +
                                        " reported written");
            }
            if (file.completed != result.completed) {
                failures.add(frame, std::to_string(result.completed) + " games completed, " +
                                        std::to_string(file.completed) + " completed rows");
            }
            // Memory, sampled. The warm-up lasts until the board font's cache of rendered
            // lines is full (it is bounded; the web board renders no text) and the heap has
            // settled: a tenth of the run, at least 10,000 frames, at most half of it.
            if (frame % 500 == 0 || frame == options.frames) {
                const double rss = resident_mb();
                // Until the cache is full each newly rendered line adds memory, which would look
                // like a leak if the baseline were taken too early. Once a baseline exists the run
                // stays warm whatever the cache does later.
                const bool caches_full =
                    web || game.ui_renderer->font_medium.cached_count() >= UIFont::CACHE_CAPACITY;
                if (frame >= warm_up && (caches_full || result.rss_warm_mb > 0)) {
                    // Zero stands for "no baseline yet", so the first warm sample sets it and
                    // later ones only raise the maximum.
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
        // Read after stop_session, which ends a session still running and writes its row; taken
        // earlier, both this count and the file would miss it.
        result.sessions = clock.sessions_finished();
        const FileSummary final_file = read_session_file(csv);
        result.rows = final_file.rows;
        if (soak) {
            for (const std::string& problem : final_file.problems) {
                failures.add(result.frames, problem);
            }
            if (final_file.rows != result.sessions) {
                failures.add(result.frames, "at the end " + std::to_string(result.sessions) +
                                                " sessions but " + std::to_string(final_file.rows) +
                                                " rows");
            }
            std::error_code ec;
            // Such rows would be absent from the main file, and the counts above would differ
            // without saying why; this tells where they went.
            if (fs::exists(fallback_dir, ec) && !fs::is_empty(fallback_dir, ec)) {
                failures.add(result.frames, "rows went to the fallback folder");
            }
        }
        if (page) {
            // The page lives on after the game is destroyed at the end of this block, so its
            // pointer must not be left behind.
            result.page_states = page->states_received;
            page->game = nullptr;
        }
    }
    // Measured outside the block, so the time includes taking the game down as well as building
    // it.
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

// The layout the game computes, for the shell tests to click and read pixels by.
int print_layout(ScreenSize size, const fs::path& base_dir) {
    // The same settings and layout functions as the game's are used, so a change to the board
    // reaches the shell tests without a second set of numbers. The output is meant for a shell
    // that knows arrays: CELL_RECTS is one, with an "x y w h" string for each cell.
    const Settings settings = Settings::for_screen(size.width, size.height);
    const BoardLayout layout =
        compute_board_layout(settings, static_cast<int>(KEYPAD.size()), Game::GRID_COLUMNS);
    const auto rect = [](const Rect& r) {
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
               std::to_string(r.h);
    };
    std::printf("SCREEN_W=%d\nSCREEN_H=%d\n", size.width, size.height);
    std::printf("PROMPT_RECT=\"%s\"\n", rect(layout.prompt_rect).c_str());
    std::printf("CELL_RECTS=(");
    for (const Rect& cell : layout.cell_rects) {
        std::printf(" \"%s\"", rect(cell).c_str());
    }
    std::printf(" )\n");
    std::printf("CELLS_BOTTOM=%d\n", layout.cell_rects.back().bottom());
    {
        // The line pitch depends on the font actually loaded, so a renderer is built for it; this
        // is the one part of the output that base_dir affects.
        const LanguageManager lang;
        const UIRenderer renderer(
            lang, settings, FontLookup{base_dir, get_font_name(), find_system_font_fontconfig});
        std::printf("GUIDE_PITCH=%d\n", renderer.guide_pitch());
    }
    std::printf("CSV_NAME=%s_sessions.csv\n", Game::SESSION_NAME);
    // A copy is cut, because read_session_file needs the constant whole, with its line ending. A
    // CR left in the output would become part of the shell variable and spoil comparisons.
    std::string header = CSV_HEADER;
    header.resize(header.size() - 2); // without its CR LF
    std::printf("CSV_HEADER=%s\n", header.c_str());
    return 0;
}

// Returns the exit status: 0 when no invariant failed, 1 otherwise. Failures in the first flavour
// do not stop the second, so one run reports on both.
int run(const Options& options) {
    if (options.mode == Mode::print_layout) {
        return print_layout(options.layout_size, options.base_dir);
    }
    Failures failures;
    for (const bool web : options.flavours) {
        const RunResult r = run_flavour(options, web, failures);
        const char* flavour = web ? "web" : "desktop";
        std::printf("%s%s: %lld frames in %.1f s; frames per state:",
                    options.mode == Mode::soak ? "soak " : "", flavour, r.frames, r.seconds);
        for (const Screen screen : ALL_SCREENS) {
            const std::string_view word = state_word(screen);
            const auto found = r.frames_in_state.find(std::string(word));
            // A state the player never reached has no entry in the map and is printed as 0.
            const long long n = found != r.frames_in_state.end() ? found->second : 0;
            std::printf(" %s=%lld", std::string(word).c_str(), n);
            // The web flavour leaves R to its page, which shows the records itself.
            const bool reachable = !(web && screen == Screen::records);
            if (n == 0 && reachable && options.mode == Mode::soak && options.require_every_state) {
                failures.add(r.frames, "the player never reached '" + std::string(word) + "'");
            }
        }
        if (options.mode != Mode::soak) {
            std::printf("; %lld sessions, %lld rows\n", r.sessions, r.rows);
            continue;
        }
        std::printf("\n  sessions %lld (games completed %lld), rows %lld, rows lost %lld",
                    r.sessions, r.completed, r.rows, r.sessions - r.rows);
        if (web) {
            std::printf(", payloads handed to the page %lld", r.page_states);
        }
        if (r.rss_warm_mb > 0) {
            std::printf("\n  resident memory %.1f MB after warm-up (frame %lld), %.1f MB at the "
                        "end, %.1f MB max",
                        r.rss_warm_mb, r.warm_frame, r.rss_end_mb, r.rss_max_mb);
            if (r.heap_warm_mb > 0) {
                std::printf("; heap in use %.2f MB after warm-up, %.2f MB at the end",
                            r.heap_warm_mb, r.heap_end_mb);
            }
            std::printf("\n");
        } else {
            std::printf("\n  resident memory %.1f MB at the end; the run was too short to "
                        "warm up\n",
                        r.rss_end_mb);
        }
#ifndef ROMIKA_UNDER_ASAN
        // AddressSanitizer's quarantine grows on its own; the check means nothing there.
        const double growth = r.rss_max_mb - r.rss_warm_mb;
        // The peak after warm-up is compared, not the end, so memory that was later given back
        // counts as well. From 60.0 MB to a peak of 73.5 MB is 13.5 MB, over the default of 12. A
        // run that never warmed up has no baseline and is not judged.
        if (options.max_rss_growth_mb > 0 && r.rss_warm_mb > 0 &&
            growth > options.max_rss_growth_mb) {
            failures.add(r.frames,
                         "resident memory grew by " + std::to_string(growth) + " MB after warm-up");
        }
#endif
        // Output to a pipe is buffered while stderr is not; flushing here puts this flavour's
        // report ahead of the next one's failure messages.
        std::fflush(stdout);
    }
    if (failures.count() > 0) {
        std::fprintf(stderr, "%lld invariant failures\n", failures.count());
        return 1;
    }
    return 0;
}

} // namespace romika::tools

int main(int argc, char** argv) {
    // Must come before SDL starts, as it reads the driver names then. The 0 leaves a value already
    // in the environment alone, so a run can be watched by setting a real video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const romika::tools::Options options = romika::tools::parse_options(argc, argv);
    int status = 1;
    try {
        status = romika::tools::run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "romika_scripted_play: %s\n", error.what());
        status = 1;
    }
    // Placed after the try block, so that on both paths, normal return and exception, the games
    // and renderers made inside run are already destroyed when the media libraries shut down.
    romika::MultiSelectGame::shutdown_media();
    return status;
}
