// The fixed screens, checked by the pixels they leave on an offscreen surface, drawn with the
// packaged font.
#include "board_layout.hpp"
#include "pixel_support.hpp"
#include "ui.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace romika {
namespace {

using namespace romika::testing;

constexpr Color BG = COLORS::BACKGROUND;
using Lines = std::vector<std::string>;

// The fonts the game ships, whatever is installed on the machine.
FontLookup packaged_fonts() {
    FontLookup lookup = default_font_lookup();
    lookup.base_dir = ROMIKA_SOURCE_DIR;
    return lookup;
}

class Screens : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_VIDEO); }

    void SetUp() override { use_screen(1440, 900); }

    void use_screen(int w, int h) {
        surface = make_surface(w, h, BG);
        ui = std::make_unique<UIRenderer>(lang, Settings::for_screen(w, h), packaged_fonts());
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

TEST_F(Screens, fonts_are_loaded_at_the_three_sizes_of_the_screen_height) {
    struct Case {
        int w, h;
        int large, medium, small;
    };
    for (const Case c : {Case{1440, 900, 67, 49, 34}, Case{1100, 740, 55, 40, 28}}) {
        use_screen(c.w, c.h);
        EXPECT_EQ(ui->font_large.size(), c.large) << c.h;
        EXPECT_EQ(ui->font_medium.size(), c.medium) << c.h;
        EXPECT_EQ(ui->font_small.size(), c.small) << c.h;
        EXPECT_EQ(ui->font_small.source(), FontSource::packaged_file);
    }
}

// Over the light background both veils round to the same pixel; over black each shows its
// own alpha.
TEST_F(Screens, the_two_completion_screens_have_veils_of_215_and_225) {
    fill_surface(on(surface.get()), {0, 0, 0});
    ui->draw_level_complete(on(surface.get()), Lines{}, false);
    EXPECT_EQ(at(3, 3), (Color{215, 215, 215}));
    fill_surface(on(surface.get()), {0, 0, 0});
    ui->draw_game_complete(on(surface.get()), Lines{});
    EXPECT_EQ(at(3, 3), (Color{225, 225, 225}));
}

TEST_F(Screens, menu_centres_its_six_texts) {
    ui->draw_menu(on(surface.get()));
    expect_text(ui->font_large, "로미카", COLORS::BLACK, {720, 120}, Anchor::center);
    expect_text(ui->font_medium, "알려 준 번호를 숫자판에서 차례로 눌러 보세요.", COLORS::DARK_GRAY,
                {720, 190}, Anchor::center);
    expect_text(ui->font_medium, "화면을 눌러 시작하세요", COLORS::BLACK, {720, 730},
                Anchor::center);
    expect_text(ui->font_small, "알려 준 번호를 숫자판에서 차례로 눌러 보세요.", COLORS::DARK_GRAY,
                {720, 780}, Anchor::center);
    expect_text(ui->font_small, "I: 게임 안내", COLORS::DARK_GRAY, {720, 815}, Anchor::center);
    expect_text(ui->font_small, "R: 기록 보기", COLORS::DARK_GRAY,
                {720, 815 + ui->menu_hint_pitch()}, Anchor::center);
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
    expect_text(ui->font_small, "단계 1", COLORS::BLACK, {40, 30}, Anchor::top_left, COLORS::WHITE);
    expect_text(ui->font_small, "문항 1 / 3", COLORS::BLACK, {40, 70}, Anchor::top_left,
                COLORS::WHITE);
}

TEST_F(Screens, top_bar_draws_only_the_columns_it_is_given) {
    ui->draw_top_bar(on(surface.get()), {}, {}, {});
    // Only the panel: nothing but white inside its band.
    EXPECT_EQ(ink_box(surface.get(), {40, 20, 1360, 88}, COLORS::WHITE), std::nullopt);
    ui->draw_top_bar(on(surface.get()), {}, "");
    EXPECT_EQ(ink_box(surface.get(), {40, 20, 1360, 88}, COLORS::WHITE), std::nullopt);
}

// A board frame with the header's usual lines, and a feedback box when `feedback` is given.
FrameView board_view(const Settings& settings, std::string_view feedback, Color color) {
    const BoardLayout layout = compute_board_layout(settings, 12, 3);
    FrameView view;
    view.screen = Screen::playing;
    view.level = {1, 1, 3, 0, 12, 0};
    view.prompt = "이 번호로 걸어 주세요\n1234";
    view.prompt_rect = layout.prompt_rect;
    view.cell_rects = layout.cell_rects;
    view.cell_labels.assign(KEYPAD.begin(), KEYPAD.end());
    view.feedback_shown = !feedback.empty();
    view.feedback_text = feedback;
    view.feedback_color = color;
    return view;
}

// In the header's centre, in place of the instruction: the text at the medium size, centred,
// in a white box outlined 3 px in the text's colour, clear of the side columns.
TEST_F(Screens, the_feedback_box_takes_the_instructions_place_outlined_in_its_colour) {
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(w, h);
        for (const auto& [text, color] :
             {std::pair{std::string("맞았습니다."), COLORS::SUCCESS},
              std::pair{std::string("다 하셨습니다."), COLORS::SUCCESS},
              std::pair{std::string("차례가 다릅니다. 다시 떠올려 보세요."), COLORS::ERROR}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + text);
            ui->draw_frame(on(surface.get()), board_view(ui->settings, text, color));
            const FeedbackBox placed =
                ui->feedback_box(text, Lines{"단계 1", "문항 1 / 3"}, Lines{"0 / 12"});
            ASSERT_EQ(placed.font, FontSize::medium) << "the room beside the columns suffices";
            const TextSize size = ui->font_medium.size_text(text);
            const Rect bar = ui->header_rect();
            const Rect box = Rect::centered_at(bar.center(), size.w, size.h).inflated(36, 20);
            EXPECT_EQ(placed.rect, box);
            for (int d = 0; d < 3; ++d) {
                EXPECT_EQ(at(box.centerx(), box.y + d), color);
                EXPECT_EQ(at(box.centerx(), box.bottom() - 1 - d), color);
                EXPECT_EQ(at(box.x + d, box.centery()), color);
                EXPECT_EQ(at(box.right() - 1 - d, box.centery()), color);
            }
            EXPECT_EQ(at(box.x + 3, box.centery()), COLORS::WHITE);
            EXPECT_EQ(at(box.x - 1, box.centery()), COLORS::WHITE) << "the bar around it";
            expect_text(ui->font_medium, text, color, bar.center(), Anchor::center, COLORS::WHITE);
            // Inside the bar's band, and apart from the side columns' ink.
            EXPECT_GE(box.y, bar.y + 2);
            EXPECT_LE(box.bottom(), bar.bottom() - 2);
            const auto left = ink_box(surface.get(), {bar.x + 2, bar.y + 2, box.x - bar.x - 2, 92},
                                      COLORS::WHITE);
            ASSERT_TRUE(left.has_value());
            EXPECT_LE(left->right() + 16, box.x);
            // The instruction is not drawn beside the box.
            fill_surface(on(surface.get()), BG);
            ui->draw_top_bar(on(surface.get()), Lines{}, "차례대로 눌러 주세요.", Lines{});
            const auto instruction = ink_box(surface.get(), bar.inflated(-60, -8), COLORS::WHITE);
            ASSERT_TRUE(instruction.has_value());
            ui->draw_frame(on(surface.get()), board_view(ui->settings, text, color));
            for (int x = instruction->x; x < instruction->right(); ++x) {
                if (x < box.x || x >= box.right()) {
                    for (int y = instruction->y; y < instruction->bottom(); ++y) {
                        ASSERT_EQ(at(x, y), COLORS::WHITE) << x << ", " << y;
                    }
                }
            }
        }
    }
}

// A text too long for the room beside the side columns is set smaller, then given the whole
// inside of the bar; the box never leaves the bar.
TEST_F(Screens, a_feedback_text_too_long_for_the_room_gets_a_smaller_size_then_the_whole_bar) {
    const std::string wrong = "차례가 다릅니다. 다시 떠올려 보세요.";
    const Lines left{"단계 20", "문항 3 / 3"};
    const Lines right{"30 / 30"};
    std::vector<std::string> stages; // each new kind of place, from the widest screen down
    for (int w = 1440; w >= 560; w -= 20) {
        ui->settings.SCREEN_WIDTH = w;
        const FeedbackBox placed = ui->feedback_box(wrong, left, right);
        const Rect bar = ui->header_rect();
        SCOPED_TRACE(w);
        EXPECT_GE(placed.rect.x, bar.x + 2);
        EXPECT_LE(placed.rect.right(), bar.right() - 2);
        EXPECT_GE(placed.rect.y, bar.y + 2);
        EXPECT_LE(placed.rect.bottom(), bar.bottom() - 2);
        const std::string stage = placed.rect == bar.inflated(-4, -4) ? "whole bar"
                                  : placed.font == FontSize::medium   ? "medium"
                                                                      : "small";
        if (stage == "whole bar") {
            EXPECT_EQ(placed.font, FontSize::small);
        }
        if (stages.empty() || stages.back() != stage) {
            stages.push_back(stage);
        }
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"medium", "small", "whole bar"}));
    ui->settings.SCREEN_WIDTH = 560;
    EXPECT_EQ(ui->feedback_box(wrong, left, right).rect, ui->header_rect().inflated(-4, -4));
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

// What the guide screen must show at `offset`: the title, each line whose top lies in the
// window at the small font's line spacing, and the hint, each blitted alone by SDL.
SurfacePtr expected_guide(UIRenderer& ui, int w, int h, int offset) {
    SurfacePtr expected = make_surface(w, h, BG);
    const auto blit = [&](UIFont& font, const std::string& text, Color color, Point at,
                          Anchor anchor) {
        const PlacedText placed = place_text(font, text, color, at, anchor, BG, w, h);
        SDL_Rect dst{placed.image.x, placed.image.y, placed.image.w, placed.image.h};
        SDL_BlitSurface(font.render(text, color).surface, nullptr, expected.get(), &dst);
    };
    blit(ui.font_large, "게임 안내", COLORS::BLACK, {w / 2, 54}, Anchor::center);
    const std::vector<std::string> lines = guide_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = 110 + (static_cast<int>(i) - offset) * ui.guide_pitch();
        if (top >= 80 && top <= h - 60 && !lines[i].empty()) {
            blit(ui.font_small, lines[i], COLORS::BLACK, {42, top}, Anchor::top_left);
        }
    }
    blit(ui.font_small, "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다.", COLORS::DARK_GRAY,
         {w / 2, h - 26}, Anchor::center);
    return expected;
}

bool same_pixels(SDL_Surface* a, SDL_Surface* b, std::string* where) {
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (!(read_pixel(a, x, y) == read_pixel(b, x, y))) {
                *where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

// Lines follow at the small font's line spacing (at least 24 px) from a first top of 110;
// those with their top between 80 and H - 60 are drawn, and scrolling moves them by one pitch.
TEST_F(Screens, guide_lines_follow_at_the_line_spacing_within_their_window) {
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(w, h);
        EXPECT_EQ(ui->guide_pitch(), std::max(24, ui->font_small.line_spacing()));
        EXPECT_GE(ui->guide_pitch(), ui->font_small.height()) << "lines would overlap";
        // Every line fits in the window when the guide is not scrolled.
        EXPECT_LE(110 + 16 * ui->guide_pitch(), h - 60) << w << "x" << h;
        for (int offset : {0, 1, 2, 16, 17, 18}) {
            fill_surface(on(surface.get()), BG);
            ui->draw_license(on(surface.get()), offset);
            const SurfacePtr expected = expected_guide(*ui, w, h, offset);
            std::string where;
            EXPECT_TRUE(same_pixels(surface.get(), expected.get(), &where))
                << w << "x" << h << " offset " << offset << ": first difference at " << where;
        }
    }
}

// Ink rows of texts drawn one above the other: none may share a row with the next.
void expect_apart(const std::vector<std::optional<Rect>>& inks, const std::string& what) {
    std::optional<Rect> above;
    for (std::size_t i = 0; i < inks.size(); ++i) {
        if (!inks[i]) {
            continue;
        }
        if (above) {
            EXPECT_LE(above->bottom(), inks[i]->y)
                << what << ": text " << i << " touches the one above";
        }
        above = inks[i];
    }
}

TEST_F(Screens, guide_and_header_lines_never_share_ink_rows) {
    for (auto [w, h] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        std::vector<std::optional<Rect>> guide;
        guide.push_back(place_text(ui->font_large, "게임 안내", COLORS::BLACK, {w / 2, 54},
                                   Anchor::center, BG, w, h)
                            .ink);
        const std::vector<std::string> lines = guide_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int top = 110 + static_cast<int>(i) * ui->guide_pitch();
            guide.push_back(place_text(ui->font_small, lines[i].empty() ? " " : lines[i],
                                       COLORS::BLACK, {42, top}, Anchor::top_left, BG, w, h)
                                .ink);
        }
        guide.push_back(place_text(ui->font_small, "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다.",
                                   COLORS::DARK_GRAY, {w / 2, h - 26}, Anchor::center, BG, w, h)
                            .ink);
        expect_apart(guide, "guide " + size);

        // The header's left column, on the board's real lines: apart, and inside the panel.
        const int top = ui->header_column_top(2);
        const int pitch = ui->header_pitch();
        EXPECT_EQ(pitch, std::max(30, ui->font_small.line_spacing()));
        const PlacedText first = place_text(ui->font_small, "단계 20", COLORS::BLACK, {40, top},
                                            Anchor::top_left, COLORS::WHITE, w, h);
        const PlacedText second =
            place_text(ui->font_small, "문항 3 / 3", COLORS::BLACK, {40, top + pitch},
                       Anchor::top_left, COLORS::WHITE, w, h);
        expect_apart({first.ink, second.ink}, "header " + size);
        EXPECT_GE(first.image.y, 18) << size;
        EXPECT_LE(second.image.bottom(), 110) << size << ": past the panel's band";

        fill_surface(on(surface.get()), BG);
        ui->draw_top_bar(on(surface.get()), Lines{"단계 20", "문항 3 / 3"}, "", Lines{"30 / 30"});
        expect_text(ui->font_small, "단계 20", COLORS::BLACK, {40, top}, Anchor::top_left,
                    COLORS::WHITE);
        expect_text(ui->font_small, "문항 3 / 3", COLORS::BLACK, {40, top + pitch},
                    Anchor::top_left, COLORS::WHITE);
        expect_text(ui->font_small, "30 / 30", COLORS::BLACK, {w - 40, ui->header_column_top(1)},
                    Anchor::top_right, COLORS::WHITE);
    }
}

// Where a column would run past the panel's bottom, its first line moves up, never above the
// panel's band, and the lines keep the full line spacing between them.
TEST_F(Screens, a_header_column_too_tall_for_the_panel_starts_higher) {
    struct Case {
        int height; // a screen this high gives a small font this big
        int lines;
    };
    for (const Case c : {Case{900, 1}, Case{900, 2}, Case{1000, 2}, Case{1300, 2}, Case{900, 4}}) {
        use_screen(1440, c.height);
        const int pitch = ui->header_pitch();
        const int block = pitch * (c.lines - 1) + ui->font_small.height();
        const int expected = std::max(18, std::min(30, 110 - block));
        EXPECT_EQ(ui->header_column_top(c.lines), expected)
            << "height " << c.height << ", " << c.lines << " lines";
    }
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
