// Real font files and throw-away directories for the font tests.
#pragma once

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

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("romika-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Copies `source` to `relative`, creating the folders on the way.
    std::filesystem::path copy_in(const std::filesystem::path& source,
                                  const std::filesystem::path& relative) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target);
        return target;
    }
    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& bytes) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
        return target;
    }
    std::filesystem::path make_dir(const std::filesystem::path& relative) const {
        const auto target = path_ / relative;
        std::filesystem::create_directories(target);
        return target;
    }

  private:
    std::filesystem::path path_;
};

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
