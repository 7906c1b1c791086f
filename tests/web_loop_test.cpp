// The web loop's pacing: holding the browser's callbacks to 60 game frames a second.
#include "web_frame_pacer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace romika {
namespace {

// ---- Pacing ---------------------------------------------------------------------------------

struct Display {
    double hz;
    double jitter_ms; // callbacks come this much early or late, alternately
};

class Pacing : public ::testing::TestWithParam<Display> {};

// Ten seconds of callbacks at the display's rate: the game still runs 600 frames, and no
// callback runs more than the catch-up limit.
TEST_P(Pacing, runs_sixty_game_frames_a_second_whatever_the_display_rate) {
    const Display display = GetParam();
    WebFramePacer pacer(60, 2);
    const int callbacks = static_cast<int>(std::lround(display.hz * 10));
    int frames = 0;
    for (int i = 0; i <= callbacks; ++i) {
        const double jitter = (i % 2 == 0 ? 1 : -1) * display.jitter_ms * (i > 0 ? 1 : 0);
        const int due = pacer.frames_due(1000.0 + i * 1000.0 / display.hz + jitter);
        EXPECT_GE(due, 0);
        EXPECT_LE(due, 2);
        frames += due;
    }
    EXPECT_NEAR(frames, 601, 2); // 600 frames in ten seconds, plus the first callback's
}

INSTANTIATE_TEST_SUITE_P(Displays, Pacing,
                         ::testing::Values(Display{60, 0}, Display{60, 2.5}, Display{75, 0},
                                           Display{90, 0}, Display{120, 1}, Display{144, 0},
                                           Display{144, 1.5}, Display{165, 0}, Display{240, 0},
                                           Display{30, 0}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.hz)) + "hz_" +
                                    (info.param.jitter_ms > 0 ? "jittery" : "steady");
                         });

TEST(Pacing, a_jittery_sixty_hertz_display_gets_one_frame_per_callback) {
    WebFramePacer pacer(60, 2);
    double now = 500;
    EXPECT_EQ(pacer.frames_due(now), 1);
    const double steps[] = {16.2, 17.1, 16.9, 16.4, 15.9, 17.4, 16.6, 16.7};
    for (int round = 0; round < 20; ++round) {
        for (double step : steps) {
            now += step;
            EXPECT_EQ(pacer.frames_due(now), 1) << "after a step of " << step << " ms";
        }
    }
}

TEST(Pacing, a_display_a_hair_off_sixty_hertz_never_skips_or_doubles_a_frame) {
    for (double hz : {59.94, 60.06}) {
        WebFramePacer pacer(60, 2);
        pacer.frames_due(0);
        for (int i = 1; i <= 3600; ++i) { // a minute
            ASSERT_EQ(pacer.frames_due(i * 1000.0 / hz), 1) << hz << " Hz, callback " << i;
        }
    }
}

TEST(Pacing, a_fast_display_spreads_frames_evenly_over_its_callbacks) {
    WebFramePacer pacer(60, 2);
    pacer.frames_due(0);
    // 120 Hz: every second callback; never two frames in one callback.
    int pattern = 0;
    for (int i = 1; i <= 240; ++i) {
        const int due = pacer.frames_due(i * 1000.0 / 120);
        EXPECT_LE(due, 1);
        pattern += due;
    }
    EXPECT_EQ(pattern, 120);
}

TEST(Pacing, after_a_stall_only_the_catch_up_limit_runs_and_the_rest_is_dropped) {
    WebFramePacer pacer(60, 2);
    pacer.frames_due(0);
    EXPECT_EQ(pacer.frames_due(16.7), 1);
    EXPECT_EQ(pacer.frames_due(5016.7), 2); // a hidden tab for five seconds
    EXPECT_EQ(pacer.frames_due(5033.4), 1); // and then the usual pace again
    EXPECT_EQ(pacer.frames_due(5050.1), 1);
}

TEST(Pacing, a_clock_that_steps_back_or_is_not_a_number_runs_nothing) {
    WebFramePacer pacer(60, 2);
    EXPECT_EQ(pacer.frames_due(1000), 1);
    EXPECT_EQ(pacer.frames_due(900), 0);
    EXPECT_EQ(pacer.frames_due(std::nan("")), 0);
    EXPECT_EQ(pacer.frames_due(905), 0); // 5 ms after the step back
    EXPECT_EQ(pacer.frames_due(917), 1); // a period after it
}

} // namespace
} // namespace romika
