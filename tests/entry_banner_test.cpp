// The start-up banner, byte for byte.
#include "main.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace romika {
namespace {

#if defined(_WIN32)
constexpr const char* PLATFORM_LINE = "현재 플랫폼: Windows\n";
#else
constexpr const char* PLATFORM_LINE = "현재 플랫폼: Linux\n";
#endif

TEST(Banner, is_five_lines_with_the_title_subtitle_and_platform) {
    std::ostringstream out;
    print_banner(out);
    // The count constructor repeats the character, so each rule is exactly 60 equals signs. The
    // whole text is compared at once, so a missing or extra newline fails as well.
    const std::string rule(60, '=');
    EXPECT_EQ(out.str(), rule + "\n" + "로미카\n" +
                             "알려 준 번호를 숫자판에서 차례로 눌러 보세요.\n" + rule + "\n" +
                             PLATFORM_LINE);
}

} // namespace
} // namespace romika
