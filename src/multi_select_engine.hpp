// The game's shell: the window and its surface, SDL's events turned into the core's commands,
// the frame clock, the one frame step, and drawing each frame through the renderer it was
// given. The rules themselves are the core's (game_core).
#pragma once

#include "frame_batch.hpp"
#include "frame_view.hpp"
#include "game_core.hpp"
#include "page_host.hpp"
#include "platform_utils.hpp"
#include "types.hpp"
#include "ui.hpp"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace romika {

// A press this soon after the screen changed (the menu to the board, the board to a
// level-complete screen and back) belongs to the screen before, as the second click of a
// double click does: it is ignored.
inline constexpr Uint32 PRESS_GUARD_MS = 300;

// Makes the renderer a flavour draws with.
using RendererFactory = std::function<std::unique_ptr<UIRenderer>(
    const LanguageManager& lang, const Settings& settings, const FontLookup& fonts)>;

// ---- Frame clock ----------------------------------------------------------------------------

// When the desktop loop's next frame runs: held to at most `fps` frames a second while frames
// are wanted, and at the next event while the game has nothing to do. The real clock sleeps on
// the steady clock and waits on SDL's queue; a test gives one of its own time (the three
// protected operations).
class FrameClock {
  public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~FrameClock() = default;

    // Sleeps until the next frame is due.
    void tick(int fps);
    // Sleeps until an event is queued or `limit` has passed. The frame that follows starts the
    // schedule afresh: the one after it is due a whole period later, as if the loop had never
    // slept.
    void wait_for_event(std::chrono::milliseconds limit);
    // Frames run so far (ticks and waits).
    std::uint64_t frames() const { return frames_; }

  protected:
    virtual time_point now();
    virtual void sleep_until(time_point when);
    // Returns once an event is queued or `limit` has passed.
    virtual void wait_for_input(std::chrono::milliseconds limit);

  private:
    std::optional<time_point> next_;     // when the next frame is due
    std::optional<time_point> woken_at_; // the end of the last wait, until the next tick
    std::uint64_t frames_ = 0;
};

// What a test, a tool or a flavour may choose instead of the run's defaults; the core's
// choices (settings, seed, folders, clocks, rules) and the shell's.
struct EngineOptions : CoreOptions {
    std::optional<FontLookup> fonts; // default: default_font_lookup()
    PageHost* page = nullptr;        // the hosting page, for pointer positions; none on the desktop
    RendererFactory renderer;        // default: the desktop's UIRenderer
    bool resizable_window = true;
    FrameClock* frame_clock = nullptr; // default: the steady clock and SDL's queue
    // False: the loops run every frame, 60 a second, even with nothing to do (as a comparison).
    bool sleep_when_idle = true;
    // How long after a change of screen presses are held back (PressGuard); 0 holds none
    // back, for scripted players faster than any hand.
    Uint32 press_guard_ms = PRESS_GUARD_MS;
};

// How long an idle desktop loop sleeps at most. A quit request wakes it at once (QuitWakeUp);
// this is for one that could not, which the loop then sees within a second.
inline constexpr std::chrono::milliseconds IDLE_WAKE_LIMIT{1000};

// ---- Input ----------------------------------------------------------------------------------

// The command an input event gives, if any: positions through `get_touch_pos` (with the page
// for a web game, else none). A key held down gives one command, however long it is held:
// its repeats give none.
std::optional<Command> command_from_event(const SDL_Event& event, SDL_Surface* screen,
                                          PageHost* page);

// Keeps presses meant for one screen from landing on the next where the board comes or goes
// (the menu or a level-complete screen to the board, the board to a level-complete screen):
// a press within PRESS_GUARD_MS after the change, and every further click of a double click
// that began on the screen before. Times are SDL's milliseconds (event timestamps,
// SDL_GetTicks), so a loop that sleeps while nothing changes measures them the same.
class PressGuard {
  public:
    explicit PressGuard(Uint32 guard_ms = PRESS_GUARD_MS) : guard_ms_(guard_ms) {}
    // The screen on show at `now`; the board coming, or giving way to a completion screen,
    // starts the guard's time. The board's states ("playing", "feedback") are one screen.
    void note_screen(Screen screen, Uint32 now);
    // Whether the press `event` gave must be ignored.
    bool holds_back(const SDL_Event& event);

  private:
    Uint32 guard_ms_;
    bool on_board_ = false;
    bool changed_ = false;
    Uint32 changed_at_ = 0;
    std::uint64_t serial_ = 0;       // counts the changes of screen
    std::uint64_t click_serial_ = 0; // the screen on which the last run of clicks began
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
    // Whether it has work for the next frame even though nothing the frame shows changes.
    virtual bool wants_frames() const { return false; }
};

class MultiSelectGame : public GameCore {
  public:
    explicit MultiSelectGame(GameConfig config = {}, EngineOptions options = {});
    ~MultiSelectGame() override;

    SDL_Surface* screen = nullptr; // the window's surface; replaced when the window is resized
    FrameClock& clock;             // the loop's pace and its waits: the game's own or a test's
    std::unique_ptr<UIRenderer> ui_renderer;

    // The frame: `step` runs one, events, update and draw, and tells whether the loop goes on;
    // `run` is the desktop's loop of steps, held to 60 a second while frames are wanted and
    // asleep until the next event while not.
    bool step();
    void run();
    bool handle_events();
    void update();
    void draw();

    // Whether the next frame must run: a countdown runs, a redraw or a quit is due, the frame
    // observer has work, or events wait in the queue. While it says no, the frame on show is
    // the frame the next step would draw, and the loops sleep until something happens.
    bool wants_frames() const;

    // A new logical screen size (the web build turns with the device): the fonts keep their
    // sizes, the board is laid out again around the same trial with the same key focused, and
    // the window and the next frame take the new size.
    void set_screen_size(ScreenSize size) override;

    // How many window coordinates make one layout pixel: the display's scale (2 at 200 %).
    double display_scale() const { return display_scale_; }

    SDL_Window* window() const { return window_; }
    PageHost* page() const { return page_; }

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
    // Start-up, in order.
    void _start_media();
    void _open_window(bool resizable);
    void _make_renderer(const EngineOptions& options);

    void _refresh_screen();

    // The desktop window's fit: its minimum size, its place in the work area once the frame
    // around it is known, and the layout for the size it has now.
    void _set_minimum_size();
    void _fit_in_work_area();
    void _follow_window(bool display_changed);
    void _handle_window_event(const SDL_Event& event);
    Point _window_to_screen(Point point) const;

    PageHost* page_ = nullptr; // null on the desktop
    FrameClock own_clock_;     // the clock, unless the options bring one
    bool sleep_when_idle_ = true;
    SDL_Window* window_ = nullptr;
    bool follows_window_ = false; // a desktop window the player can resize
    bool fits_display_ = false;   // sized from the display (not a size a test chose)
    double display_scale_ = 1.0;
    bool fit_pending_ = false; // the frame's size may not be known yet
    Uint32 fit_until_ = 0;     // after this the window manager has had its time
    PressGuard press_guard_;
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
