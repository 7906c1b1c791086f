// Leaving out frames identical to the one shown: never a stale picture, every change and every
// spoilt window repainted, in both flavours.
#include "engine_support.hpp"
#include "env_support.hpp"
#include "page_double.hpp"
#include "pixel_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace romika {
namespace {

using namespace romika::testing;

// A pixel the game never paints: where it survives a frame, that frame painted nothing.
constexpr Uint32 MARK = 0x00ff00ff;

// The visible bytes of every row, into `bytes` (kept between calls: a frame is 5 MB).
void copy_pixels(SDL_Surface* surface, std::vector<Uint8>& bytes) {
    bytes.clear();
    SDL_LockSurface(surface);
    const auto* base = static_cast<const Uint8*>(surface->pixels);
    const auto row = static_cast<std::size_t>(surface->w * surface->format->BytesPerPixel);
    for (int y = 0; y < surface->h; ++y) {
        bytes.insert(bytes.end(), base + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                     base + static_cast<std::ptrdiff_t>(y) * surface->pitch + row);
    }
    SDL_UnlockSurface(surface);
}

void put_mark(SDL_Surface* surface) {
    SDL_Rect corner{0, 0, 1, 1};
    SDL_FillRect(surface, &corner, MARK);
}

bool has_mark(SDL_Surface* surface) {
    SDL_LockSurface(surface);
    Uint32 value = 0;
    std::memcpy(&value, surface->pixels, sizeof value);
    SDL_UnlockSurface(surface);
    return (value & 0x00ffffff) == MARK;
}

void push_window_event(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    SDL_PushEvent(&event);
}

// Public, so that the tables of cases below can reach the game.
class FrameSkip : public ::testing::Test {
  public:
    void SetUp() override { drain_events(); }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    void open(bool web = false) { game = std::make_unique<Game>(test_options(dir, web)); }

    // One frame; whether it was handed to the window.
    bool presented(const std::function<void()>& input = {}) {
        const std::uint64_t before = game->presented_frames();
        if (input) {
            input();
        }
        frame(*game);
        return game->presented_frames() > before;
    }

    // What the window shows equals a frame painted from nothing.
    void expect_same_as_fresh_frame(const std::string& where) {
        copy_pixels(game->screen, shown);
        game->request_redraw();
        game->draw();
        copy_pixels(game->screen, fresh);
        EXPECT_TRUE(shown == fresh) << where;
    }

    // Queues a click on the next expected digit, or on a key that is always wrong.
    void dial(bool correct) {
        const Trial* trial = game->level_manager.get_current_trial();
        const int cell = correct
                             ? cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)])
                             : wrong_cell();
        push_click(game->state().cell_rects[static_cast<std::size_t>(cell)].center());
    }

    TempDir dir;
    std::unique_ptr<Game> game;
    std::vector<Uint8> shown;
    std::vector<Uint8> fresh;
};

TEST_F(FrameSkip, an_unchanged_frame_is_neither_painted_nor_presented) {
    open();
    ASSERT_TRUE(presented());
    put_mark(game->screen);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(presented()) << "frame " << i;
    }
    EXPECT_TRUE(has_mark(game->screen));
    // The frames still run: the countdown and the input go on as before.
    EXPECT_TRUE(presented([] { push_key(SDLK_SPACE); }));
    EXPECT_EQ(game->state_word(), "playing");
    EXPECT_FALSE(has_mark(game->screen));
}

struct ChangeCase {
    const char* name;
    std::function<void(FrameSkip&)> reach;
    std::function<void(FrameSkip&)> change;
};

TEST_F(FrameSkip, every_change_the_screen_shows_repaints_it) {
    const auto board = [](FrameSkip& t) {
        push_key(SDLK_SPACE);
        frame(*t.game);
    };
    const std::vector<ChangeCase> cases = {
        {"menu to guide", [](FrameSkip&) {}, [](FrameSkip&) { push_key(SDLK_i); }},
        {"guide scrolled",
         [](FrameSkip& t) {
             push_key(SDLK_i);
             frame(*t.game);
         },
         [](FrameSkip&) { push_wheel(-2); }},
        {"focus moved", board, [](FrameSkip&) { push_key(SDLK_RIGHT); }},
        {"right digit", board, [](FrameSkip& t) { t.dial(true); }},
        {"wrong digit", board, [](FrameSkip& t) { t.dial(false); }},
        {"wrong after right, same prompt, new box",
         [&](FrameSkip& t) {
             board(t);
             t.dial(true);
             frame(*t.game);
         },
         [](FrameSkip& t) { t.dial(false); }},
        {"level complete to next level",
         [&](FrameSkip& t) {
             board(t);
             for (int i = 0; i < 3; ++i) {
                 dial_number_and_wait(*t.game);
             }
             ASSERT_EQ(t.game->state_word(), "level_complete");
         },
         [](FrameSkip&) { push_key(SDLK_SPACE); }},
        {"game complete to menu",
         [&](FrameSkip& t) {
             board(t);
             t.game->start_level(TOTAL_LEVELS - 1);
             for (int i = 0; i < 3; ++i) {
                 dial_number_and_wait(*t.game);
             }
             ASSERT_EQ(t.game->state_word(), "game_complete");
         },
         [](FrameSkip&) { push_key(SDLK_SPACE); }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        drain_events();
        open();
        c.reach(*this);
        frame(*game);
        frame(*game);
        ASSERT_FALSE(presented()) << "the scene should be still before the change";
        put_mark(game->screen);
        EXPECT_TRUE(presented([&] { c.change(*this); }));
        EXPECT_FALSE(has_mark(game->screen));
        expect_same_as_fresh_frame(c.name);
        game.reset();
    }
}

// The box stands for 3 s: the countdown's end at the 72nd frame shows nothing new (a wrong key
// leaves the game in "playing"), and the 181st frame takes the box away.
TEST_F(FrameSkip, the_feedback_box_is_shown_for_its_180_frames_and_then_taken_away) {
    open();
    push_key(SDLK_SPACE);
    frame(*game);
    ASSERT_TRUE(presented([this] { dial(false); }));
    ASSERT_TRUE(game->shown_view().feedback_shown);
    int repainted = 0;
    for (int n = 1; n < 180; ++n) {
        repainted += presented() ? 1 : 0;
        ASSERT_TRUE(game->counting_down()) << "frame N+" << n;
    }
    EXPECT_EQ(repainted, 0); // the box stands still: nothing to paint
    EXPECT_TRUE(game->shown_view().feedback_shown);
    EXPECT_TRUE(presented()); // frame N+180 takes the box away
    EXPECT_FALSE(game->shown_view().feedback_shown);
    EXPECT_FALSE(game->counting_down()); // from here on a frame changes only with input
    expect_same_as_fresh_frame("after the box");
}

TEST_F(FrameSkip, a_frame_left_out_always_shows_what_a_fresh_frame_would) {
    // A whole level played with wrong keys, focus moves and the countdowns in between: after
    // every frame, painted or not, the window holds exactly the picture of a fresh draw.
    open();
    push_key(SDLK_SPACE);
    frame(*game);
    int frames_checked = 0;
    int left_out = 0;
    for (int n = 0; game->state_word() != "level_complete" && n < 2000; ++n) {
        const bool playing = game->state_word() == "playing";
        const bool painted = presented([&] {
            if (!playing || n % 3 != 0) {
                return;
            }
            if (n % 21 == 0) {
                dial(false);
            } else if (n % 15 == 0) {
                push_key(n % 2 == 0 ? SDLK_DOWN : SDLK_UP);
            } else {
                dial(true);
            }
        });
        left_out += painted ? 0 : 1;
        expect_same_as_fresh_frame("frame " + std::to_string(n) + " in " +
                                   std::string(game->state_word()));
        ++frames_checked;
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_EQ(game->state_word(), "level_complete");
    EXPECT_GT(left_out, frames_checked / 2); // most frames of a countdown change nothing
}

struct WindowCase {
    Uint8 event;
    const char* name;
    bool repaints;
};

TEST_F(FrameSkip, window_events_that_spoil_the_shown_frame_force_a_repaint) {
    const WindowCase cases[] = {
        {SDL_WINDOWEVENT_EXPOSED, "exposed", true},
        {SDL_WINDOWEVENT_SHOWN, "shown", true},
        {SDL_WINDOWEVENT_RESTORED, "restored", true},
        {SDL_WINDOWEVENT_MAXIMIZED, "maximized", true},
        {SDL_WINDOWEVENT_RESIZED, "resized", true},
        {SDL_WINDOWEVENT_SIZE_CHANGED, "size changed", true},
        {SDL_WINDOWEVENT_FOCUS_GAINED, "focus gained", false},
        {SDL_WINDOWEVENT_ENTER, "pointer entered", false},
    };
    open();
    push_key(SDLK_SPACE);
    frame(*game);
    frame(*game);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(presented());
        put_mark(game->screen);
        EXPECT_EQ(presented([&] { push_window_event(c.event); }), c.repaints);
        EXPECT_EQ(has_mark(game->screen), !c.repaints);
        game->request_redraw();
        frame(*game);
    }
}

TEST_F(FrameSkip, a_resized_window_is_painted_in_full_on_its_new_surface) {
    open();
    push_key(SDLK_SPACE);
    frame(*game);
    SDL_SetWindowSize(game->window(), 1600, 1000);
    drain_events(); // whatever events the driver sent: the new surface alone must do it
    EXPECT_TRUE(presented());
    ASSERT_EQ(game->screen->w, 1600);
    EXPECT_EQ(read_pixel(game->screen, 1500, 950), COLORS::BACKGROUND);
    EXPECT_EQ(read_pixel(game->screen, 719, 274), COLORS::PANEL_BORDER);
    expect_same_as_fresh_frame("resized");
}

TEST_F(FrameSkip, request_redraw_repaints_an_unchanged_frame) {
    open();
    frame(*game);
    put_mark(game->screen);
    game->request_redraw();
    EXPECT_TRUE(presented());
    EXPECT_FALSE(has_mark(game->screen));
    EXPECT_FALSE(presented());
}

// In the browser an unchanged frame is left out as well, and the page is handed the very
// record the frame on show gave: its texts and content blocks stand.
class WebFrameSkip : public WebGameTest {};

TEST_F(WebFrameSkip, an_unchanged_frame_is_left_out_and_the_page_keeps_its_record) {
    for (const char* target :
         {"menu", "license", "playing", "feedback", "level_complete", "game_complete"}) {
        TearDown();
        SetUp();
        reach(target);
        frame(*game);
        ASSERT_FALSE(page->states.empty()) << target;
        const std::string shown = page->states.back();
        const std::size_t blocks = web_renderer_of(*game)->_build_web_content_blocks().size();
        const std::uint64_t presented = game->presented_frames();
        put_mark(game->screen);
        frames(*game, 3);
        EXPECT_TRUE(has_mark(game->screen)) << target << ": the frame was painted again";
        EXPECT_EQ(game->presented_frames(), presented) << target;
        EXPECT_EQ(page->states.back(), shown) << target;
        EXPECT_EQ(web_renderer_of(*game)->_build_web_content_blocks().size(), blocks) << target;
    }
}

TEST_F(WebFrameSkip, a_change_is_painted_and_handed_over) {
    reach("playing");
    frame(*game);
    const std::string before = page->states.back();
    const std::uint64_t presented = game->presented_frames();
    put_mark(game->screen);
    dial_next_digit(*game); // the number is hidden from the first digit on
    EXPECT_FALSE(has_mark(game->screen));
    EXPECT_EQ(game->presented_frames(), presented + 1);
    EXPECT_NE(page->states.back(), before);
    EXPECT_EQ(web_renderer_of(*game)->_build_web_content_blocks().size(),
              13u); // prompt and twelve labels

    put_mark(game->screen);
    push_key(SDLK_RIGHT); // the focus ring is on the canvas only
    frame(*game);
    EXPECT_FALSE(has_mark(game->screen));
}

TEST_F(FrameSkip, the_frame_log_gets_one_timestamp_per_frame) {
    const std::filesystem::path log = dir / "frames.txt";
    ASSERT_EQ(setenv("ROMIKA_FRAME_LOG", log.string().c_str(), 1), 0);
    open();
    push_quit(); // the loop ends after this frame
    game->run();
    unsetenv("ROMIKA_FRAME_LOG");
    const std::string text = read_file(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_GT(std::stoll(text), 0);
}

} // namespace
} // namespace romika
