// The game that is played: the keypad engine with this game's caption, log key and columns.
#pragma once

#include "multi_select_engine.hpp"

namespace romika {

class Game : public MultiSelectGame {
  public:
    static constexpr const char* CAPTION = "로미카";
    static constexpr const char* SESSION_NAME = "orvel_73_romika";
    static constexpr int GRID_COLUMNS = 3;

    explicit Game(EngineOptions options = {});
};

} // namespace romika
