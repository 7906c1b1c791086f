// The records screen on real pixels with the packaged font, at the largest and the smallest
// window: every text where its layout puts it, inside the screen, none sharing ink rows with a
// text above or below it; the chart's bars and line; the empty screen; the menu's new line.
#include "pixel_support.hpp"
#include "ui.hpp"

#include <gtest/gtest.h>

namespace romika {
namespace {

using namespace romika::testing;

constexpr Color BG = COLORS::BACKGROUND;

FontLookup packaged_fonts() {
    FontLookup lookup = default_font_lookup();
    lookup.base_dir = ROMIKA_SOURCE_DIR;
    return lookup;
}

Anchor anchor_of(TextAnchor anchor) {
    switch (anchor) {
    case TextAnchor::center:
        return Anchor::center;
    case TextAnchor::top_left:
        return Anchor::top_left;
    case TextAnchor::top_right:
        break;
    }
    return Anchor::top_right;
}

constexpr LocalSeconds NOW = 20'522 * 86'400 + 15 * 3600; // 2026-03-10T15:00:00

// `count` sessions an hour apart up to NOW; `wide` makes every count as long as it gets.
SessionRows sessions(int count, bool wide = false, int damaged = 0) {
    SessionRows rows;
    for (int i = 0; i < count; ++i) {
        SessionRecord r;
        r.ended_at = NOW - (count - i) * 3600;
        r.duration_seconds = wide ? 7199 : 60 + i * 37;
        r.started_at = r.ended_at - r.duration_seconds;
        r.levels_cleared = wide ? 20 : i % 21;
        r.completed = r.levels_cleared == 20;
        r.right = wide ? 9999 : (i % 7 == 6 ? 0 : 10 + i * 11);
        r.wrong = wide ? 9999 : (i % 7 == 6 ? 0 : i % 9);
        rows.rows.push_back(r);
    }
    rows.damaged = damaged;
    return rows;
}

// A session dated a year ahead and, before the rows read, part of a file not read.
SessionRows with_every_note(SessionRows rows) {
    SessionRecord ahead;
    ahead.ended_at = NOW + 365 * 86'400;
    ahead.started_at = ahead.ended_at - 600;
    rows.rows.push_back(ahead);
    rows.unread_bytes = 48'123'456;
    return rows;
}

class RecordsPixels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SDL_Init(SDL_INIT_VIDEO); }

    void use_screen(int width, int height) {
        w = width;
        h = height;
        surface = make_surface(w, h, BG);
        ui = std::make_unique<UIRenderer>(lang, Settings::for_screen(w, h), packaged_fonts());
    }

    // Where the text's ink lands when drawn alone.
    std::optional<Rect> ink_of(const RecordsText& text, Color background) {
        return place_text(ui->font_of(text.font), text.text, text.color, text.at,
                          anchor_of(text.anchor), background, w, h)
            .ink;
    }

    Color background_of(const RecordsLayout& layout, const RecordsText& text) const {
        return layout.chart.contains(text.at) ? COLORS::WHITE : BG;
    }

    Color at(int x, int y) const { return read_pixel(surface.get(), x, y); }

    LanguageManager lang;
    SurfacePtr surface;
    std::unique_ptr<UIRenderer> ui;
    int w = 0;
    int h = 0;
};

bool overlap(int a0, int a1, int b0, int b1) {
    return a0 < b1 && b0 < a1;
}

TEST_F(RecordsPixels, every_text_shows_inside_the_screen_and_none_shares_ink_rows) {
    struct Case {
        const char* what;
        SessionRows rows;
    };
    const Case cases[] = {{"forty sessions", sessions(40)},
                          {"three sessions and damaged lines", sessions(3, false, 12)},
                          {"the widest counts", sessions(12, true, 123)},
                          {"every note under the table", with_every_note(sessions(12, true, 123))},
                          {"no session and every note", with_every_note(sessions(0, false, 4))}};
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        for (const Case& c : cases) {
            const std::string where =
                std::string(c.what) + " at " + std::to_string(w) + "x" + std::to_string(h);
            const RecordsFigures figures = compute_records(c.rows, NOW);
            const RecordsLayout layout = ui->records_layout(figures);
            fill_surface(on(surface.get()), BG);
            ui->draw_records(on(surface.get()), figures);
            EXPECT_EQ(layout.chart.w > 0, figures.sessions > 0) << where << ": the chart";

            std::vector<Rect> inks;
            for (const RecordsText& text : layout.texts) {
                const Color background = background_of(layout, text);
                const std::optional<Rect> ink = ink_of(text, background);
                ASSERT_TRUE(ink.has_value()) << where << ": " << text.text;
                EXPECT_GE(ink->x, 0) << where << ": " << text.text;
                EXPECT_GE(ink->y, 0) << where << ": " << text.text;
                EXPECT_LE(ink->right(), w) << where << ": " << text.text;
                EXPECT_LE(ink->bottom(), h) << where << ": " << text.text;
                if (layout.chart.contains(text.at)) {
                    EXPECT_TRUE(layout.chart.contains(ink->x, ink->y) &&
                                layout.chart.contains(ink->right() - 1, ink->bottom() - 1))
                        << where << ": " << text.text << " leaves the chart";
                }
                EXPECT_TRUE(shows_text(surface.get(), ui->font_of(text.font), text.text, text.color,
                                       text.at, anchor_of(text.anchor), background))
                    << where;
                inks.push_back(*ink);
            }
            // Texts one above the other keep their ink rows apart; side by side they may share.
            for (std::size_t i = 0; i < inks.size(); ++i) {
                for (std::size_t j = i + 1; j < inks.size(); ++j) {
                    const Rect& a = inks[i];
                    const Rect& b = inks[j];
                    if (overlap(a.x, a.right(), b.x, b.right())) {
                        EXPECT_FALSE(overlap(a.y, a.bottom(), b.y, b.bottom()))
                            << where << ": \"" << layout.texts[i].text << "\" " << a << " and \""
                            << layout.texts[j].text << "\" " << b;
                    }
                }
            }
            // The table's lines follow at the small font's line spacing.
            EXPECT_GE(ui->guide_pitch(), ui->font_small.height());
        }
    }
}

TEST_F(RecordsPixels, the_chart_has_a_bar_per_session_with_levels_and_the_line_through_its_shares) {
    use_screen(1440, 900);
    const RecordsFigures figures = compute_records(sessions(40), NOW);
    const RecordsLayout layout = ui->records_layout(figures);
    ui->draw_records(on(surface.get()), figures);
    std::size_t with_levels = 0;
    for (const SessionRecord& s : figures.chart) {
        with_levels += s.levels_cleared > 0 ? 1 : 0;
    }
    ASSERT_EQ(layout.bars.size(), with_levels);
    for (const Rect& bar : layout.bars) {
        EXPECT_TRUE(layout.plot.contains(bar.x, bar.y) &&
                    layout.plot.contains(bar.right() - 1, bar.bottom() - 1))
            << bar;
        EXPECT_EQ(bar.bottom(), layout.plot.bottom());
        // Bars grow with the levels: 20 levels fill the plot's height.
        const Color left = at(bar.x - 1, bar.bottom() - 3);
        EXPECT_FALSE(left == RECORDS_BAR_COLOR) << "bars touch at " << bar;
    }
    const Rect& full = *std::max_element(layout.bars.begin(), layout.bars.end(),
                                         [](const Rect& a, const Rect& b) { return a.h < b.h; });
    EXPECT_EQ(full.h, layout.plot.h);
    EXPECT_EQ(at(full.x, full.bottom() - 3), RECORDS_BAR_COLOR);

    // Every seventh session has no press: the line breaks there into runs, whose points are
    // painted in the line's colour at their share's height.
    std::size_t points = 0;
    for (const auto& run : layout.line) {
        points += run.size();
        for (const Point& p : run) {
            EXPECT_EQ(at(p.x, p.y), RECORDS_LINE_COLOR) << p.x << "," << p.y;
            EXPECT_GE(p.y, layout.plot.y);
            EXPECT_LT(p.y, layout.plot.bottom());
        }
    }
    std::size_t with_share = 0;
    for (const SessionRecord& s : figures.chart) {
        with_share += share_percent(s.right, s.wrong) ? 1 : 0;
    }
    EXPECT_EQ(points, with_share);
    EXPECT_GE(layout.line.size(), 4u);
}

TEST_F(RecordsPixels, no_session_shows_one_line_and_the_count_of_damaged_lines) {
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        const RecordsFigures figures = compute_records(sessions(0, false, 2), NOW);
        const RecordsLayout layout = ui->records_layout(figures);
        EXPECT_EQ(layout.chart.w, 0);
        ui->draw_records(on(surface.get()), figures);
        EXPECT_TRUE(shows_text(surface.get(), ui->font_medium, std::string(RECORDS_EMPTY),
                               COLORS::BLACK, {w / 2, h / 2}, Anchor::center, BG));
        EXPECT_TRUE(shows_text(surface.get(), ui->font_small, "읽지 못한 줄 2개는 건너뛰었습니다.",
                               COLORS::DARK_GRAY, {w / 2, h / 2 + ui->font_medium.line_spacing()},
                               Anchor::center, BG));
        EXPECT_TRUE(shows_text(surface.get(), ui->font_large, "기록", COLORS::BLACK, {w / 2, 54},
                               Anchor::center, BG));
        const std::optional<Rect> line = ink_of(layout.texts[2], BG);
        ASSERT_TRUE(line.has_value());
        EXPECT_GE(line->x, 0);
        EXPECT_LE(line->right(), w);
    }
}

// The end of the file held only another game's rows: the screen says how much was not read
// instead of "no records", and the lines under it keep their counts.
TEST_F(RecordsPixels, no_session_at_the_files_end_says_how_much_was_not_read) {
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        SessionRows rows = with_every_note(sessions(0, false, 1));
        rows.unread_bytes = 153'278;
        const RecordsFigures figures = compute_records(rows, NOW);
        ui->draw_records(on(surface.get()), figures);
        EXPECT_TRUE(shows_text(surface.get(), ui->font_medium,
                               "파일 끝에 다른 내용만 있어 앞쪽 150KB는 읽지 않았습니다.",
                               COLORS::BLACK, {w / 2, h / 2}, Anchor::center, BG));
        EXPECT_FALSE(shows_text(surface.get(), ui->font_medium, std::string(RECORDS_EMPTY),
                                COLORS::BLACK, {w / 2, h / 2}, Anchor::center, BG));
        const int below = h / 2 + ui->font_medium.line_spacing();
        EXPECT_TRUE(shows_text(surface.get(), ui->font_small, "읽지 못한 줄 1개는 건너뛰었습니다.",
                               COLORS::DARK_GRAY, {w / 2, below}, Anchor::center, BG));
        EXPECT_TRUE(shows_text(
            surface.get(), ui->font_small, "날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다.",
            COLORS::DARK_GRAY, {w / 2, below + ui->guide_pitch()}, Anchor::center, BG));
    }
}

TEST_F(RecordsPixels, the_menus_two_hint_lines_keep_apart_inside_the_screen) {
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        const PlacedText guide = place_text(ui->font_small, "I: 게임 안내", COLORS::DARK_GRAY,
                                            {w / 2, h - 85}, Anchor::center, BG, w, h);
        const PlacedText records =
            place_text(ui->font_small, "R: 기록 보기", COLORS::DARK_GRAY,
                       {w / 2, h - 85 + ui->menu_hint_pitch()}, Anchor::center, BG, w, h);
        ASSERT_TRUE(guide.ink && records.ink);
        EXPECT_LE(guide.ink->bottom(), records.ink->y) << w << "x" << h;
        EXPECT_LE(records.ink->bottom(), h);
        ui->draw_menu(on(surface.get()));
        EXPECT_TRUE(shows_text(surface.get(), ui->font_small, "R: 기록 보기", COLORS::DARK_GRAY,
                               {w / 2, h - 85 + ui->menu_hint_pitch()}, Anchor::center, BG));
    }
}

} // namespace
} // namespace romika
