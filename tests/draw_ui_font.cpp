// The TrueType font wrapper: measuring, rendering and its bounded cache of rendered texts.
#include "font_support.hpp"
#include "ui_font.hpp"

#include <gtest/gtest.h>

#include <string>

namespace romika {
namespace {

// Runs the font wrapper on the packaged font and looks at sizes, pixels and the identity of the
// surfaces it returns. Since rendered images stay in the wrapper's cache, the tests compare
// pointers: the same pointer means a cache hit, and a moved wrapper must return the pointer its
// source gave. The tests hold these surfaces without freeing them.
class UIFontTest : public test::TtfTest {
  protected:
    UIFont open(int size = 40) {
        TTF_Font* font = TTF_OpenFont(test::packaged_font().string().c_str(), size);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a UIFont.
        EXPECT_NE(font, nullptr) << TTF_GetError();
        return UIFont(font, size, FontSource::packaged_file, test::packaged_font().string());
    }
};

constexpr Color BLACK{48, 50, 62};
constexpr Color WHITE{255, 255, 255};

TEST_F(UIFontTest, measures_like_its_renderings_and_reports_line_spacing) {
    UIFont font = open();
    SDL_Surface* image = font.render("로미카 123", BLACK).surface;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, font.text_width("로미카 123"));
    EXPECT_EQ(image->h, font.size_text("로미카 123").h);
    EXPECT_GT(font.line_spacing(), 0);
    EXPECT_GT(font.text_width("로미카 로미카"), font.text_width("로미카"));
    EXPECT_EQ(font.text_width(""), 0);
}

TEST_F(UIFontTest, renders_anti_aliased_text_that_alpha_blends) {
    UIFont font = open();
    SDL_Surface* image = font.render("가", BLACK).surface;
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(image->format->format));
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(image, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    // Anti-aliased: some pixels are neither fully transparent nor fully opaque.
    int partial = 0;
    SDL_LockSurface(image);
    for (int y = 0; y < image->h; ++y) {
        // pitch counts bytes and may include padding, so the row is found through a byte pointer
        // before it is read as 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) +
                                                          y * image->pitch);
        for (int x = 0; x < image->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], image->format, &r, &g, &b, &a);
            partial += (a > 0 && a < 255) ? 1 : 0;
        }
    }
    SDL_UnlockSurface(image);
    EXPECT_GT(partial, 0);
}

TEST_F(UIFontTest, empty_text_renders_nothing) {
    UIFont font = open();
    EXPECT_EQ(font.render("", BLACK).surface, nullptr);
    EXPECT_EQ(font.cached_count(), 0u);
}

TEST_F(UIFontTest, same_text_and_colour_come_from_the_cache) {
    UIFont font = open();
    SDL_Surface* first = font.render("다시", BLACK).surface;
    EXPECT_EQ(font.render("다시", BLACK).surface, first);
    // Colour is part of the cache key: the same text in white is a second entry, not a recoloured
    // first one.
    EXPECT_NE(font.render("다시", WHITE).surface, first);
    EXPECT_EQ(font.cached_count(), 2u);
}

TEST_F(UIFontTest, cache_stays_bounded_and_evicts_the_least_recently_used) {
    UIFont font = open(12);
    SDL_Surface* kept = font.render("kept", BLACK).surface;
    font.render("dropped", BLACK);
    // Starts at 2 because "kept" and "dropped" already take two places, so the loop fills the
    // cache exactly and evicts nothing. The next render of "kept" then leaves "dropped" as the
    // oldest entry.
    for (std::size_t i = 2; i < UIFont::CACHE_CAPACITY; ++i) {
        font.render(std::to_string(i), BLACK);
    }
    ASSERT_EQ(font.cached_count(), UIFont::CACHE_CAPACITY);
    EXPECT_EQ(font.render("kept", BLACK).surface, kept); // touched: now the most recent
    font.render("one more", BLACK);
    EXPECT_EQ(font.cached_count(), UIFont::CACHE_CAPACITY);
    EXPECT_TRUE(font.is_cached("kept", BLACK));
    EXPECT_FALSE(font.is_cached("dropped", BLACK));
    EXPECT_TRUE(font.is_cached("one more", BLACK));
    // "2" became the oldest entry once "dropped" had gone, so its presence shows that a single
    // insertion evicts a single text.
    EXPECT_TRUE(font.is_cached("2", BLACK));
}

TEST_F(UIFontTest, moving_hands_over_the_font_and_its_cache) {
    UIFont source = open();
    SDL_Surface* image = source.render("이동", BLACK).surface;
    UIFont moved(std::move(source));
    EXPECT_EQ(moved.render("이동", BLACK).surface, image);
    EXPECT_EQ(moved.source(), FontSource::packaged_file);
    EXPECT_EQ(moved.size(), 40);
    // A moved-from wrapper has no font but must still answer calls, with no surface and a width of
    // 0.
    EXPECT_EQ(source.handle(), nullptr);
    EXPECT_EQ(source.render("이동", BLACK).surface, nullptr);
    EXPECT_EQ(source.text_width("이동"), 0);

    UIFont other = open(20);
    other.render("버려짐", BLACK);
    // Assigning over a wrapper in use must also discard its old cache, whose images belong to the
    // font of size 20.
    other = std::move(moved);
    EXPECT_EQ(other.size(), 40);
    EXPECT_EQ(other.render("이동", BLACK).surface, image);
    EXPECT_FALSE(other.is_cached("버려짐", BLACK));
}

} // namespace
} // namespace romika
