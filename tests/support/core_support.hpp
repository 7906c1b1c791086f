// Driving the game core with commands alone: no window, no video driver, no SDL.
#pragma once

#include "file_support.hpp"
#include "game_core.hpp"
#include "temp_dir.hpp"

#include <memory>
#include <string_view>

namespace romika::testing {

using tools::TempDir;

// This game's configuration, as the concrete game class gives it.
inline GameConfig romika_config() {
    return GameConfig{"로미카", "orvel_73_romika", 3};
}

inline std::unique_ptr<GameCore> make_core(const TempDir& dir, GameRules rules = {},
                                           std::uint32_t seed = 7) {
    CoreOptions options;
    options.settings = Settings::for_screen(1440, 900);
    options.seed = seed;
    options.log_dir = dir / "session_logs";
    options.fallback_log_dir = dir / "fallback";
    options.rules = rules;
    return std::make_unique<GameCore>(romika_config(), options);
}

inline Outcome send(GameCore& game, Command::Kind kind) {
    return game.apply(Command::of(kind));
}

inline Outcome click(GameCore& game, Point point) {
    Command c = Command::of(Command::Kind::pointer);
    c.point = point;
    return game.apply(c);
}

inline Outcome arrow(GameCore& game, Arrow key) {
    Command c = Command::of(Command::Kind::move_focus);
    c.arrow = key;
    return game.apply(c);
}

inline Outcome wheel(GameCore& game, int amount) {
    Command c = Command::of(Command::Kind::scroll);
    c.amount = amount;
    return game.apply(c);
}

// The rest of a frame after its input: the countdown, then what it shows.
inline void frame(GameCore& game) {
    game.tick();
    FrameView view;
    game.build_view(view);
}

inline void frames(GameCore& game, int count) {
    for (int i = 0; i < count; ++i) {
        frame(game);
    }
}

inline int cell_index_of(std::string_view label) {
    for (std::size_t i = 0; i < KEYPAD.size(); ++i) {
        if (KEYPAD[i] == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A digit that the current number does not expect next: "*" always is one.
inline int wrong_cell() {
    return cell_index_of("*");
}

inline Point cell_centre(const GameCore& game, int index) {
    return game.state().cell_rects[static_cast<std::size_t>(index)].center();
}

// Clicks the next expected digit of the current number, one frame.
inline void dial_next_digit(GameCore& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    click(game,
          cell_centre(game, cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)])));
    frame(game);
}

// Dials the whole current number; the game is then in "feedback".
inline void dial_number(GameCore& game) {
    const Trial* trial = game.level_manager.get_current_trial();
    const int remaining = static_cast<int>(trial->digits.size()) - trial->step;
    for (int i = 0; i < remaining; ++i) {
        dial_next_digit(game);
    }
}

// Dials a number and lets the feedback countdown run out.
inline void dial_number_and_wait(GameCore& game) {
    dial_number(game);
    frames(game, game.feedback_duration() - 1);
}

} // namespace romika::testing
