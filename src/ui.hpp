// The screen renderer: the menu, the keypad board with its header bar, the feedback box, the
// level-complete, game-complete and guide screens. It owns the game's three fonts and draws
// each frame from a FrameView onto the target it is given.
#pragma once

#include "constants.hpp"
#include "frame_view.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "shapes.hpp"
#include "ui_font.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

// ---- The records screen's layout -------------------------------------------------------------

inline constexpr Color RECORDS_BAR_COLOR = COLORS::PANEL_BORDER; // levels finished
inline constexpr Color RECORDS_LINE_COLOR = COLORS::SUCCESS;     // the share of right presses
inline constexpr int RECORDS_LINE_WIDTH = 3;
inline constexpr int RECORDS_POINT_SIZE = 9;
// The marks on the date axis under the sessions whose dates it shows.
inline constexpr int RECORDS_DATE_MARK_WIDTH = 2;
inline constexpr int RECORDS_DATE_MARK_HEIGHT = 8;

enum class FontSize { large, medium, small };
enum class TextAnchor { center, top_left, top_right };

// Where the feedback box goes and the size of its text.
struct FeedbackBox {
    Rect rect;
    FontSize font = FontSize::medium;
};

// A text of the screen, placed by one of the anchors.
struct RecordsText {
    FontSize font = FontSize::small;
    std::string text;
    Color color;
    Point at;
    TextAnchor anchor = TextAnchor::top_left;
};

// Where everything of the records screen goes, worked out from the figures and the fonts.
// The two charts stand one above the other in one panel, each with its heading and its own
// axis, over the same thirty slots (the newest session in the rightmost), and the dates under
// the lower one.
struct RecordsLayout {
    std::vector<RecordsText> texts;
    Rect chart;              // the charts' panel; empty when there is no room
    Rect levels_plot;        // the bars: levels finished, 0 to TOTAL_LEVELS
    Rect share_plot;         // the line: the share of right presses, 0 to 100 %
    std::vector<Rect> grid;  // each plot's lines at 0 (the axis), half and full
    std::vector<Rect> bars;  // chart sessions with levels finished, oldest first
    std::vector<Point> line; // every chart session's share, oldest first
    std::vector<Rect> marks; // under the sessions whose dates the axis shows
};

class UIRenderer {
  public:
    // Loads the three fonts, large, medium, small, through the platform's font chain.
    UIRenderer(const LanguageManager& lang, const Settings& settings,
               const FontLookup& fonts = default_font_lookup());
    virtual ~UIRenderer() = default;
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // A whole frame: the background, then what `view.screen` shows.
    virtual void draw_frame(DrawTarget& target, const FrameView& view);

    virtual void draw_menu(DrawTarget& target);
    // An empty centre line or right column is not drawn.
    virtual void draw_top_bar(DrawTarget& target, std::span<const std::string> left_lines,
                              std::string_view center_line = {},
                              std::span<const std::string> right_lines = {});
    // The feedback box in the header bar's centre, beside the side columns of the board last
    // drawn: above the keys, so that it covers none of them at any screen size.
    virtual void draw_feedback(DrawTarget& target, std::string_view text, Color color);
    // Its place for `text` beside those side columns: centred in the bar at the medium size,
    // else at the small one, moved aside only as far as a column asks; a text too long for
    // the room beside them gets the whole inside of the bar.
    FeedbackBox feedback_box(std::string_view text, std::span<const std::string> left_lines,
                             std::span<const std::string> right_lines);
    Rect header_rect() const;
    virtual void draw_level_complete(DrawTarget& target, std::span<const std::string> summary_lines,
                                     bool is_last_level);
    virtual void draw_game_complete(DrawTarget& target, std::span<const std::string> summary_lines);
    virtual void draw_license(DrawTarget& target, int scroll_offset = 0);
    // Title, summary lines, the table of the last sessions beside the two charts, the notes
    // under them and the way back; one line instead when there is no session.
    virtual void draw_records(DrawTarget& target, const RecordsFigures& figures);
    RecordsLayout records_layout(const RecordsFigures& figures);
    // The keypad board: header bar, prompt panel and text, the keys with their labels and the
    // focus ring; the feedback box is drawn over it by `draw_frame`.
    void draw_board(DrawTarget& target, const FrameView& view);

    // The distance from one line's top to the next in the header's side columns and on the
    // guide: the small font's line spacing, with a floor of 30 and 24 pixels.
    int header_pitch() const;
    int guide_pitch() const;
    // The top of the first of `line_count` lines of a header column.
    int header_column_top(int line_count) const;
    // The distance between the menu's two hint lines.
    int menu_hint_pitch() const;

    UIFont& font_of(FontSize size);

    // New settings (the window was resized or moved to a display of another scale): the
    // fonts are loaded again where their sizes changed.
    void use_settings(const Settings& next);

    const LanguageManager* lang;
    Settings settings;
    FontLookup font_lookup; // where the fonts came from
    UIFont font_large;
    UIFont font_medium;
    UIFont font_small;

  protected:
    // The header's centre line on the board: the instruction, or nothing while the feedback
    // box takes its place.
    virtual std::string_view header_centre_line(const FrameView& view) const;
    // The board's texts, painted here and handed to the page by the web renderer.
    virtual void draw_prompt_text(DrawTarget& target, const Rect& rect, std::string_view prompt);
    virtual void draw_cell_label(DrawTarget& target, const Rect& rect, std::string_view label);

  private:
    // Renders `text` and places it by one of the three anchors.
    void text_centered(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                       Point centre);
    void text_top_left(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                       Point corner);
    void text_top_right(DrawTarget& target, UIFont& font, std::string_view text, Color color,
                        Point corner);
    void place(DrawTarget& target, const RecordsText& text);
    void layout_chart(RecordsLayout& layout, const RecordsFigures& figures, const Rect& panel);
    void draw_completion(DrawTarget& target, int veil_alpha, std::string_view title, int title_y,
                         std::span<const std::string> lines, int first_line_y,
                         std::string_view bottom, int bottom_y);

    // Kept between frames, so that drawing a board allocates nothing: the header's lines,
    // rebuilt in place, and the prompt's lines, wrapped again only when it changes.
    std::vector<std::string> header_left_ = std::vector<std::string>(2);
    std::vector<std::string> header_right_ = std::vector<std::string>(1);
    struct WrappedPrompt {
        std::string text;
        int width = -1;
        std::vector<std::string> lines;
    };
    WrappedPrompt prompt_lines_;
};

} // namespace romika
