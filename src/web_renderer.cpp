/*
 * Splits a frame between the canvas and a record for the page. A frame starts in `draw_frame`,
 * which empties the shared `capture_` and then either stores a dialog over a plain background or
 * hands over to the base renderer. The overridden drawing methods put the texts they are given
 * into `capture_` and paint nothing. Prompt and key texts go through `_add_web_content_block`,
 * which appends, so the emptying has to come first.
 */
#include "web_renderer.hpp"

#include <cstdio>

namespace romika {

StyleValue _css_color(const StyleValue& value) {
    // The mask keeps two hex digits per component, so the result fits the 8 chars with its '#' and
    // terminator: 255, 128, 0 gives "#ff8000". Out-of-range values wrap instead of clamping: 256
    // becomes "00".
    auto hex = [](int r, int g, int b) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
        return std::string(text);
    };
    if (const Color* color = std::get_if<Color>(&value)) {
        return hex(color->r, color->g, color->b);
    }
    // A fourth component, such as an alpha, is dropped; a shorter sequence falls through and is
    // returned unchanged.
    if (const auto* parts = std::get_if<std::vector<int>>(&value); parts && parts->size() >= 3) {
        return hex((*parts)[0], (*parts)[1], (*parts)[2]);
    }
    return value;
}

ModalRecord _capture_level_complete(std::span<const std::string> lines) {
    // The fields are filled by position and nearly all are strings, so a swapped pair would still
    // compile: keep the order of `ModalRecord`. The lines are copied, so the record does not
    // depend on the caller's span.
    return ModalRecord{"ROUND CLEAR",
                       "단계를 마쳤습니다",
                       "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.",
                       {lines.begin(), lines.end()},
                       std::string(PAGE_ACTIONS::NEXT),
                       "다음 단계",
                       std::string(PAGE_ACTIONS::MENU),
                       "메인으로"};
}

ModalRecord _capture_game_complete(std::span<const std::string> lines) {
    return ModalRecord{"COMPLETE",
                       "모든 단계를 마쳤습니다",
                       "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.",
                       {lines.begin(), lines.end()},
                       std::string(PAGE_ACTIONS::MENU),
                       "메인으로",
                       "",
                       ""};
}

ModalRecord _capture_license() {
    return ModalRecord{std::string(GUIDE_KICKER),
                       "게임 안내",
                       "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
                       {},
                       std::string(PAGE_ACTIONS::MENU),
                       "메인으로",
                       "",
                       ""};
}

ModalRecord _capture_records() {
    return ModalRecord{"RECORDS",
                       "기록",
                       "처음 화면의 기록 보기 버튼으로 기록을 볼 수 있습니다.",
                       {},
                       std::string(PAGE_ACTIONS::MENU),
                       "메인으로",
                       "",
                       ""};
}

std::optional<ModalRecord> _capture_dialog(Screen screen, std::span<const std::string> lines) {
    switch (screen) {
    case Screen::level_complete:
        return _capture_level_complete(lines);
    case Screen::game_complete:
        return _capture_game_complete(lines);
    case Screen::license:
        // The dialog carries no guide text, so scrolling changes nothing on the page.
        return _capture_license();
    case Screen::records:
        return _capture_records();
    case Screen::menu:
    case Screen::playing:
    case Screen::feedback:
        return std::nullopt;
    }
    // Reached only by a value outside the cases above, which then counts as having no dialog.
    return std::nullopt;
}

void WebRenderer::draw_frame(DrawTarget& target, const FrameView& view) {
    capture_.hud.reset();
    capture_.toast.clear();
    capture_.modal = _capture_dialog(view.screen, view.summary_lines);
    capture_.blocks.clear();
    // The base renderer is skipped here, so a dialog's record has no header, toast or blocks
    // beside it.
    if (capture_.modal) {
        fill_surface(target, COLORS::BACKGROUND);
        return;
    }
    UIRenderer::draw_frame(target, view);
}

void WebRenderer::draw_menu(DrawTarget&) {
    // The page shows its own menu.
}

void WebRenderer::draw_top_bar(DrawTarget&, std::span<const std::string> left_lines,
                               std::string_view center_line,
                               std::span<const std::string> right_lines) {
    // Replaces the whole header record with copies, since spans and views do not own their text.
    capture_.hud = HudRecord{{left_lines.begin(), left_lines.end()},
                             std::string(center_line),
                             {right_lines.begin(), right_lines.end()}};
}

void WebRenderer::draw_feedback(DrawTarget&, std::string_view text, Color) {
    // The page has the box's colour from the text itself.
    capture_.toast.assign(text);
}

std::string_view WebRenderer::header_centre_line(const FrameView&) const {
    return lang->get_text("find_all");
}

void WebRenderer::draw_prompt_text(DrawTarget&, const Rect& rect, std::string_view prompt) {
    _add_web_content_block(rect, prompt,
                           {{"fontSize", settings.FONT_SIZE_MEDIUM},
                            {"fontWeight", 800},
                            {"color", COLORS::BLACK},
                            {"paddingX", 18},
                            {"paddingY", 8},
                            {"lineHeight", 1.2}});
}

void WebRenderer::draw_cell_label(DrawTarget&, const Rect& rect, std::string_view label) {
    // Tighter padding and line height than the prompt's.
    _add_web_content_block(rect, label,
                           {{"fontSize", settings.FONT_SIZE_MEDIUM},
                            {"fontWeight", 800},
                            {"color", COLORS::BLACK},
                            {"paddingX", 8},
                            {"paddingY", 6},
                            {"lineHeight", 1.1}});
}

void WebRenderer::_add_web_content_block(const Rect& rect, std::string_view text,
                                         std::vector<std::pair<std::string, StyleValue>> style) {
    // An empty text leaves no entry, so a position in `blocks` need not match a key's position on
    // the board.
    if (text.empty()) {
        return;
    }
    // `style` is this call's own copy, so it is changed in place and then moved into the block.
    // Only these three keys are converted: a `fontWeight` of 800 stays a number, and a colour
    // already given as a string passes through as it is.
    for (auto& [key, value] : style) {
        if (key == "color" || key == "bgColor" || key == "borderColor") {
            value = _css_color(value);
        }
    }
    capture_.blocks.push_back(
        WebContentBlock{rect.x, rect.y, rect.w, rect.h, std::string(text), std::move(style)});
}

} // namespace romika
