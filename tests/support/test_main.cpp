// Runs the tests on SDL's display-less drivers unless the environment chose others.
#include "env_support.hpp"
#ifdef ROMIKA_TEST_PROCESS
#include "platform_utils.hpp"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
#ifdef ROMIKA_TEST_TZ
    // A time zone the whole test program runs in, whatever the machine's own.
    setenv("TZ", ROMIKA_TEST_TZ, 1);
#if defined(_WIN32)
    _tzset();
#else
    tzset();
#endif
#endif
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef ROMIKA_TEST_PROCESS
    // The programs that make games set up the process as the game's entry points do.
    romika::configure_process();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
