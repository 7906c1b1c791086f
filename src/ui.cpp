#include "ui.hpp"

#include "keyboard_nav.hpp"
#include "senior_helpers.hpp"
#include "text_utils.hpp"

#include <algorithm>

namespace romika {

namespace {

constexpr int PROMPT_RADIUS = 18;
constexpr int CELL_RADIUS = 14;
constexpr int CELL_BORDER_WIDTH = 3;

// The header bar, and the rows inside its 2-pixel band where its side columns may go.
constexpr int HEADER_TOP = 16;
constexpr int HEADER_HEIGHT = 96;
constexpr int HEADER_BORDER = 2;
constexpr int HEADER_INNER_TOP = HEADER_TOP + HEADER_BORDER;
constexpr int HEADER_INNER_BOTTOM = HEADER_TOP + HEADER_HEIGHT - HEADER_BORDER;
constexpr int HEADER_FIRST_TOP = 30;
// Lines stacked closer than this would look crowded; closer than the font's own line spacing
// they would overlap.
constexpr int HEADER_MIN_PITCH = 30;
constexpr int GUIDE_MIN_PITCH = 24;

} // namespace

UIRenderer::UIRenderer(const LanguageManager& language, const Settings& screen_settings,
                       const FontLookup& fonts)
    : lang(&language), settings(screen_settings),
      font_large(load_ui_font(screen_settings.FONT_SIZE_LARGE, fonts)),
      font_medium(load_ui_font(screen_settings.FONT_SIZE_MEDIUM, fonts)),
      font_small(load_ui_font(screen_settings.FONT_SIZE_SMALL, fonts)) {}

// ---- Text placement -------------------------------------------------------------------------

void UIRenderer::text_centered(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                               Point centre) {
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
        draw_text_image(target, image, corner.x - image.w(), corner.y);
    }
}

// ---- The frame ------------------------------------------------------------------------------

void UIRenderer::draw_frame(DrawTarget& target, const FrameView& view) {
    fill_surface(target, COLORS::BACKGROUND);
    switch (view.screen) {
    case Screen::menu:
        draw_menu(target);
        break;
    case Screen::playing:
    case Screen::feedback:
        draw_board(target, view);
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
    }
}

// ---- Screens --------------------------------------------------------------------------------

void UIRenderer::draw_menu(DrawTarget& target) {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    text_centered(target, font_large, lang->get_title(), COLORS::BLACK, {w / 2, 120});
    text_centered(target, font_medium, lang->get_subtitle(), COLORS::DARK_GRAY, {w / 2, 190});
    text_centered(target, font_medium, lang->get_text("press_space"), COLORS::BLACK,
                  {w / 2, h - 170});
    text_centered(target, font_small, lang->get_text("controls"), COLORS::DARK_GRAY,
                  {w / 2, h - 120});
    text_centered(target, font_small, lang->get_text("press_i"), COLORS::DARK_GRAY,
                  {w / 2, h - 85});
}

int UIRenderer::header_pitch() const {
    return std::max(HEADER_MIN_PITCH, font_small.line_spacing());
}

int UIRenderer::header_column_top(int line_count) const {
    // A column that would run past the panel's bottom starts higher, never above its top.
    const int block = header_pitch() * std::max(0, line_count - 1) + font_small.height();
    const int overrun = HEADER_FIRST_TOP + block - HEADER_INNER_BOTTOM;
    return overrun > 0 ? std::max(HEADER_INNER_TOP, HEADER_FIRST_TOP - overrun) : HEADER_FIRST_TOP;
}

int UIRenderer::guide_pitch() const {
    return std::max(GUIDE_MIN_PITCH, font_small.line_spacing());
}

void UIRenderer::draw_top_bar(DrawTarget& target, std::span<const std::string> left_lines,
                              std::string_view center_line,
                              std::span<const std::string> right_lines) {
    const int w = settings.SCREEN_WIDTH;
    draw_panel(target, {20, HEADER_TOP, w - 40, HEADER_HEIGHT}, COLORS::WHITE,
               COLORS::PANEL_BORDER, 18, HEADER_BORDER);

    const int pitch = header_pitch();
    int y = header_column_top(static_cast<int>(left_lines.size()));
    for (const std::string& line : left_lines) {
        text_top_left(target, font_small, line, COLORS::BLACK, {40, y});
        y += pitch;
    }
    if (!center_line.empty()) {
        text_centered(target, font_medium, center_line, COLORS::HEADER, {w / 2, 54});
    }
    y = header_column_top(static_cast<int>(right_lines.size()));
    for (const std::string& line : right_lines) {
        text_top_right(target, font_small, line, COLORS::BLACK, {w - 40, y});
        y += pitch;
    }
}

void UIRenderer::draw_feedback(DrawTarget& target, std::string_view text, Color color) {
    const TextImage image = font_medium.render(text, color);
    const Point centre{settings.SCREEN_WIDTH / 2, settings.SCREEN_HEIGHT - 52};
    const int text_h = image ? image.h() : font_medium.size_text(text).h;
    const Rect text_rect = Rect::centered_at(centre, image.w(), text_h);
    draw_panel(target, text_rect.inflated(36, 20), COLORS::WHITE, color, 14, 3);
    draw_text_image(target, image, text_rect.x, text_rect.y);
}

void UIRenderer::draw_completion(DrawTarget& target, int veil_alpha, std::string_view title,
                                 int title_y, std::span<const std::string> lines, int first_line_y,
                                 std::string_view bottom, int bottom_y) {
    const int w = settings.SCREEN_WIDTH;
    blend_white_veil(target, w, settings.SCREEN_HEIGHT, veil_alpha);
    text_centered(target, font_large, title, COLORS::SUCCESS, {w / 2, title_y});
    int y = first_line_y;
    for (const std::string& line : lines) {
        text_centered(target, font_medium, line, COLORS::BLACK, {w / 2, y});
        y += 42;
    }
    text_centered(target, font_small, bottom, COLORS::DARK_GRAY, {w / 2, bottom_y});
}

void UIRenderer::draw_level_complete(DrawTarget& target, std::span<const std::string> summary_lines,
                                     bool is_last_level) {
    const int half_h = settings.SCREEN_HEIGHT / 2;
    draw_completion(target, 215, lang->get_text("complete"), half_h - 80, summary_lines,
                    half_h - 20, lang->get_text(is_last_level ? "press_space" : "next_level"),
                    half_h + 110);
}

void UIRenderer::draw_game_complete(DrawTarget& target,
                                    std::span<const std::string> summary_lines) {
    const int half_h = settings.SCREEN_HEIGHT / 2;
    draw_completion(target, 225, lang->get_text("all_complete"), half_h - 70, summary_lines,
                    half_h - 10, lang->get_text("menu"), half_h + 115);
}

void UIRenderer::draw_license(DrawTarget& target, int scroll_offset) {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    text_centered(target, font_large, lang->get_text("license_title"), COLORS::BLACK, {w / 2, 54});

    // Lines follow each other at the font's line spacing, so that none touches the next;
    // lines outside the window are skipped. 64-bit arithmetic: the offset has no upper bound.
    const long long pitch = guide_pitch();
    long long y = 110 - pitch * scroll_offset;
    const std::string_view body = lang->get_license_text();
    std::size_t start = 0;
    while (start < body.size()) {
        // Each line ends at a line feed, and a final line feed starts no further line.
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view line = body.substr(start, end - start);
        if (y >= 80 && y <= h - 60) {
            text_top_left(target, font_small, line.empty() ? std::string_view(" ") : line,
                          COLORS::BLACK, {42, static_cast<int>(y)});
        }
        y += pitch;
        start = end + 1;
    }
    text_centered(target, font_small, lang->get_text("press_esc"), COLORS::DARK_GRAY,
                  {w / 2, h - 26});
}

// ---- The board ------------------------------------------------------------------------------

void UIRenderer::draw_board(DrawTarget& target, const FrameView& view) {
    const LevelInfo& info = view.level;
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
    draw_top_bar(target, header_left_, lang->get_text("find_all"), header_right_);

    draw_panel(target, view.prompt_rect, COLORS::SOFT_BLUE, COLORS::PANEL_BORDER, PROMPT_RADIUS);
    draw_prompt_text(target, view.prompt_rect, view.prompt);
    const std::size_t count = std::min(view.cell_rects.size(), view.cell_labels.size());
    for (std::size_t i = 0; i < count; ++i) {
        draw_panel(target, view.cell_rects[i], COLORS::WHITE, COLORS::PANEL_BORDER, CELL_RADIUS,
                   CELL_BORDER_WIDTH);
        draw_cell_label(target, view.cell_rects[i], view.cell_labels[i]);
    }
    if (view.focus_index >= 0 && view.focus_index < static_cast<int>(view.cell_rects.size())) {
        draw_rect_focus(target, view.cell_rects[static_cast<std::size_t>(view.focus_index)],
                        COLORS::ACCENT);
    }
}

void UIRenderer::draw_prompt_text(DrawTarget& target, const Rect& rect, std::string_view prompt) {
    WrappedPrompt& cache = prompt_lines_;
    if (cache.width != rect.w || cache.text != prompt) {
        cache.text.assign(prompt);
        cache.width = rect.w;
        cache.lines = wrap_text(prompt, font_medium, rect.w);
    }
    draw_wrapped_lines(target, cache.lines, font_medium, COLORS::BLACK, rect);
}

void UIRenderer::draw_cell_label(DrawTarget& target, const Rect& rect, std::string_view label) {
    if (const TextImage image = font_medium.render(label, COLORS::BLACK)) {
        draw_text_image(target, image, rect.centerx() - image.w() / 2,
                        rect.centery() - image.h() / 2);
    }
}

} // namespace romika
