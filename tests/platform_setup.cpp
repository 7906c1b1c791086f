// Telling systems apart, start-up environment, the display probe, resource paths and the page
// host seam.
#include "env_support.hpp"
#include "platform_utils.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace romika {
namespace {

#if defined(__linux__)
// Checks the platform layer against the running process: system names, environment variables,
// resource paths, the page host and SDL's video subsystem. Environment variables are shared by the
// whole program, so the tests that change them use fixtures that set them again in TearDown. The
// probe tests go further and shut SDL video down first, since a driver choice only counts when
// video is next initialised. The checks of Linux names and of the audio and display variables are
// compiled on Linux only.
TEST(Platform, linux_is_named_and_asks_for_the_noto_family) {
    EXPECT_EQ(get_platform_identifier(), "linux");
    EXPECT_EQ(get_platform(), "Linux");
    EXPECT_TRUE(is_linux());
    EXPECT_FALSE(is_windows());
    EXPECT_FALSE(is_macos());
    EXPECT_EQ(get_font_name(), "notosanscjkkr");
}

// Restores SDL_AUDIODRIVER as the test program had it.
class AudioDriverEnv : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* v = std::getenv("SDL_AUDIODRIVER")) {
            // Copied into a string, because the pointer from getenv may no longer be valid once
            // the variable is changed.
            saved_ = v;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
        } else {
            // An unset variable must end up unset again: setting it to "" would count as a chosen
            // value, which setup_media_environment keeps.
            unsetenv("SDL_AUDIODRIVER");
        }
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(AudioDriverEnv, unset_driver_becomes_pulseaudio_and_any_set_value_is_kept) {
    // nullopt stands for an unset variable. It differs from "", which has to survive as an empty
    // value.
    const std::optional<std::string> cases[] = {std::nullopt, "", "alsa", "dummy"};
    for (const auto& before : cases) {
        if (before) {
            setenv("SDL_AUDIODRIVER", before->c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
        setup_media_environment();
        const char* after = std::getenv("SDL_AUDIODRIVER");
        // Stops the test here on null, since building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(std::string(after), before.value_or("pulseaudio"))
            << "before: " << before.value_or("(unset)");
    }
}
#endif

#if defined(__linux__)
// Saves and restores the display variables of the test program.
class DisplayEnv : public ::testing::Test {
  protected:
    // The order matters: saved_ holds its values by the same index, so SetUp and TearDown must
    // both walk this array.
    static constexpr const char* NAMES[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    void SetUp() override {
        for (const char* name : NAMES) {
            const char* v = std::getenv(name);
            saved_.emplace_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(NAMES[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(NAMES[i]);
            }
        }
    }
    // Clears all the names first, so that a display in the tester's own session cannot affect a
    // case. A null name leaves none of them set.
    void set_only(const char* name, const char* value) {
        for (const char* n : NAMES) {
            unsetenv(n);
        }
        if (name != nullptr) {
            setenv(name, value, 1);
        }
    }

  private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(DisplayEnv, a_display_is_named_by_display_wayland_display_or_a_chosen_driver) {
    // In the last case DISPLAY is set but empty, which counts as naming no display.
    const struct {
        const char* name;
        const char* value;
        bool named;
    } cases[] = {{nullptr, nullptr, false},
                 {"DISPLAY", ":0", true},
                 {"WAYLAND_DISPLAY", "wayland-0", true},
                 {"SDL_VIDEODRIVER", "dummy", true},
                 {"DISPLAY", "", false}};
    for (const auto& c : cases) {
        set_only(c.name, c.value);
        EXPECT_EQ(environment_names_a_display(), c.named) << (c.name ? c.name : "nothing");
    }
}
#endif

// The test programs are built into the build tree's tests/ folder.
const std::filesystem::path TEST_PROGRAM_DIR = std::filesystem::path(ROMIKA_BINARY_DIR) / "tests";

TEST(Resources, base_dir_is_the_directory_of_the_running_program) {
    const auto base = get_resource_base_dir();
    EXPECT_TRUE(base.is_absolute());
    // Compares the directories themselves rather than their spelling, so a symbolic link in either
    // path does no harm.
    EXPECT_TRUE(std::filesystem::equivalent(base, TEST_PROGRAM_DIR)) << base;
}

TEST(Resources, resource_path_joins_even_when_nothing_is_there) {
    const auto path = get_resource_path(std::filesystem::path("no") / "such" / "file.ttf");
    EXPECT_EQ(path.filename(), "file.ttf");
    // Three steps up remove file.ttf, such and no. The full path cannot be compared this way,
    // because equivalent needs something that exists.
    EXPECT_TRUE(std::filesystem::equivalent(path.parent_path().parent_path().parent_path(),
                                            TEST_PROGRAM_DIR))
        << path;
    EXPECT_EQ(path.parent_path().filename(), "such");
    EXPECT_EQ(path.parent_path().parent_path().filename(), "no");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FONT_RELATIVE_PATH, std::filesystem::path("assets") / "fonts" / "malgun.ttf");
}

TEST(Resources, default_lookup_uses_the_base_dir_the_family_key_and_fontconfig) {
    const FontLookup lookup = default_font_lookup();
    EXPECT_TRUE(std::filesystem::equivalent(lookup.base_dir, TEST_PROGRAM_DIR)) << lookup.base_dir;
#if defined(_WIN32)
    EXPECT_EQ(lookup.family_key, "malgungothic");
#else
    EXPECT_EQ(lookup.family_key, "notosanscjkkr");
#endif
    // Must hold before the next line calls it, hence ASSERT rather than EXPECT.
    ASSERT_TRUE(static_cast<bool>(lookup.find_system_font));
    EXPECT_EQ(lookup.find_system_font("nosuchfamilyanywhere"), std::nullopt);
}

// Counts how often the metrics are read, so a test can tell a real read from a result made up
// elsewhere.
class CountingHost : public PageHost {
  public:
    std::optional<CanvasMetrics> canvas_metrics() override {
        ++reads;
        return CanvasMetrics{};
    }
    bool has_bridge() override { return true; }
    bool set_state(const std::string&) override { return false; }
    std::optional<PageValue> consume_action() override { return std::nullopt; }
    bool focus_canvas() override { return false; }
    int reads = 0;
};

TEST(PageHostSeam, the_desktop_has_no_page_and_metrics_come_only_from_a_page_given) {
    PageHost& desktop = browser_page_host();
    EXPECT_FALSE(desktop.has_bridge());
    EXPECT_EQ(desktop.canvas_metrics(), std::nullopt);
    EXPECT_FALSE(desktop.set_state("{}"));
    EXPECT_EQ(desktop.consume_action(), std::nullopt);
    EXPECT_FALSE(desktop.focus_canvas());

    CountingHost host;
    EXPECT_TRUE(_get_web_canvas_metrics(&host).has_value());
    EXPECT_EQ(_get_web_canvas_metrics(nullptr), std::nullopt); // the desktop passes no page
    // One read for two calls: the call with a page asks it once, and the call with null reaches no
    // host.
    EXPECT_EQ(host.reads, 1);
}

// Drops SDL video so the probe has to initialise it itself with the given driver.
class ScreenProbe : public ::testing::Test {
  protected:
    void use_driver(const char* driver) {
        // SDL counts the initialisations of a subsystem, so one quit may not be enough to shut it
        // down. The limit of 8 keeps the loop from running forever.
        for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++i) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        // SDL reads this variable when video is initialised, so it has to be set after the
        // shutdown and before the probe.
        setenv("SDL_VIDEODRIVER", driver, 1);
    }
    // Puts back only the variable; whether video is initialised stays as the test left it, and
    // use_driver deals with that next time.
    void TearDown() override { setenv("SDL_VIDEODRIVER", saved_.c_str(), 1); }

  private:
    // Read while the fixture is being built, before a test body can call use_driver. Without an
    // earlier value, TearDown leaves the variable at "dummy".
    std::string saved_ = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "dummy";
};

TEST_F(ScreenProbe, without_a_usable_display_the_screen_is_1440_by_900) {
    use_driver("no_such_video_driver");
    EXPECT_EQ(get_optimal_screen_size(), (ScreenSize{1440, 900}));
    // A failed probe must not leave video half started.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// SDL's dummy driver shows a 1024 x 768 desktop, all of it usable: the rule's 1100 x 740 is
// wider than that, so the window is as wide as the work area and as high as the rule says.
TEST_F(ScreenProbe, reads_the_desktop_mode_and_leaves_video_initialised_for_the_game) {
    use_driver("dummy");
    const ScreenSize probed = get_optimal_screen_size();
    // The display mode can only be queried while video is initialised, so the test stops here if
    // the probe shut it down.
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    // The expected window size below depends on this desktop size, so a different one ends the
    // test early.
    ASSERT_EQ(mode.w, 1024);
    ASSERT_EQ(mode.h, 768);
    EXPECT_EQ(probed, (ScreenSize{1024, 740}));

    // Already initialised: the probe reuses it and reads the same size.
    EXPECT_EQ(get_optimal_screen_size(), probed);
}

TEST_F(ScreenProbe, run_settings_are_computed_once_from_the_probe) {
    use_driver("dummy");
    // The settings stay for the rest of the process, so these numbers need the first get_settings
    // call to happen under the dummy driver.
    const Settings& first = get_settings();
    // The 1024 x 740 window of the dummy desktop: fonts of 7.5 %, 5.5 % and 3.8 % of 740
    // pixels, rounded down (55, 40, 28), none below its floor (52, 38, 28); scale 1.
    EXPECT_EQ((ScreenSize{first.SCREEN_WIDTH, first.SCREEN_HEIGHT}), (ScreenSize{1024, 740}));
    EXPECT_EQ(first.SCALE, 1.0);
    EXPECT_EQ(first.FONT_SIZE_LARGE, 55);
    EXPECT_EQ(first.FONT_SIZE_MEDIUM, 40);
    EXPECT_EQ(first.FONT_SIZE_SMALL, 28);

    use_driver("no_such_video_driver"); // a second call must not probe again
    // The same address proves that the stored object is returned. A new probe would fail with this
    // driver and give a width of 1440 instead of 1024.
    EXPECT_EQ(&get_settings(), &first);
    EXPECT_EQ(get_settings().SCREEN_WIDTH, first.SCREEN_WIDTH);
}

} // namespace
} // namespace romika
