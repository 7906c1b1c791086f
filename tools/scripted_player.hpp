// The scripted players: input a player might give, pushed into SDL's queue frame by frame. The
// random one, with a page double that answers the web game at random, plays the soak and the
// memory checkers' games; the steady one the benchmark's resident-memory check.
//
// The player sends keys, clicks and touches anywhere (on and off the screen), wheel turns and,
// in the web flavour, page actions through the page double, including the page's falsy
// answers and failing calls. With probability P it dials the digit the number expects, so
// that it gets through levels and reaches the level-complete and game-complete screens.
#pragma once

#include "game.hpp"
#include "game_input.hpp"
#include "levels.hpp"
#include "page_host.hpp"
#include "platform_utils.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace romika::tools {

// ---- Randomness -----------------------------------------------------------------------------

class Dice {
  public:
    explicit Dice(std::uint64_t seed) : rng_(seed) {}

    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }
    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
    }
    std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }

  private:
    std::mt19937_64 rng_;
};

// ---- Invariant failures ---------------------------------------------------------------------

// What went wrong, by frame: the first twenty are told on stderr, all are counted.
class Failures {
  public:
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
    RandomPage(std::uint64_t seed, Failures& failures) : dice_(seed), failures_(failures) {}

    const MultiSelectGame* game = nullptr;
    long long frame = 0;
    long long states_received = 0;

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
            viewport_ = {field(0, 2400), field(0, 1600)};
        }
        m.viewportWidth = viewport_.first;
        m.viewportHeight = viewport_.second;
        return m;
    }

    bool has_bridge() override { return !dice_.chance(0.02); }

    bool set_state(const std::string& json_text) override {
        ++states_received;
        check_payload_text(json_text);
        if (dice_.chance(0.01)) {
            throw std::runtime_error("setState failed");
        }
        return !dice_.chance(0.05);
    }

    std::optional<PageValue> consume_action() override {
        if (dice_.chance(0.005)) {
            throw std::runtime_error("consumeAction failed");
        }
        if (!dice_.chance(0.06)) {
            return PageValue{JsUndefined{}};
        }
        static constexpr std::array<std::string_view, 12> WORDS = {
            "start", "start", "next",  "next",  "menu",   "menu",
            "quit",  "",      "Start", " next", "menu\n", "\xff\xfe"};
        switch (dice_.between(0, 9)) {
        case 0:
            return PageValue{JsNull{}};
        case 1:
            return PageValue{dice_.chance(0.5)};
        case 2:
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
    std::pair<std::optional<double>, std::optional<double>> viewport_{1440.0, 900.0};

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

class Player {
  public:
    Player(std::uint64_t seed, double p_correct, double p_escape)
        : dice_(seed), p_correct_(p_correct), p_escape_(p_escape) {}

    // The events of one frame, pushed before the frame runs.
    void play(const MultiSelectGame& game) {
        const Screen screen = game.state().screen;
        if (screen == Screen::playing && dice_.chance(p_correct_)) {
            dial_expected(game);
            return;
        }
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
        const int count = roll < 40 ? 0 : roll < 85 ? 1 : dice_.between(2, 3);
        for (int i = 0; i < count; ++i) {
            random_event(game);
        }
    }

    // Starts a game, presses a few keys, leaves it: one session row per frame.
    void cycle(const MultiSelectGame& game) {
        push_key(SDLK_SPACE);
        const int presses = dice_.between(0, 2);
        for (int i = 0; i < presses && !game.state().cell_rects.empty(); ++i) {
            const Rect& cell = game.state().cell_rects[static_cast<std::size_t>(
                dice_.between(0, static_cast<int>(game.state().cell_rects.size()) - 1))];
            push_click(cell.centerx(), cell.centery());
        }
        push_key(SDLK_ESCAPE);
    }

  private:
    void dial_expected(const MultiSelectGame& game) {
        const Trial* trial = game.level_manager.get_current_trial();
        if (trial == nullptr || trial->step < 0 ||
            static_cast<std::size_t>(trial->step) >= trial->digits.size()) {
            return;
        }
        const int index = keypad_index(trial->digits[static_cast<std::size_t>(trial->step)]);
        if (index < 0 || static_cast<std::size_t>(index) >= game.state().cell_rects.size()) {
            return;
        }
        const Rect& cell = game.state().cell_rects[static_cast<std::size_t>(index)];
        const int x = cell.x + dice_.between(0, std::max(0, cell.w - 1));
        const int y = cell.y + dice_.between(0, std::max(0, cell.h - 1));
        if (game.page() == nullptr && game.screen != nullptr && dice_.chance(0.25)) {
            push_finger((static_cast<float>(x) + 0.5f) / static_cast<float>(game.screen->w),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(game.screen->h));
        } else {
            push_click(x, y);
        }
    }

    void random_event(const MultiSelectGame& game) {
        static constexpr std::array<SDL_Keycode, 17> KEYS = {
            SDLK_SPACE, SDLK_RETURN, SDLK_i,    SDLK_LEFT,      SDLK_RIGHT, SDLK_UP,
            SDLK_DOWN,  SDLK_LEFT,   SDLK_DOWN, SDLK_KP_ENTER,  SDLK_0,     SDLK_5,
            SDLK_a,     SDLK_TAB,    SDLK_KP_5, SDLK_BACKSPACE, SDLK_r};
        const int kind = dice_.between(0, 99);
        if (kind < 40) {
            push_key(dice_.chance(0.97) ? dice_.pick(KEYS)
                                        : static_cast<SDL_Keycode>(dice_.word()));
        } else if (kind < 72) {
            const int w = game.screen != nullptr ? game.screen->w : 1440;
            const int h = game.screen != nullptr ? game.screen->h : 900;
            const Uint8 button =
                dice_.chance(0.85) ? SDL_BUTTON_LEFT : static_cast<Uint8>(dice_.between(2, 5));
            if (dice_.chance(0.03)) {
                push_click(dice_.chance(0.5) ? std::numeric_limits<int>::min()
                                             : std::numeric_limits<int>::max(),
                           dice_.between(-5, h + 5), button);
            } else {
                push_click(dice_.between(-60, w + 60), dice_.between(-60, h + 60), button);
            }
        } else if (kind < 82) {
            if (dice_.chance(0.05)) {
                push_finger(std::nanf(""), std::numeric_limits<float>::infinity());
            } else {
                push_finger(static_cast<float>(dice_.real(-0.3, 1.3)),
                            static_cast<float>(dice_.real(-0.3, 1.3)));
            }
        } else {
            if (dice_.chance(0.03)) {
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

// A steady player for measuring memory: every level in order, each digit four frames apart
// with a wrong key and a focus move now and then, the guide between games, never leaving a
// game. What it keeps on screen comes round again and again, so what is resident settles.
class SteadyPlayer {
  public:
    // The events of one frame, pushed before the frame runs.
    void play(const MultiSelectGame& game) {
        ++frame_;
        const Screen screen = game.state().screen;
        if (screen != last_screen_) {
            last_screen_ = screen;
            in_state_ = 0;
        }
        ++in_state_;
        switch (screen) {
        case Screen::menu:
            if (in_state_ == 20) {
                push_key(guide_next_ ? SDLK_i : SDLK_SPACE);
                guide_next_ = !guide_next_;
            }
            break;
        case Screen::license:
            if (in_state_ == 5) {
                push_wheel(-3);
            } else if (in_state_ == 10) {
                push_wheel(1);
            } else if (in_state_ == 20) {
                push_key(SDLK_ESCAPE);
            }
            break;
        case Screen::playing:
            if (frame_ % 4 == 0) {
                press_on_beat(game, frame_ / 4);
            }
            break;
        case Screen::level_complete:
        case Screen::game_complete:
            if (in_state_ == 15) {
                push_key(SDLK_SPACE);
            }
            break;
        case Screen::feedback:
        case Screen::records:
            break;
        }
    }

  private:
    void press_on_beat(const MultiSelectGame& game, int beat) {
        const Trial* trial = game.level_manager.get_current_trial();
        const std::vector<Rect>& cells = game.state().cell_rects;
        if (beat % 7 == 0) {
            push_click(cells[static_cast<std::size_t>(keypad_index("*"))].center());
        } else if (beat % 5 == 0) {
            static constexpr SDL_Keycode ARROWS[] = {SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT, SDLK_UP};
            push_key(ARROWS[(beat / 5) % 4]);
        } else if (trial != nullptr) {
            const std::string& digit = trial->digits[static_cast<std::size_t>(trial->step)];
            push_click(cells[static_cast<std::size_t>(keypad_index(digit))].center());
        }
    }

    int frame_ = 0;
    int in_state_ = 0;
    Screen last_screen_ = Screen::menu;
    bool guide_next_ = true; // a first look at the guide before the first game
};

// ---- The game a scripted run plays -----------------------------------------------------------

struct ScriptedSetup {
    bool web = false;
    std::uint64_t seed = 1;
    std::filesystem::path log_dir;
    std::filesystem::path fallback_dir;
    std::filesystem::path base_dir; // where assets/fonts is looked for
    SessionClock* clock = nullptr;  // default: the system's
    RowSink* rows = nullptr;
    PageHost* page = nullptr; // the web flavour's page
};

// A 1440 x 900 screen, the packaged fonts of `base_dir`, the session files in the folders
// given; the web flavour with its page.
inline EngineOptions scripted_options(const ScriptedSetup& setup) {
    EngineOptions options;
    options.settings = Settings::for_screen(1440, 900);
    options.seed = static_cast<std::uint32_t>(setup.seed);
    options.log_dir = setup.log_dir;
    options.fallback_log_dir = setup.fallback_dir;
    options.clock = setup.clock;
    options.rows = setup.rows;
    options.fonts = FontLookup{setup.base_dir, get_font_name(), find_system_font_fontconfig};
    options.press_guard_ms = 0; // presses at machine speed, right after each change of screen
    if (setup.web) {
        return web_engine_options(options, *setup.page);
    }
    return options;
}

} // namespace romika::tools
