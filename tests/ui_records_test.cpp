// The records screen on real pixels with the packaged font, at the largest and the smallest
// window: every text where its layout puts it, inside the screen, none sharing ink rows with a
// text above or below it; the table's lines naming other years; the two charts, each measure
// on its own plot and scale, with dates under them; the empty screen; the menu's new line.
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

// `count` sessions `spacing` seconds apart up to NOW, every seventh from the sixth without a
// press; `wide`
// makes every count as long as it gets.
SessionRows sessions(int count, bool wide = false, int damaged = 0, LocalSeconds spacing = 3600) {
    SessionRows rows;
    for (int i = 0; i < count; ++i) {
        SessionRecord r;
        r.ended_at = NOW - (count - i) * spacing;
        r.duration_seconds = wide ? 7199 : 60 + i * 37;
        r.started_at = r.ended_at - r.duration_seconds;
        r.levels_cleared = wide ? 20 : i % 21;
        r.completed = r.levels_cleared == 20;
        r.right = wide ? 9999 : (i % 7 == 5 ? 0 : 10 + i * 11);
        r.wrong = wide ? 9999 : (i % 7 == 5 ? 0 : i % 9);
        rows.rows.push_back(r);
    }
    rows.damaged = damaged;
    return rows;
}

// Forty sessions eight days apart: the table reaches into last year, the chart into 2025.
SessionRows across_the_year() {
    return sessions(40, false, 0, 8 * 86'400);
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
                          {"every note under the table", with_every_note(sessions(40, false, 123))},
                          {"the widest counts across the year",
                           with_every_note(sessions(12, true, 123, 40 * 86'400))},
                          {"sessions across the new year", across_the_year()},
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
                    // Nor does it reach into a plot: the marks stay clear of every text.
                    for (const Rect* plot : {&layout.levels_plot, &layout.share_plot}) {
                        EXPECT_FALSE(ink->x < plot->right() && plot->x < ink->right() &&
                                     ink->y < plot->bottom() && plot->y < ink->bottom())
                            << where << ": " << text.text << " over a plot";
                    }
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

// The first text of the layout that reads `text`, anchored inside `within` unless that is
// empty.
const RecordsText* find_text(const RecordsLayout& layout, std::string_view text,
                             const Rect& within = {}) {
    const auto it = std::find_if(layout.texts.begin(), layout.texts.end(), [&](const auto& t) {
        return t.text == text && (within.w == 0 || within.contains(t.at));
    });
    return it != layout.texts.end() ? &*it : nullptr;
}

// The levels and the share cannot be read off one another: each has its own plot, one above
// the other over the same slots, with its own heading and axis; a bar's height is its levels
// out of 20 on the upper plot only, a point's height its share out of 100 % on the lower.
TEST_F(RecordsPixels, each_measure_has_its_own_plot_and_scale_over_the_same_slots) {
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        const RecordsFigures figures = compute_records(sessions(40), NOW);
        const RecordsLayout layout = ui->records_layout(figures);
        fill_surface(on(surface.get()), BG);
        ui->draw_records(on(surface.get()), figures);
        const Rect& levels = layout.levels_plot;
        const Rect& share = layout.share_plot;
        ASSERT_GT(levels.h, 0) << where;
        EXPECT_EQ(levels.x, share.x) << where;
        EXPECT_EQ(levels.w, share.w) << where;
        EXPECT_EQ(levels.h, share.h) << where;
        EXPECT_LT(levels.bottom(), share.y) << where << ": the plots overlap";

        // Each heading between its plot and the one above; each axis label on its own plot's
        // lines, at 0, half and full.
        const RecordsText* levels_heading = find_text(layout, "마친 단계", layout.chart);
        const RecordsText* share_heading = find_text(layout, "정답률", layout.chart);
        ASSERT_TRUE(levels_heading && share_heading) << where;
        EXPECT_LT(levels_heading->at.y, levels.y) << where;
        EXPECT_GT(share_heading->at.y, levels.bottom()) << where;
        EXPECT_LT(share_heading->at.y, share.y) << where;
        const int half_line = ui->font_small.height() / 2;
        for (std::size_t i = 0; i < 3; ++i) {
            const RecordsText* level_tick = find_text(layout, RECORDS_LEVEL_TICKS[i], layout.chart);
            const RecordsText* share_tick = find_text(layout, RECORDS_SHARE_TICKS[i], layout.chart);
            ASSERT_TRUE(level_tick && share_tick) << where;
            EXPECT_EQ(level_tick->at.y + half_line, layout.grid[i].y + (i == 0 ? 1 : 0)) << where;
            EXPECT_EQ(share_tick->at.y + half_line, layout.grid[3 + i].y + (i == 0 ? 1 : 0))
                << where;
        }
        EXPECT_EQ(layout.grid[2].y, levels.y);
        EXPECT_EQ(layout.grid[0].y + 2, levels.bottom());
        EXPECT_EQ(layout.grid[5].y, share.y);

        // Thirty sessions with a press: a bar for each with levels finished, a point for each.
        ASSERT_EQ(figures.chart.size(), 30u);
        ASSERT_EQ(layout.line.size(), 30u);
        std::size_t bar = 0;
        int previous_x = levels.x - 1;
        for (std::size_t i = 0; i < 30; ++i) {
            const SessionRecord& s = figures.chart[i];
            const Point& p = layout.line[i];
            const int percent = *share_percent(s.right, s.wrong);
            EXPECT_TRUE(share.contains(p.x, p.y)) << where << " point " << i;
            EXPECT_EQ(p.y, share.bottom() - 1 -
                               static_cast<int>(std::lround(percent / 100.0 * (share.h - 1))))
                << where << " point " << i;
            EXPECT_EQ(at(p.x, p.y), RECORDS_LINE_COLOR) << where << " point " << i;
            EXPECT_GT(p.x, previous_x) << where << ": the slots go left to right";
            previous_x = p.x;
            if (s.levels_cleared == 0) {
                continue;
            }
            ASSERT_LT(bar, layout.bars.size()) << where;
            const Rect& b = layout.bars[bar++];
            EXPECT_EQ(b.bottom(), levels.bottom()) << where;
            EXPECT_EQ(b.h, static_cast<int>(std::lround(s.levels_cleared / 20.0 * levels.h)))
                << where << " bar " << i;
            EXPECT_TRUE(b.x <= p.x && p.x < b.right()) << where << ": the bar above its point";
            EXPECT_EQ(at(b.x, b.bottom() - 3), RECORDS_BAR_COLOR) << where;
            EXPECT_FALSE(at(b.x - 1, b.bottom() - 3) == RECORDS_BAR_COLOR) << "bars touch at " << b;
        }
        EXPECT_EQ(bar, layout.bars.size()) << where;
        // A full bar fills the upper plot; the highest share stays on the lower one.
        const auto full =
            std::find_if(figures.chart.begin(), figures.chart.end(),
                         [](const SessionRecord& s) { return s.levels_cleared == 20; });
        ASSERT_NE(full, figures.chart.end());
        const auto top = std::min_element(layout.line.begin(), layout.line.end(),
                                          [](const Point& a, const Point& b) { return a.y < b.y; });
        EXPECT_GE(top->y, share.y);
        EXPECT_GT(top->y, levels.bottom() + ui->font_small.height()) << where;
    }
}

// Dates under the lower plot: the newest session's, the oldest's and the middle one's, each
// with a mark above it under its session and, outside now's year, the year below it; the
// table names last year on a line above its first session there.
TEST_F(RecordsPixels, the_dates_and_the_years_show_under_the_charts_and_in_the_table) {
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{1100, 740}}) {
        use_screen(width, height);
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        const RecordsFigures figures = compute_records(across_the_year(), NOW);
        const RecordsLayout layout = ui->records_layout(figures);
        fill_surface(on(surface.get()), BG);
        ui->draw_records(on(surface.get()), figures);

        const std::vector<std::size_t> labels = records_chart_labels(figures);
        ASSERT_EQ(labels.size(), 3u);
        ASSERT_FALSE(layout.marks.empty()) << where;
        EXPECT_LE(layout.marks.size(), labels.size());
        const RecordsChartDate newest = records_chart_date(figures.chart.back(), NOW);
        const RecordsChartDate oldest = records_chart_date(figures.chart.front(), NOW);
        EXPECT_EQ(newest.year, "") << where;
        EXPECT_EQ(oldest.year, "2025년") << where;
        for (const RecordsChartDate* date : {&newest, &oldest}) {
            const RecordsText* shown = find_text(layout, date->date, layout.chart);
            ASSERT_NE(shown, nullptr) << where << ": " << date->date;
            EXPECT_GT(shown->at.y, layout.share_plot.bottom()) << where;
            EXPECT_TRUE(layout.chart.contains(shown->at)) << where;
        }
        const RecordsText* date = find_text(layout, oldest.date, layout.chart);
        const RecordsText* year = find_text(layout, "2025년", layout.chart);
        ASSERT_NE(year, nullptr) << where << ": the oldest date's year";
        EXPECT_EQ(year->at.x, date->at.x) << where;
        EXPECT_GT(year->at.y, date->at.y) << where;
        // The newest session's mark, right under its point, in the mark's colour.
        const Rect& mark = layout.marks.front();
        EXPECT_EQ(mark.y, layout.share_plot.bottom()) << where;
        EXPECT_LE(std::abs(mark.x + mark.w / 2 - layout.line.back().x), 1) << where;
        EXPECT_EQ(at(mark.x, mark.y + 2), COLORS::DARK_GRAY) << where;

        // In the table: "2025년" in the date column, on the line above the first session of
        // 2025, whose date then follows on the next line.
        const std::vector<RecordsYearLine> years = records_year_lines(figures);
        ASSERT_EQ(years.size(), 1u);
        const auto line =
            std::find_if(layout.texts.begin(), layout.texts.end(), [&](const auto& t) {
                return t.text == "2025년" && !layout.chart.contains(t.at);
            });
        ASSERT_NE(line, layout.texts.end()) << where << ": the table's year";
        const std::string first_of_year = records_table_cells(figures.latest[years[0].before])[0];
        const RecordsText* cell = find_text(layout, first_of_year);
        ASSERT_NE(cell, nullptr) << where;
        EXPECT_EQ(line->at.x, cell->at.x) << where;
        EXPECT_EQ(cell->at.y - line->at.y, ui->guide_pitch()) << where;
        EXPECT_TRUE(shows_text(surface.get(), ui->font_small, "2025년", COLORS::BLACK, line->at,
                               Anchor::top_left, BG))
            << where;
        // The table still ends where ten lines end: the year took a session's line.
        EXPECT_EQ(figures.latest.size() + years.size(), RECORDS_TABLE_ROWS);
    }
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
        EXPECT_TRUE(shows_text(
            surface.get(), ui->font_small,
            "읽지 못한 줄 1개는 건너뛰고, 날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다.",
            COLORS::DARK_GRAY, {w / 2, below}, Anchor::center, BG));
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
