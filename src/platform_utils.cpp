#include "platform_utils.hpp"

#include "os_files.hpp"
#include "window_fit.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(_WIN32)
#include <mutex>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif
#if !defined(__EMSCRIPTEN__) && !defined(_WIN32)
#include <fontconfig/fontconfig.h>
#endif

namespace romika {

extern const unsigned char BUILTIN_FONT[];
extern const std::size_t BUILTIN_FONT_size;

// ---- Platform -------------------------------------------------------------------------------

std::string get_platform_identifier() {
#if defined(__EMSCRIPTEN__)
    return "emscripten";
#elif defined(_WIN32)
    return "win32";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "unknown";
#endif
}

bool is_windows() {
    return get_platform_identifier().starts_with("win");
}
bool is_macos() {
    return get_platform_identifier().starts_with("darwin");
}
bool is_linux() {
    return get_platform_identifier().starts_with("linux");
}

std::string get_platform() {
    if (is_windows()) {
        return "Windows";
    }
    if (is_macos()) {
        return "macOS";
    }
    if (is_linux()) {
        return "Linux";
    }
    return get_platform_identifier();
}

void setup_media_environment() {
#if defined(_WIN32)
    // Without DPI awareness Windows scales the window up and blurs it on high-DPI displays.
    // The program's manifest asks for per-monitor awareness (v2); these calls stand in where
    // the manifest was not read (the newest first, then the oldest), and fail harmlessly
    // where it was.
    if (HMODULE user32 = LoadLibraryA("user32.dll")) {
        using SetContextFn = BOOL(WINAPI*)(HANDLE);
        using SetAwareFn = BOOL(WINAPI*)();
        // Through void (*)(), the type that converts to any other function's without a warning.
        auto set_context = reinterpret_cast<SetContextFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
        auto set_aware = reinterpret_cast<SetAwareFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetProcessDPIAware")));
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, which older headers lack.
        const HANDLE per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
        const bool aware = set_context != nullptr && set_context(per_monitor_v2) != FALSE;
        if (!aware && set_aware != nullptr) {
            set_aware();
        }
        FreeLibrary(user32);
    }
#elif defined(__linux__) && !defined(__EMSCRIPTEN__)
    // A value the user chose, even an empty one, is left alone.
    if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 0);
    }
#endif
}

void configure_process() {
    // A touch arrives as a finger press; a synthetic mouse press after it would dial the
    // same key a second time.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (!IS_WEB_PLATFORM) {
        // Every pixel is drawn in software; presenting through an OpenGL texture would only
        // add a GL stack, its threads and its memory (and, without a GPU, a software
        // rasteriser costing several ms per frame). SDL_FRAMEBUFFER_ACCELERATION in the
        // environment still decides.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
#ifdef __GLIBC__
    // Text images of 50 to 300 KB come and go with the texts shown; with a fixed threshold
    // they are mapped and unmapped whole instead of fragmenting the heap, so the resident
    // memory follows what is kept rather than everything ever drawn.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
}

// ---- Resources ------------------------------------------------------------------------------

std::filesystem::path get_resource_base_dir() {
#if defined(__EMSCRIPTEN__)
    return "/"; // the preloaded files sit at the root of the virtual file system
#else
    if (std::filesystem::path dir = program_dir(); !dir.empty()) {
        return dir;
    }
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path dir = path_from_utf8(base);
        SDL_free(base);
        return dir;
    }
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : cwd;
#endif
}

std::filesystem::path get_resource_path(const std::filesystem::path& relative_path) {
    return get_resource_base_dir() / relative_path;
}

std::string get_font_name() {
    if (is_windows()) {
        return "malgungothic";
    }
    if (is_macos()) {
        return "applegothic";
    }
    return "notosanscjkkr";
}

FontLookup default_font_lookup() {
#if defined(_WIN32)
    return {get_resource_base_dir(), get_font_name(), find_system_font_windows};
#else
    return {get_resource_base_dir(), get_font_name(), find_system_font_fontconfig};
#endif
}

std::optional<std::filesystem::path> get_font_path(const FontLookup& lookup) {
    const std::filesystem::path candidates[] = {FONT_RELATIVE_PATH, "malgun.ttf",
                                                "NotoSansKR-VF.ttf"};
    for (const std::filesystem::path& candidate : candidates) {
        const std::filesystem::path path = lookup.base_dir / candidate;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> get_font_path() {
    return get_font_path(default_font_lookup());
}

std::string normalize_family_name(std::string_view family) {
    std::string key;
    key.reserve(family.size());
    for (char c : family) {
        if (c == ' ') {
            continue;
        }
        key.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

std::optional<SystemFontFile> match_font_registry_entry(std::string_view name,
                                                        std::string_view file,
                                                        std::string_view family_key,
                                                        const std::filesystem::path& fonts_dir) {
    // "Family (TrueType)": the kind in brackets is not part of the name.
    if (name.ends_with(')')) {
        if (const std::size_t open = name.rfind(" ("); open != std::string_view::npos) {
            name = name.substr(0, open);
        }
    }
    const std::filesystem::path path = path_from_utf8(file);
    std::string extension = normalize_family_name(path_utf8(path.extension()));
    if (extension != ".ttf" && extension != ".ttc" && extension != ".otf" && extension != ".otc") {
        return std::nullopt;
    }
    const std::string wanted = normalize_family_name(family_key);
    long index = 0;
    for (;;) {
        const std::size_t joint = name.find(" & ");
        if (normalize_family_name(name.substr(0, joint)) == wanted) {
            return SystemFontFile{path_utf8(path.is_absolute() ? path : fonts_dir / path), index};
        }
        if (joint == std::string_view::npos) {
            return std::nullopt;
        }
        name.remove_prefix(joint + 3);
        ++index;
    }
}

#if !defined(_WIN32)
std::optional<SystemFontFile> find_system_font_windows(const std::string&) {
    return std::nullopt;
}
#endif

std::optional<SystemFontFile> find_system_font_fontconfig(const std::string& family_key) {
#if defined(__EMSCRIPTEN__) || defined(_WIN32)
    (void)family_key;
    return std::nullopt;
#else
    struct PatternFree {
        void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    };
    struct ObjectSetFree {
        void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
    };
    struct FontSetFree {
        void operator()(FcFontSet* f) const { FcFontSetDestroy(f); }
    };
    const std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    const std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr));
    if (!pattern || !objects) {
        throw std::runtime_error("fontconfig: out of memory");
    }
    const std::unique_ptr<FcFontSet, FontSetFree> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) {
        throw std::runtime_error("fontconfig could not list the installed fonts");
    }

    // Among the faces of the family: one styled "Regular" first, then an upright one, then
    // the weight nearest regular; the first listed on a tie.
    const std::string wanted = normalize_family_name(family_key);
    std::optional<SystemFontFile> best;
    int best_rank = 0;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        bool family_matches = false;
        FcChar8* value = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &value) == FcResultMatch; ++n) {
            if (normalize_family_name(reinterpret_cast<const char*>(value)) == wanted) {
                family_matches = true;
                break;
            }
        }
        FcChar8* file = nullptr;
        if (!family_matches || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcChar8* style = nullptr;
        const bool regular = FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch &&
                             std::string_view(reinterpret_cast<const char*>(style)) == "Regular";
        const int rank = (regular ? 0 : 100000) + (slant != FC_SLANT_ROMAN ? 10000 : 0) +
                         std::abs(weight - FC_WEIGHT_REGULAR);
        if (!best || rank < best_rank) {
            best = SystemFontFile{reinterpret_cast<const char*>(file), index};
            best_rank = rank;
        }
    }
    return best;
#endif
}

namespace {

// A font file cut short keeps its tables of contents, so it opens and measures text, but the
// glyph outlines behind the cut are gone and it draws nothing at all. Such a font counts as
// one that cannot be opened: each probe character the font claims to have must leave ink, and
// it must have at least one of them.
bool glyph_leaves_ink(TTF_Font* font, Uint32 character) {
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, character, SDL_Color{0, 0, 0, 255});
    if (glyph == nullptr) {
        return false;
    }
    bool ink = false;
    if (SDL_LockSurface(glyph) == 0) {
        const int bytes = glyph->format->BytesPerPixel;
        for (int y = 0; y < glyph->h && !ink; ++y) {
            const auto* row = static_cast<const Uint8*>(glyph->pixels) + y * glyph->pitch;
            for (int x = 0; x < glyph->w && !ink; ++x) {
                Uint32 pixel = 0;
                std::memcpy(&pixel, row + x * bytes, static_cast<std::size_t>(std::min(bytes, 4)));
                Uint8 r = 0, g = 0, b = 0, a = 0;
                SDL_GetRGBA(pixel, glyph->format, &r, &g, &b, &a);
                ink = a != 0;
            }
        }
        SDL_UnlockSurface(glyph);
    }
    SDL_FreeSurface(glyph);
    return ink;
}

bool font_draws_text(TTF_Font* font) {
    // Digits for the keypad, Hangul for every other text.
    static constexpr Uint32 PROBES[] = {U'0', U'5', U'8', U'#', U'\uB85C', U'\uBBF8', U'\uCE74'};
    bool any = false;
    for (const Uint32 character : PROBES) {
        if (TTF_GlyphIsProvided32(font, character) == 0) {
            continue;
        }
        if (!glyph_leaves_ink(font, character)) {
            return false;
        }
        any = true;
    }
    return any;
}

// Opens a font file, or gives null when it cannot be opened or draws nothing.
TTF_Font* open_drawing_font(const std::string& path, int size, long index) {
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), size, index);
    if (font != nullptr && !font_draws_text(font)) {
        TTF_CloseFont(font);
        return nullptr;
    }
    return font;
}

std::optional<UIFont> open_packaged_font(int size, const FontLookup& lookup) {
    const std::optional<std::filesystem::path> path = get_font_path(lookup);
    std::error_code ec;
    // A directory or other non-file at the path counts as a font that cannot be opened.
    if (!path || !std::filesystem::is_regular_file(*path, ec)) {
        return std::nullopt;
    }
    TTF_Font* font = open_drawing_font(path_utf8(*path), size, 0);
    if (font == nullptr) {
        return std::nullopt;
    }
    return UIFont(font, size, FontSource::packaged_file, path_utf8(*path));
}

UIFont open_builtin_font(int size) {
    SDL_RWops* bytes = SDL_RWFromConstMem(BUILTIN_FONT, static_cast<int>(BUILTIN_FONT_size));
    TTF_Font* font = bytes != nullptr ? TTF_OpenFontRW(bytes, 1, size) : nullptr;
    if (font == nullptr) {
        throw std::runtime_error(std::string("cannot open the built-in font: ") + TTF_GetError());
    }
    return UIFont(font, size, FontSource::builtin, "builtin");
}

} // namespace

UIFont load_ui_font(int size, const FontLookup& lookup) {
    if (TTF_WasInit() == 0) {
        TTF_Init();
    }
    if (std::optional<UIFont> packaged = open_packaged_font(size, lookup)) {
        return std::move(*packaged);
    }
    try {
        if (lookup.find_system_font) {
            if (const auto found = lookup.find_system_font(lookup.family_key)) {
                std::error_code ec;
                if (std::filesystem::is_regular_file(path_from_utf8(found->path), ec)) {
                    if (TTF_Font* font = open_drawing_font(found->path, size, found->index)) {
                        return UIFont(font, size, FontSource::system_font, found->path);
                    }
                }
            }
        }
    } catch (...) {
        // A failed lookup ends in the built-in font like a missing family does.
    }
    return open_builtin_font(size);
}

UIFont load_ui_font(int size) {
    return load_ui_font(size, default_font_lookup());
}

// ---- Display --------------------------------------------------------------------------------

ScreenSize get_optimal_screen_size() {
    if constexpr (IS_WEB_PLATFORM) {
        return {};
    } else {
        // SDL is left initialised on purpose: the game's constructor initialises it again and
        // shuts it down at the end of the run.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return {};
        }
        // The first display's work area: what the taskbar and the panels leave of it.
        std::optional<Rect> area = get_work_area(0);
        if (!area) {
            SDL_DisplayMode mode{};
            if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
                return {};
            }
            area = Rect{0, 0, mode.w, mode.h};
        }
        return first_window_size(*area, get_display_scale(0));
    }
}

const Settings& get_settings() {
    static const Settings settings = [] {
        const ScreenSize size = get_optimal_screen_size();
        const double scale =
            !IS_WEB_PLATFORM && SDL_WasInit(SDL_INIT_VIDEO) != 0 ? get_display_scale(0) : 1.0;
        return Settings::for_window({static_cast<int>(std::lround(size.width * scale)),
                                     static_cast<int>(std::lround(size.height * scale))},
                                    scale);
    }();
    return settings;
}

bool environment_names_a_display() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
#else
    return true;
#endif
}

bool has_usable_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy") {
        return true;
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && *asked != '\0';
}

// ---- Quit signals ---------------------------------------------------------------------------

namespace {

std::atomic<bool> g_quit_requested{false};

void push_quit_wake_event() {
    SDL_Event event{};
    event.type = QUIT_WAKE_EVENT;
    SDL_PushEvent(&event);
}

#if defined(_WIN32)
// Requests come from the console's own thread and from the window's messages: both may push
// while a waker lives, never after (SDL goes down after it).
std::mutex g_wake_lock;
bool g_wake_on = false;

void notify_quit_waker() {
    const std::lock_guard<std::mutex> guard(g_wake_lock);
    if (g_wake_on) {
        push_quit_wake_event();
    }
}
#elif !defined(__EMSCRIPTEN__)
// The pipe's write end stays open for the life of the process, so a signal handler never
// writes to a descriptor closed (or reused) under it. 1: a request; 0: the waker is to stop.
std::atomic<int> g_wake_fd{-1};
int g_wake_read_fd = -1;

void notify_quit_waker() { // async-signal-safe
    const int fd = g_wake_fd.load();
    if (fd >= 0) {
        const char request = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &request, 1);
    }
}

bool open_wake_pipe() {
    if (g_wake_fd.load() >= 0) {
        return true;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    for (int fd : fds) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // A full pipe (requests nobody reads) must never block a signal handler.
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_wake_read_fd = fds[0];
    g_wake_fd.store(fds[1]);
    return true;
}
#else
void notify_quit_waker() {}
#endif

#if !defined(_WIN32)
extern "C" void on_quit_signal(int) {
    g_quit_requested.store(true);
    notify_quit_waker();
}
#endif

} // namespace

#if !defined(_WIN32) // Windows: platform_win32.cpp
void install_quit_signal_handlers() {
#if defined(SIGHUP)
    // Logout and shutdown (SIGHUP, SIGTERM) and Ctrl+C end the game as a window close does.
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
#endif
}

void watch_session_end(SDL_Window*, std::function<void()>) {}
void quit_finished() {}
void attach_console_output() {}
#endif

void request_quit() {
    g_quit_requested.store(true);
    notify_quit_waker();
}

bool quit_requested() {
    return g_quit_requested.load();
}

void clear_quit_request() {
    g_quit_requested.store(false);
}

#if defined(_WIN32)
QuitWakeUp::QuitWakeUp() {
    const std::lock_guard<std::mutex> guard(g_wake_lock);
    g_wake_on = true;
}

QuitWakeUp::~QuitWakeUp() {
    const std::lock_guard<std::mutex> guard(g_wake_lock);
    g_wake_on = false;
}
#elif !defined(__EMSCRIPTEN__)
QuitWakeUp::QuitWakeUp() {
    if (!open_wake_pipe()) {
        return; // the loop still sees a request at its next wake-up
    }
    // Requests made before (and stop bytes of an earlier waker) are not for this one.
    fcntl(g_wake_read_fd, F_SETFL, fcntl(g_wake_read_fd, F_GETFL) | O_NONBLOCK);
    char stale[64];
    while (read(g_wake_read_fd, stale, sizeof stale) > 0) {
    }
    fcntl(g_wake_read_fd, F_SETFL, fcntl(g_wake_read_fd, F_GETFL) & ~O_NONBLOCK);
    try {
        thread_ = std::thread([fd = g_wake_read_fd] {
            // The quit signals go to the game's own thread, never to this one.
            sigset_t quit_signals;
            sigemptyset(&quit_signals);
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
                sigaddset(&quit_signals, sig);
            }
            pthread_sigmask(SIG_BLOCK, &quit_signals, nullptr);
            for (;;) {
                char byte = 0;
                const ssize_t got = read(fd, &byte, 1);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0 || byte == 0) {
                    return;
                }
                push_quit_wake_event();
            }
        });
    } catch (const std::system_error&) {
        // No thread: the loop still sees a request at its next wake-up.
    }
}

QuitWakeUp::~QuitWakeUp() {
    if (!thread_.joinable()) {
        return;
    }
    // The stop must reach the thread, also behind a pipe full of requests it is reading.
    const char stop = 0;
    while (write(g_wake_fd.load(), &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}
#else
QuitWakeUp::QuitWakeUp() = default;
QuitWakeUp::~QuitWakeUp() = default;
#endif

// ---- Pointer mapping ------------------------------------------------------------------------

namespace {

// A field the page left out, or filled with something that is not a finite number.
std::optional<double> usable(const std::optional<double>& field) {
    if (field && std::isfinite(*field)) {
        return field;
    }
    return std::nullopt;
}

// A fraction of the surface's current size, clamped into 0..1 first (NaN counts as 0): never
// outside 0..size.
int scale_to(double fraction, int size) {
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    return static_cast<int>(clamped * std::max(0, size));
}

std::optional<Point> map_client(const CanvasMetrics& metrics, SDL_Surface* screen, double client_x,
                                double client_y) {
    const auto left = usable(metrics.left);
    const auto top = usable(metrics.top);
    const auto width = usable(metrics.width);
    const auto height = usable(metrics.height);
    if (screen == nullptr || !left || !top || !width || !height || *width == 0.0 ||
        *height == 0.0) {
        return std::nullopt;
    }
    return Point{scale_to((client_x - *left) / *width, screen->w),
                 scale_to((client_y - *top) / *height, screen->h)};
}

bool has_position(const SDL_Event& event) {
    return event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
           event.type == SDL_MOUSEMOTION;
}

bool has_normalized_position(const SDL_Event& event) {
    return event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP ||
           event.type == SDL_FINGERMOTION;
}

} // namespace

std::optional<CanvasMetrics> _get_web_canvas_metrics(PageHost* page) {
    if (page == nullptr) {
        return std::nullopt;
    }
    return page->canvas_metrics();
}

std::optional<Point> _map_web_client_to_screen(SDL_Surface* screen, double client_x,
                                               double client_y, PageHost* page) {
    const std::optional<CanvasMetrics> metrics = _get_web_canvas_metrics(page);
    if (!metrics) {
        return std::nullopt;
    }
    return map_client(*metrics, screen, client_x, client_y);
}

std::optional<Point> get_touch_pos(const SDL_Event& event, SDL_Surface* screen, PageHost* page) {
    if (has_position(event)) {
        if (event.type == SDL_MOUSEMOTION) {
            return Point{event.motion.x, event.motion.y};
        }
        return Point{event.button.x, event.button.y};
    }
    if (!has_normalized_position(event)) {
        return std::nullopt;
    }
    const double x = event.tfinger.x;
    const double y = event.tfinger.y;
    // One reading of the page's metrics serves every attempt for this event.
    if (const std::optional<CanvasMetrics> metrics = _get_web_canvas_metrics(page)) {
        const auto client_x = usable(metrics->clientX);
        const auto client_y = usable(metrics->clientY);
        if (client_x && client_y) {
            if (auto pos = map_client(*metrics, screen, *client_x, *client_y)) {
                return pos;
            }
        }
        const auto viewport_w = usable(metrics->viewportWidth);
        const auto viewport_h = usable(metrics->viewportHeight);
        if (viewport_w && viewport_h && *viewport_w != 0.0 && *viewport_h != 0.0) {
            if (auto pos = map_client(*metrics, screen, x * *viewport_w, y * *viewport_h)) {
                return pos;
            }
        }
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    return Point{scale_to(x, screen->w), scale_to(y, screen->h)};
}

} // namespace romika
