// Painting a frame in one pass and blending only the ink of texts: both must give the very
// pixels of the plain way, to the last byte.
#include "draw_support.hpp"
#include "font_support.hpp"
#include "frame_batch.hpp"
#include "senior_helpers.hpp"
#include "shapes.hpp"
#include "ui_font.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace romika {
namespace {

using test::make_surface;
using test::SurfacePtr;

// Every byte of every row, including the bits that are no colour channel.
std::vector<Uint8> bytes_of(SDL_Surface* surface) {
    // Rows are copied one by one because the pitch may exceed the width of the pixels: the padding
    // after a row is not picture and could differ between two equal surfaces. A 160-pixel row
    // gives 640 bytes in a 32-bit format and 480 in RGB24.
    std::vector<Uint8> bytes;
    const auto row = static_cast<std::size_t>(surface->w * surface->format->BytesPerPixel);
    // SDL allows direct access to the pixels of some surfaces only between lock and unlock, so the
    // copy is finished before the surface is released.
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const auto* start = static_cast<const Uint8*>(surface->pixels) +
                            static_cast<std::ptrdiff_t>(y) * surface->pitch;
        bytes.insert(bytes.end(), start, start + row);
    }
    SDL_UnlockSurface(surface);
    return bytes;
}

// The first differing pixel, for the failure message.
std::string first_difference(SDL_Surface* a, SDL_Surface* b) {
    // Both surfaces must have the same size and format, since the bounds and the bytes per pixel
    // are taken from `a` alone. The scan goes row by row, so the pixel reported is the topmost
    // one, and the leftmost in its row.
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            // Zeroed because the copy below fills only as many bytes as a pixel has: with RGB24
            // three of the four are written, and the remaining one must be equal on both sides.
            Uint32 pa = 0;
            Uint32 pb = 0;
            const int bpp = a->format->BytesPerPixel;
            std::memcpy(&pa, static_cast<Uint8*>(a->pixels) + y * a->pitch + x * bpp, bpp);
            std::memcpy(&pb, static_cast<Uint8*>(b->pixels) + y * b->pitch + x * bpp, bpp);
            if (pa != pb) {
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(pa) + " vs " + std::to_string(pb);
            }
        }
    }
    return "none";
}

// Gives each test a font and a batch of its own. Within a test the batch goes through many frames,
// so anything left over from one scene would show up as a difference in a later one.
class FrameBatchTest : public test::TtfTest {
  protected:
    void SetUp() override {
        test::TtfTest::SetUp();
        // A fatal failure in the set-up makes gtest skip the test body, so the tests can use
        // `font` without checking it.
        TTF_Font* handle = TTF_OpenFont(test::packaged_font().string().c_str(), 30);
        ASSERT_NE(handle, nullptr) << TTF_GetError();
        font = std::make_unique<UIFont>(handle, 30, FontSource::packaged_file, "malgun.ttf");
    }

    // `draw` painted at once and inside a batch, from the same starting picture.
    void expect_batch_matches(const char* name, const std::function<void(DrawTarget&)>& draw,
                              Uint32 format = SDL_PIXELFORMAT_XRGB8888) {
        // Both surfaces start in the same colour, one that no scene draws with, so a pixel that
        // only one of the two ways paints stands out.
        SurfacePtr plain = make_surface(160, 120, format, {7, 8, 9});
        SurfacePtr batched = make_surface(160, 120, format, {7, 8, 9});
        SurfaceTarget at_once(plain.get());
        // `draw` runs once for each surface and must make the same calls both times; a scene with
        // random content therefore has to restart its generator on every call.
        draw(at_once);
        // A refusal is accepted only for formats that do not have 4 bytes per pixel. XRGB8888 and
        // ARGB8888 must get a batch, while RGB24, with 3 bytes, may fall back to drawing at once.
        if (batch.begin(batched.get())) {
            draw(batch);
            // Recorded shapes are certain to be on the surface only after this call, so it has to
            // come before the comparison.
            batch.paint();
        } else {
            EXPECT_NE(SDL_BYTESPERPIXEL(format), 4u) << name;
            SurfaceTarget fallback(batched.get());
            draw(fallback);
        }
        // gtest evaluates the streamed message only when the check fails, so the pixel search
        // costs nothing on a match.
        EXPECT_TRUE(bytes_of(plain.get()) == bytes_of(batched.get()))
            << name << ": first difference " << first_difference(plain.get(), batched.get());
    }

    std::unique_ptr<UIFont> font;
    FrameBatch batch; // kept from scene to scene, as the game keeps its own
};

constexpr Color BG{248, 249, 252};
constexpr Color WHITE{255, 255, 255};
constexpr Color BORDER{156, 172, 208};
constexpr Color INK{48, 50, 62};
constexpr Color ACCENT{250, 191, 96};

TEST_F(FrameBatchTest, paints_the_same_bytes_as_drawing_call_by_call) {
    test::BoxFont boxes;
    // Every scene paints its whole background first and depends on nothing but the target, so it
    // can be repeated for each format.
    const std::vector<std::pair<const char*, std::function<void(DrawTarget&)>>> scenes = {
        {"a board: panels over the background, labels, a ring",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             draw_panel(s, {4, 4, 152, 30}, WHITE, BORDER, 18, 2);
             for (int i = 0; i < 3; ++i) {
                 const Rect cell{4 + i * 52, 44, 48, 40};
                 draw_panel(s, cell, WHITE, BORDER, 14, 3);
                 draw_text_image(s, font->render(std::to_string(i), INK), cell.x + 14, cell.y);
             }
             // The ring's rectangle covers columns 0 to 57 and the second cell starts at 56, so
             // the ring touches not just the cell it surrounds but also its neighbour.
             draw_rounded_outline(s, {0, 40, 58, 48}, ACCENT, 18, 4);
         }},
        {"a box over the cells it overlaps",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             draw_panel(s, {10, 10, 60, 60}, WHITE, BORDER, 14, 3);
             // Shares the square from (40, 40) to (69, 69) with the panel before it, where the
             // later panel must win.
             draw_panel(s, {40, 40, 100, 60}, WHITE, {215, 95, 95}, 14, 3);
             draw_text_image(s, font->render("다시", {215, 95, 95}), 50, 50);
         }},
        {"texts overlapping each other and the edges",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             // With x = y - 15 the four lines start at (-35, -20), (-11, 4), (13, 28) and (37,
             // 52): the first is cut at the left and top edges, the second at the left only.
             int y = -20;
             for (const char* line : {"로미카", "알려 준 번호", "차례로 눌러", "보세요."}) {
                 draw_text_image(s, font->render(line, INK), -15 + y, y);
                 y += 24;
             }
             draw_text_image(s, font->render("끝까지 넘치는 줄", INK), 100, 100);
         }},
        {"veils: over a fill, over shapes, wider than the surface",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             blend_white_veil(s, 1440, 900, 215);
             draw_text_image(s, font->render("단계를 마쳤습니다.", {73, 171, 112}), 0, 40);
             draw_panel(s, {20, 70, 60, 30}, WHITE, BORDER, 10, 2);
             blend_white_veil(s, 100, 90, 128);
         }},
        {"shapes clipped by a changing clip rectangle",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             const SDL_Rect clip{30, 20, 70, 60};
             // The clip is set on the surface itself, not through the target. The batch paints
             // later, when the clip has already been lifted, so each shape must still be limited
             // by the clip that stood when it was drawn.
             SDL_SetClipRect(s.surface(), &clip);
             fill_surface(s, WHITE);
             draw_panel(s, {0, 0, 120, 90}, {200, 210, 220}, BORDER, 40, 5);
             draw_text_image(s, font->render("잘림", INK), 20, 30);
             SDL_SetClipRect(s.surface(), nullptr);
             fill_rounded_rect(s, {-10, 90, 200, 60}, ACCENT, 25);
         }},
        {"rounded shapes of every odd size",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             const Rect rects[] = {{5, 4, 30, 20}, {3, 3, 21, 15},   {2, 2, 7, 7},    {1, 1, 1, 9},
                                   {4, 6, 33, 2},  {-6, -4, 20, 16}, {90, 60, 25, 25}};
             // Grows by 4 for each rectangle, from 0 to 24, and soon exceeds what the sizes allow:
             // the 7 x 7 one gets radius 8 and the one only 2 high gets 16.
             int radius = 0;
             for (const Rect& r : rects) {
                 fill_rounded_rect(s, r, {10, 120, 250}, radius);
                 draw_rounded_outline(s, r.inflated(8, 8), ACCENT, radius + 3, 2);
                 // A border of 9 on both sides uses up 18 pixels, so only the 30 x 20 and 25 x 25
                 // panels have any inside left; the others are all border.
                 draw_panel(s, {r.x + 40, r.y + 50, r.w, r.h}, WHITE, BORDER, radius, 9);
                 radius += 4;
             }
         }},
        {"rows repeated from a row buffer: cells with labels, a panel over a label",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             for (int i = 0; i < 4; ++i) {
                 const Rect cell{2 + i * 39, 10, 36, 70};
                 draw_panel(s, cell, i % 2 == 0 ? WHITE : ACCENT, BORDER, 6, 2);
                 draw_text_image(s, font->render(std::to_string(i), INK), cell.x + 8, cell.y + 12);
             }
             // Covers columns 20 to 69 and so lies across the first two cells, which have
             // different fills, and the gap between them at columns 38 to 40.
             draw_panel(s, {20, 30, 50, 20}, {230, 240, 250}, BORDER, 4, 2);
             draw_rounded_outline(s, {0, 8, 80, 74}, INK, 10, 3);
         }},
        {"one text over one colour, over two, over three, and over another text",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             const TextImage line = font->render("가나다라", INK);
             draw_panel(s, {0, 0, 160, 40}, WHITE, BORDER, 8, 2);
             draw_text_image(s, line, 10, 5);  // over the panel
             draw_text_image(s, line, 10, 25); // past its lower edge
             // Two square-cornered blocks that meet at column 40, giving the text below a seam to
             // cross.
             fill_rounded_rect(s, {0, 60, 40, 60}, ACCENT, 0);
             fill_rounded_rect(s, {40, 60, 40, 60}, {200, 210, 220}, 0);
             draw_text_image(s, line, 20, 70); // over a third colour and a seam
             draw_text_image(s, line, 22, 80); // over itself
         }},
        {"an image SDL blits, between recorded shapes",
         [&](DrawTarget& s) {
             fill_surface(s, BG);
             draw_panel(s, {10, 10, 80, 50}, WHITE, BORDER, 14, 3);
             // The order of the three steps matters: the blit must land on top of the panel
             // recorded before it and beneath the one recorded after it.
             draw_wrapped_text(s, "ab cd", boxes, INK, {10, 10, 80, 50});
             draw_panel(s, {30, 30, 80, 50}, WHITE, BORDER, 14, 3);
         }},
    };
    for (const auto& [name, draw] : scenes) {
        expect_batch_matches(name, draw);
        expect_batch_matches(name, draw, SDL_PIXELFORMAT_ARGB8888);
        expect_batch_matches(name, draw, SDL_PIXELFORMAT_RGB24); // no batch: drawn at once
    }
}

TEST_F(FrameBatchTest, paints_only_when_asked_and_draws_nothing_after_the_frame) {
    SurfacePtr surface = make_surface(20, 20);
    ASSERT_TRUE(batch.begin(surface.get()));
    fill_surface(batch, WHITE);
    // Covers 5 to 14 on both axes, so (7, 7) shows the shape while (0, 0) shows only the fill.
    fill_rounded_rect(batch, {5, 5, 10, 10}, ACCENT, 0);
    EXPECT_EQ(read_pixel(surface.get(), 0, 0), (Color{0, 0, 0})); // recorded, not painted
    batch.paint();
    EXPECT_EQ(read_pixel(surface.get(), 0, 0), WHITE);
    EXPECT_EQ(read_pixel(surface.get(), 7, 7), ACCENT);
    fill_surface(batch, BG); // the frame is over: nothing to record for
    batch.paint();
    EXPECT_EQ(read_pixel(surface.get(), 0, 0), WHITE);
}

TEST_F(FrameBatchTest, texts_dropped_from_the_cache_while_recorded_are_painted_first) {
    // More distinct texts than the cache keeps: the first ones leave it before the batch
    // would have painted them.
    const auto draw = [&](DrawTarget& s) {
        fill_surface(s, BG);
        // Each number makes a different text, so at least 20 of them cannot stay in the cache
        // until the end of the scene.
        for (std::size_t i = 0; i < UIFont::CACHE_CAPACITY + 20; ++i) {
            // Text 8 lands at x = 1 * 20 - 10 = 10 and y = 8 * 11 = 88. The places repeat only
            // after 77 texts and lie close together, so painting in the wrong order would change
            // the overlaps.
            draw_text_image(s, font->render("줄 " + std::to_string(i), INK),
                            static_cast<int>(i % 7) * 20 - 10, static_cast<int>(i % 11) * 11);
        }
    };
    expect_batch_matches("many texts", draw);
}

// Scenes of random shapes, texts, veils and clip rectangles, each drawn both ways: where
// shapes hide, expose and repeat one another in ways no hand-made scene thinks of.
TEST_F(FrameBatchTest, random_scenes_paint_the_same_bytes_as_drawing_call_by_call) {
    // The fixed seed repeats the same scenes on every run of one build. Another standard library
    // may produce others, as the standard leaves the algorithm of uniform_int_distribution open.
    std::mt19937 random(20261218);
    const Color palette[] = {BG, WHITE, BORDER, INK, ACCENT, {215, 95, 95}};
    const char* const words[] = {"1", "로미카", "다시 눌러 보세요", "#"};
    for (int scene = 0; scene < 400; ++scene) {
        // Taken once per scene and outside the lambda, which builds a fresh generator from it on
        // each call. All four drawings of a scene, two ways in two formats, thus get the same
        // steps.
        const std::uint32_t seed = random();
        const auto draw = [&](DrawTarget& s) {
            std::mt19937 steps(seed);
            const auto pick = [&](int low, int high) {
                return std::uniform_int_distribution<int>(low, high)(steps);
            };
            fill_surface(s, palette[pick(0, 5)]);
            const int count = pick(3, 30);
            for (int i = 0; i < count; ++i) {
                // The corner may lie up to 20 pixels outside the left and top edges, and the size
                // may reach far past the right and bottom, so shapes are cut at every edge or miss
                // the surface altogether.
                const Rect rect{pick(-20, 150), pick(-20, 110), pick(1, 120), pick(1, 90)};
                const Color a = palette[pick(0, 5)];
                const Color b = palette[pick(0, 5)];
                // Of ten equally likely values, three draw a text, two a panel, and one each a
                // filled shape, an outline, a veil, a new clip and, by the default, the removal of
                // the clip.
                switch (pick(0, 9)) {
                case 0:
                case 1:
                    draw_panel(s, rect, a, b, pick(0, 30), pick(1, 6));
                    break;
                case 2:
                    fill_rounded_rect(s, rect, a, pick(0, 30));
                    break;
                case 3:
                    draw_rounded_outline(s, rect, a, pick(0, 30), pick(1, 8));
                    break;
                case 4:
                case 5:
                case 6:
                    draw_text_image(s, font->render(words[pick(0, 3)], a), rect.x, rect.y);
                    break;
                case 7:
                    blend_white_veil(s, pick(1, 200), pick(1, 150), pick(1, 254));
                    break;
                case 8: {
                    const SDL_Rect clip{rect.x, rect.y, rect.w, rect.h};
                    // SDL intersects the clip with the surface. A rectangle wholly outside, such
                    // as x = -20 with width 10, leaves nothing to draw on until a later step
                    // replaces or lifts the clip.
                    SDL_SetClipRect(s.surface(), &clip);
                    break;
                }
                default:
                    SDL_SetClipRect(s.surface(), nullptr);
                    break;
                }
            }
            // The clip belongs to the surface and would outlast the scene; lifting it here means
            // the batch is painted with no clip set, whatever the steps left behind.
            SDL_SetClipRect(s.surface(), nullptr);
        };
        const std::string name = "random scene " + std::to_string(scene);
        expect_batch_matches(name.c_str(), draw);
        expect_batch_matches(name.c_str(), draw, SDL_PIXELFORMAT_ARGB8888);
        if (HasFailure()) {
            break; // one scene's report says enough
        }
    }
}

// An ARGB8888 image of one colour with the alpha of each column equal to its x, blitted over a
// destination whose rows hold every value in every channel: every combination a text blend
// meets, for every value of the colour's channels.
TEST(TextBlend, ink_blending_gives_sdls_pixels_for_every_alpha_colour_and_destination) {
    constexpr int N = 256;
    SurfacePtr image(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_BLEND);
    for (Uint32 format : {SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888}) {
        SurfacePtr by_sdl(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, format));
        SurfacePtr ours(SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, format));
        for (Uint32 c = 0; c < 256; ++c) {
            // Each channel passes through all 256 values as `c` does, but in a different order, so
            // mixed-up channels would show. For c = 10 the red is 10, the green 245 and the blue
            // 80.
            const Uint32 color = c << 16 | (255 - c) << 8 | (c ^ 0x5a);
            for (int y = 0; y < N; ++y) {
                auto* src = reinterpret_cast<Uint32*>(static_cast<Uint8*>(image->pixels) +
                                                      y * image->pitch);
                auto* a = reinterpret_cast<Uint32*>(static_cast<Uint8*>(by_sdl->pixels) +
                                                    y * by_sdl->pitch);
                auto* b =
                    reinterpret_cast<Uint32*>(static_cast<Uint8*>(ours->pixels) + y * ours->pitch);
                for (int x = 0; x < N; ++x) {
                    src[x] = static_cast<Uint32>(x) << 24 | color;
                    const auto v = static_cast<Uint32>(y);
                    // The row decides the destination: for c = 10 and y = 3 the top byte is 9, red
                    // 3, green 252 and blue 13. In XRGB8888 the top byte is no channel, yet it is
                    // compared as well.
                    a[x] = b[x] = (v ^ c) << 24 | v << 16 | (255 - v) << 8 | ((v + c) & 0xff);
                }
            }
            // The pixels of the image have just been rewritten, so the ink is looked up again for
            // every colour.
            const TextImage text{image.get(), find_text_ink(image.get())};
            ASSERT_NE(text.ink, nullptr);
            SDL_BlitSurface(image.get(), nullptr, by_sdl.get(), nullptr);
            draw_text_image(on(ours.get()), text, 0, 0);
            ASSERT_TRUE(bytes_of(by_sdl.get()) == bytes_of(ours.get()))
                << "colour " << c << " format " << SDL_GetPixelFormatName(format) << ": "
                << first_difference(by_sdl.get(), ours.get());
        }
    }
}

TEST_F(FrameBatchTest, a_rendered_text_lands_as_sdl_would_put_it_also_when_cut_off) {
    const TextImage text = font->render("로미카 123 ● · 다시", INK);
    ASSERT_TRUE(text);
    ASSERT_NE(text.ink, nullptr); // blended from its ink
    SDL_Surface* image = text.surface;
    // One place well inside, one cut at the left and top, one near the lower right corner, one far
    // off to the left, and one where only the top row of the image still fits.
    const Point places[] = {{10, 10}, {-40, -7}, {150, 100}, {-500, 0}, {0, 119}};
    for (const Point at : places) {
        for (const bool clipped : {false, true}) {
            SurfacePtr by_sdl = make_surface(180, 120, SDL_PIXELFORMAT_XRGB8888, BG);
            SurfacePtr ours = make_surface(180, 120, SDL_PIXELFORMAT_XRGB8888, BG);
            // Covers columns 25 to 114 and rows 5 to 34, so the texts at (150, 100) and (0, 119)
            // fall wholly outside it and must leave the surface unchanged.
            const SDL_Rect clip{25, 5, 90, 30};
            if (clipped) {
                SDL_SetClipRect(by_sdl.get(), &clip);
                SDL_SetClipRect(ours.get(), &clip);
            }
            // Built anew for each pass because SDL_BlitSurface writes the clipped rectangle back
            // into it; the other drawing uses the untouched `at`.
            SDL_Rect place{at.x, at.y, image->w, image->h};
            SDL_BlitSurface(image, nullptr, by_sdl.get(), &place);
            draw_text_image(on(ours.get()), text, at.x, at.y);
            EXPECT_TRUE(bytes_of(by_sdl.get()) == bytes_of(ours.get()))
                << "at " << at.x << "," << at.y << (clipped ? " clipped" : "") << ": "
                << first_difference(by_sdl.get(), ours.get());
        }
    }
}

TEST(TextInkOf, keeps_every_pixel_that_is_not_transparent_and_only_argb_images) {
    SurfacePtr image(SDL_CreateRGBSurfaceWithFormat(0, 100, 3, 32, SDL_PIXELFORMAT_ARGB8888));
    // Transparent pixels that still carry a colour: only their alpha of 0 marks them as empty, so
    // a search that looked at the whole pixel value would find ink everywhere.
    SDL_FillRect(image.get(), nullptr, 0x00304050);
    auto* row = static_cast<Uint32*>(image->pixels);
    row[3] = 0x80304050;
    row[90] = 0xff304050; // far from the first: a run of its own
    const auto found = find_text_ink(image.get());
    ASSERT_NE(found, nullptr);
    const TextInk& ink = *found;
    // Two runs in all: rows 1 and 2 are fully transparent and must add none.
    ASSERT_EQ(ink.runs.size(), 2u);
    EXPECT_EQ(ink.runs[0].row, 0);
    // A run may be wider than its ink, so only its limits are checked: `left` is inclusive and
    // `right` exclusive, and pixel 3 must lie between them.
    EXPECT_LE(ink.runs[0].left, 3);
    EXPECT_GT(ink.runs[0].right, 3);
    EXPECT_LE(ink.runs[1].left, 90);
    EXPECT_GT(ink.runs[1].right, 90);
    // A widened run must still end within the image, which is 100 pixels wide.
    EXPECT_LE(ink.runs[1].right, 100);

    // Without an alpha channel there is nothing to tell ink from background, so the result is
    // null, and callers have to expect that.
    SurfacePtr opaque(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_XRGB8888));
    EXPECT_EQ(find_text_ink(opaque.get()), nullptr);
}

} // namespace
} // namespace romika
