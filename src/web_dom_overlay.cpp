#include "web_dom_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace romika {

// ---- The state record -----------------------------------------------------------------------

std::string _safe_text(const std::optional<std::string>& value) {
    return value.value_or("");
}

std::string _safe_text(std::string_view value) {
    return std::string(value);
}

namespace {

// The board's screens, where the header, the blocks and the feedback box are shown.
bool is_active_screen(Screen screen) {
    return screen == Screen::playing || screen == Screen::feedback;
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

OverlayPayload _build_payload(const MultiSelectGame& game, const OverlayCapture& capture) {
    const Screen screen = game.state().screen;
    const bool active = is_active_screen(screen);

    // A dialog's screen always has its dialog, even when the frame captured none.
    std::optional<ModalRecord> modal = capture.modal;
    if (!modal) {
        modal = _capture_dialog(screen, {});
    }
    const HudRecord hud = capture.hud.value_or(HudRecord{});

    OverlayPayload payload;
    payload.menuVisible = screen == Screen::menu;
    payload.hudVisible = active;
    payload.modalVisible = modal.has_value();
    payload.blockPointer = payload.menuVisible || modal.has_value();
    payload.leftLines = hud.left_lines;
    payload.rightLines = hud.right_lines;
    payload.centerLine = hud.center_line;
    if (active) {
        payload.contentBlocks = capture.blocks;
        payload.toastText = capture.toast;
    }
    if (modal) {
        payload.modalKicker = modal->modalKicker;
        payload.modalTitle = modal->modalTitle;
        payload.modalBody = modal->modalBody;
        payload.modalLines = modal->modalLines;
        payload.primaryAction = modal->primaryAction;
        payload.primaryLabel = modal->primaryLabel;
        payload.secondaryAction = modal->secondaryAction;
        payload.secondaryLabel = modal->secondaryLabel;
    }
    return payload;
}

OverlayPayload _build_payload(const MultiSelectGame& game) {
    if (const WebRenderer* renderer = web_renderer_of(game)) {
        return _build_payload(game, renderer->capture());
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
    // In the order of PAYLOAD_FIELDS, whose names are the members'.
    JsonValue values[] = {payload.menuVisible,
                          payload.hudVisible,
                          payload.modalVisible,
                          payload.blockPointer,
                          lines_to_json(payload.leftLines),
                          lines_to_json(payload.rightLines),
                          payload.centerLine,
                          std::move(blocks),
                          payload.toastText,
                          payload.modalKicker,
                          payload.modalTitle,
                          payload.modalBody,
                          lines_to_json(payload.modalLines),
                          payload.primaryAction,
                          payload.primaryLabel,
                          payload.secondaryAction,
                          payload.secondaryLabel};
    static_assert(std::size(values) == PAYLOAD_FIELDS.size());
    JsonObject object;
    object.reserve(PAYLOAD_FIELDS.size());
    for (std::size_t i = 0; i < PAYLOAD_FIELDS.size(); ++i) {
        object.emplace_back(std::string(PAYLOAD_FIELDS[i].name), std::move(values[i]));
    }
    return object;
}

namespace {

std::string_view field_kind_word(FieldKind kind) {
    switch (kind) {
    case FieldKind::flag:
        return "flag";
    case FieldKind::lines:
        return "lines";
    case FieldKind::text:
        return "text";
    case FieldKind::blocks:
        return "blocks";
    }
    return "text";
}

} // namespace

std::string page_table_json(const LanguageManager& lang) {
    JsonObject tones;
    for (const FeedbackKind& kind : FEEDBACK_KINDS) {
        tones.emplace_back(std::string(lang.get_text(kind.key)),
                           kind.color == COLORS::ERROR ? "error" : "success");
    }
    JsonArray fields;
    for (const PayloadField& field : PAYLOAD_FIELDS) {
        fields.push_back(JsonObject{{"name", std::string(field.name)},
                                    {"kind", std::string(field_kind_word(field.kind))}});
    }
    const JsonObject actions{{"start", std::string(PAGE_ACTIONS::START)},
                             {"next", std::string(PAGE_ACTIONS::NEXT)},
                             {"menu", std::string(PAGE_ACTIONS::MENU)}};
    JsonObject touch;
    for (const TouchWords& words : DIALOG_TOUCH_WORDS) {
        touch.emplace_back(std::string(words.keys), std::string(words.touch));
    }
    return encode_json(JsonObject{{"actions", actions},
                                  {"toastTones", std::move(tones)},
                                  {"fields", std::move(fields)},
                                  {"guideKicker", std::string(GUIDE_KICKER)},
                                  {"touchTexts", std::move(touch)}});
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
        return page_ != nullptr && page_->has_bridge() ? page_ : nullptr;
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
    _cache = std::move(text);
    try {
        page->set_state(*_cache);
    } catch (...) {
        // Ignored: the next changed payload is offered as usual.
    }
}

// ---- Installation and page actions ----------------------------------------------------------

std::optional<Command> command_from_action(std::string_view word) {
    if (word == PAGE_ACTIONS::START) {
        return Command::of(Command::Kind::page_start);
    }
    if (word == PAGE_ACTIONS::NEXT) {
        return Command::of(Command::Kind::page_next);
    }
    if (word == PAGE_ACTIONS::MENU) {
        return Command::of(Command::Kind::page_menu);
    }
    return std::nullopt;
}

namespace {

// Whether the page's last press was a finger's: a button tapped starts a game as a tap on the
// canvas would (without the focus ring).
bool last_press_was_touch(PageHost* page) {
    if (page == nullptr) {
        return false;
    }
    try {
        const std::optional<CanvasMetrics> metrics = page->canvas_metrics();
        return metrics && metrics->touchPress && *metrics->touchPress > 0;
    } catch (...) {
        return false;
    }
}

} // namespace

void _handle_action(MultiSelectGame& game, const std::optional<std::string>& action,
                    const BrowserOverlayBridge& bridge) {
    if (!action) {
        return;
    }
    std::optional<Command> command = command_from_action(*action);
    if (command) {
        command->touch = last_press_was_touch(game.page());
    }
    // A word not for this screen is dropped, and the canvas gets no new focus.
    if (command && game.apply(*command) == Outcome::applied) {
        bridge.focus();
    }
}

ScreenSize web_screen_for_viewport(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
        return {1440, 900};
    }
    if (width >= height) {
        if (height >= LOW_VIEWPORT_HEIGHT) {
            return {1440, 900};
        }
        // Shown at the viewport's height over 540: 0.72 on a phone 390 high, where a key is
        // 84 CSS pixels tall and a label 35; 0.74 at 200 % zoom on a laptop, half as large
        // again as the wide screen there. At least 860 wide, for the column beside the keys
        // (a squarer viewport shows the screen with bands), at most as wide as the desktop's.
        const double w = width * LOW_SCREEN_HEIGHT / height;
        return {static_cast<int>(std::lround(std::clamp(w, 860.0, 1440.0))), LOW_SCREEN_HEIGHT};
    }
    // The scale the screen is shown at: 0.64 on a phone, up to 0.75 on a tablet. At 0.64 a
    // key of a 360-pixel-wide phone is 100 CSS pixels wide and a label of 49 pixels 31;
    // at 0.75 the texts of a tablet keep 22 pixels and more.
    const double scale = std::clamp(width / 1024.0, 0.64, 0.75);
    const int w = std::clamp(static_cast<int>(std::lround(width / scale)), 480, 1440);
    // At most three times as tall as wide (the tallest phones are 2.6): a sliver of a
    // window, as a browser may report mid-animation, must not ask for a screen of megapixels.
    const double h = std::min(w * height / width, 3.0 * w);
    return {w, std::max(static_cast<int>(std::lround(h)), w + 1)};
}

std::string page_frame_json(const Settings& settings, int grid_columns) {
    const BoardLayout layout = compute_board_layout(settings, static_cast<int>(KEYPAD.size()),
                                                    grid_columns, WEB_GAME_RULES.low_board);
    const auto rect = [](const Rect& r) {
        return JsonObject{{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
    };
    const BoardShape shape = board_shape(settings.SCREEN_WIDTH, settings.SCREEN_HEIGHT);
    return encode_json(JsonObject{{"shape", std::string(board_shape_word(shape))},
                                  {"header", rect(layout.header_rect)}});
}

void WebDomOverlay::follow_viewport(MultiSelectGame& game) {
    if (page_ == nullptr) {
        return;
    }
    std::optional<CanvasMetrics> metrics;
    try {
        metrics = page_->canvas_metrics();
    } catch (...) {
        return;
    }
    if (!metrics || !metrics->viewportWidth || !metrics->viewportHeight) {
        return;
    }
    // The reader's text size: a default font size twice the usual one lays the game out as
    // for a window half as large, so that every text can be twice as large.
    double text_scale = metrics->textScale.value_or(1.0);
    text_scale = std::isfinite(text_scale) ? std::clamp(text_scale, 1.0, 3.0) : 1.0;
    const double w = *metrics->viewportWidth / text_scale;
    const double h = *metrics->viewportHeight / text_scale;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
        return;
    }
    const ScreenSize wanted = web_screen_for_viewport(w, h);
    const Settings& now = game.settings();
    const BoardShape shape = board_shape(wanted.width, wanted.height);
    if (shape != board_shape(now.SCREEN_WIDTH, now.SCREEN_HEIGHT)) {
        game.set_screen_size(wanted);
        return;
    }
    // A low screen follows the viewport's shape, but not every sliver of it (a browser's bar
    // coming and going): within 2 % the page shows the screen with thin bands.
    if (shape == BoardShape::low &&
        std::abs(wanted.width - now.SCREEN_WIDTH) * 50 > now.SCREEN_WIDTH) {
        game.set_screen_size(wanted);
    }
}

void WebDomOverlay::before_update(MultiSelectGame& game) {
    follow_viewport(game);
    const std::optional<std::string> action = bridge.consume_action();
    took_action_ = action.has_value();
    _handle_action(game, action, bridge);
}

bool WebDomOverlay::wants_frames() const {
    return !bridge._cache || took_action_;
}

void WebDomOverlay::after_draw(MultiSelectGame& game, bool drawn) {
    // A frame left out shows what the page already has, unless the page has had nothing yet
    // (its bridge may appear late).
    if (!drawn && bridge._cache) {
        return;
    }
    bridge.sync(_build_payload(game));
}

EngineOptions web_engine_options(EngineOptions options, PageHost& page) {
    options.page = &page;
    options.renderer = [](const LanguageManager& lang, const Settings& settings,
                          const FontLookup& fonts) -> std::unique_ptr<UIRenderer> {
        return std::make_unique<WebRenderer>(lang, settings, fonts);
    };
    options.resizable_window = false; // the page sizes the canvas
    options.rules = WEB_GAME_RULES;
    return options;
}

const WebRenderer* web_renderer_of(const MultiSelectGame& game) {
    return dynamic_cast<const WebRenderer*>(game.ui_renderer.get());
}

WebDomOverlay* apply_web_dom_overlay(MultiSelectGame& game) {
    if (web_renderer_of(game) == nullptr || game.page() == nullptr ||
        game.frame_observer() != nullptr) {
        return nullptr;
    }
    auto overlay = std::make_unique<WebDomOverlay>(game.page());
    WebDomOverlay* result = overlay.get();
    game.set_frame_observer(std::move(overlay));
    return result;
}

} // namespace romika
