// Platform layer: telling systems apart, start-up adjustments, the display probe, quit
// signals, packaged resources, the UI font chain, and turning pointer events into screen
// positions (browser canvas included).
#pragma once

#include "constants.hpp"
#include "page_host.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace romika {

// ---- Platform -------------------------------------------------------------------------------

std::string get_platform_identifier(); // "linux", "win32", "darwin", or the web build's word
std::string get_platform();            // "Windows", "macOS", "Linux" or the identifier itself
bool is_windows();
bool is_macos();
bool is_linux();

// Windows: DPI awareness. Linux desktop: SDL_AUDIODRIVER defaults to "pulseaudio".
void setup_media_environment();

// What the whole process runs with, set once by each entry point (the game's, the tools' and
// the tests') before the first game is made: SDL's hints for touches and presenting, and the
// C library's memory policy.
void configure_process();

// ---- Display --------------------------------------------------------------------------------

// Probes the first display's work area and scale (initialising SDL video if needed): the
// window's first size in layout pixels. 1440x900 on the web or on any failure.
ScreenSize get_optimal_screen_size();

// The run's settings, computed on first use, in the window's pixels at the display's scale.
// The entry points call it before anything else.
const Settings& get_settings();

// Whether the video driver SDL has chosen shows a window anyone can see. Without any display
// SDL falls back to its offscreen driver by itself; only a driver asked for by
// SDL_VIDEODRIVER (tests, benchmarks) may be one that shows nothing.
bool has_usable_display();
// Whether the environment points SDL at a display at all: on Linux DISPLAY or WAYLAND_DISPLAY
// (or a driver chosen by SDL_VIDEODRIVER); elsewhere always. Asked before SDL starts, so that
// a program started with no display anywhere ends at once, before SDL probes for one.
bool environment_names_a_display();
// What the program says on its way out when there is none.
inline constexpr const char* NO_DISPLAY_MESSAGE =
    "화면을 찾지 못했습니다. 바탕 화면에서(그래픽 환경 안에서) 실행해 주세요. "
    "(no display found: run it from the desktop, where DISPLAY or WAYLAND_DISPLAY is set)";

// ---- Quit signals ---------------------------------------------------------------------------

// SIGINT, SIGTERM and SIGHUP set a flag; the game's next `handle_events` then acts as on a
// window close. On Windows Ctrl+C, closing the console, logging off and shutting down do the
// same.
void install_quit_signal_handlers();
void request_quit();
bool quit_requested();
void clear_quit_request();

// While one lives, every quit request also puts a wake-up event (`QUIT_WAKE_EVENT`, which
// does nothing itself) into SDL's queue, so that a loop asleep until the next event sees the
// request at once. A signal handler may not touch the queue: on POSIX systems a thread of the
// waker's own does, told through a pipe; on Windows the request itself does. SDL must be up
// for as long as the waker lives.
class QuitWakeUp {
  public:
    QuitWakeUp();
    ~QuitWakeUp();
    QuitWakeUp(const QuitWakeUp&) = delete;
    QuitWakeUp& operator=(const QuitWakeUp&) = delete;

  private:
    std::thread thread_; // POSIX: pushes the event for the signal handlers
};
inline constexpr Uint32 QUIT_WAKE_EVENT = SDL_USEREVENT;

// Closing the console, logging off and shutting down end a Windows program soon after telling
// it. `write_now` runs when the window hears of the end of the session (on the game's thread,
// inside its event handling) and must write what cannot wait; a console closing waits for
// `quit_finished` (at most a few seconds). No-ops elsewhere.
void watch_session_end(SDL_Window* window, std::function<void()> write_now);
void quit_finished();
#if defined(_WIN32)
// The console's handler itself, for the tests: sets the quit flag and, for a console closing,
// logging off or shutting down, returns once `quit_finished` was called or the wait ran out.
int handle_console_event(unsigned long event);
#endif

// Windows: a program without a console window of its own writes its banner and its failures
// to the console it was started from, if any, in UTF-8. Output already redirected (a pipe, a
// file) stays where it goes. A no-op elsewhere.
void attach_console_output();

// ---- Resources ------------------------------------------------------------------------------

std::filesystem::path get_resource_base_dir(); // the directory holding the executable
std::filesystem::path get_resource_path(const std::filesystem::path& relative_path);

// assets/fonts/malgun.ttf, the first packaged font candidate.
inline const std::filesystem::path FONT_RELATIVE_PATH =
    std::filesystem::path("assets") / "fonts" / "malgun.ttf";

// An installed font file; `index` picks the face inside a font collection (.ttc). A plain
// path converts to one, face 0.
struct SystemFontFile {
    std::string path;
    long index = 0;

    SystemFontFile() = default;
    SystemFontFile(std::string file, long face_index = 0)
        : path(std::move(file)), index(face_index) {}
};

// Where a font comes from: the directory to look for packaged files in, the installed family
// to ask for, and how to ask. Tests point these elsewhere; the game uses the defaults.
struct FontLookup {
    std::filesystem::path base_dir;
    std::string family_key;
    // The installed family whose name, lower-cased without spaces, equals the key (regular
    // style). Absent when no such family is installed; throws when the lookup fails.
    std::function<std::optional<SystemFontFile>(const std::string& family_key)> find_system_font;
};

FontLookup default_font_lookup();
std::optional<std::filesystem::path> get_font_path(const FontLookup& lookup);
std::optional<std::filesystem::path> get_font_path();
std::string get_font_name();
// Lower-case ASCII, spaces removed: "Noto Sans CJK KR" -> "notosanscjkkr".
std::string normalize_family_name(std::string_view family);
// Always absent in the web build, which has no fontconfig, and on Windows.
std::optional<SystemFontFile> find_system_font_fontconfig(const std::string& family_key);
// Windows: the registry's lists of installed fonts (the machine's, then the user's), files
// named there relative to the Windows fonts folder. Always absent elsewhere.
std::optional<SystemFontFile> find_system_font_windows(const std::string& family_key);
// One entry of such a list, e.g. "Malgun Gothic (TrueType)" = "malgun.ttf": the font when the
// entry's family (or one of a collection's faces, joined by " & ") is the key's, else absent.
// TrueType and OpenType files only.
std::optional<SystemFontFile> match_font_registry_entry(std::string_view name,
                                                        std::string_view file,
                                                        std::string_view family_key,
                                                        const std::filesystem::path& fonts_dir);

// Packaged file, else system family, else the built-in font compiled into the program. Only a
// failure of the built-in font is thrown (std::runtime_error).
UIFont load_ui_font(int size, const FontLookup& lookup);
UIFont load_ui_font(int size);

// ---- Pointer mapping ------------------------------------------------------------------------

// The page's canvas metrics; absent without a page (the desktop passes none).
std::optional<CanvasMetrics> _get_web_canvas_metrics(PageHost* page);
// Clamped into the canvas, scaled to the surface's current size. Absent without metrics or
// without a usable canvas box.
std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y, PageHost* page);
// Mouse presses keep their own position; touches are mapped (through the page's canvas
// metrics when there is a page). Absent for events with no position at all.
std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen,
                                   PageHost* page = nullptr);

} // namespace romika
