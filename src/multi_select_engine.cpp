#include "multi_select_engine.hpp"

#include "window_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace romika {

namespace {

std::string sdl_failure(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// ROMIKA_FRAME_LOG=<file> makes the desktop loop write one line per frame: the steady-clock
// time in microseconds at which the wait before the frame ended (the frame clock's, or the
// idle loop's wait for an event). It lets the frame rate and the idle loop's wake-ups be
// counted from outside; nothing is written without the variable.
class FrameLog {
  public:
    FrameLog() {
        const char* path = std::getenv("ROMIKA_FRAME_LOG");
        if (path != nullptr && *path != '\0') {
            file_ = std::fopen(path, "w");
            if (file_ != nullptr) {
                std::setvbuf(file_, nullptr, _IOLBF, 0); // survives an abrupt end
            }
        }
    }
    ~FrameLog() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    void stamp() {
        if (file_ == nullptr) {
            return;
        }
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        std::fprintf(file_, "%lld\n", static_cast<long long>(now.count()));
    }

  private:
    std::FILE* file_ = nullptr;
};

// Window events after which the frame on show no longer stands: its content was lost or the
// surface replaced.
bool spoils_shown_frame(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) {
        return false;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Frame clock ----------------------------------------------------------------------------

void FrameClock::tick(int fps) {
    const auto period =
        std::chrono::duration_cast<time_point::duration>(std::chrono::seconds(1)) / fps;
    const time_point t = now();
    if (woken_at_) {
        // The frame just run handled what ended the wait: the schedule starts there.
        next_ = *woken_at_ + period;
        woken_at_.reset();
    }
    if (!next_ || t > *next_ + period) {
        // First frame, or the loop fell far behind (a stall): start the schedule afresh
        // rather than rushing through the missed frames.
        next_ = t + period;
    } else {
        sleep_until(*next_);
        *next_ += period;
    }
    ++frames_;
}

void FrameClock::wait_for_event(std::chrono::milliseconds limit) {
    wait_for_input(limit);
    woken_at_ = now();
    ++frames_;
}

FrameClock::time_point FrameClock::now() {
    return std::chrono::steady_clock::now();
}

void FrameClock::sleep_until(time_point when) {
    std::this_thread::sleep_until(when);
}

namespace {

// How the video driver lets a loop wait for input.
enum class IdleWait {
    system_events, // it waits on the window system itself
    nothing_comes, // no window system: only the program's own events and signals
    poll,          // SDL can only poll it: the loop polls at its frame rate
};

IdleWait idle_wait_of_driver() {
    const char* name = SDL_GetCurrentVideoDriver();
    const std::string driver = name != nullptr ? name : "";
    if (driver == "x11" || driver == "wayland" || driver == "windows" || driver == "cocoa") {
        return IdleWait::system_events;
    }
    if (driver == "dummy" || driver == "offscreen") {
        return IdleWait::nothing_comes;
    }
    return IdleWait::poll;
}

} // namespace

void FrameClock::wait_for_input(std::chrono::milliseconds limit) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        return;
    }
    switch (idle_wait_of_driver()) {
    case IdleWait::system_events:
        // Waits without taking the event, which the next frame's events then handle in order.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(limit.count()));
        // The wait leaves its end-of-poll marker in the queue; without it gone the next poll
        // would stop at it and leave the new events for the frame after.
        SDL_FlushEvent(SDL_POLLSENTINEL);
        break;
    case IdleWait::nothing_comes: {
        // Only the program's own events can come (a quit request's among them): looked for
        // now and then.
        const time_point end = now() + limit;
        while (now() < end && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) != SDL_TRUE) {
            sleep_until(std::min(end, now() + std::chrono::milliseconds(50)));
        }
        break;
    }
    case IdleWait::poll:
        sleep_until(now() + std::chrono::milliseconds(1000 / FPS));
        break;
    }
}

// ---- Commands -------------------------------------------------------------------------------

std::optional<Command> command_from_event(const SDL_Event& event, SDL_Surface* screen,
                                          PageHost* page) {
    switch (event.type) {
    case SDL_QUIT:
        return Command::of(Command::Kind::close);
    case SDL_KEYDOWN:
        // A key held down is one press: its repeats would dial it again and again.
        if (event.key.repeat != 0) {
            return std::nullopt;
        }
        // Only these keys act; the keypad's Enter and the digit keys do not dial.
        switch (event.key.keysym.sym) {
        case SDLK_i:
            return Command::of(Command::Kind::open_guide);
        case SDLK_r:
            return Command::of(Command::Kind::open_records);
        case SDLK_ESCAPE:
            return Command::of(Command::Kind::back);
        case SDLK_SPACE:
        case SDLK_RETURN:
            return Command::of(Command::Kind::press);
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_UP:
        case SDLK_DOWN: {
            Command c = Command::of(Command::Kind::move_focus);
            const SDL_Keycode key = event.key.keysym.sym;
            c.arrow = key == SDLK_LEFT    ? Arrow::left
                      : key == SDLK_RIGHT ? Arrow::right
                      : key == SDLK_UP    ? Arrow::up
                                          : Arrow::down;
            return c;
        }
        default:
            return std::nullopt;
        }
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) {
            return std::nullopt;
        }
        [[fallthrough]];
    case SDL_FINGERDOWN:
        // Touches reach the game as finger presses only (the engine turns SDL's synthetic
        // mouse presses off), so each press arrives once.
        if (const std::optional<Point> pos = get_touch_pos(event, screen, page)) {
            Command c = Command::of(Command::Kind::pointer);
            c.point = *pos;
            c.touch = event.type == SDL_FINGERDOWN;
            return c;
        }
        return std::nullopt;
    case SDL_MOUSEWHEEL: {
        Command c = Command::of(Command::Kind::scroll);
        c.amount = event.wheel.y;
        return c;
    }
    default:
        return std::nullopt;
    }
}

// ---- Press guard ----------------------------------------------------------------------------

void PressGuard::note_screen(Screen screen, Uint32 now) {
    const bool board = screen == Screen::playing || screen == Screen::feedback;
    // The board coming, or giving way to a completion screen; not the way back to the menu
    // that Escape takes.
    const bool guarded = board != on_board_ && (board || screen == Screen::level_complete ||
                                                screen == Screen::game_complete);
    on_board_ = board;
    if (guarded) {
        changed_ = true;
        changed_at_ = now;
        ++serial_;
    }
}

bool PressGuard::holds_back(const SDL_Event& event) {
    if (guard_ms_ == 0) {
        return false;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.clicks <= 1) {
            click_serial_ = serial_; // a new run of clicks, on this screen
        } else if (click_serial_ != serial_) {
            return true; // the double click began on the screen before
        }
    }
    // Signed: a press stamped before the change was noticed counts as within the time.
    const auto since = static_cast<Sint32>(event.common.timestamp - changed_at_);
    return changed_ && since < static_cast<Sint32>(guard_ms_);
}

// ---- Construction ---------------------------------------------------------------------------

namespace {

// The core's share of the options, with the run's own screen settings unless a test chose.
CoreOptions core_options(const EngineOptions& options) {
    CoreOptions core = options;
    if (!core.settings) {
        core.settings = get_settings();
    }
    return core;
}

} // namespace

MultiSelectGame::MultiSelectGame(GameConfig game_config, EngineOptions options)
    : GameCore(std::move(game_config), core_options(options)),
      clock(options.frame_clock != nullptr ? *options.frame_clock : own_clock_),
      page_(options.page), sleep_when_idle_(options.sleep_when_idle),
      follows_window_(options.resizable_window),
      fits_display_(options.resizable_window && !options.settings),
      display_scale_(settings().SCALE), press_guard_(options.press_guard_ms) {
    _start_media();
    _open_window(options.resizable_window);
    _make_renderer(options);
    press_guard_.note_screen(state().screen, SDL_GetTicks());
}

void MultiSelectGame::_start_media() {
    setup_media_environment();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(sdl_failure("cannot start the display"));
    }
    if (!has_usable_display()) {
        throw std::runtime_error(NO_DISPLAY_MESSAGE);
    }
}

void MultiSelectGame::_open_window(bool resizable) {
    // A desktop window asks for the display's own pixels where the system scales windows
    // itself (Wayland, macOS); the web canvas keeps one pixel per layout pixel.
    const Uint32 flags = resizable ? SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI : 0;
    const int w = settings().SCREEN_WIDTH;
    const int h = settings().SCREEN_HEIGHT;
    // Centred in the work area rather than on the whole display, clear of the taskbar.
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (fits_display_) {
        if (const std::optional<Rect> area = get_work_area(0)) {
            const Point at = centred_window_position(*area, {w, h}, 0, 0, 0, 0);
            x = at.x;
            y = at.y;
        }
    }
    window_ = SDL_CreateWindow(config.CAPTION.c_str(), x, y, w, h, flags);
    if (window_ == nullptr) {
        throw std::runtime_error(sdl_failure("cannot open the game window"));
    }
    SDL_SetWindowTitle(window_, config.CAPTION.c_str());
    if (resizable) {
        set_window_icon(window_);
    }
    screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) {
        throw std::runtime_error(sdl_failure("cannot draw into the game window"));
    }
    if (fits_display_) {
        _set_minimum_size();
        // The frame around the window is known at once on Windows, under X11 only once the
        // window manager has framed it: it is looked for during the first seconds.
        fit_pending_ = true;
        fit_until_ = SDL_GetTicks() + 3000;
        _fit_in_work_area();
    }
}

void MultiSelectGame::_set_minimum_size() {
    const auto coordinates = [this](int layout) {
        return static_cast<int>(std::ceil(layout * display_scale_));
    };
    SDL_SetWindowMinimumSize(window_, coordinates(MINIMUM_WINDOW_SIZE.width),
                             coordinates(MINIMUM_WINDOW_SIZE.height));
}

void MultiSelectGame::_fit_in_work_area() {
    if (!fit_pending_ || window_ == nullptr) {
        return;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    const bool framed = top > 0 || left > 0 || bottom > 0 || right > 0;
    if (!framed && !SDL_TICKS_PASSED(SDL_GetTicks(), fit_until_)) {
        return; // no frame yet: a window manager may still add one
    }
    fit_pending_ = false;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    const std::optional<Rect> area = get_work_area(display);
    if (!area) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Only ever smaller: the window with its title bar and borders inside the work area.
    int min_w = 0;
    int min_h = 0;
    SDL_GetWindowMinimumSize(window_, &min_w, &min_h);
    const int fit_w = std::min(w, std::max(min_w, area->w - left - right));
    const int fit_h = std::min(h, std::max(min_h, area->h - top - bottom));
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    const bool inside = x - left >= area->x && y - top >= area->y &&
                        x + fit_w + right <= area->right() && y + fit_h + bottom <= area->bottom();
    if (fit_w != w || fit_h != h) {
        SDL_SetWindowSize(window_, fit_w, fit_h);
    }
    if (!inside) {
        const Point at = centred_window_position(*area, {fit_w, fit_h}, left, top, right, bottom);
        SDL_SetWindowPosition(window_, at.x, at.y);
    }
    _follow_window(false);
}

void MultiSelectGame::_follow_window(bool display_changed) {
    if (!follows_window_ || window_ == nullptr) {
        return;
    }
    if (display_changed && fits_display_) {
        const int display = SDL_GetWindowDisplayIndex(window_);
        const double scale = display >= 0 ? get_display_scale(display) : display_scale_;
        if (scale != display_scale_) {
            // Another display, another scale: the window keeps its size in layout pixels, so
            // that it covers as much of the new display as of the old one.
            const ScreenSize layout = settings().layout_size();
            display_scale_ = scale;
            _set_minimum_size();
            SDL_SetWindowSize(window_, static_cast<int>(std::lround(layout.width * scale)),
                              static_cast<int>(std::lround(layout.height * scale)));
        }
    }
    _refresh_screen();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (screen == nullptr || w <= 0 || h <= 0 || screen->w <= 0 || screen->h <= 0) {
        return;
    }
    // Pixels per window coordinate: more than 1 where the system gives a high-DPI window
    // more pixels than coordinates.
    const double pixels_per_coordinate = static_cast<double>(screen->w) / w;
    const Settings next =
        Settings::for_window({screen->w, screen->h}, display_scale_ * pixels_per_coordinate);
    if (next == settings()) {
        return;
    }
    set_settings(next);
    ui_renderer->use_settings(next);
    request_redraw();
}

void MultiSelectGame::_handle_window_event(const SDL_Event& event) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        _follow_window(false);
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        _follow_window(true);
        break;
    default:
        break;
    }
}

void MultiSelectGame::_make_renderer(const EngineOptions& options) {
    const FontLookup fonts = options.fonts ? *options.fonts : default_font_lookup();
    ui_renderer = options.renderer
                      ? options.renderer(language_manager, settings(), fonts)
                      : std::make_unique<UIRenderer>(language_manager, settings(), fonts);
}

MultiSelectGame::~MultiSelectGame() {
    // The renderer's fonts go before the window; SDL itself is shut down by the entry point.
    ui_renderer.reset();
    if (window_ != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void MultiSelectGame::shutdown_media() {
    if (TTF_WasInit() != 0) {
        TTF_Quit();
    }
    if (SDL_WasInit(0) != 0) {
        SDL_Quit();
    }
}

void MultiSelectGame::set_frame_observer(std::unique_ptr<FrameObserver> observer) {
    observer_ = std::move(observer);
}

// ---- The frame ------------------------------------------------------------------------------

bool MultiSelectGame::step() {
    // A close is handled first; that frame is still updated and drawn.
    const bool running = handle_events();
    update();
    draw();
    return running;
}

void MultiSelectGame::run() {
    bool running = true;
    {
        FrameLog frame_log;
        const QuitWakeUp quit_wakes_the_loop;
        while (running) {
            running = step();
            if (running && !wants_frames()) {
                // Nothing changes until something happens: the next frame runs when it does.
                clock.wait_for_event(IDLE_WAKE_LIMIT);
            } else {
                clock.tick(FPS);
            }
            frame_log.stamp();
        }
    }
    // Nothing draws after the loop. The renderer's fonts are closed while SDL_ttf is still up:
    // after its shutdown they could only be leaked.
    ui_renderer.reset();
    shutdown_media();
}

bool MultiSelectGame::wants_frames() const {
    return !sleep_when_idle_ || counting_down() || needs_redraw_ || quit_requested() ||
           (observer_ && observer_->wants_frames()) ||
           SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void MultiSelectGame::_refresh_screen() {
    // The window surface is replaced when the window is resized.
    if (window_ == nullptr) {
        return;
    }
    if (SDL_Surface* current = SDL_GetWindowSurface(window_); current != nullptr) {
        screen = current;
    }
}

bool MultiSelectGame::handle_events() {
    _refresh_screen();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_WINDOWEVENT) {
            // Laid out for the window's new size before any press behind it is placed.
            _handle_window_event(event);
        }
        if (spoils_shown_frame(event)) {
            request_redraw();
            continue;
        }
        std::optional<Command> next = command_from_event(event, screen, page_);
        if (!next) {
            continue;
        }
        if (next->kind == Command::Kind::pointer && event.type == SDL_MOUSEBUTTONDOWN) {
            next->point = _window_to_screen(next->point);
        }
        const bool press =
            next->kind == Command::Kind::press || next->kind == Command::Kind::pointer;
        if (press && press_guard_.holds_back(event)) {
            continue;
        }
        // A close drops the events behind it in the same frame.
        if (apply(*next) == Outcome::quit) {
            return false;
        }
        press_guard_.note_screen(state().screen, event.common.timestamp);
    }
    _fit_in_work_area();
    if (quit_requested()) {
        apply(Command::of(Command::Kind::close));
        return false;
    }
    return true;
}

void MultiSelectGame::update() {
    if (observer_) {
        observer_->before_update(*this);
    }
    tick();
    // The countdown's end and the page's actions change screens too.
    press_guard_.note_screen(state().screen, SDL_GetTicks());
}

Point MultiSelectGame::_window_to_screen(Point point) const {
    // Mouse positions come in window coordinates; where a high-DPI window has more pixels
    // than coordinates, they are scaled to the surface's pixels.
    if (window_ == nullptr || screen == nullptr || !follows_window_) {
        return point;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0 || (w == screen->w && h == screen->h)) {
        return point;
    }
    return {static_cast<int>(static_cast<long long>(point.x) * screen->w / w),
            static_cast<int>(static_cast<long long>(point.y) * screen->h / h)};
}

void MultiSelectGame::draw() {
    _refresh_screen();
    build_view(view_);
    const bool same_surface = screen == shown_surface_ && screen != nullptr &&
                              screen->w == shown_w_ && screen->h == shown_h_;
    frame_drawn_ = needs_redraw_ || !same_surface || !(view_ == shown_view_);
    if (frame_drawn_ && screen != nullptr) {
        // The frame is recorded and painted in one pass over the screen: the same pixels, for
        // about the cost of one fill.
        if (batch_.begin(screen)) {
            ui_renderer->draw_frame(batch_, view_);
            batch_.paint();
        } else {
            SurfaceTarget target(screen);
            ui_renderer->draw_frame(target, view_);
        }
        if (window_ != nullptr) {
            SDL_UpdateWindowSurface(window_);
            ++presented_frames_;
        }
        std::swap(view_, shown_view_);
        shown_surface_ = screen;
        shown_w_ = screen->w;
        shown_h_ = screen->h;
        needs_redraw_ = false;
    }
    if (observer_) {
        observer_->after_draw(*this, frame_drawn_);
    }
}

void MultiSelectGame::set_screen_size(ScreenSize size) {
    if (size.width == settings().SCREEN_WIDTH && size.height == settings().SCREEN_HEIGHT) {
        return;
    }
    GameCore::set_screen_size(size);
    ui_renderer->settings = settings();
    if (window_ != nullptr) {
        SDL_SetWindowSize(window_, size.width, size.height);
    }
    _refresh_screen();
    request_redraw();
}

} // namespace romika
