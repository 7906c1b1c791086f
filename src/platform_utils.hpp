// Platform layer: telling systems apart, start-up adjustments, packaged resources, the UI font
// chain, and turning pointer events into screen positions (browser canvas included).
#pragma once

#include "constants.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace romika {

// ---- Platform -------------------------------------------------------------------------------

std::string get_platform_identifier(); // "linux", "win32", "darwin", or the web build's word
std::string get_platform();            // "Windows", "macOS", "Linux" or the identifier itself
bool is_windows();
bool is_macos();
bool is_linux();

// Windows: DPI awareness. Linux desktop: SDL_AUDIODRIVER defaults to "pulseaudio".
void setup_media_environment();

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
// Always absent in the web build, which has no fontconfig.
std::optional<SystemFontFile> find_system_font_fontconfig(const std::string& family_key);

// Packaged file, else system family, else the built-in font compiled into the program. Only a
// failure of the built-in font is thrown (std::runtime_error).
UIFont load_ui_font(int size, const FontLookup& lookup);
UIFont load_ui_font(int size);

// ---- The hosting page (web build) -----------------------------------------------------------

// What the page's canvas metrics object holds. A field that is missing, or is not a finite
// number, is absent.
struct CanvasMetrics {
    std::optional<double> left, top, width, height;
    std::optional<double> clientX, clientY;
    std::optional<double> viewportWidth, viewportHeight;
};

// A value returned by a page function, as far as the game cares to tell them apart.
struct JsUndefined {};
struct JsNull {};
using PageValue = std::variant<JsUndefined, JsNull, bool, double, std::string>;

// The game's only way to the page: the three functions of the page bridge and the canvas
// metrics. Every call looks the page objects up afresh; no call may throw.
class PageHost {
  public:
    virtual ~PageHost() = default;
    virtual std::optional<CanvasMetrics> canvas_metrics() = 0;
    virtual bool has_bridge() = 0;
    // Each returns false when the bridge or the function is missing or the call failed.
    virtual bool set_state(const std::string& json_text) = 0;
    virtual std::optional<PageValue> consume_action() = 0; // absent: missing or failed
    virtual bool focus_canvas() = 0;
};

// No page at all: no metrics, no bridge; every call reports failure. The desktop's host.
class NullPageHost : public PageHost {
  public:
    std::optional<CanvasMetrics> canvas_metrics() override { return std::nullopt; }
    bool has_bridge() override { return false; }
    bool set_state(const std::string&) override { return false; }
    std::optional<PageValue> consume_action() override { return std::nullopt; }
    bool focus_canvas() override { return false; }
};

// The page host in use: the browser's in the web build, one with no page on the desktop.
PageHost& page_host();
// Replaces the page host (tests install a double). Passing null restores the default.
void set_page_host(std::shared_ptr<PageHost> host);

// ---- Pointer mapping ------------------------------------------------------------------------

double _clamp(double value, double minimum, double maximum);
std::optional<CanvasMetrics> _get_web_canvas_metrics(bool web_platform = IS_WEB_PLATFORM);
// Clamped into the canvas, scaled to the surface's current size. Absent without metrics or
// without a usable canvas box.
std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y,
                                               bool web_platform = IS_WEB_PLATFORM);
// Mouse presses keep their own position; touches are mapped (through the page's canvas
// metrics on the web). Absent for events with no position at all.
std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen,
                                   bool web_platform = IS_WEB_PLATFORM);

} // namespace romika
