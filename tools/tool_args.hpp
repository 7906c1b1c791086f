// The few option forms the tools take: flags, counts, real numbers and words, read in order.
#pragma once

#include <cstdio>
#include <cstdlib>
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

} // namespace romika::tools
