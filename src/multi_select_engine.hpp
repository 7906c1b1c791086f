// The engine of board games where the player presses cells in answer to a prompt: frame loop,
// state machine, input handling, feedback countdown, session-log calls and the board itself.
#pragma once

#include "constants.hpp"
#include "language.hpp"
#include "levels.hpp"
#include "platform_utils.hpp"
#include "shared_session_logger.hpp"
#include "types.hpp"
#include "ui.hpp"

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace romika {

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

// ---- Web content blocks ---------------------------------------------------------------------

using StyleValue = std::variant<int, double, std::string, Color, std::vector<int>>;

struct WebContentBlock {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::string text;
    std::vector<std::pair<std::string, StyleValue>> style; // in the order given
};

// ---- Frame key ----------------------------------------------------------------------------

// Everything a desktop frame's pixels depend on. A frame whose key equals the one last
// presented, on a window surface nothing else has spoilt, is neither painted nor presented
// again: a still screen then costs next to nothing. Fields a state does not draw stay at
// their defaults.
struct FrameKey {
    std::string state;
    const SDL_Surface* surface = nullptr;
    int surface_w = 0;
    int surface_h = 0;
    const UIRenderer* renderer = nullptr;
    // The board.
    std::optional<Rect> prompt_rect;
    std::vector<Rect> cell_rects;
    int focus_index = 0;
    std::array<int, 5> level_info{}; // level, question, total_questions, found, targets
    int step = 0;
    std::vector<std::string> digits;
    std::vector<int> grouping;
    std::vector<std::string> cell_texts;
    std::vector<bool> cell_found;
    bool feedback_shown = false;
    std::string feedback_text;
    Color feedback_color;
    // The completion screens and the guide.
    std::vector<std::string> summary_lines;
    int total_found = 0;
    int scroll_offset = 0;

    friend bool operator==(const FrameKey&, const FrameKey&) = default;
};

// ---- Board layout ---------------------------------------------------------------------------

struct BoardLayout {
    Rect prompt_rect;
    Rect grid_area;
    std::vector<Rect> cell_rects;
};

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns);

// ---- The engine -----------------------------------------------------------------------------

class MultiSelectGame;

// Installed from outside to run code around the game's own `update` and `draw` (the browser
// overlay does). `own` runs the game's own step.
class FrameWrapper {
  public:
    virtual ~FrameWrapper() = default;
    virtual void update(MultiSelectGame& game, const std::function<void()>& own) = 0;
    virtual void draw(MultiSelectGame& game, const std::function<void()>& own) = 0;
};

class MultiSelectGame {
  public:
    explicit MultiSelectGame(GameConfig config = {}, EngineOptions options = {});
    virtual ~MultiSelectGame();
    MultiSelectGame(const MultiSelectGame&) = delete;
    MultiSelectGame& operator=(const MultiSelectGame&) = delete;

    const GameConfig config;

    // Fields, in the order the constructor sets them.
    SDL_Surface* screen = nullptr;
    FrameClock clock;
    LanguageManager language_manager;
    LevelManager level_manager;
    std::unique_ptr<UIRenderer> ui_renderer;
    std::string state{GAME_STATES::MENU};
    std::vector<Rect> cell_rects;
    int keyboard_focus_index = 0;
    int feedback_timer = 0;
    std::string feedback_text;
    Color feedback_color = COLORS::SUCCESS;
    bool pending_advance = false;
    std::vector<std::string> summary_lines;
    int license_scroll_offset = 0;
    int total_found = 0;
    std::unique_ptr<SessionLogger> session_logger;
    bool session_active = false;
    std::vector<WebContentBlock> _web_content_blocks;
    std::optional<Rect> prompt_rect;

    // The frame.
    void run();
    bool handle_events();
    void update();
    void draw();

    // Game flow.
    void start_level(int level_index);
    void _start_new_game();
    void _go_next_level();
    void _prepare_trial();
    void _set_feedback(std::string_view message_key, Color color);
    void _handle_cell(int cell_index);
    void _advance_after_feedback();
    void _pointer_pressed(Point pointer_pos);
    void _ensure_session_started();
    void _finish_session(std::string_view status);

    // The board.
    void _layout(int cell_count);
    void _draw_board();
    void _add_web_content_block(const Rect& rect, std::string_view text,
                                std::vector<std::pair<std::string, StyleValue>> style = {});
    std::vector<WebContentBlock> _build_web_content_blocks() const;
    static StyleValue _css_color(const StyleValue& value);

    // Platform.
    bool is_web_platform() const { return web_platform_; }
    const Settings& settings() const { return settings_; }
    int feedback_duration() const; // 72 frames on the desktop, 30 on the web
    SDL_Window* window() const { return window_; }
    void set_frame_wrapper(std::unique_ptr<FrameWrapper> wrapper);
    FrameWrapper* frame_wrapper() const { return frame_wrapper_.get(); }
    // Hands the drawn frame to the window; unset, SDL_UpdateWindowSurface. The web build sets
    // it to leave out frames whose pixels did not change.
    std::function<void(SDL_Window* window, SDL_Surface* screen)> present_frame;

    // Frame skipping (desktop flavour only; the web flavour paints and presents every frame).
    // The next `draw` paints and presents even if nothing it knows of has changed; for code
    // that paints on `screen` itself, and for window events that spoil the shown frame.
    void request_redraw() { needs_redraw_ = true; }
    // Whether the last draw() painted a frame, rather than finding it already shown.
    bool last_frame_drawn() const { return frame_drawn_; }
    // Frames handed to the window so far.
    std::uint64_t presented_frames() const { return presented_frames_; }
    // The key of the frame as it would be drawn now (see FrameKey).
    void _get_frame_key(FrameKey& key) const;

    // Shuts the media layer down once; later calls do nothing.
    static void shutdown_media();

  protected:
    void _update_own();
    void _draw_own();
    void _handle_event(const SDL_Event& event);
    void _refresh_screen();

  private:
    Settings settings_;
    bool web_platform_ = IS_WEB_PLATFORM;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<FrameWrapper> frame_wrapper_;
    bool needs_redraw_ = true;
    bool frame_drawn_ = false;
    std::uint64_t presented_frames_ = 0;
    FrameKey frame_key_;       // scratch for the frame being drawn; kept to reuse its storage
    FrameKey shown_frame_key_; // the frame last presented

    // Drawing without allocating: texts rebuilt in place, the prompt wrapped again only when
    // the dialling changes.
    struct BoardTexts {
        bool loaded = false;
        std::string level_word;
        std::string question_word;
        std::vector<std::string> left = std::vector<std::string>(2);
        std::optional<std::string> centre;
        std::optional<std::vector<std::string>> right = std::vector<std::string>(1);
    };
    struct PromptLines {
        bool valid = false;
        int step = 0;
        std::vector<std::string> digits;
        std::vector<int> grouping;
        const UIFont* font = nullptr;
        int width = 0;
        std::string text;
        std::vector<std::string> lines;
    };
    BoardTexts board_texts_;
    PromptLines prompt_lines_;
    std::vector<std::string> game_complete_lines_;
    std::vector<std::pair<std::string, std::string>> feedback_texts_; // key, text

    void _draw_board_header();
    const std::string& _current_prompt(const Trial& trial);
    void _draw_prompt_text(const Trial& trial);
    void _draw_cell_label(const Rect& rect, const Cell& cell);
    void _draw_focus_ring();
};

// Set by the signal handlers (SIGINT, SIGTERM, SIGHUP); the next `handle_events` then acts as
// on a window close.
void install_quit_signal_handlers();
bool quit_requested();
void clear_quit_request();

} // namespace romika
