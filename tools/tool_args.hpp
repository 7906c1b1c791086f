// The few option forms the tools take (flags, counts, real numbers and words, read in order),
// and how a tool runs its work.
#pragma once

#include "multi_select_engine.hpp"
#include "platform_utils.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace romika::tools {

class Args {
  public:
    Args(int argc, char** argv, const char* usage) : argc_(argc), argv_(argv), usage_(usage) {}

    // The next argument, or none at the end.
    bool next(std::string_view& arg) {
        if (i_ + 1 >= argc_) {
            return false;
        }
        arg = argv_[++i_];
        return true;
    }
    std::string value() {
        if (i_ + 1 >= argc_) {
            fail(std::string(argv_[i_]) + " needs a value");
        }
        return argv_[++i_];
    }
    long long count() {
        const std::string text = value();
        char* end = nullptr;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != '\0' || n < 0) {
            fail("not a count: " + text);
        }
        return n;
    }
    double real() {
        const std::string text = value();
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') {
            fail("not a number: " + text);
        }
        return x;
    }
    [[noreturn]] void fail(const std::string& problem) const {
        std::fprintf(stderr, "%s: %s\nusage: %s\n", argv_[0], problem.c_str(), usage_);
        std::exit(2);
    }

  private:
    int argc_;
    char** argv_;
    const char* usage_;
    int i_ = 0;
};

// SDL's dummy drivers, unless the environment chose others.
inline void headless_environment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Runs a tool's work as the game's entry points run the game: the process set up first, a
// failure told on stderr in one line (status 1), the media layer shut down on the way out.
template <typename Work> int run_tool(const char* name, Work work) {
    configure_process();
    int status = 1;
    try {
        status = work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        status = 1;
    }
    MultiSelectGame::shutdown_media();
    return status;
}

} // namespace romika::tools
