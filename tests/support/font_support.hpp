// Real font files and throw-away directories for the font tests.
#pragma once

#include "temp_dir.hpp"

#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace romika::test {

inline std::filesystem::path packaged_font(const char* name = "malgun.ttf") {
    return std::filesystem::path(ROMIKA_SOURCE_DIR) / "assets" / "fonts" / name;
}

using tools::TempDir;

// SDL_ttf stays initialised for the rest of the test program once a test needs it.
class TtfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (TTF_WasInit() == 0) {
            ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        }
    }
};

} // namespace romika::test
