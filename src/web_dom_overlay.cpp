#include "web_dom_overlay.hpp"

#include "multi_select_engine.hpp"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace romika {

// ---- JSON -----------------------------------------------------------------------------------

namespace {

void append_hex4(std::string& out, unsigned unit) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += HEX[(unit >> shift) & 0xF];
    }
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes one UTF-8 sequence at `pos`. Returns the code point and advances `pos`, or returns
// nothing (and leaves `pos`) when the byte there does not start a well-formed sequence:
// overlong forms, surrogates and values above U+10FFFF are not well-formed.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        return std::nullopt;
    }
    const unsigned char second = byte(pos + 1);
    if (second < low || second > high) {
        return std::nullopt;
    }
    cp = (cp << 6) | (second & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte(pos + i))) {
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return cp;
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::optional<char32_t> decoded = decode_utf8(text, pos);
        if (!decoded) {
            // A stray byte: the replacement character keeps the output valid JSON.
            append_hex4(out, 0xFFFD);
            ++pos;
            continue;
        }
        const char32_t cp = *decoded;
        switch (cp) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        default:
            if (cp >= 32 && cp <= 126) {
                out += static_cast<char>(cp);
            } else if (cp <= 0xFFFF) {
                append_hex4(out, static_cast<unsigned>(cp));
            } else {
                const unsigned v = static_cast<unsigned>(cp) - 0x10000;
                append_hex4(out, 0xD800 + (v >> 10));
                append_hex4(out, 0xDC00 + (v & 0x3FF));
            }
        }
    }
    out += '"';
}

// printf writes the decimal point of the C locale; the page needs a '.'.
std::string with_dot(std::string text) {
    const char* point = std::localeconv()->decimal_point;
    const std::size_t length = point != nullptr ? std::strlen(point) : 0;
    if (length == 0 || (length == 1 && point[0] == '.')) {
        return text;
    }
    const std::size_t at = text.find(point);
    if (at != std::string::npos) {
        text.replace(at, length, ".");
    }
    return text;
}

// The fewest significant digits (1 to 17) that read back as `value`, printed with `format`
// (which takes a precision). strtod reads in the same locale as snprintf wrote.
std::string shortest_printf(double value, const char* format, int offset) {
    char buffer[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, format, digits - offset, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    std::string text = with_dot(shortest_printf(value, "%.*g", 0));
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0"; // a float stays recognisable as one, as 1.0 rather than 1
    }
    out += text;
}

void append_value(std::string& out, const JsonValue& json) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, double>) {
                append_double(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                append_string(out, v);
            } else if constexpr (std::is_same_v<T, JsonArray>) {
                out += '[';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) {
                        out += ", ";
                    }
                    append_value(out, v[i]);
                }
                out += ']';
            } else {
                out += '{';
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) {
                        out += ", ";
                    }
                    append_string(out, v[i].first);
                    out += ": ";
                    append_value(out, v[i].second);
                }
                out += '}';
            }
        },
        json.value);
}

} // namespace

std::string encode_json(const JsonValue& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string js_number_text(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return "0"; // -0 included
    }
    // Shortest digits in exponent form: d[.ddd]e±x, whatever the locale's decimal point.
    const std::string raw = shortest_printf(std::fabs(value), "%.*e", 1);
    const std::size_t e_at = raw.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e_at; ++i) {
        if (raw[i] >= '0' && raw[i] <= '9') {
            digits += raw[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int k = static_cast<int>(digits.size());
    const int n = std::atoi(raw.c_str() + e_at + 1) + 1; // the decimal point follows n digits

    std::string text = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        text += digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        text += digits.substr(0, static_cast<std::size_t>(n)) + "." +
                digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        text += digits.substr(0, 1);
        if (k > 1) {
            text += "." + digits.substr(1);
        }
        text += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return text;
}

// ---- Overlay records ------------------------------------------------------------------------

std::string _safe_text(const std::optional<std::string>& value) {
    return value.value_or("");
}
std::string _safe_text(const std::string& value) {
    return value;
}
std::string _safe_text(std::string_view value) {
    return std::string(value);
}
std::string _safe_text(const char* value) {
    return value != nullptr ? value : "";
}

namespace {

std::vector<std::string> safe_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        out.push_back(_safe_text(line));
    }
    return out;
}

bool is_active_state(std::string_view state) {
    return state != GAME_STATES::MENU && state != GAME_STATES::LEVEL_COMPLETE &&
           state != GAME_STATES::GAME_COMPLETE && state != GAME_STATES::LICENSE;
}

JsonValue lines_to_json(const std::vector<std::string>& lines) {
    JsonArray array;
    array.reserve(lines.size());
    for (const std::string& line : lines) {
        array.emplace_back(line);
    }
    return array;
}

JsonValue style_to_json(const StyleValue& value) {
    return std::visit(
        [](const auto& v) -> JsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int> || std::is_same_v<T, double> ||
                          std::is_same_v<T, std::string>) {
                return JsonValue(v);
            } else if constexpr (std::is_same_v<T, Color>) {
                return JsonArray{JsonValue(v.r), JsonValue(v.g), JsonValue(v.b)};
            } else {
                JsonArray array;
                for (int part : v) {
                    array.emplace_back(part);
                }
                return array;
            }
        },
        value);
}

} // namespace

ModalRecord _capture_level_complete(const std::vector<std::string>& lines) {
    return ModalRecord{"ROUND CLEAR",
                       "단계를 마쳤습니다",
                       "다음 단계 버튼이나 스페이스바로 계속 진행할 수 있습니다.",
                       safe_lines(lines),
                       "next",
                       "다음 단계",
                       "menu",
                       "메인으로"};
}

ModalRecord _capture_game_complete(const std::vector<std::string>& lines) {
    return ModalRecord{"COMPLETE",
                       "모든 단계를 마쳤습니다",
                       "메인으로 돌아가면 다시 처음부터 시작할 수 있습니다.",
                       safe_lines(lines),
                       "menu",
                       "메인으로",
                       "",
                       ""};
}

ModalRecord _capture_license() {
    return ModalRecord{
        "GUIDE", "게임 안내", "메인으로 돌아가기 버튼이나 Esc 키로 빠져나올 수 있습니다.",
        {},      "menu",      "메인으로",
        "",      ""};
}

OverlayPayload _build_payload(const MultiSelectGame& game, const OverlayCapture& capture) {
    const std::string_view state = game.state;
    const bool active = is_active_state(state);

    std::optional<ModalRecord> modal = capture.modal;
    if (!modal) {
        if (state == GAME_STATES::LICENSE) {
            modal = _capture_license();
        } else if (state == GAME_STATES::GAME_COMPLETE) {
            modal = _capture_game_complete({});
        } else if (state == GAME_STATES::LEVEL_COMPLETE) {
            modal = _capture_level_complete({});
        }
    }
    const HudRecord hud = capture.hud.value_or(HudRecord{});

    std::vector<WebContentBlock> blocks;
    if (active) {
        try {
            blocks = game._build_web_content_blocks();
        } catch (...) {
            blocks.clear(); // the page then shows the board without its texts
        }
    }

    OverlayPayload payload;
    payload.menuVisible = state == GAME_STATES::MENU;
    payload.hudVisible = active;
    payload.modalVisible = modal.has_value();
    payload.blockPointer = payload.menuVisible || modal.has_value();
    payload.leftLines = safe_lines(hud.left_lines);
    payload.rightLines = safe_lines(hud.right_lines);
    payload.centerLine = _safe_text(hud.center_line);
    payload.contentBlocks = std::move(blocks);
    payload.toastText = active ? _safe_text(capture.toast) : std::string();
    if (modal) {
        payload.modalKicker = modal->modalKicker;
        payload.modalTitle = modal->modalTitle;
        payload.modalBody = modal->modalBody;
        payload.modalLines = safe_lines(modal->modalLines);
        payload.primaryAction = modal->primaryAction;
        payload.primaryLabel = modal->primaryLabel;
        payload.secondaryAction = modal->secondaryAction;
        payload.secondaryLabel = modal->secondaryLabel;
    }
    return payload;
}

OverlayPayload _build_payload(const MultiSelectGame& game) {
    const WebDomOverlay* overlay = web_dom_overlay(game);
    if (overlay != nullptr && overlay->capture) {
        return _build_payload(game, *overlay->capture);
    }
    return _build_payload(game, OverlayCapture{});
}

JsonValue content_block_to_json(const WebContentBlock& block) {
    JsonObject object{
        {"x", block.x}, {"y", block.y}, {"w", block.w}, {"h", block.h}, {"text", block.text}};
    for (const auto& [key, value] : block.style) {
        object.emplace_back(key, style_to_json(value));
    }
    return object;
}

JsonValue payload_to_json(const OverlayPayload& payload) {
    JsonArray blocks;
    blocks.reserve(payload.contentBlocks.size());
    for (const WebContentBlock& block : payload.contentBlocks) {
        blocks.push_back(content_block_to_json(block));
    }
    return JsonObject{{"menuVisible", payload.menuVisible},
                      {"hudVisible", payload.hudVisible},
                      {"modalVisible", payload.modalVisible},
                      {"blockPointer", payload.blockPointer},
                      {"leftLines", lines_to_json(payload.leftLines)},
                      {"rightLines", lines_to_json(payload.rightLines)},
                      {"centerLine", payload.centerLine},
                      {"contentBlocks", std::move(blocks)},
                      {"toastText", payload.toastText},
                      {"modalKicker", payload.modalKicker},
                      {"modalTitle", payload.modalTitle},
                      {"modalBody", payload.modalBody},
                      {"modalLines", lines_to_json(payload.modalLines)},
                      {"primaryAction", payload.primaryAction},
                      {"primaryLabel", payload.primaryLabel},
                      {"secondaryAction", payload.secondaryAction},
                      {"secondaryLabel", payload.secondaryLabel}};
}

// ---- Page bridge ----------------------------------------------------------------------------

std::optional<std::string> _action_text(const PageValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? std::optional<std::string>("true") : std::nullopt;
            } else if constexpr (std::is_same_v<T, double>) {
                // 0, -0 and NaN are falsy on the page's side too.
                if (v == 0 || std::isnan(v)) {
                    return std::nullopt;
                }
                return js_number_text(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v.empty() ? std::nullopt : std::optional<std::string>(v);
            } else {
                return std::nullopt; // undefined, null
            }
        },
        value);
}

PageHost* BrowserOverlayBridge::_bridge() const {
    try {
        PageHost& host = page_host();
        return host.has_bridge() ? &host : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void BrowserOverlayBridge::focus() const {
    if (PageHost* page = _bridge()) {
        try {
            page->focus_canvas();
        } catch (...) {
            // The page keeps its focus; the game carries on.
        }
    }
}

std::optional<std::string> BrowserOverlayBridge::consume_action() const {
    PageHost* page = _bridge();
    if (page == nullptr) {
        return std::nullopt;
    }
    try {
        const std::optional<PageValue> result = page->consume_action();
        return result ? _action_text(*result) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

void BrowserOverlayBridge::sync(const OverlayPayload& payload) {
    PageHost* page = _bridge();
    if (page == nullptr) {
        return;
    }
    std::string text = encode_json(payload_to_json(payload));
    if (_cache && *_cache == text) {
        return;
    }
    // Cached before the call, so a text the page failed to take is not pressed on it again.
    _cache = text;
    try {
        page->set_state(*_cache);
    } catch (...) {
        // Ignored: the next changed payload is offered as usual.
    }
}

// ---- Capturing renderer ---------------------------------------------------------------------

CapturingRenderer::CapturingRenderer(UIRenderer&& base, std::shared_ptr<OverlayCapture> capture)
    : UIRenderer(std::move(base)), capture_(std::move(capture)) {}

void CapturingRenderer::draw_menu() {
    _noop();
}

void CapturingRenderer::draw_top_bar(const std::vector<std::string>& left_lines,
                                     const std::optional<std::string>& center_line,
                                     const std::optional<std::vector<std::string>>& right_lines) {
    capture_->hud = HudRecord{left_lines, _safe_text(center_line),
                              right_lines.value_or(std::vector<std::string>{})};
}

void CapturingRenderer::draw_feedback(const std::string& text, Color color) {
    _noop(color);
    capture_->toast = _safe_text(text);
}

void CapturingRenderer::draw_level_complete(const std::vector<std::string>& summary_lines,
                                            bool is_last_level) {
    _noop(is_last_level);
    capture_->modal = _capture_level_complete(summary_lines);
}

void CapturingRenderer::draw_game_complete(const std::vector<std::string>& summary_lines) {
    capture_->modal = _capture_game_complete(summary_lines);
}

void CapturingRenderer::draw_license(int scroll_offset) {
    _noop(scroll_offset);
    capture_->modal = _capture_license();
}

// ---- Installation ---------------------------------------------------------------------------

void WebDomOverlay::update(MultiSelectGame& game, const std::function<void()>& own) {
    _handle_action(game, bridge.consume_action(), bridge);
    own();
}

void WebDomOverlay::draw(MultiSelectGame& game, const std::function<void()>& own) {
    // An unchanged frame is not drawn again: then the texts captured when it was drawn stand.
    shown_capture_ = std::move(*capture);
    *capture = OverlayCapture{};
    own();
    if (!game.last_frame_drawn()) {
        *capture = std::move(shown_capture_);
        // The record comes from the state and what drawing captured; the state is part of
        // what makes a frame new, so the page already has this record.
        if (bridge._cache) {
            return;
        }
    }
    bridge.sync(_build_payload(game, *capture));
}

MultiSelectGame& apply_web_dom_overlay(MultiSelectGame& game) {
    if (!game.is_web_platform() || web_dom_overlay(game) != nullptr) {
        return game;
    }
    auto overlay = std::make_unique<WebDomOverlay>();
    if (game.ui_renderer) {
        game.ui_renderer =
            std::make_unique<CapturingRenderer>(std::move(*game.ui_renderer), overlay->capture);
    }
    game.set_frame_wrapper(std::move(overlay));
    return game;
}

WebDomOverlay* web_dom_overlay(MultiSelectGame& game) {
    return dynamic_cast<WebDomOverlay*>(game.frame_wrapper());
}

const WebDomOverlay* web_dom_overlay(const MultiSelectGame& game) {
    return dynamic_cast<const WebDomOverlay*>(game.frame_wrapper());
}

OverlayCapture* overlay_capture(MultiSelectGame& game) {
    WebDomOverlay* overlay = web_dom_overlay(game);
    return overlay != nullptr ? overlay->capture.get() : nullptr;
}

// ---- Page actions ---------------------------------------------------------------------------

void _reset_start_fields(MultiSelectGame& game) {
    game.license_scroll_offset = 0;
    game.summary_lines.clear();
    game.feedback_text.clear();
    game.feedback_timer = 0;
}

void _go_menu(MultiSelectGame& game) {
    if (game.state != GAME_STATES::MENU && game.state != GAME_STATES::GAME_COMPLETE) {
        try {
            game._finish_session("stopped");
        } catch (...) {
            // The menu is shown all the same.
        }
    }
    game.license_scroll_offset = 0;
    game.feedback_text.clear();
    game.feedback_timer = 0;
    game.summary_lines.clear();
    game.state = GAME_STATES::MENU;
}

void _advance_level(MultiSelectGame& game) {
    game.level_manager.next_level();
    game.start_level(game.level_manager.current_level);
}

void _handle_action(MultiSelectGame& game, const std::optional<std::string>& action,
                    const BrowserOverlayBridge& bridge) {
    if (!action) {
        return;
    }
    const std::string_view state = game.state;
    if (*action == "start" && state == GAME_STATES::MENU) {
        _reset_start_fields(game);
        game._start_new_game();
    } else if (*action == "next" && state == GAME_STATES::LEVEL_COMPLETE) {
        _advance_level(game);
    } else if (*action == "menu" &&
               (state == GAME_STATES::LEVEL_COMPLETE || state == GAME_STATES::GAME_COMPLETE ||
                state == GAME_STATES::LICENSE)) {
        _go_menu(game);
    } else {
        return; // not for this state: dropped, and the canvas keeps no new focus
    }
    bridge.focus();
}

} // namespace romika
