// The game itself, apart from any window: its state, the commands that change it, the frame's
// countdown and what a frame shows. No SDL, no fonts, no page: every shell (the desktop window,
// the browser canvas, the tests and tools) turns its input into commands and draws the
// `FrameView` this builds.
#pragma once

#include "board_layout.hpp"
#include "constants.hpp"
#include "frame_view.hpp"
#include "keyboard_nav.hpp"
#include "language.hpp"
#include "levels.hpp"
#include "records.hpp"
#include "shared_session_logger.hpp"
#include "types.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

// ---- Configuration --------------------------------------------------------------------------

struct GameConfig {
    std::string CAPTION = "인지 훈련";
    std::string SESSION_NAME = "multi_select_game";
    int GRID_COLUMNS = 4;
};

// The rules a flavour of the game brings with it; the desktop's are the defaults.
struct GameRules {
    // Frames of the feedback countdown, which ignores presses after a whole number and then
    // moves on (the web's 30 keep its flow brisk in a page).
    int feedback_frames = FEEDBACK_DURATION;
    // R opens the records screen; the web page shows the records in a dialog of its own.
    bool records_screen = true;
    // Frames the feedback box is drawn at least, past the countdown, until the next press.
    // None on the web: the page holds its own message box as long.
    int feedback_display_frames = FEEDBACK_DISPLAY_FRAMES;
    // A touch hides the focus ring until the keyboard is used: on a touch screen a ring that
    // does not follow the finger looks like a hint.
    bool touch_hides_focus_ring = false;
    // A low screen's board: the web page draws the header of a board of its own there.
    LowBoard low_board = LowBoard::wide;
};

// The web flavour's rules: the countdown for half a second of frames at most.
inline constexpr GameRules WEB_GAME_RULES{.feedback_frames = std::min(FEEDBACK_DURATION, FPS / 2),
                                          .records_screen = false,
                                          .feedback_display_frames = 0,
                                          .touch_hides_focus_ring = true,
                                          .low_board = LowBoard::own};

// What a test, a tool or a flavour may choose instead of the run's defaults.
struct CoreOptions {
    std::optional<Settings> settings;                      // default: 1440 x 900
    std::optional<std::uint32_t> seed;                     // default: system entropy
    std::optional<std::filesystem::path> log_dir;          // default: beside the program
    std::optional<std::filesystem::path> fallback_log_dir; // default: the per-user folder
    SessionClock* clock = nullptr;                         // default: the system clocks
    RowSink* rows = nullptr;                               // told of every row written
    GameRules rules;
};

// ---- Commands -------------------------------------------------------------------------------

// Everything that can change the game: input events and the page's action words become one
// of these, and `GameCore::apply` does what each does in each screen.
struct Command {
    enum class Kind {
        close,        // the window closed or the system asked the program to end
        open_guide,   // the I key
        open_records, // the R key
        back,         // Escape
        move_focus,   // an arrow key: `arrow`
        press,        // Space or Return
        pointer,      // the primary mouse button or a finger, at `point`
        scroll,       // the mouse wheel, by `amount` (positive away from the user)
        page_start,   // the page's action words "start", "next" and "menu"
        page_next,
        page_menu,
    };
    Kind kind = Kind::press;
    Arrow arrow = Arrow::left;
    Point point;
    int amount = 0;
    bool touch = false; // a pointer press by a finger, or a page action tapped

    static Command of(Kind kind) {
        Command c;
        c.kind = kind;
        return c;
    }
};

// What a command did.
enum class Outcome {
    ignored, // not for this screen: nothing changed
    applied,
    quit, // the loop ends after this frame
};

// ---- State ----------------------------------------------------------------------------------

// The game between frames, besides the level manager's trials and counts.
struct GameState {
    Screen screen = Screen::menu;
    std::optional<Rect> prompt_rect; // set by the layout at every trial start
    std::vector<Rect> cell_rects;    // the keys in cell order; empty before the first trial
    int keyboard_focus_index = 0;    // the key with the focus ring
    bool focus_ring_hidden = false;  // since a touch, until the keyboard is used again
    int feedback_timer = 0;          // frames left of the feedback countdown; 0: none
    int feedback_display_timer = 0;  // frames the feedback box still shows; 0: no box
    std::string_view feedback_text;  // a catalogue text
    Color feedback_color = COLORS::SUCCESS;
    bool pending_advance = false; // a number was dialled in full: the countdown's end moves on
    std::vector<std::string> summary_lines; // the level-complete screen's line
    int license_scroll_offset = 0;          // the guide's scroll position, in lines
    RecordsFigures records;                 // read from the session files as "records" opens
    int total_found = 0;                    // correct presses in the game so far
    bool session_active = false;            // a session has started and not finished
};

// The three feedback boxes: the text key, the colour and what the answer was.
struct FeedbackKind {
    std::string_view key;
    Color color;
};
inline constexpr FeedbackKind FEEDBACK_CORRECT{"correct", COLORS::SUCCESS};
inline constexpr FeedbackKind FEEDBACK_WRONG{"wrong", COLORS::ERROR};
inline constexpr FeedbackKind FEEDBACK_TRIAL_DONE{"trial_done", COLORS::SUCCESS};
inline constexpr std::array<FeedbackKind, 3> FEEDBACK_KINDS = {FEEDBACK_CORRECT, FEEDBACK_WRONG,
                                                               FEEDBACK_TRIAL_DONE};

// ---- The game -------------------------------------------------------------------------------

class GameCore {
  public:
    explicit GameCore(GameConfig config = {}, CoreOptions options = {});
    virtual ~GameCore() = default;
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;

    const GameConfig config;
    LanguageManager language_manager;
    LevelManager level_manager;
    std::unique_ptr<SessionLogger> session_logger;

    // Does what `command` does in the current screen.
    Outcome apply(const Command& command);
    // One frame's countdown: the feedback box's frames, and the move on after a whole number.
    void tick();
    // What a frame drawn now shows. Assigned in place, so that once the view's storage has
    // grown no frame allocates.
    void build_view(FrameView& view) const;

    // A new logical screen size: the board is laid out again around the same trial with the
    // same key focused. A shell adds what its window needs.
    virtual void set_screen_size(ScreenSize size);
    // New settings altogether (a desktop window resized, maximised or moved to a display of
    // another scale): the board is laid out again as for a new screen size.
    void set_settings(const Settings& settings);
    // Starts a session if none runs, then the level, then its first trial.
    void start_level(int level_index);
    // Writes a running session as "stopped"; the entry points' clean-up.
    void stop_session();

    const GameState& state() const { return state_; }
    std::string_view state_word() const { return romika::state_word(state_.screen); }
    const Settings& settings() const { return settings_; }
    const GameRules& rules() const { return rules_; }
    int feedback_duration() const { return rules_.feedback_frames; }
    // Whether a frame to come may differ from this one without any input: the feedback
    // countdown or the box's own display time runs (both count on in every screen, Escape
    // leaves them running).
    bool counting_down() const {
        return state_.feedback_timer > 0 || state_.feedback_display_timer > 0;
    }

  private:
    // One handler per screen: what each command does there.
    Outcome _on_menu(const Command& c);
    Outcome _on_board(const Command& c);
    Outcome _on_level_complete(const Command& c);
    Outcome _on_game_complete(const Command& c);
    Outcome _on_license(const Command& c);
    Outcome _on_records(const Command& c);

    // Game flow.
    void _start_new_game();
    void _go_next_level();
    void _go_menu();
    void _leave_for_menu();
    void _open_records();
    void _reset_start_fields();
    void _prepare_trial();
    void _set_feedback(const FeedbackKind& kind);
    void _handle_cell(int cell_index);
    void _pointer_pressed(Point pointer_pos);
    void _note_input(const Command& c); // shows or hides the focus ring by the kind of input
    void _advance_after_feedback();
    void _ensure_session_started();
    void _finish_session(std::string_view status);
    void _layout(int cell_count);

    GameState state_;
    Settings settings_;
    GameRules rules_;
    SessionClock* clock_; // what "now" is for the records screen
};

} // namespace romika
