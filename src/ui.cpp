#include "ui.hpp"

#include "raster.hpp"
#include "senior_helpers.hpp"

#include <algorithm>
#include <utility>

namespace romika {

UIRenderer::UIRenderer(SDL_Surface* screen_surface, const LanguageManager& language,
                       const Settings& screen_settings, const FontLookup& fonts)
    : screen(screen_surface), lang(&language), settings(screen_settings),
      font_large(load_ui_font(screen_settings.FONT_SIZE_LARGE, fonts)),
      font_medium(load_ui_font(screen_settings.FONT_SIZE_MEDIUM, fonts)),
      font_small(load_ui_font(screen_settings.FONT_SIZE_SMALL, fonts)) {}

// ---- Texts -----------------------------------------------------------------------------------

UIRenderer::Texts& UIRenderer::texts() {
    if (texts_.of != lang) {
        texts_ = Texts{};
        texts_.of = lang;
        texts_.title = lang->get_title();
        texts_.subtitle = lang->get_subtitle();
        texts_.license = lang->get_license_text();
    }
    return texts_;
}

const std::string& UIRenderer::text(std::string_view key) {
    Texts& all = texts();
    for (const auto& [k, value] : all.keyed) {
        if (k == key) {
            return value;
        }
    }
    all.keyed.emplace_back(std::string(key), lang->get_text(key));
    return all.keyed.back().second;
}

const std::string& UIRenderer::title() {
    return texts().title;
}
const std::string& UIRenderer::subtitle() {
    return texts().subtitle;
}
const std::string& UIRenderer::license_text() {
    return texts().license;
}

// ---- Text placement -------------------------------------------------------------------------

void UIRenderer::blit_centered(UIFont& font, std::string_view text, Color color, Point centre) {
    SDL_Surface* image = font.render(text, color);
    if (image == nullptr) {
        return;
    }
    blit_text_image(image, screen, centre.x - image->w / 2, centre.y - image->h / 2);
}

void UIRenderer::blit_top_left(UIFont& font, std::string_view text, Color color, Point corner) {
    SDL_Surface* image = font.render(text, color);
    if (image == nullptr) {
        return;
    }
    blit_text_image(image, screen, corner.x, corner.y);
}

void UIRenderer::blit_top_right(UIFont& font, std::string_view text, Color color, Point corner) {
    SDL_Surface* image = font.render(text, color);
    if (image == nullptr) {
        return;
    }
    blit_text_image(image, screen, corner.x - image->w, corner.y);
}

// ---- Screens --------------------------------------------------------------------------------

void UIRenderer::draw_menu() {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    blit_centered(font_large, title(), COLORS::BLACK, {w / 2, 120});
    blit_centered(font_medium, subtitle(), COLORS::DARK_GRAY, {w / 2, 190});
    blit_centered(font_medium, text("press_space"), COLORS::BLACK, {w / 2, h - 170});
    blit_centered(font_small, text("controls"), COLORS::DARK_GRAY, {w / 2, h - 120});
    blit_centered(font_small, text("press_i"), COLORS::DARK_GRAY, {w / 2, h - 85});
}

void UIRenderer::draw_top_bar(const std::vector<std::string>& left_lines,
                              const std::optional<std::string>& center_line,
                              const std::optional<std::vector<std::string>>& right_lines) {
    const int w = settings.SCREEN_WIDTH;
    draw_panel(screen, {20, 16, w - 40, 96}, COLORS::WHITE, COLORS::PANEL_BORDER, 18, 2);

    int y = 30;
    for (const std::string& line : left_lines) {
        blit_top_left(font_small, line, COLORS::BLACK, {40, y});
        y += 30;
    }
    if (center_line && !center_line->empty()) {
        blit_centered(font_medium, *center_line, COLORS::HEADER, {w / 2, 54});
    }
    if (right_lines && !right_lines->empty()) {
        y = 30;
        for (const std::string& line : *right_lines) {
            blit_top_right(font_small, line, COLORS::BLACK, {w - 40, y});
            y += 30;
        }
    }
}

void UIRenderer::draw_feedback(const std::string& text, Color color) {
    SDL_Surface* image = font_medium.render(text, color);
    const Point centre{settings.SCREEN_WIDTH / 2, settings.SCREEN_HEIGHT - 52};
    const int text_w = image != nullptr ? image->w : 0;
    const int text_h = image != nullptr ? image->h : font_medium.size_text(text).h;
    const Rect text_rect = Rect::centered_at(centre, text_w, text_h);
    draw_panel(screen, text_rect.inflated(36, 20), COLORS::WHITE, color, 14, 3);
    if (image != nullptr) {
        blit_text_image(image, screen, text_rect.x, text_rect.y);
    }
}

void UIRenderer::draw_completion(int veil_alpha, std::string_view title_text, int title_y,
                                 const std::vector<std::string>& lines, int first_line_y,
                                 std::string_view bottom, int bottom_y) {
    const int w = settings.SCREEN_WIDTH;
    blend_white_veil(screen, w, settings.SCREEN_HEIGHT, veil_alpha);
    blit_centered(font_large, title_text, COLORS::SUCCESS, {w / 2, title_y});
    int y = first_line_y;
    for (const std::string& line : lines) {
        blit_centered(font_medium, line, COLORS::BLACK, {w / 2, y});
        y += 42;
    }
    blit_centered(font_small, bottom, COLORS::DARK_GRAY, {w / 2, bottom_y});
}

void UIRenderer::draw_level_complete(const std::vector<std::string>& summary_lines,
                                     bool is_last_level) {
    const int half_h = settings.SCREEN_HEIGHT / 2;
    draw_completion(215, text("complete"), half_h - 80, summary_lines, half_h - 20,
                    text(is_last_level ? "press_space" : "next_level"), half_h + 110);
}

void UIRenderer::draw_game_complete(const std::vector<std::string>& summary_lines) {
    const int half_h = settings.SCREEN_HEIGHT / 2;
    draw_completion(225, text("all_complete"), half_h - 70, summary_lines, half_h - 10,
                    text("menu"), half_h + 115);
}

void UIRenderer::draw_license(int scroll_offset) {
    const int w = settings.SCREEN_WIDTH;
    const int h = settings.SCREEN_HEIGHT;
    blit_centered(font_large, text("license_title"), COLORS::BLACK, {w / 2, 54});

    // The pitch is fixed at 24 px whatever the font; lines outside the window are skipped.
    // 64-bit arithmetic: the offset has no upper bound.
    long long y = 110 - 24LL * scroll_offset;
    const std::string_view body = license_text();
    std::size_t start = 0;
    while (start < body.size()) {
        // Lines as std::getline gives them: each ends at a line feed, and a final line feed
        // starts no further line.
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view line = body.substr(start, end - start);
        if (y >= 80 && y <= h - 60) {
            blit_top_left(font_small, line.empty() ? std::string_view(" ") : line, COLORS::BLACK,
                          {42, static_cast<int>(y)});
        }
        y += 24;
        start = end + 1;
    }
    blit_centered(font_small, text("press_esc"), COLORS::DARK_GRAY, {w / 2, h - 26});
}

} // namespace romika
