/*
 * Hands the class constants and the caller's options to the engine's constructor.
 */
#include "game.hpp"

namespace romika {

Game::Game(EngineOptions options)
    : MultiSelectGame(GameConfig{CAPTION, SESSION_NAME, GRID_COLUMNS}, std::move(options)) {}

} // namespace romika
