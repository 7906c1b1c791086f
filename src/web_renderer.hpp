// The web build's renderer: the canvas gets the background, the board's panels and the focus
// ring; every text becomes a record for the hosting page instead of pixels: the header's
// lines, the feedback text, the dialogs, and the board's texts as content blocks.
#pragma once

#include "ui.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace romika {

// ---- Content blocks -------------------------------------------------------------------------

using StyleValue = std::variant<int, double, std::string, Color, std::vector<int>>;

// A text the page draws over a rectangle of the game's screen, with its style values in the
// order they were given.
struct WebContentBlock {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::string text;
    std::vector<std::pair<std::string, StyleValue>> style;

    friend bool operator==(const WebContentBlock&, const WebContentBlock&) = default;
};

// A colour (or a sequence of at least three components) as "#rrggbb"; anything else as given.
StyleValue _css_color(const StyleValue& value);

// ---- The page's action words ----------------------------------------------------------------

// What the page's buttons send back; the dialogs below name them, and the game takes them
// (`command_from_action`).
namespace PAGE_ACTIONS {
inline constexpr std::string_view START = "start";
inline constexpr std::string_view NEXT = "next";
inline constexpr std::string_view MENU = "menu";
} // namespace PAGE_ACTIONS

// The kicker of the guide's dialog, from which Escape also leads back to the menu.
inline constexpr std::string_view GUIDE_KICKER = "GUIDE";

// ---- Records --------------------------------------------------------------------------------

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

// The three dialogs, with their fixed texts.
ModalRecord _capture_level_complete(std::span<const std::string> lines);
ModalRecord _capture_game_complete(std::span<const std::string> lines);
ModalRecord _capture_license();
// The records screen is the desktop's: the page draws its own from the session file, and the
// web flavour never opens the screen. Should a frame of it be drawn, the page gets a dialog
// that leads back to the menu.
ModalRecord _capture_records();
// The dialog the page shows for `screen`, with the screen's lines; none for the menu and the
// board, which the page draws from the rest of the record.
std::optional<ModalRecord> _capture_dialog(Screen screen, std::span<const std::string> lines);

// What the frame last drawn handed to the page instead of painting it.
struct OverlayCapture {
    std::optional<HudRecord> hud;
    std::string toast;
    std::optional<ModalRecord> modal;
    std::vector<WebContentBlock> blocks; // the board's texts, prompt first, then the keys
};

// ---- The renderer ---------------------------------------------------------------------------

class WebRenderer final : public UIRenderer {
  public:
    using UIRenderer::UIRenderer;

    // Starts a fresh capture, then draws the frame: a dialog's screen is only its record
    // over the background; the menu and the board are drawn, their texts captured.
    void draw_frame(DrawTarget& target, const FrameView& view) override;

    void draw_menu(DrawTarget& target) override;
    void draw_top_bar(DrawTarget& target, std::span<const std::string> left_lines,
                      std::string_view center_line = {},
                      std::span<const std::string> right_lines = {}) override;
    void draw_feedback(DrawTarget& target, std::string_view text, Color color) override;

    // The capture of the frame last drawn; it stands while frames equal to it are left out.
    const OverlayCapture& capture() const { return capture_; }

    // Appends a block for a non-empty text; colour-valued style keys become "#rrggbb".
    void _add_web_content_block(const Rect& rect, std::string_view text,
                                std::vector<std::pair<std::string, StyleValue>> style = {});
    // A copy of the blocks of the frame last drawn.
    std::vector<WebContentBlock> _build_web_content_blocks() const { return capture_.blocks; }

  protected:
    // The page places its own message box: the header keeps its instruction.
    std::string_view header_centre_line(const FrameView& view) const override;
    void draw_prompt_text(DrawTarget& target, const Rect& rect, std::string_view prompt) override;
    void draw_cell_label(DrawTarget& target, const Rect& rect, std::string_view label) override;

  private:
    OverlayCapture capture_;
};

} // namespace romika
