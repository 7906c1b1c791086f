// The desktop window as the player handles it: resized mid-number, a key held down, a double
// click that would carry into the next screen. Real SDL events on the headless video driver.
#include "engine_support.hpp"
#include "pixel_support.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;

SDL_Event press_at(Uint32 timestamp, Uint32 type = SDL_MOUSEBUTTONDOWN, Uint8 clicks = 1) {
    SDL_Event event{};
    event.type = type;
    event.common.timestamp = timestamp;
    if (type == SDL_MOUSEBUTTONDOWN) {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = clicks;
    }
    return event;
}

// The board opened at 1000 ms (by the first click of a double click at 990).
TEST(PressGuard, holds_back_presses_meant_for_the_screen_before) {
    struct Case {
        const char* what;
        Uint32 at;
        Uint32 type;
        Uint8 clicks;
        bool held;
    };
    const Case cases[] = {
        {"a click 100 ms after the change", 1100, SDL_MOUSEBUTTONDOWN, 1, true},
        {"a click 299 ms after", 1299, SDL_MOUSEBUTTONDOWN, 1, true},
        {"Space 200 ms after", 1200, SDL_KEYDOWN, 0, true},
        {"a finger 250 ms after", 1250, SDL_FINGERDOWN, 0, true},
        {"a click 300 ms after", 1300, SDL_MOUSEBUTTONDOWN, 1, false},
        {"the double click's second click, late", 1450, SDL_MOUSEBUTTONDOWN, 2, true},
        {"Space 400 ms after", 1400, SDL_KEYDOWN, 0, false},
    };
    for (const Case& c : cases) {
        PressGuard guard;
        guard.note_screen(Screen::menu, 0);
        EXPECT_FALSE(guard.holds_back(press_at(990)));
        guard.note_screen(Screen::playing, 1000);
        EXPECT_EQ(guard.holds_back(press_at(c.at, c.type, c.clicks)), c.held) << c.what;
    }
}

TEST(PressGuard, leaves_quick_presses_on_one_screen_alone) {
    PressGuard guard;
    guard.note_screen(Screen::playing, 1000);
    // "77": two clicks 80 ms apart on the same key, SDL counting the second as a double click.
    EXPECT_FALSE(guard.holds_back(press_at(2000, SDL_MOUSEBUTTONDOWN, 1)));
    EXPECT_FALSE(guard.holds_back(press_at(2080, SDL_MOUSEBUTTONDOWN, 2)));
    // A whole number's feedback is the same board: the next press is not held back.
    guard.note_screen(Screen::feedback, 2100);
    EXPECT_FALSE(guard.holds_back(press_at(2110, SDL_MOUSEBUTTONDOWN, 1)));
    guard.note_screen(Screen::playing, 3300);
    EXPECT_FALSE(guard.holds_back(press_at(3310, SDL_KEYDOWN)));
    // Between two screens without the board, nothing is held back (the guide to the menu).
    PressGuard menus;
    menus.note_screen(Screen::license, 500);
    menus.note_screen(Screen::menu, 1000);
    EXPECT_FALSE(menus.holds_back(press_at(1010, SDL_KEYDOWN)));
    // Nor on the way back from the board that Escape takes.
    menus.note_screen(Screen::playing, 2000);
    menus.note_screen(Screen::menu, 3000);
    EXPECT_FALSE(menus.holds_back(press_at(3010, SDL_KEYDOWN)));
    // The same run of clicks goes on onto the level-complete screen: held back there.
    guard.note_screen(Screen::level_complete, 4000);
    EXPECT_TRUE(guard.holds_back(press_at(4400, SDL_MOUSEBUTTONDOWN, 2)));
    EXPECT_FALSE(guard.holds_back(press_at(4500, SDL_MOUSEBUTTONDOWN, 1)));
}

TEST(PressGuard, off_when_its_time_is_zero) {
    PressGuard guard(0);
    guard.note_screen(Screen::playing, 1000);
    EXPECT_FALSE(guard.holds_back(press_at(1001)));
    EXPECT_FALSE(guard.holds_back(press_at(1002, SDL_MOUSEBUTTONDOWN, 2)));
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override { drain_events(); }
    void TearDown() override {
        game.reset();
        drain_events();
    }
    void open(Uint32 guard_ms = 0) {
        EngineOptions options = test_options(dir);
        options.press_guard_ms = guard_ms;
        game = std::make_unique<Game>(options);
    }
    const Trial& trial() const { return *game->level_manager.get_current_trial(); }
    std::int64_t wrong_actions() const {
        for (const auto& [key, value] : game->session_logger->metrics) {
            if (key == "wrong_actions") {
                return value;
            }
        }
        return 0;
    }

    TempDir dir;
    std::unique_ptr<Game> game;
};

TEST_F(Window, a_held_key_is_one_press) {
    open();
    SDL_Event held{};
    held.type = SDL_KEYDOWN;
    held.key.keysym.sym = SDLK_SPACE;
    held.key.repeat = 1; // what SDL sends while the key stays down
    SDL_PushEvent(&held);
    frame(*game);
    EXPECT_EQ(game->state().screen, Screen::menu) << "a repeat started the game";
    push_key(SDLK_SPACE);
    frame(*game);
    ASSERT_EQ(game->state().screen, Screen::playing);
    for (int i = 0; i < 30; ++i) {
        SDL_PushEvent(&held);
    }
    frame(*game);
    EXPECT_EQ(trial().step, 0);
    EXPECT_EQ(wrong_actions(), 0) << "repeats pressed the focused key";
}

TEST_F(Window, a_click_right_after_the_board_opens_does_not_dial) {
    open(PRESS_GUARD_MS);
    push_click(720, 450);
    frame(*game);
    ASSERT_EQ(game->state().screen, Screen::playing);
    const Point star = game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center();
    push_click(star);
    frame(*game);
    EXPECT_EQ(wrong_actions(), 0) << "the click right after the menu's was counted";
    SDL_Delay(PRESS_GUARD_MS + 20);
    push_click(star);
    frame(*game);
    EXPECT_EQ(wrong_actions(), 1) << "a click in the normal flow was held back";
}

// Resized mid-number: the same number, what was dialled, the focus, new rectangles that fit
// the new size and take presses at their centres.
TEST_F(Window, a_resize_mid_number_lays_the_keys_out_for_the_new_size) {
    open();
    push_key(SDLK_SPACE);
    frame(*game);
    push_key(SDLK_RIGHT);
    frame(*game);
    dial_next_digit(*game);
    dial_next_digit(*game);
    ASSERT_EQ(trial().step, 2);
    const std::vector<std::string> digits = trial().digits;
    for (const ScreenSize size : {ScreenSize{900, 600}, ScreenSize{1900, 600},
                                  ScreenSize{900, 1000}, ScreenSize{1440, 900}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SDL_SetWindowSize(game->window(), size.width, size.height);
        frame(*game);
        EXPECT_EQ(game->screen->w, size.width) << name;
        EXPECT_EQ(game->settings().SCREEN_WIDTH, size.width) << name;
        EXPECT_EQ(game->settings().SCREEN_HEIGHT, size.height) << name;
        EXPECT_EQ(trial().digits, digits) << name;
        EXPECT_EQ(game->state().keyboard_focus_index, 1) << name;
        const std::vector<Rect>& cells = game->state().cell_rects;
        ASSERT_EQ(cells.size(), 12u);
        for (const Rect& cell : cells) {
            EXPECT_TRUE(cell.x >= 0 && cell.y >= 0 && cell.right() <= size.width &&
                        cell.bottom() <= size.height)
                << name << ": a key leaves the window";
        }
        EXPECT_EQ(cells, compute_board_layout(game->settings(), 12, 3).cell_rects) << name;
        // The desktop draws its header across the top: the keys stay under the number even
        // where the window is as low as a web page's low screen.
        ASSERT_TRUE(game->state().prompt_rect.has_value());
        EXPECT_GE(cells.front().y, game->state().prompt_rect->bottom()) << name;
        // The star is never right: one wrong press more, nothing dialled lost.
        const std::int64_t wrong_before = wrong_actions();
        push_click(cells[static_cast<std::size_t>(wrong_cell())].center());
        frame(*game);
        EXPECT_EQ(wrong_actions(), wrong_before + 1) << name;
        EXPECT_EQ(trial().step, 2) << name;
    }
    dial_next_digit(*game);
    EXPECT_EQ(trial().step, 3);
}

// Every screen at the smallest window and at the sizes the first window takes on small and
// high-DPI screens: no text runs past the window's right or bottom edge (drawn on a larger
// surface, where it would leave ink), every key lies inside and holds its label.
TEST(WindowSizes, every_screen_fits_from_the_smallest_window_up) {
    struct Case {
        ScreenSize pixels;
        double scale;
    };
    const Case cases[] = {
        {MINIMUM_WINDOW_SIZE, 1.0},
        {{1900, 600}, 1.0},
        {{MINIMUM_WINDOW_SIZE.width, 1000}, 1.0},
        {{1022, 740}, 1.0},
        {{1220, 695}, 1.0},
        {{1306, 703}, 1.0},
        {{1920, 1050}, 1.0},
        {{2880, 1800}, 2.0},
        {{MINIMUM_WINDOW_SIZE.width * 2, MINIMUM_WINDOW_SIZE.height * 2}, 2.0},
    };
    FontLookup fonts = default_font_lookup();
    fonts.base_dir = ROMIKA_SOURCE_DIR;
    const LanguageManager lang;
    constexpr int SPARE = 400;
    for (const Case& c : cases) {
        const int w = c.pixels.width;
        const int h = c.pixels.height;
        const std::string name =
            std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(c.scale);
        const Settings settings = Settings::for_window(c.pixels, c.scale);
        UIRenderer ui(lang, settings, fonts);
        TempDir dir;
        CoreOptions options;
        options.settings = settings;
        options.seed = 7;
        options.log_dir = dir / "session_logs";
        options.fallback_log_dir = dir / "fallback";
        GameCore core(GameConfig{"로미카", "orvel_73_romika", Game::GRID_COLUMNS}, options);

        std::vector<FrameView> views(5);
        views[0].screen = Screen::menu;
        views[1].screen = Screen::level_complete;
        views[1].summary_lines = {level_summary_line(12, 12)};
        views[2].screen = Screen::game_complete;
        views[2].summary_lines = {"전체 찾은 낱말 390"};
        views[3].screen = Screen::license;
        views[4].screen = Screen::records;
        core.apply(Command::of(Command::Kind::press));
        core.apply(Command::of(Command::Kind::move_focus));
        views.emplace_back();
        core.build_view(views.back());
        ASSERT_EQ(views.back().screen, Screen::playing) << name;

        for (const FrameView& view : views) {
            const std::string what = name + " " + std::string(state_word(view.screen));
            SurfacePtr surface = make_surface(w + SPARE, h + SPARE, COLORS::BACKGROUND);
            SurfaceTarget target(surface.get());
            ui.draw_frame(target, view);
            EXPECT_EQ(ink_box(surface.get(), {w, 0, SPARE, h + SPARE}, COLORS::BACKGROUND),
                      std::nullopt)
                << what << ": ink right of the window";
            EXPECT_EQ(ink_box(surface.get(), {0, h, w + SPARE, SPARE}, COLORS::BACKGROUND),
                      std::nullopt)
                << what << ": ink below the window";
        }
        const FrameView& board = views.back();
        const int border = settings.px(3);
        for (std::size_t i = 0; i < board.cell_rects.size(); ++i) {
            const Rect& cell = board.cell_rects[i];
            EXPECT_TRUE(cell.x >= 0 && cell.y >= 0 && cell.right() <= w && cell.bottom() <= h)
                << name << ": key " << i << " leaves the window";
            const TextSize label = ui.font_medium.size_text(board.cell_labels[i]);
            EXPECT_LE(label.h, cell.h - 2 * border) << name << ": key " << i << "'s label";
            EXPECT_LE(label.w, cell.w - 2 * border) << name << ": key " << i << "'s label";
        }
    }
}

} // namespace
} // namespace romika
