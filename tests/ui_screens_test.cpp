// The fixed screens, checked by the pixels they leave on an offscreen 1440 x 900 surface.
#include "pixel_support.hpp"
#include "ui.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace romika {
namespace {

using namespace romika::testing;

constexpr Color BG = COLORS::BACKGROUND;
using Lines = std::vector<std::string>;

class Screens : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_VIDEO); }

    void SetUp() override {
        surface = make_surface(1440, 900, BG);
        ui = std::make_unique<UIRenderer>(lang, Settings::for_screen(1440, 900));
    }

    Color at(int x, int y) const { return read_pixel(surface.get(), x, y); }

    // The text as the screen shows it must have exactly the ink of the text drawn alone at
    // the expected place.
    void expect_text(UIFont& font, const std::string& text, Color color, Point point, Anchor anchor,
                     Color background = BG) {
        EXPECT_TRUE(shows_text(surface.get(), font, text, color, point, anchor, background));
    }

    LanguageManager lang;
    SurfacePtr surface;
    std::unique_ptr<UIRenderer> ui;
};

TEST_F(Screens, menu_centres_its_five_texts) {
    ui->draw_menu(on(surface.get()));
    expect_text(ui->font_large, "로미카", COLORS::BLACK, {720, 120}, Anchor::center);
    expect_text(ui->font_medium, "알려 준 번호를 숫자판에서 차례로 눌러 보세요.", COLORS::DARK_GRAY,
                {720, 190}, Anchor::center);
    expect_text(ui->font_medium, "화면을 눌러 시작하세요", COLORS::BLACK, {720, 730},
                Anchor::center);
    expect_text(ui->font_small, "알려 준 번호를 숫자판에서 차례로 눌러 보세요.", COLORS::DARK_GRAY,
                {720, 780}, Anchor::center);
    expect_text(ui->font_small, "I: 게임 안내", COLORS::DARK_GRAY, {720, 815}, Anchor::center);
    // No panel, no veil.
    EXPECT_EQ(at(5, 5), BG);
    EXPECT_EQ(at(1434, 894), BG);
}

TEST_F(Screens, top_bar_panel_and_its_three_columns) {
    ui->draw_top_bar(on(surface.get()), Lines{"단계 1", "문항 1 / 3"}, "차례대로 눌러 주세요.",
                     Lines{"0 / 12"});
    // Panel (20, 16, 1400, 96): 2-px band in PANEL_BORDER inside the edge, white inside,
    // rounded corners leave the very corner pixel to the background.
    EXPECT_EQ(at(300, 16), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 17), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 18), COLORS::WHITE);
    EXPECT_EQ(at(300, 111), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(300, 112), BG);
    EXPECT_EQ(at(20, 64), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(1419, 64), COLORS::PANEL_BORDER);
    EXPECT_EQ(at(1420, 64), BG);
    EXPECT_EQ(at(20, 16), BG);
    EXPECT_EQ(at(1419, 111), BG);

    expect_text(ui->font_medium, "차례대로 눌러 주세요.", COLORS::HEADER, {720, 54}, Anchor::center,
                COLORS::WHITE);
    expect_text(ui->font_small, "0 / 12", COLORS::BLACK, {1400, 30}, Anchor::top_right,
                COLORS::WHITE);
    // The glyphs of lines 30 px apart may touch, so each left line is checked alone.
    ui->draw_top_bar(on(surface.get()), Lines{"단계 1"});
    expect_text(ui->font_small, "단계 1", COLORS::BLACK, {40, 30}, Anchor::top_left, COLORS::WHITE);
    ui->draw_top_bar(on(surface.get()), Lines{"", "문항 1 / 3"});
    expect_text(ui->font_small, "문항 1 / 3", COLORS::BLACK, {40, 60}, Anchor::top_left,
                COLORS::WHITE);
}

TEST_F(Screens, top_bar_draws_only_the_columns_it_is_given) {
    ui->draw_top_bar(on(surface.get()), {}, {}, {});
    // Only the panel: nothing but white inside its band.
    EXPECT_EQ(ink_box(surface.get(), {40, 20, 1360, 88}, COLORS::WHITE), std::nullopt);
    ui->draw_top_bar(on(surface.get()), {}, "");
    EXPECT_EQ(ink_box(surface.get(), {40, 20, 1360, 88}, COLORS::WHITE), std::nullopt);
}

TEST_F(Screens, feedback_box_is_outlined_in_the_colour_of_its_text) {
    for (const auto& [text, color] :
         {std::pair{std::string("맞았습니다."), COLORS::SUCCESS},
          std::pair{std::string("차례가 다릅니다. 다시 떠올려 보세요."), COLORS::ERROR}}) {
        fill_surface(on(surface.get()), BG);
        ui->draw_feedback(on(surface.get()), text, color);
        const TextSize size = ui->font_medium.size_text(text);
        const Rect box = Rect::centered_at({720, 848}, size.w, size.h).inflated(36, 20);
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(at(box.centerx(), box.y + d), color) << text;
            EXPECT_EQ(at(box.centerx(), box.bottom() - 1 - d), color) << text;
            EXPECT_EQ(at(box.x + d, box.centery()), color) << text;
        }
        EXPECT_EQ(at(box.x + 3, box.centery()), COLORS::WHITE);
        EXPECT_EQ(at(box.x - 1, box.centery()), BG);
        EXPECT_EQ(at(box.centerx(), box.y - 1), BG);
        expect_text(ui->font_medium, text, color, {720, 848}, Anchor::center, COLORS::WHITE);
    }
}

TEST_F(Screens, completion_screens_veil_the_background_and_centre_their_lines) {
    ui->draw_level_complete(on(surface.get()), Lines{"이번 단계에서 찾은 낱말 12 / 12"}, false);
    const Color veil215 = veiled(BG, 215);
    EXPECT_EQ(at(3, 3), veil215);
    EXPECT_EQ(at(1439, 899), veil215);
    expect_text(ui->font_large, "단계를 마쳤습니다.", COLORS::SUCCESS, {720, 370}, Anchor::center,
                veil215);
    expect_text(ui->font_medium, "이번 단계에서 찾은 낱말 12 / 12", COLORS::BLACK, {720, 430},
                Anchor::center, veil215);
    expect_text(ui->font_small, "화면을 누르면 다음 단계로 갑니다.", COLORS::DARK_GRAY, {720, 560},
                Anchor::center, veil215);

    fill_surface(on(surface.get()), BG);
    ui->draw_level_complete(on(surface.get()), Lines{}, true);
    expect_text(ui->font_small, "화면을 눌러 시작하세요", COLORS::DARK_GRAY, {720, 560},
                Anchor::center, veil215);

    fill_surface(on(surface.get()), BG);
    ui->draw_game_complete(on(surface.get()), Lines{"전체 찾은 낱말 390"});
    const Color veil225 = veiled(BG, 225);
    EXPECT_EQ(at(720, 10), veil225);
    expect_text(ui->font_large, "모든 단계를 마쳤습니다.", COLORS::SUCCESS, {720, 380},
                Anchor::center, veil225);
    expect_text(ui->font_medium, "전체 찾은 낱말 390", COLORS::BLACK, {720, 440}, Anchor::center,
                veil225);
    expect_text(ui->font_small, "화면을 누르면 처음 화면으로 돌아갑니다.", COLORS::DARK_GRAY,
                {720, 565}, Anchor::center, veil225);
    // Further summary lines follow 42 px apart.
    fill_surface(on(surface.get()), BG);
    ui->draw_game_complete(on(surface.get()), Lines{"", "둘째 줄"});
    expect_text(ui->font_medium, "둘째 줄", COLORS::BLACK, {720, 482}, Anchor::center, veil225);
}

TEST_F(Screens, veil_covers_only_the_logical_screen_on_a_larger_surface) {
    surface = make_surface(1600, 1000, BG);
    ui->draw_game_complete(on(surface.get()), Lines{});
    EXPECT_EQ(at(1439, 899), veiled(BG, 225));
    EXPECT_EQ(at(1440, 899), BG);
    EXPECT_EQ(at(1439, 900), BG);
    EXPECT_EQ(at(1599, 999), BG);
    expect_text(ui->font_large, "모든 단계를 마쳤습니다.", COLORS::SUCCESS, {720, 380},
                Anchor::center, veiled(BG, 225));
}

std::vector<std::string> guide_lines() {
    std::vector<std::string> lines;
    std::istringstream text{std::string(LICENSE_TEXT)};
    std::string line;
    while (std::getline(text, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The guide's body lines, in the band left of the title, for the scroll offsets that matter.
TEST_F(Screens, guide_window_shows_the_lines_between_80_and_h_minus_60) {
    const std::vector<std::string> lines = guide_lines();
    ASSERT_EQ(lines.size(), 17u);
    const Rect body{0, 0, 1440, 900 - 45}; // everything above the bottom hint
    struct Case {
        int offset;
        int first_line; // 0-based index of the first drawn line with ink
        int first_top;
        int last_line;
        int last_top;
    };
    // Lines 1, 6 and 13 (0-based) are empty and drawn as a space, so they have no ink.
    const Case cases[] = {
        {0, 0, 110, 16, 494}, {1, 0, 86, 16, 470}, {2, 2, 110, 16, 446}, {17, 16, 86, 16, 86}};
    for (const Case& c : cases) {
        fill_surface(on(surface.get()), BG);
        ui->draw_license(on(surface.get()), c.offset);
        // Blank the title so only body lines are left in the band.
        const PlacedText title = place_text(ui->font_large, "게임 안내", COLORS::BLACK, {720, 54},
                                            Anchor::center, BG, 1440, 900);
        SDL_Rect t{title.image.x, title.image.y, title.image.w, title.image.h};
        SDL_FillRect(surface.get(), &t, SDL_MapRGB(surface->format, BG.r, BG.g, BG.b));

        const auto first =
            place_text(ui->font_small, lines[static_cast<std::size_t>(c.first_line)], COLORS::BLACK,
                       {42, c.first_top}, Anchor::top_left, BG, 1440, 900);
        const auto last =
            place_text(ui->font_small, lines[static_cast<std::size_t>(c.last_line)], COLORS::BLACK,
                       {42, c.last_top}, Anchor::top_left, BG, 1440, 900);
        const auto ink = ink_box(surface.get(), body, BG);
        ASSERT_TRUE(ink.has_value()) << "offset " << c.offset;
        EXPECT_EQ(ink->y, first.ink->y) << "offset " << c.offset;
        EXPECT_EQ(ink->bottom(), last.ink->bottom()) << "offset " << c.offset;
        EXPECT_GE(ink->x, 42) << "offset " << c.offset;
    }

    fill_surface(on(surface.get()), BG);
    ui->draw_license(on(surface.get()), 18);
    const PlacedText title = place_text(ui->font_large, "게임 안내", COLORS::BLACK, {720, 54},
                                        Anchor::center, BG, 1440, 900);
    // Only the title and the hint remain.
    EXPECT_EQ(ink_box(surface.get(),
                      {0, title.image.bottom(), 1440, 900 - 45 - title.image.bottom()}, BG),
              std::nullopt);
    expect_text(ui->font_small, "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다.", COLORS::DARK_GRAY,
                {720, 874}, Anchor::center);
    expect_text(ui->font_large, "게임 안내", COLORS::BLACK, {720, 54}, Anchor::center);
}

TEST_F(Screens, guide_survives_offsets_far_past_its_end) {
    ui->draw_license(on(surface.get()), std::numeric_limits<int>::max());
    const PlacedText title = place_text(ui->font_large, "게임 안내", COLORS::BLACK, {720, 54},
                                        Anchor::center, BG, 1440, 900);
    EXPECT_EQ(
        ink_box(surface.get(), {0, title.image.bottom(), 1440, 800 - title.image.bottom()}, BG),
        std::nullopt);
}

} // namespace
} // namespace romika
