// Telling systems apart, start-up environment, resource paths and the page host seam.
#include "platform_utils.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace romika {
namespace {

#if defined(__linux__)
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
            saved_ = v;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(AudioDriverEnv, unset_driver_becomes_pulseaudio_and_any_set_value_is_kept) {
    const std::optional<std::string> cases[] = {std::nullopt, "", "alsa", "dummy"};
    for (const auto& before : cases) {
        if (before) {
            setenv("SDL_AUDIODRIVER", before->c_str(), 1);
        } else {
            unsetenv("SDL_AUDIODRIVER");
        }
        setup_media_environment();
        const char* after = std::getenv("SDL_AUDIODRIVER");
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(std::string(after), before.value_or("pulseaudio"))
            << "before: " << before.value_or("(unset)");
    }
}
#endif

TEST(Resources, base_dir_is_the_directory_of_the_running_program) {
    const auto base = get_resource_base_dir();
    EXPECT_TRUE(base.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(base / "test_platform")) << base;
}

TEST(Resources, resource_path_joins_even_when_nothing_is_there) {
    const auto path = get_resource_path(std::filesystem::path("no") / "such" / "file.ttf");
    EXPECT_EQ(path, get_resource_base_dir() / "no" / "such" / "file.ttf");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FONT_RELATIVE_PATH, std::filesystem::path("assets") / "fonts" / "malgun.ttf");
}

TEST(Resources, default_lookup_uses_the_base_dir_the_family_key_and_fontconfig) {
    const FontLookup lookup = default_font_lookup();
    EXPECT_EQ(lookup.base_dir, get_resource_base_dir());
    EXPECT_EQ(lookup.family_key, get_font_name());
    ASSERT_TRUE(static_cast<bool>(lookup.find_system_font));
    EXPECT_EQ(lookup.find_system_font("nosuchfamilyanywhere"), std::nullopt);
}

class CountingHost : public NullPageHost {
  public:
    std::optional<CanvasMetrics> canvas_metrics() override {
        ++reads;
        return CanvasMetrics{};
    }
    bool has_bridge() override { return true; }
    int reads = 0;
};

TEST(PageHostSeam, desktop_default_has_no_page_and_an_installed_host_replaces_it) {
    set_page_host(nullptr);
    EXPECT_FALSE(page_host().has_bridge());
    EXPECT_EQ(page_host().canvas_metrics(), std::nullopt);
    EXPECT_FALSE(page_host().set_state("{}"));
    EXPECT_EQ(page_host().consume_action(), std::nullopt);
    EXPECT_FALSE(page_host().focus_canvas());

    auto host = std::make_shared<CountingHost>();
    set_page_host(host);
    EXPECT_TRUE(page_host().has_bridge());
    EXPECT_TRUE(_get_web_canvas_metrics(true).has_value());
    EXPECT_EQ(_get_web_canvas_metrics(false), std::nullopt); // the desktop never asks
    EXPECT_EQ(host->reads, 1);

    set_page_host(nullptr);
    EXPECT_FALSE(page_host().has_bridge());
}

} // namespace
} // namespace romika
