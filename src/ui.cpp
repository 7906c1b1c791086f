/*
 * Paints the game's screens from a `FrameView`: `draw_frame` clears the target and hands over to
 * the method of the current screen. Text is measured and drawn with the same three fonts, so a
 * layout worked out from the measures holds when it is painted. The board leaves its header
 * strings in `header_left_` and `header_right_`, and the feedback box is placed from them, so the
 * board has to be drawn first. The records screen works in two steps: `records_layout` turns the
 * figures into positioned texts and shapes, and `draw_records` paints them.
 */
#include "ui.hpp"

#include "board_layout.hpp"
#include "keyboard_nav.hpp"
#include "senior_helpers.hpp"
#include "text_utils.hpp"

#include <algorithm>
#include <cmath>

namespace romika {

namespace {

constexpr int PROMPT_RADIUS = 18;
constexpr int CELL_RADIUS = 14;
constexpr int CELL_BORDER_WIDTH = 3;

// The header bar's band (its place is the board layout's), and the rows inside it where its
// side columns may go.
constexpr int HEADER_BORDER = 2;
// The rows inside the header's border; `header_column_top` keeps a column's start from rising
// above the first and uses the second as the limit for its last line.
constexpr int HEADER_INNER_TOP = HEADER_TOP + HEADER_BORDER;
constexpr int HEADER_INNER_BOTTOM = HEADER_TOP + HEADER_HEIGHT - HEADER_BORDER;
constexpr int HEADER_FIRST_TOP = 30;
constexpr int HEADER_SIDE_X = 40; // the side columns' outer edges, this far in from the screen's
// Lines stacked closer than this would look crowded; closer than the font's own line spacing
// they would overlap.
constexpr int HEADER_MIN_PITCH = 30;
// The least line pitch for the license text as well as for the records screen's table, notes and
// chart.
constexpr int GUIDE_MIN_PITCH = 24;

// The feedback box: its text's padding, its band, and its gap to the header's side columns.
constexpr int FEEDBACK_PAD_X = 36;
constexpr int FEEDBACK_PAD_Y = 20;
constexpr int FEEDBACK_BORDER = 3;
constexpr int FEEDBACK_GAP = 16;

// The records screen: its margins, the gaps between the table's columns and before the chart,
// and the narrowest chart worth drawing.
constexpr int RECORDS_MARGIN = 30;
constexpr int RECORDS_COLUMN_GAP = 16;
constexpr int RECORDS_CHART_GAP = 32;
constexpr int RECORDS_MIN_CHART_WIDTH = 240;
constexpr int RECORDS_CHART_PAD = 10;

} // namespace

// `lang` keeps the address of `language`, which must outlive the renderer. The settings are
// copied, so a later change to the caller's object reaches the renderer through `use_settings`.
UIRenderer::UIRenderer(const LanguageManager& language, const Settings& screen_settings,
                       const FontLookup& fonts)
    : lang(&language), settings(screen_settings), font_lookup(fonts),
      font_large(load_ui_font(screen_settings.FONT_SIZE_LARGE, fonts)),
      font_medium(load_ui_font(screen_settings.FONT_SIZE_MEDIUM, fonts)),
      font_small(load_ui_font(screen_settings.FONT_SIZE_SMALL, fonts)) {}

// Changes the settings and reloads just the fonts whose size differs. A rendered image belongs to
// its font, so no `TextImage` may be held across this call.
void UIRenderer::use_settings(const Settings& next) {
    const auto reload = [this](UIFont& font, int size) {
        if (font.size() != size) {
            font = load_ui_font(size, font_lookup);
        }
    };
    reload(font_large, next.FONT_SIZE_LARGE);
    reload(font_medium, next.FONT_SIZE_MEDIUM);
    reload(font_small, next.FONT_SIZE_SMALL);
    settings = next;
    prompt_lines_ = {}; // wrapped for the old width and font
}

// ---- Text placement -------------------------------------------------------------------------

void UIRenderer::text_centered(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                               Point centre) {
    // Text that renders to no image draws nothing. The halves are integer divisions: an image 101
    // wide centred on 640 starts at 590.
    if (const TextImage image = font.render(text, color)) {
        draw_text_image(target, image, centre.x - image.w() / 2, centre.y - image.h() / 2);
    }
}

void UIRenderer::text_top_left(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                               Point corner) {
    if (const TextImage image = font.render(text, color)) {
        draw_text_image(target, image, corner.x, corner.y);
    }
}

void UIRenderer::text_top_right(DrawTarget& target, UIFont& font, std::string_view text,
                                Color color, Point corner) {
    if (const TextImage image = font.render(text, color)) {
        // `corner` is the text's top right one: an image 80 wide with its corner at 1240 starts at
        // 1160, so lines of different lengths end at the same column.
        draw_text_image(target, image, corner.x - image.w(), corner.y);
    }
}

// ---- The frame ------------------------------------------------------------------------------

void UIRenderer::draw_frame(DrawTarget& target, const FrameView& view) {
    // The completion screens rely on this fill too: their veil is blended over whatever the target
    // holds.
    fill_surface(target, COLORS::BACKGROUND);
    switch (view.screen) {
    case Screen::menu:
        draw_menu(target);
        break;
    case Screen::playing:
    case Screen::feedback:
        draw_board(target, view);
        // The box comes after the board both to lie on top of it and because it is placed from the
        // header lines `draw_board` has just filled in. The flag decides, not the screen, so the
        // box can show in either of the two cases.
        if (view.feedback_shown) {
            draw_feedback(target, view.feedback_text, view.feedback_color);
        }
        break;
    case Screen::level_complete:
        // The game never passes the last level here: its end is the game-complete screen.
        draw_level_complete(target, view.summary_lines, false);
        break;
    case Screen::game_complete:
        draw_game_complete(target, view.summary_lines);
        break;
    case Screen::license:
        draw_license(target, view.scroll_offset);
        break;
    case Screen::records:
        draw_records(target, view.records);
        break;
    }
}

// ---- Screens --------------------------------------------------------------------------------

void UIRenderer::draw_menu(DrawTarget& target) {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    const Settings& s = settings;
    // The title lines are measured from the top edge and the hints from the bottom one, so a
    // change of height alters the empty space between the two groups and not the groups
    // themselves.
    text_centered(target, font_large, lang->get_title(), COLORS::BLACK, {w / 2, s.px(120)});
    text_centered(target, font_medium, lang->get_subtitle(), COLORS::DARK_GRAY, {w / 2, s.px(190)});
    text_centered(target, font_medium, lang->get_text("press_space"), COLORS::BLACK,
                  {w / 2, h - s.px(170)});
    text_centered(target, font_small, lang->get_text("controls"), COLORS::DARK_GRAY,
                  {w / 2, h - s.px(120)});
    text_centered(target, font_small, lang->get_text("press_i"), COLORS::DARK_GRAY,
                  {w / 2, h - s.px(85)});
    // Placed a whole font line below the hint above it, so the two stay apart at whatever size the
    // small font has.
    text_centered(target, font_small, RECORDS_HINT, COLORS::DARK_GRAY,
                  {w / 2, h - s.px(85) + menu_hint_pitch()});
}

int UIRenderer::menu_hint_pitch() const {
    return font_small.line_spacing();
}

int UIRenderer::header_pitch() const {
    return std::max(settings.px(HEADER_MIN_PITCH), font_small.line_spacing());
}

int UIRenderer::header_column_top(int line_count) const {
    // A column that would run past the panel's bottom starts higher, never above its top.
    const int first_top = settings.px(HEADER_FIRST_TOP);
    // n lines take n - 1 pitches and the height of the last one; the max keeps an empty column
    // from counting a negative pitch. With a first top of 30, pitch 30 and font height 28, two
    // lines end at 88. If the inner bottom is 80, the overrun is 8 and the column starts at 22, or
    // at the inner top if that is lower down.
    const int block = header_pitch() * std::max(0, line_count - 1) + font_small.height();
    const int overrun = first_top + block - settings.px(HEADER_INNER_BOTTOM);
    return overrun > 0 ? std::max(settings.px(HEADER_INNER_TOP), first_top - overrun) : first_top;
}

int UIRenderer::guide_pitch() const {
    return std::max(settings.px(GUIDE_MIN_PITCH), font_small.line_spacing());
}

void UIRenderer::draw_top_bar(DrawTarget& target, std::span<const std::string> left_lines,
                              std::string_view center_line,
                              std::span<const std::string> right_lines) {
    const int w = settings.SCREEN_WIDTH;
    const Settings& s = settings;
    // The panel is filled, so it has to be painted before the texts that stand on it.
    draw_panel(target, header_rect(), COLORS::WHITE, COLORS::PANEL_BORDER, s.px(18),
               s.px(HEADER_BORDER));

    const int pitch = header_pitch();
    int y = header_column_top(static_cast<int>(left_lines.size()));
    for (const std::string& line : left_lines) {
        text_top_left(target, font_small, line, COLORS::BLACK, {s.px(HEADER_SIDE_X), y});
        y += pitch;
    }
    if (!center_line.empty()) {
        text_centered(target, font_medium, center_line, COLORS::HEADER, {w / 2, s.px(54)});
    }
    // Worked out again from this side's own line count: a longer column may have to start higher
    // than the one opposite.
    y = header_column_top(static_cast<int>(right_lines.size()));
    for (const std::string& line : right_lines) {
        text_top_right(target, font_small, line, COLORS::BLACK, {w - s.px(HEADER_SIDE_X), y});
        y += pitch;
    }
}

Rect UIRenderer::header_rect() const {
    return header_bar_rect(settings);
}

std::string_view UIRenderer::header_centre_line(const FrameView& view) const {
    // While the feedback box shows, it stands where the instruction was.
    return view.feedback_shown ? std::string_view() : lang->get_text("find_all");
}

FeedbackBox UIRenderer::feedback_box(std::string_view text, std::span<const std::string> left_lines,
                                     std::span<const std::string> right_lines) {
    // Tries the medium font, then the small one, and takes the first whose padded box fits both
    // the room between the side columns and the height inside the border. The lines passed in must
    // be the ones drawn in the header, since their measured widths are what the box keeps clear
    // of.
    const Settings& s = settings;
    const Rect bar = header_rect();
    const int border = s.px(HEADER_BORDER);
    const Rect inside = bar.inflated(-2 * border, -2 * border);
    // The room between the side columns, a gap clear of each.
    const int side_x = s.px(HEADER_SIDE_X);
    const int gap = s.px(FEEDBACK_GAP);
    // Starting from the inner edges means that a bar without side lines still keeps the box off
    // its border. Each line can then only narrow the room, so the widest one on a side decides.
    int left = inside.x;
    for (const std::string& line : left_lines) {
        left = std::max(left, side_x + font_small.text_width(line) + gap);
    }
    int right = inside.right();
    for (const std::string& line : right_lines) {
        right = std::min(right, s.SCREEN_WIDTH - side_x - font_small.text_width(line) - gap);
    }
    for (const FontSize size : {FontSize::medium, FontSize::small}) {
        const TextSize text_size = font_of(size).size_text(text);
        const Rect box = Rect::centered_at({bar.centerx(), bar.centery()}, text_size.w, text_size.h)
                             .inflated(s.px(FEEDBACK_PAD_X), s.px(FEEDBACK_PAD_Y));
        // The width test also makes the clamp below valid, as `std::clamp` needs a lower bound no
        // greater than the upper. A box 400 wide centred on 640 starts at 440: with room from 300
        // to 900 it stays there, and with room from 300 to 800 it moves to 400.
        if (box.w <= right - left && box.h <= inside.h) {
            // Centred on the bar, moved aside only as far as a side column asks.
            const int x = std::clamp(box.x, left, right - box.w);
            return {{x, box.y, box.w, box.h}, size};
        }
    }
    // Too long for the room beside the columns: the whole bar is the box for its moment.
    return {inside, FontSize::small};
}

void UIRenderer::draw_feedback(DrawTarget& target, std::string_view text, Color color) {
    // Reads the header strings `draw_board` stored, so a call without a board drawn before it
    // would measure the lines of an earlier frame.
    const FeedbackBox box = feedback_box(text, header_left_, header_right_);
    UIFont& font = font_of(box.font);
    const TextImage image = font.render(text, color);
    draw_panel(target, box.rect, COLORS::WHITE, color, settings.px(14),
               settings.px(FEEDBACK_BORDER));
    const int text_h = image ? image.h() : font.size_text(text).h;
    const Rect text_rect = Rect::centered_at(box.rect.center(), image.w(), text_h);
    draw_text_image(target, image, text_rect.x, text_rect.y);
}

// Common to both end screens. The y values are the centres of the texts, and the bottom line does
// not move with the number of lines. Both callers leave room for three: the level screen puts
// lines at -20, 22 and 64 from the middle, and a fourth at 106 would meet the bottom line at 110.
void UIRenderer::draw_completion(DrawTarget& target, int veil_alpha, std::string_view title,
                                 int title_y, std::span<const std::string> lines, int first_line_y,
                                 std::string_view bottom, int bottom_y) {
    const int w = settings.SCREEN_WIDTH;
    blend_white_veil(target, w, settings.SCREEN_HEIGHT, veil_alpha);
    text_centered(target, font_large, title, COLORS::SUCCESS, {w / 2, title_y});
    int y = first_line_y;
    for (const std::string& line : lines) {
        text_centered(target, font_medium, line, COLORS::BLACK, {w / 2, y});
        y += settings.px(42);
    }
    text_centered(target, font_small, bottom, COLORS::DARK_GRAY, {w / 2, bottom_y});
}

void UIRenderer::draw_level_complete(DrawTarget& target, std::span<const std::string> summary_lines,
                                     bool is_last_level) {
    const Settings& s = settings;
    const int half_h = s.SCREEN_HEIGHT / 2;
    draw_completion(target, 215, lang->get_text("complete"), half_h - s.px(80), summary_lines,
                    half_h - s.px(20), lang->get_text(is_last_level ? "press_space" : "next_level"),
                    half_h + s.px(110));
}

void UIRenderer::draw_game_complete(DrawTarget& target,
                                    std::span<const std::string> summary_lines) {
    const Settings& s = settings;
    const int half_h = s.SCREEN_HEIGHT / 2;
    draw_completion(target, 225, lang->get_text("all_complete"), half_h - s.px(70), summary_lines,
                    half_h - s.px(10), lang->get_text("menu"), half_h + s.px(115));
}

void UIRenderer::draw_license(DrawTarget& target, int scroll_offset) {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    const Settings& s = settings;
    text_centered(target, font_large, lang->get_text("license_title"), COLORS::BLACK,
                  {w / 2, s.px(54)});

    // Lines follow each other at the font's line spacing, so that none touches the next;
    // lines outside the window are skipped. 64-bit arithmetic: the offset has no upper bound.
    const long long pitch = guide_pitch();
    // `scroll_offset` counts lines, not pixels. With a start of 110, a pitch of 24 and an offset
    // of 3, the first line lies at 38 and is skipped when the window begins at 80; the third, at
    // 86, is the first one shown.
    long long y = s.px(110) - pitch * scroll_offset;
    const std::string_view body = lang->get_license_text();
    std::size_t start = 0;
    while (start < body.size()) {
        // Each line ends at a line feed, and a final line feed starts no further line.
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view line = body.substr(start, end - start);
        // The test looks at a line's top, so the last visible line reaches below the limit by its
        // own height. The limit is set higher than the hint at the bottom to leave room for that.
        if (y >= s.px(80) && y <= h - s.px(60)) {
            text_top_left(target, font_small, line.empty() ? std::string_view(" ") : line,
                          COLORS::BLACK, {s.px(42), static_cast<int>(y)});
        }
        // Advances for skipped and blank lines too, so a line's place depends on its number and
        // the offset alone.
        y += pitch;
        // Steps over the line feed. For a last line without one, `end` is the body's size, so
        // `start` passes it and the loop ends.
        start = end + 1;
    }
    text_centered(target, font_small, lang->get_text("press_esc"), COLORS::DARK_GRAY,
                  {w / 2, h - s.px(26)});
}

// ---- The records screen ---------------------------------------------------------------------

UIFont& UIRenderer::font_of(FontSize size) {
    // Small leaves the switch instead of returning, so the function has a return on every path and
    // an unlisted value would also get the small font.
    switch (size) {
    case FontSize::large:
        return font_large;
    case FontSize::medium:
        return font_medium;
    case FontSize::small:
        break;
    }
    return font_small;
}

// The anchor decides which point of the text the stored position is: its centre, its top left or
// its top right corner. Positions are final by now, as `records_layout` has already applied the
// settings.
void UIRenderer::place(DrawTarget& target, const RecordsText& text) {
    UIFont& font = font_of(text.font);
    switch (text.anchor) {
    case TextAnchor::center:
        text_centered(target, font, text.text, text.color, text.at);
        break;
    case TextAnchor::top_left:
        text_top_left(target, font, text.text, text.color, text.at);
        break;
    case TextAnchor::top_right:
        text_top_right(target, font, text.text, text.color, text.at);
        break;
    }
}

// Works out the whole records screen without painting any of it. The parts follow from each other:
// the summary's height sets the table's top, the table's width sets the chart's left edge, and the
// chart is left out when too little room remains.
RecordsLayout UIRenderer::records_layout(const RecordsFigures& figures) {
    RecordsLayout layout;
    const Settings& s = settings;
    const int w = s.SCREEN_WIDTH;
    const int h = s.SCREEN_HEIGHT;
    const int margin = s.px(RECORDS_MARGIN);
    auto add = [&layout](FontSize font, std::string text, Color color, Point at,
                         TextAnchor anchor) {
        layout.texts.push_back({font, std::move(text), color, at, anchor});
    };
    add(FontSize::large, std::string(RECORDS_TITLE), COLORS::BLACK, {w / 2, s.px(54)},
        TextAnchor::center);
    add(FontSize::small, std::string(lang->get_text("press_esc")), COLORS::DARK_GRAY,
        {w / 2, h - s.px(26)}, TextAnchor::center);

    const int medium_pitch = font_medium.line_spacing();
    const int pitch = guide_pitch();
    std::vector<std::string> notes = records_notes(figures);
    // Without sessions there is no table or chart: the message stands in the middle with the notes
    // below it, and `layout.chart` is not set.
    if (figures.sessions == 0) {
        add(FontSize::medium, records_message(figures), COLORS::BLACK, {w / 2, h / 2},
            TextAnchor::center);
        int note_y = h / 2 + medium_pitch;
        for (std::string& note : notes) {
            add(FontSize::small, std::move(note), COLORS::DARK_GRAY, {w / 2, note_y},
                TextAnchor::center);
            note_y += pitch;
        }
        return layout;
    }

    int y = s.px(100);
    for (std::string& line : records_summary_lines(figures)) {
        add(FontSize::medium, std::move(line), COLORS::BLACK, {margin, y}, TextAnchor::top_left);
        y += medium_pitch;
    }
    const int table_top = y + s.px(12);

    // The table: each column as wide as its widest text; the counts are right-aligned. A line
    // naming the year stands above the sessions of another year, in the date's column.
    std::vector<std::array<std::string, 7>> rows;
    rows.reserve(figures.latest.size());
    for (const SessionRecord& record : figures.latest) {
        rows.push_back(records_table_cells(record));
    }
    std::vector<RecordsYearLine> years = records_year_lines(figures);
    std::vector<int> row_line(rows.size()); // each session's line under the header, from 0
    int year_width = 0;
    for (std::size_t r = 0, line = 0, next = 0; r < rows.size(); ++r, ++line) {
        if (next < years.size() && years[next].before == r) {
            // Measured before the text is moved into the layout on the next statement; the first
            // column is widened to this later.
            year_width = std::max(year_width, font_small.text_width(years[next].text));
            add(FontSize::small, std::move(years[next].text), COLORS::BLACK,
                {margin, table_top + static_cast<int>(line + 1) * pitch}, TextAnchor::top_left);
            ++next;
            ++line;
        }
        row_line[r] = static_cast<int>(line);
    }
    int x = margin;
    // A column is measured over all its rows before its cells are moved into the layout, which
    // leaves them unusable for measuring. `RECORDS_COLUMNS` also indexes the cells of a row, so it
    // may not have more than the seven entries a row holds.
    for (std::size_t c = 0; c < RECORDS_COLUMNS.size(); ++c) {
        int width = font_small.text_width(RECORDS_COLUMNS[c]);
        for (const auto& row : rows) {
            width = std::max(width, font_small.text_width(row[c]));
        }
        if (c == 0) {
            width = std::max(width, year_width);
        }
        // From the third column on, texts hang from the right edge. With x 200, width 50 and a gap
        // of 16, such a column is anchored at 250 and the next one begins at 266.
        const bool right = c >= 2;
        const Point at{right ? x + width : x, table_top};
        const TextAnchor anchor = right ? TextAnchor::top_right : TextAnchor::top_left;
        add(FontSize::small, std::string(RECORDS_COLUMNS[c]), COLORS::DARK_GRAY, at, anchor);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            add(FontSize::small, std::move(rows[r][c]), COLORS::BLACK,
                {at.x, table_top + (row_line[r] + 1) * pitch}, anchor);
        }
        x += width + s.px(RECORDS_COLUMN_GAP);
    }
    // The loop leaves x one gap beyond the last column, and that gap is taken off again.
    const int table_right = x - s.px(RECORDS_COLUMN_GAP);
    // Counts the full number of rows plus the header, not the rows present, so the notes and the
    // chart stay in place when there are few sessions. Sessions and year lines together have to
    // fit in `RECORDS_TABLE_ROWS`, or the last ones would run into the notes.
    const int table_bottom = table_top + static_cast<int>(RECORDS_TABLE_ROWS + 1) * pitch;
    int note_y = table_bottom + s.px(8);
    for (std::string& note : notes) {
        add(FontSize::small, std::move(note), COLORS::DARK_GRAY, {margin, note_y},
            TextAnchor::top_left);
        note_y += pitch;
    }

    const int chart_left = table_right + s.px(RECORDS_CHART_GAP);
    // As high as the table and as wide as what is left up to the margin. A wide table can make
    // this width negative, which the test below turns away as well.
    const Rect panel{chart_left, table_top, w - margin - chart_left, table_bottom - table_top};
    if (panel.w >= s.px(RECORDS_MIN_CHART_WIDTH)) {
        layout_chart(layout, figures, panel);
    }
    return layout;
}

void UIRenderer::layout_chart(RecordsLayout& layout, const RecordsFigures& figures,
                              const Rect& panel) {
    const Settings& s = settings;
    const int pad = s.px(RECORDS_CHART_PAD);
    const int text_h = font_small.height();
    const int pitch = guide_pitch();
    // Texts are collected here and join the layout at the very end. Both early returns come before
    // anything is written to `layout`, so a panel too small for the chart leaves no part of it
    // behind.
    std::vector<RecordsText> texts;
    auto add = [&texts](std::string_view text, Color color, Point at, TextAnchor anchor) {
        texts.push_back({FontSize::small, std::string(text), color, at, anchor});
    };

    // Both plots share their left edge, right of the wider axis labels, and so their slots.
    int ticks_w = 0;
    for (const auto* ticks : {&RECORDS_LEVEL_TICKS, &RECORDS_SHARE_TICKS}) {
        for (const std::string_view tick : *ticks) {
            ticks_w = std::max(ticks_w, font_small.text_width(tick));
        }
    }
    const int gap = s.px(8);
    const int plot_x = panel.x + pad + ticks_w + gap;
    const int plot_w = panel.right() - pad - plot_x;
    const auto slots = static_cast<int>(RECORDS_CHART_SESSIONS);
    // Gives up unless a slot has at least two pixels.
    if (plot_w < slots * 2) {
        return;
    }
    // Fewer sessions than slots are pushed to the right: with 20 slots, 5 sessions take slots 15
    // to 19. `figures.chart` may not hold more sessions than there are slots, or the first would
    // start left of the plot.
    const int first_slot = slots - static_cast<int>(figures.chart.size());
    // Multiplying before dividing spreads the remainder over the slots. A plot 310 wide with 20
    // slots has edges at 0, 15 and 31, so widths alternate between 15 and 16 and the last slot
    // ends exactly at the plot's right edge.
    const auto slot_x = [&](std::size_t i) {
        return plot_x + (first_slot + static_cast<int>(i)) * plot_w / slots;
    };
    // The distance to the next slot's start, so neighbouring slots meet without a gap.
    const auto slot_w = [&](std::size_t i) {
        return plot_x + (first_slot + static_cast<int>(i) + 1) * plot_w / slots - slot_x(i);
    };

    // The dates, under their sessions as far as the panel lets them, in the order given while
    // they keep apart; a year goes on a line under its date.
    struct Label {
        std::size_t session;
        RecordsChartDate date;
        int left;
        int right;
    };
    std::vector<Label> labels;
    bool any_year = false;
    for (const std::size_t i : records_chart_labels(figures)) {
        RecordsChartDate date = records_chart_date(figures.chart[i], figures.now);
        const int width = std::max(font_small.text_width(date.date),
                                   date.year.empty() ? 0 : font_small.text_width(date.year));
        const int centre = slot_x(i) + slot_w(i) / 2;
        // Keeps the label inside the panel even under the outermost sessions. `std::clamp` needs
        // the label and both pads to fit in the panel's width.
        const int left = std::clamp(centre - width / 2, panel.x + pad, panel.right() - pad - width);
        // A label is compared with those already kept, so on a clash the earlier one in the given
        // order wins. Beside a label from 100 to 160 with a gap of 16, one 50 wide may start at
        // 176 or later, or at 34 or earlier. The first label has nothing to clash with and is
        // kept.
        const bool apart = std::all_of(labels.begin(), labels.end(), [&](const Label& other) {
            return left + width + s.px(RECORDS_COLUMN_GAP) <= other.left ||
                   other.right + s.px(RECORDS_COLUMN_GAP) <= left;
        });
        if (apart) {
            any_year = any_year || !date.year.empty();
            labels.push_back({i, std::move(date), left, left + width});
        }
    }

    // From the top: the levels' heading, their plot, the share's heading, its plot, the dates.
    // Axis labels are centred on their lines, so each plot keeps half a line free above and
    // below it.
    const int heading_y = panel.y + s.px(6);
    const int levels_top = heading_y + pitch + text_h / 2;
    // The labels are chosen before the heights because of this: a second line is set aside just
    // when a label that was kept carries a year.
    const int dates_y = panel.bottom() - s.px(6) - (any_year ? 2 : 1) * pitch;
    const int share_bottom = dates_y - text_h / 2 - s.px(2);
    const int between =
        text_h / 2 + s.px(2) + pitch + text_h / 2; // a plot's bottom to the next top
    // The two plots share the height left after the space between them. With 346 from the first
    // top to the last bottom and 46 between, each gets 150. The second is placed from its bottom,
    // so an odd pixel goes into the space between.
    const int plot_h = (share_bottom - levels_top - between) / 2;
    // Three labels are spread over a plot, about half its height apart, and each is `text_h` high.
    if (plot_h < 2 * text_h) {
        return; // the axis labels would run into each other
    }
    layout.chart = panel;
    layout.levels_plot = {plot_x, levels_top, plot_w, plot_h};
    layout.share_plot = {plot_x, share_bottom - plot_h, plot_w, plot_h};

    // These entries refer to the plots inside `layout`, which therefore have to be set above.
    const struct {
        const Rect& plot;
        std::string_view heading;
        const std::array<std::string_view, 3>& ticks;
    } charts[] = {{layout.levels_plot, RECORDS_CHART_LEVELS, RECORDS_LEVEL_TICKS},
                  {layout.share_plot, RECORDS_CHART_SHARE, RECORDS_SHARE_TICKS}};
    for (const auto& chart : charts) {
        const Rect& plot = chart.plot;
        // For the first plot this leads back to `heading_y`, from which `levels_top` was worked
        // out.
        add(chart.heading, COLORS::BLACK, {panel.x + pad, plot.y - text_h / 2 - pitch},
            TextAnchor::top_left);
        for (int i = 0; i < 3; ++i) {
            const int gy =
                plot.bottom() - 1 - static_cast<int>(std::lround(i / 2.0 * (plot.h - 1)));
            const int base = s.px(2);
            layout.grid.push_back(i == 0 ? Rect{plot.x, gy - base / 2, plot.w, base}
                                         : Rect{plot.x, gy, plot.w, s.px(1)});
            add(chart.ticks[static_cast<std::size_t>(i)], COLORS::DARK_GRAY,
                {plot.x - gap, gy - text_h / 2}, TextAnchor::top_right);
        }
    }

    // Each session's bar on the levels' scale and point on the share's, in its slot.
    const Rect& levels = layout.levels_plot;
    const Rect& share = layout.share_plot;
    for (std::size_t i = 0; i < figures.chart.size(); ++i) {
        const SessionRecord& session = figures.chart[i];
        const int sx = slot_x(i);
        const int sw = slot_w(i);
        // Three fifths of the slot, so bars stay apart: a slot of 16 gives a bar of 9.
        const int bar_w = std::max(s.px(2), sw * 3 / 5);
        // The cast avoids an integer division, which would drop the fraction, and the clamp keeps
        // a count outside the scale from drawing beyond the plot.
        const double level_part =
            std::clamp(static_cast<double>(session.levels_cleared) / TOTAL_LEVELS, 0.0, 1.0);
        const int bar_h = static_cast<int>(std::lround(level_part * levels.h));
        // A session without a visible height gets no bar but may still have a point below.
        if (bar_h > 0) {
            layout.bars.push_back({sx + (sw - bar_w) / 2, levels.bottom() - bar_h, bar_w, bar_h});
        }
        // A session without a share adds no point, and as `draw_records` joins successive points,
        // the line runs straight across its slot. The scale uses the height less one because a
        // point is a row and not a length: 0 percent lies on the last row and 100 percent on the
        // first.
        if (const std::optional<int> percent = share_percent(session.right, session.wrong)) {
            layout.line.push_back(
                {sx + sw / 2, share.bottom() - 1 -
                                  static_cast<int>(std::lround(*percent / 100.0 * (share.h - 1)))});
        }
    }

    for (Label& label : labels) {
        // The mark stays under the middle of the session's slot, while its label may have been
        // moved aside to stay in the panel.
        const int centre = slot_x(label.session) + slot_w(label.session) / 2;
        const int mark_w = s.px(RECORDS_DATE_MARK_WIDTH);
        layout.marks.push_back(
            {centre - mark_w / 2, share.bottom(), mark_w, s.px(RECORDS_DATE_MARK_HEIGHT)});
        const int middle = (label.left + label.right) / 2;
        add(label.date.date, COLORS::DARK_GRAY, {middle, dates_y + text_h / 2}, TextAnchor::center);
        if (!label.date.year.empty()) {
            add(label.date.year, COLORS::DARK_GRAY, {middle, dates_y + pitch + text_h / 2},
                TextAnchor::center);
        }
    }
    std::move(texts.begin(), texts.end(), std::back_inserter(layout.texts));
}

void UIRenderer::draw_records(DrawTarget& target, const RecordsFigures& figures) {
    const RecordsLayout layout = records_layout(figures);
    const Settings& s = settings;
    const int line_width = s.px(RECORDS_LINE_WIDTH);
    const int point_size = s.px(RECORDS_POINT_SIZE);
    // The width is zero when the layout has no chart. The order of painting matters: the panel
    // covers what is beneath it, bars cover the grid, and the line and its points lie over the
    // bars.
    if (layout.chart.w > 0) {
        fill_outlined_rounded_rect(target, layout.chart, COLORS::WHITE, COLORS::PANEL_BORDER,
                                   s.px(14), s.px(2));
        for (std::size_t i = 0; i < layout.grid.size(); ++i) {
            // Every third line, starting with the first, is a plot's base line.
            fill_rounded_rect(target, layout.grid[i],
                              i % 3 == 0 ? COLORS::DARK_GRAY : COLORS::LIGHT_GRAY, 0);
        }
        for (const Rect& bar : layout.bars) {
            fill_rounded_rect(target, bar, RECORDS_BAR_COLOR, 0);
        }
        // Starts at the second point, so a single session with a share shows as a dot without a
        // line.
        for (std::size_t i = 1; i < layout.line.size(); ++i) {
            draw_line(target, layout.line[i - 1], layout.line[i], RECORDS_LINE_COLOR, line_width);
        }
        for (const Point& point : layout.line) {
            fill_rounded_rect(target, Rect::centered_at(point, point_size, point_size),
                              RECORDS_LINE_COLOR, point_size / 2);
        }
        for (const Rect& mark : layout.marks) {
            fill_rounded_rect(target, mark, COLORS::DARK_GRAY, 0);
        }
    }
    for (const RecordsText& text : layout.texts) {
        place(target, text);
    }
}

// ---- The board ------------------------------------------------------------------------------

void UIRenderer::draw_board(DrawTarget& target, const FrameView& view) {
    const LevelInfo& info = view.level;
    // The strings are members for two reasons: assigning to them can reuse their memory from frame
    // to frame, and `draw_feedback` reads them after this method has returned.
    std::string& level_line = header_left_[0];
    level_line.assign(lang->get_text("level")).append(" ");
    append_number(level_line, info.level);
    std::string& question_line = header_left_[1];
    question_line.assign(lang->get_text("question")).append(" ");
    append_number(question_line, info.question);
    question_line.append(" / ");
    append_number(question_line, info.total_questions);
    std::string& count_line = header_right_[0];
    count_line.clear();
    append_number(count_line, info.found);
    count_line.append(" / ");
    append_number(count_line, info.targets);
    draw_top_bar(target, header_left_, header_centre_line(view), header_right_);

    const Settings& s = settings;
    draw_panel(target, view.prompt_rect, COLORS::SOFT_BLUE, COLORS::PANEL_BORDER,
               s.px(PROMPT_RADIUS), s.px(2));
    draw_prompt_text(target, view.prompt_rect, view.prompt);
    // Rectangles and labels are paired by index; a surplus in either list is left undrawn.
    const std::size_t count = std::min(view.cell_rects.size(), view.cell_labels.size());
    for (std::size_t i = 0; i < count; ++i) {
        draw_panel(target, view.cell_rects[i], COLORS::WHITE, COLORS::PANEL_BORDER,
                   s.px(CELL_RADIUS), s.px(CELL_BORDER_WIDTH));
        draw_cell_label(target, view.cell_rects[i], view.cell_labels[i]);
    }
    // Drawn after all the cells so that none paints over the ring. A negative index is ruled out
    // before the cast, which would turn it into a huge one.
    if (view.focus_ring_shown && view.focus_index >= 0 &&
        view.focus_index < static_cast<int>(view.cell_rects.size())) {
        draw_rect_focus(target, view.cell_rects[static_cast<std::size_t>(view.focus_index)],
                        COLORS::ACCENT, s.px(6), s.px(4), s.px(18));
    }
}

void UIRenderer::draw_prompt_text(DrawTarget& target, const Rect& rect, std::string_view prompt) {
    WrappedPrompt& cache = prompt_lines_;
    // Wraps again only for a new text or width. The font is not compared, which is why
    // `use_settings` has to empty the cache when it may have replaced the font.
    if (cache.width != rect.w || cache.text != prompt) {
        cache.text.assign(prompt);
        cache.width = rect.w;
        cache.lines = wrap_text(prompt, font_medium, rect.w);
    }
    draw_wrapped_lines(target, cache.lines, font_medium, COLORS::BLACK, rect, settings.px(8));
}

void UIRenderer::draw_cell_label(DrawTarget& target, const Rect& rect, std::string_view label) {
    // A label without an image leaves its cell blank, with the panel already drawn.
    if (const TextImage image = font_medium.render(label, COLORS::BLACK)) {
        draw_text_image(target, image, rect.centerx() - image.w() / 2,
                        rect.centery() - image.h() / 2);
    }
}

} // namespace romika
