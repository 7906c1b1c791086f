// A fresh folder under the system's temporary folder, removed with everything in it: for the
// tests, the benchmarks and the scripted player, so that none of them writes into the tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace romika::tools {

class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "romika-test-") {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                (prefix + std::to_string(seed()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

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

} // namespace romika::tools
