// The browser overlay: the game's texts, menus and dialogs handed to the hosting page as a
// JSON state record, and the page's action words applied to the game.
#pragma once

#include "multi_select_engine.hpp"
#include "platform_utils.hpp"
#include "ui.hpp"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace romika {

class MultiSelectGame;

// ---- JSON -----------------------------------------------------------------------------------

// A JSON value whose objects keep their members in the order they were added.
struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, JsonArray, JsonObject>
        value;

    JsonValue() : value(nullptr) {}
    JsonValue(std::nullptr_t) : value(nullptr) {}
    JsonValue(bool b) : value(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T n) : value(static_cast<std::int64_t>(n)) {}
    JsonValue(double d) : value(d) {}
    JsonValue(std::string s) : value(std::move(s)) {}
    JsonValue(std::string_view s) : value(std::string(s)) {}
    JsonValue(const char* s) : value(std::string(s != nullptr ? s : "")) {}
    JsonValue(JsonArray a) : value(std::move(a)) {}
    JsonValue(JsonObject o) : value(std::move(o)) {}
};

// One line of JSON text: ", " and ": " as separators, no other whitespace; strings in pure
// ASCII with \uXXXX escapes (surrogate pairs above U+FFFF; each byte that is not valid UTF-8
// becomes \ufffd); fractional numbers in the shortest form that reads back as the same double,
// independent of the C locale; NaN and infinities, which JSON cannot express, as null.
std::string encode_json(const JsonValue& value);

// A double as JavaScript's String(number) writes it: 2 -> "2", 1.5 -> "1.5", 1e21 -> "1e+21".
std::string js_number_text(double value);

// ---- Overlay records ------------------------------------------------------------------------

struct HudRecord {
    std::vector<std::string> left_lines;
    std::string center_line;
    std::vector<std::string> right_lines;

    friend bool operator==(const HudRecord&, const HudRecord&) = default;
};

struct ModalRecord {
    std::string modalKicker;
    std::string modalTitle;
    std::string modalBody;
    std::vector<std::string> modalLines;
    std::string primaryAction;
    std::string primaryLabel;
    std::string secondaryAction; // empty: no second button
    std::string secondaryLabel;

    friend bool operator==(const ModalRecord&, const ModalRecord&) = default;
};

// What the capturing renderer saw in the frame being drawn.
struct OverlayCapture {
    std::optional<HudRecord> hud;
    std::string toast;
    std::optional<ModalRecord> modal;
};

// The state record handed to the page, in the order its JSON text lists the members.
struct OverlayPayload {
    bool menuVisible = false;
    bool hudVisible = false;
    bool modalVisible = false;
    bool blockPointer = false;
    std::vector<std::string> leftLines;
    std::vector<std::string> rightLines;
    std::string centerLine;
    std::vector<WebContentBlock> contentBlocks;
    std::string toastText;
    std::string modalKicker;
    std::string modalTitle;
    std::string modalBody;
    std::vector<std::string> modalLines;
    std::string primaryAction;
    std::string primaryLabel;
    std::string secondaryAction;
    std::string secondaryLabel;
};

// Text conversion: an absent value becomes the empty text.
std::string _safe_text(const std::optional<std::string>& value);
std::string _safe_text(const std::string& value);
std::string _safe_text(std::string_view value);
std::string _safe_text(const char* value);
template <std::integral T>
requires(!std::same_as<T, bool>) std::string _safe_text(T value) {
    return std::to_string(value);
}

template <typename... Args> void _noop(Args&&...) {}

ModalRecord _capture_level_complete(const std::vector<std::string>& lines);
ModalRecord _capture_game_complete(const std::vector<std::string>& lines);
ModalRecord _capture_license();

// The payload of `game` in its current state from this frame's capture.
OverlayPayload _build_payload(const MultiSelectGame& game, const OverlayCapture& capture);
// The same with the game's installed capture, or an empty one when there is no overlay.
OverlayPayload _build_payload(const MultiSelectGame& game);

JsonValue content_block_to_json(const WebContentBlock& block);
JsonValue payload_to_json(const OverlayPayload& payload);

// ---- Page bridge ----------------------------------------------------------------------------

class BrowserOverlayBridge {
  public:
    // The JSON text last handed to the page; absent until the first hand-over.
    std::optional<std::string> _cache;

    // The page bridge when the page has published it, else null. Looked up on every call.
    PageHost* _bridge() const;
    void focus() const;
    // One pending action word, or absent for none (JavaScript's falsy values included).
    std::optional<std::string> consume_action() const;
    // Hands the payload's JSON text to the page when it differs from the last one handed over.
    void sync(const OverlayPayload& payload);
};

// The text form of what the page's consumeAction returned; absent for falsy values.
std::optional<std::string> _action_text(const PageValue& value);

// ---- Installation and page actions ----------------------------------------------------------

// The renderer the overlay puts in place of the game's: draws nothing, records the screen's
// texts in the capture instead.
class CapturingRenderer : public UIRenderer {
  public:
    CapturingRenderer(UIRenderer&& base, std::shared_ptr<OverlayCapture> capture);

    void draw_menu() override;
    void draw_top_bar(
        const std::vector<std::string>& left_lines,
        const std::optional<std::string>& center_line = std::nullopt,
        const std::optional<std::vector<std::string>>& right_lines = std::nullopt) override;
    void draw_feedback(const std::string& text, Color color) override;
    void draw_level_complete(const std::vector<std::string>& summary_lines,
                             bool is_last_level) override;
    void draw_game_complete(const std::vector<std::string>& summary_lines) override;
    void draw_license(int scroll_offset = 0) override;

  private:
    std::shared_ptr<OverlayCapture> capture_;
};

// The installed overlay: takes one page action before the game's update, renews the capture
// before its drawing and hands the payload over after it.
class WebDomOverlay : public FrameWrapper {
  public:
    WebDomOverlay() : capture(std::make_shared<OverlayCapture>()) {}

    void update(MultiSelectGame& game, const std::function<void()>& own) override;
    void draw(MultiSelectGame& game, const std::function<void()>& own) override;

    BrowserOverlayBridge bridge;
    std::shared_ptr<OverlayCapture> capture; // shared with the capturing renderer

  private:
    OverlayCapture shown_capture_; // what the frame on show captured, while one is drawn
};

// Installs the overlay on a constructed game in the web flavour; returns the game untouched
// on the desktop. Installing twice keeps the first overlay.
MultiSelectGame& apply_web_dom_overlay(MultiSelectGame& game);

// The installed overlay's parts, or null when the game has none.
WebDomOverlay* web_dom_overlay(MultiSelectGame& game);
const WebDomOverlay* web_dom_overlay(const MultiSelectGame& game);
OverlayCapture* overlay_capture(MultiSelectGame& game);

void _handle_action(MultiSelectGame& game, const std::optional<std::string>& action,
                    const BrowserOverlayBridge& bridge);
void _reset_start_fields(MultiSelectGame& game);
void _go_menu(MultiSelectGame& game);
void _advance_level(MultiSelectGame& game);

} // namespace romika
