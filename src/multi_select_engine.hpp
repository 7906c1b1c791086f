// The engine of board games where the player presses cells in answer to a prompt: the game's
// state, the commands that change it, the frame loop and the board's layout.
#pragma once

#include "constants.hpp"
#include "frame_batch.hpp"
#include "frame_view.hpp"
#include "keyboard_nav.hpp"
#include "language.hpp"
#include "levels.hpp"
#include "page_host.hpp"
#include "platform_utils.hpp"
#include "shared_session_logger.hpp"
#include "types.hpp"
#include "ui.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace romika {

class WebRenderer;

// ---- Configuration --------------------------------------------------------------------------

struct GameConfig {
    std::string CAPTION = "인지 훈련";
    std::string SESSION_NAME = "multi_select_game";
    int GRID_COLUMNS = 4;
};

// What a test or tool may choose instead of the run's defaults.
struct EngineOptions {
    std::optional<Settings> settings;                      // default: get_settings()
    std::optional<bool> web_platform;                      // default: IS_WEB_PLATFORM
    std::optional<std::uint32_t> seed;                     // default: system entropy
    std::optional<std::filesystem::path> log_dir;          // default: beside the program
    std::optional<std::filesystem::path> fallback_log_dir; // default: the per-user folder
    SessionClock* clock = nullptr;                         // default: the system clocks
    std::optional<FontLookup> fonts;                       // default: default_font_lookup()
    PageHost* page = nullptr;                              // default: browser_page_host()
};

// ---- Frame clock ----------------------------------------------------------------------------

// Holds a loop to at most `fps` frames per second by sleeping until the next frame is due.
class FrameClock {
  public:
    void tick(int fps);
    std::uint64_t frames() const { return frames_; }

  private:
    std::optional<std::chrono::steady_clock::time_point> next_;
    std::uint64_t frames_ = 0;
};

// ---- Board layout ---------------------------------------------------------------------------

struct BoardLayout {
    Rect prompt_rect;
    Rect grid_area;
    std::vector<Rect> cell_rects;
};

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns);

// ---- Commands -------------------------------------------------------------------------------

// Everything that can change the game: input events and the page's action words become one
// of these, and `MultiSelectGame::apply` does what each does in each screen.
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
};

// The command an input event gives, if any: positions through `get_touch_pos` (with the page
// for a web game, else none).
std::optional<Command> command_from_event(const SDL_Event& event, SDL_Surface* screen,
                                          PageHost* page);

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
    int feedback_timer = 0;          // frames left for the feedback box; 0: no box
    std::string_view feedback_text;  // a catalogue text
    Color feedback_color = COLORS::SUCCESS;
    bool pending_advance = false; // a number was dialled in full: the countdown's end moves on
    std::vector<std::string> summary_lines; // the level-complete screen's line
    int license_scroll_offset = 0;          // the guide's scroll position, in lines
    RecordsFigures records;                 // read from the session files as "records" opens
    int total_found = 0;                    // correct presses in the game so far
    bool session_active = false;            // a session has started and not finished
};

// ---- The engine -----------------------------------------------------------------------------

class MultiSelectGame;

// Installed from outside to take part in every frame (the browser overlay does).
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // Before the countdown of `update`.
    virtual void before_update(MultiSelectGame& game) = 0;
    // At the end of `draw`; `drawn` is false when the frame equalled the one on show.
    virtual void after_draw(MultiSelectGame& game, bool drawn) = 0;
};

class MultiSelectGame {
  public:
    explicit MultiSelectGame(GameConfig config = {}, EngineOptions options = {});
    virtual ~MultiSelectGame();
    MultiSelectGame(const MultiSelectGame&) = delete;
    MultiSelectGame& operator=(const MultiSelectGame&) = delete;

    const GameConfig config;

    SDL_Surface* screen = nullptr; // the window's surface; replaced when the window is resized
    FrameClock clock;
    LanguageManager language_manager;
    LevelManager level_manager;
    std::unique_ptr<UIRenderer> ui_renderer; // the web renderer in the web flavour
    std::unique_ptr<SessionLogger> session_logger;

    // The frame.
    void run();
    bool handle_events();
    void update();
    void draw();

    // Does what `command` does in the current screen.
    Outcome apply(const Command& command);
    // A new logical screen size (the web build turns with the device): the fonts keep their
    // sizes, the board is laid out again around the same trial with the same key focused, and
    // the window and the next frame take the new size.
    void set_screen_size(ScreenSize size);
    // Starts a session if none runs, then the level, then its first trial.
    void start_level(int level_index);
    // Writes a running session as "stopped"; the entry points' clean-up.
    void stop_session();

    const GameState& state() const { return state_; }
    std::string_view state_word() const { return romika::state_word(state_.screen); }
    bool is_web_platform() const { return web_platform_; }
    const Settings& settings() const { return settings_; }
    int feedback_duration() const; // 72 frames on the desktop, 30 on the web
    SDL_Window* window() const { return window_; }
    PageHost* page() const { return page_; }
    // The web renderer in the web flavour, else null.
    const WebRenderer* web_renderer() const { return web_renderer_; }

    void set_frame_observer(std::unique_ptr<FrameObserver> observer);
    FrameObserver* frame_observer() const { return observer_.get(); }

    // The next `draw` paints and presents even if nothing it shows has changed: for window
    // events that spoil the shown frame.
    void request_redraw() { needs_redraw_ = true; }
    // Whether the last draw() painted a frame, rather than finding it already shown.
    bool last_frame_drawn() const { return frame_drawn_; }
    // Frames handed to the window so far.
    std::uint64_t presented_frames() const { return presented_frames_; }
    // What the frame last drawn shows.
    const FrameView& shown_view() const { return shown_view_; }

    // Shuts the media layer down once; later calls do nothing.
    static void shutdown_media();

  private:
    // Game flow.
    void _start_new_game();
    void _go_next_level();
    void _go_menu();
    void _open_records();
    void _reset_start_fields();
    void _prepare_trial();
    void _set_feedback(std::string_view message_key, Color color);
    void _handle_cell(int cell_index);
    void _advance_after_feedback();
    void _pointer_pressed(Point pointer_pos);
    void _ensure_session_started();
    void _finish_session(std::string_view status);
    void _layout(int cell_count);

    // The frame.
    void _refresh_screen();
    void _build_view(FrameView& view) const;

    GameState state_;
    Settings settings_;
    bool web_platform_ = IS_WEB_PLATFORM;
    PageHost* page_ = nullptr; // null on the desktop
    SessionClock* clock_;      // what "now" is for the records screen
    SDL_Window* window_ = nullptr;
    WebRenderer* web_renderer_ = nullptr;
    std::unique_ptr<FrameObserver> observer_;

    FrameBatch batch_;
    FrameView view_;       // the frame being drawn; kept to reuse its storage
    FrameView shown_view_; // the frame on show
    const SDL_Surface* shown_surface_ = nullptr;
    int shown_w_ = 0;
    int shown_h_ = 0;
    bool needs_redraw_ = true;
    bool frame_drawn_ = false;
    std::uint64_t presented_frames_ = 0;
};

} // namespace romika
