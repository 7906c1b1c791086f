#include "multi_select_engine.hpp"

#include <algorithm>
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
      page_(options.page), sleep_when_idle_(options.sleep_when_idle) {
    _start_media();
    _open_window(options.resizable_window);
    _make_renderer(options);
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
    const Uint32 flags = resizable ? SDL_WINDOW_RESIZABLE : 0;
    window_ =
        SDL_CreateWindow(config.CAPTION.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings().SCREEN_WIDTH, settings().SCREEN_HEIGHT, flags);
    if (window_ == nullptr) {
        throw std::runtime_error(sdl_failure("cannot open the game window"));
    }
    SDL_SetWindowTitle(window_, config.CAPTION.c_str());
    screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) {
        throw std::runtime_error(sdl_failure("cannot draw into the game window"));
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
        if (spoils_shown_frame(event)) {
            request_redraw();
            continue;
        }
        const std::optional<Command> next = command_from_event(event, screen, page_);
        // A close drops the events behind it in the same frame.
        if (next && apply(*next) == Outcome::quit) {
            return false;
        }
    }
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
