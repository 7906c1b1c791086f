// The browser overlay: the state record handed to the hosting page as JSON text whenever it
// changes, and the page's action words applied to the game.
#pragma once

#include "json_text.hpp"
#include "multi_select_engine.hpp"
#include "page_host.hpp"
#include "web_renderer.hpp"

#include <array>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

// ---- The state record -----------------------------------------------------------------------

// In the order its JSON text lists the members.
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

// The record's members, in the order its JSON text lists them, with the kind of value each
// holds: the page reads the record by this list (`page_table_json`).
enum class FieldKind { flag, lines, text, blocks };
struct PayloadField {
    std::string_view name;
    FieldKind kind;
};
inline constexpr std::array<PayloadField, 17> PAYLOAD_FIELDS = {{
    {"menuVisible", FieldKind::flag},
    {"hudVisible", FieldKind::flag},
    {"modalVisible", FieldKind::flag},
    {"blockPointer", FieldKind::flag},
    {"leftLines", FieldKind::lines},
    {"rightLines", FieldKind::lines},
    {"centerLine", FieldKind::text},
    {"contentBlocks", FieldKind::blocks},
    {"toastText", FieldKind::text},
    {"modalKicker", FieldKind::text},
    {"modalTitle", FieldKind::text},
    {"modalBody", FieldKind::text},
    {"modalLines", FieldKind::lines},
    {"primaryAction", FieldKind::text},
    {"primaryLabel", FieldKind::text},
    {"secondaryAction", FieldKind::text},
    {"secondaryLabel", FieldKind::text},
}};

// Text conversion: an absent value becomes the empty text.
std::string _safe_text(const std::optional<std::string>& value);
std::string _safe_text(std::string_view value);
template <std::integral T>
requires(!std::same_as<T, bool>) std::string _safe_text(T value) {
    return std::to_string(value);
}

// The record of `game` as its last drawn frame shows it, from what that frame captured.
OverlayPayload _build_payload(const MultiSelectGame& game, const OverlayCapture& capture);
// The same with the game's own capture (its web renderer's), or none for a desktop game.
OverlayPayload _build_payload(const MultiSelectGame& game);

JsonValue content_block_to_json(const WebContentBlock& block);
JsonValue payload_to_json(const OverlayPayload& payload);

// What the page reads of the game once, as JSON text: the action words its buttons send, the
// tone ("success" or "error") of each feedback text, the record's members with their kinds,
// and the guide dialog's kicker. The page keeps no list of its own of any of these.
std::string page_table_json(const LanguageManager& lang);

// ---- Page bridge ----------------------------------------------------------------------------

class BrowserOverlayBridge {
  public:
    explicit BrowserOverlayBridge(PageHost* page) : page_(page) {}

    // The JSON text last handed to the page; absent until the first hand-over.
    std::optional<std::string> _cache;

    // The page when it has published its bridge, else null. Looked up on every call.
    PageHost* _bridge() const;
    void focus() const;
    // One pending action word, or absent for none (JavaScript's falsy values included).
    std::optional<std::string> consume_action() const;
    // Hands the payload's JSON text to the page when it differs from the last one handed over.
    void sync(const OverlayPayload& payload);

  private:
    PageHost* page_;
};

// The text form of what the page's consumeAction returned; absent for falsy values.
std::optional<std::string> _action_text(const PageValue& value);

// ---- The web flavour ------------------------------------------------------------------------

// `options` with what the web build brings: the renderer that hands the texts to the page,
// the page itself (for pointer positions and the overlay), a window of fixed size, and the
// web's rules.
EngineOptions web_engine_options(EngineOptions options, PageHost& page);

// The web renderer of a game made with `web_engine_options`, else null.
const WebRenderer* web_renderer_of(const MultiSelectGame& game);

// ---- Installation and page actions ----------------------------------------------------------

// The game's logical screen for a browser viewport of `width` x `height` CSS pixels. A wide
// viewport keeps the 1440 x 900 of the desktop; an upright one (taller than wide) gets an
// upright screen of its shape, wide enough that the board's keys, shown at the scale that
// fits it into the viewport, stay large for a finger while the texts keep their sizes; at
// most three times as tall as wide.
ScreenSize web_screen_for_viewport(double width, double height);

// The page's action word as a command: "start", "next" and "menu"; nothing for other words.
std::optional<Command> command_from_action(std::string_view word);

// Installed on the game: takes one page action before the game's update, and hands the record
// over after a frame is drawn (or while the page has not had one yet).
class WebDomOverlay final : public FrameObserver {
  public:
    explicit WebDomOverlay(PageHost* page) : bridge(page), page_(page) {}

    void before_update(MultiSelectGame& game) override;
    void after_draw(MultiSelectGame& game, bool drawn) override;
    // While the page has had no record yet (its bridge may appear late), and after a frame that
    // took an action word (more may be queued, one a frame).
    bool wants_frames() const override;

    BrowserOverlayBridge bridge;

  private:
    // Switches the game between the wide and the upright screen when the page's viewport
    // turns; a viewport that keeps its orientation changes nothing (the page rescales).
    void follow_viewport(MultiSelectGame& game);
    PageHost* page_;
    bool took_action_ = false;
};

// Installs the overlay on a constructed web-flavoured game, talking to the game's page, and
// returns it. A desktop game (no web renderer or no page), and a game that has an overlay
// already, are left untouched (null).
WebDomOverlay* apply_web_dom_overlay(MultiSelectGame& game);

// Applies one action word; the page gets its focus back when the word acted.
void _handle_action(MultiSelectGame& game, const std::optional<std::string>& action,
                    const BrowserOverlayBridge& bridge);

} // namespace romika
