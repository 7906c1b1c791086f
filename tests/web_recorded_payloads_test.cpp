// A whole web game at 1440 x 900 against a recording: every state record the page is handed,
// byte for byte, and the canvas under each, as this build has always produced them.
#include "page_double.hpp"
#include "surface_digest.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace romika {
namespace {

using namespace romika::testing;

using RecordedPayloads = WebGameTest;

// The recording holds, for each record handed over, a line "# <step> <canvas digest>" and
// then the record's JSON text.
TEST_F(RecordedPayloads, a_scripted_game_hands_the_page_the_recorded_records) {
    std::ostringstream played;
    std::size_t seen = 0;
    const auto step = [&](const char* what) {
        frame(*game);
        while (seen < page->states.size()) {
            played << "# " << what << " " << tools::surface_digest(game->screen) << "\n"
                   << page->states[seen++] << "\n";
        }
    };
    const auto click_cell = [&](int index) {
        push_click(game->state().cell_rects[static_cast<std::size_t>(index)].center());
    };
    const auto next_cell = [&] {
        const Trial* trial = game->level_manager.get_current_trial();
        return cell_index_of(trial->digits[static_cast<std::size_t>(trial->step)]);
    };
    const auto dial_level = [&](const char* digit, const char* wait) {
        for (int t = 0; t < TRIALS_PER_LEVEL; ++t) {
            const auto n = game->level_manager.get_current_trial()->digits.size();
            for (std::size_t d = 0; d < n; ++d) {
                click_cell(next_cell());
                step(digit);
            }
            for (int f = 0; f < 40; ++f) {
                step(wait);
            }
        }
    };

    step("menu");
    push_key(SDLK_i);
    step("license");
    push_wheel(-2);
    step("license_wheel");
    page->send("menu");
    step("page_menu");
    page->send("start");
    step("start");
    click_cell(wrong_cell());
    step("wrong");
    push_key(SDLK_RIGHT);
    push_key(SDLK_DOWN);
    step("focus");
    dial_level("digit", "wait");
    page->send("next");
    step("next");
    click_cell(next_cell());
    step("digit2");
    push_key(SDLK_ESCAPE);
    step("escape");
    for (int f = 0; f < 40; ++f) {
        step("menu_wait");
    }
    page->send("start");
    step("start2");
    game->start_level(TOTAL_LEVELS - 1);
    step("level20");
    dial_level("digit20", "wait20");
    page->send("menu");
    step("menu_end");

    const std::string expected = read_file(std::filesystem::path(ROMIKA_SOURCE_DIR) /
                                           "tests/fixtures/web_payloads_1440x900.txt");
    ASSERT_FALSE(expected.empty()) << "the recording is missing";
    const std::string actual = played.str();
    if (actual != expected) {
        // The first line that differs says more than two walls of JSON.
        std::istringstream a(actual);
        std::istringstream e(expected);
        std::string la;
        std::string le;
        int line = 1;
        while (std::getline(a, la) && std::getline(e, le) && la == le) {
            ++line;
        }
        FAIL() << "line " << line << " differs:\n  played:   " << la << "\n  recorded: " << le;
    }
}

} // namespace
} // namespace romika
