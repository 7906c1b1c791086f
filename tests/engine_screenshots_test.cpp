// Every screen of the desktop game, drawn by the real engine and kept as a picture under
// build/desktop/artifacts/ for people to look at.
#include "engine_support.hpp"
#include "pixel_support.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;

TEST(Screenshots, every_screen_is_drawn_and_kept) {
    drain_events();
    TempDir dir;
    Game game(test_options(dir));
    const std::filesystem::path out = std::filesystem::path(ROMIKA_BINARY_DIR) / "artifacts";
    std::filesystem::create_directories(out);
    auto keep = [&](const std::string& name) {
        frame(game);
        // Something besides the cleared background must have been drawn.
        EXPECT_TRUE(ink_box(game.screen, {0, 0, 1440, 900}, COLORS::BACKGROUND).has_value())
            << name;
        EXPECT_EQ(SDL_SaveBMP(game.screen, (out / (name + ".bmp")).string().c_str()), 0) << name;
    };

    keep("01-menu");
    push_key(SDLK_i);
    keep("02-guide");
    push_wheel(-5);
    keep("03-guide-scrolled");
    push_key(SDLK_ESCAPE);
    push_key(SDLK_SPACE);
    keep("04-board");
    dial_next_digit(game);
    keep("05-board-correct");
    push_key(SDLK_DOWN);
    push_key(SDLK_DOWN);
    push_key(SDLK_DOWN);
    push_key(SDLK_RETURN); // "*" is always wrong
    keep("06-board-wrong");
    dial_number(game);
    keep("07-board-number-done");
    frames(game, 70);
    dial_number_and_wait(game);
    dial_number_and_wait(game);
    keep("08-level-complete");
    game.start_level(19);
    for (int i = 0; i < 3; ++i) {
        dial_number_and_wait(game);
    }
    keep("09-game-complete");
    drain_events();
}

} // namespace
} // namespace romika
