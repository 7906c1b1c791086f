#include "multi_select_engine.hpp"

#include "senior_helpers.hpp"
#include "web_renderer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <thread>

namespace romika {

namespace {

std::string sdl_failure(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// ROMIKA_FRAME_LOG=<file> makes the desktop loop write one line per frame: the steady-clock
// time in microseconds at which the frame's wait ended. It lets the frame rate be measured
// from outside while unchanged frames are left out; nothing is written without the variable.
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

Command command(Command::Kind kind) {
    Command c;
    c.kind = kind;
    return c;
}

} // namespace

// ---- Frame clock ----------------------------------------------------------------------------

void FrameClock::tick(int fps) {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1)) / fps;
    const auto now = clock::now();
    if (!next_ || now > *next_ + period) {
        // First frame, or the loop fell far behind (a stall): start the schedule afresh
        // rather than rushing through the missed frames.
        next_ = now + period;
    } else {
        std::this_thread::sleep_until(*next_);
        *next_ += period;
    }
    ++frames_;
}

// ---- Board layout ---------------------------------------------------------------------------

BoardLayout compute_board_layout(const Settings& settings, int cell_count, int grid_columns) {
    BoardLayout layout;
    const int board_width = std::min(1160, settings.SCREEN_WIDTH - 60);
    const int board_x = (settings.SCREEN_WIDTH - board_width) / 2;
    layout.prompt_rect = {board_x, 126, board_width,
                          static_cast<int>(settings.FONT_SIZE_MEDIUM * 2.7)};
    const int area_top = layout.prompt_rect.bottom() + 16;
    layout.grid_area = {board_x, area_top, board_width,
                        settings.SCREEN_HEIGHT - layout.prompt_rect.bottom() - 80};
    layout.cell_rects =
        get_grid_rects(layout.grid_area, cell_count, grid_columns, std::nullopt, 14);
    return layout;
}

// ---- Commands -------------------------------------------------------------------------------

std::optional<Command> command_from_event(const SDL_Event& event, SDL_Surface* screen,
                                          PageHost* page) {
    switch (event.type) {
    case SDL_QUIT:
        return command(Command::Kind::close);
    case SDL_KEYDOWN:
        // Only these keys act; the keypad's Enter and the digit keys do not dial.
        switch (event.key.keysym.sym) {
        case SDLK_i:
            return command(Command::Kind::open_guide);
        case SDLK_r:
            return command(Command::Kind::open_records);
        case SDLK_ESCAPE:
            return command(Command::Kind::back);
        case SDLK_SPACE:
        case SDLK_RETURN:
            return command(Command::Kind::press);
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_UP:
        case SDLK_DOWN: {
            Command c = command(Command::Kind::move_focus);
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
            Command c = command(Command::Kind::pointer);
            c.point = *pos;
            return c;
        }
        return std::nullopt;
    case SDL_MOUSEWHEEL: {
        Command c = command(Command::Kind::scroll);
        c.amount = event.wheel.y;
        return c;
    }
    default:
        return std::nullopt;
    }
}

// ---- Construction ---------------------------------------------------------------------------

MultiSelectGame::MultiSelectGame(GameConfig game_config, EngineOptions options)
    : config(std::move(game_config)),
      level_manager(options.seed ? LevelManager(*options.seed) : LevelManager()),
      settings_(options.settings ? *options.settings : get_settings()),
      web_platform_(options.web_platform.value_or(IS_WEB_PLATFORM)),
      clock_(options.clock != nullptr ? options.clock : &system_session_clock()) {
    page_ =
        web_platform_ ? (options.page != nullptr ? options.page : &browser_page_host()) : nullptr;
    setup_media_environment();
    // A touch arrives as a finger press; a synthetic mouse press after it would dial the
    // same key a second time.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
#ifdef __GLIBC__
    // Text images of 50 to 300 KB come and go with the texts shown; with a fixed threshold
    // they are mapped and unmapped whole instead of fragmenting the heap, so the resident
    // memory follows what is kept rather than everything ever drawn.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(sdl_failure("cannot start the display"));
    }
    if (!has_usable_display()) {
        throw std::runtime_error(NO_DISPLAY_MESSAGE);
    }
    if (!IS_WEB_PLATFORM) {
        // Every pixel is drawn in software; presenting through an OpenGL texture would only
        // add a GL stack, its threads and its memory (and, without a GPU, a software
        // rasteriser costing several ms per frame). SDL_FRAMEBUFFER_ACCELERATION in the
        // environment still decides.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    const Uint32 flags = web_platform_ ? 0 : SDL_WINDOW_RESIZABLE;
    window_ =
        SDL_CreateWindow(config.CAPTION.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings_.SCREEN_WIDTH, settings_.SCREEN_HEIGHT, flags);
    if (window_ == nullptr) {
        throw std::runtime_error(sdl_failure("cannot open the game window"));
    }
    SDL_SetWindowTitle(window_, config.CAPTION.c_str());
    screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) {
        throw std::runtime_error(sdl_failure("cannot draw into the game window"));
    }

    const FontLookup fonts = options.fonts ? *options.fonts : default_font_lookup();
    if (web_platform_) {
        auto renderer = std::make_unique<WebRenderer>(language_manager, settings_, fonts);
        web_renderer_ = renderer.get();
        ui_renderer = std::move(renderer);
    } else {
        ui_renderer = std::make_unique<UIRenderer>(language_manager, settings_, fonts);
    }

    if (options.log_dir || options.fallback_log_dir || options.clock != nullptr) {
        session_logger = std::make_unique<SessionLogger>(
            config.SESSION_NAME, options.log_dir ? *options.log_dir : default_log_dir(),
            options.fallback_log_dir ? options.fallback_log_dir
                                     : std::optional<std::filesystem::path>(default_fallback_dir()),
            options.clock != nullptr ? *options.clock : system_session_clock());
    } else {
        session_logger = std::make_unique<SessionLogger>(config.SESSION_NAME);
    }
}

MultiSelectGame::~MultiSelectGame() {
    // The renderer's fonts go before the window; SDL itself is shut down by the entry point.
    web_renderer_ = nullptr;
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

int MultiSelectGame::feedback_duration() const {
    return web_platform_ ? std::min(FEEDBACK_DURATION, FPS / 2) : FEEDBACK_DURATION;
}

void MultiSelectGame::set_frame_observer(std::unique_ptr<FrameObserver> observer) {
    observer_ = std::move(observer);
}

// ---- The frame ------------------------------------------------------------------------------

void MultiSelectGame::run() {
    bool running = true;
    {
        FrameLog frame_log;
        while (running) {
            running = handle_events();
            update();
            draw();
            clock.tick(FPS);
            frame_log.stamp();
        }
    }
    // Nothing draws after the loop. The renderer's fonts are closed while SDL_ttf is still up:
    // after its shutdown they could only be leaked.
    web_renderer_ = nullptr;
    ui_renderer.reset();
    shutdown_media();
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
        apply(command(Command::Kind::close));
        return false;
    }
    return true;
}

void MultiSelectGame::update() {
    if (observer_) {
        observer_->before_update(*this);
    }
    if (state_.feedback_timer > 0) {
        --state_.feedback_timer;
        if (state_.feedback_timer == 0 && state_.screen == Screen::feedback) {
            _advance_after_feedback();
        }
    }
}

void MultiSelectGame::_build_view(FrameView& view) const {
    // Assigned in place, so that once the storage has grown no frame allocates.
    view.screen = state_.screen;
    const bool board = state_.screen == Screen::playing || state_.screen == Screen::feedback;
    const Trial* trial = board ? level_manager.get_current_trial() : nullptr;
    if (trial != nullptr && state_.prompt_rect) {
        view.level = level_manager.get_level_info();
        trial->write_prompt(view.prompt);
        view.prompt_rect = *state_.prompt_rect;
        view.cell_rects = state_.cell_rects;
        view.cell_labels.resize(trial->cells.size());
        for (std::size_t i = 0; i < trial->cells.size(); ++i) {
            view.cell_labels[i] = trial->cells[i].text;
        }
        view.focus_index = state_.keyboard_focus_index;
    } else {
        view.level = {};
        view.prompt.clear();
        view.prompt_rect = {};
        view.cell_rects.clear();
        view.cell_labels.clear();
        view.focus_index = 0;
    }
    view.feedback_shown = trial != nullptr && state_.feedback_timer > 0;
    view.feedback_text = view.feedback_shown ? state_.feedback_text : std::string_view();
    view.feedback_color = view.feedback_shown ? state_.feedback_color : Color{};
    if (state_.screen == Screen::level_complete) {
        view.summary_lines = state_.summary_lines;
    } else if (state_.screen == Screen::game_complete) {
        view.summary_lines.resize(1);
        write_game_total_line(view.summary_lines.front(), state_.total_found);
    } else {
        view.summary_lines.clear();
    }
    view.scroll_offset = state_.screen == Screen::license ? state_.license_scroll_offset : 0;
    if (state_.screen == Screen::records) {
        view.records = state_.records;
    } else if (!(view.records == RecordsFigures{})) {
        view.records = {};
    }
}

void MultiSelectGame::draw() {
    _refresh_screen();
    _build_view(view_);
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
    if (size.width == settings_.SCREEN_WIDTH && size.height == settings_.SCREEN_HEIGHT) {
        return;
    }
    settings_.SCREEN_WIDTH = size.width;
    settings_.SCREEN_HEIGHT = size.height;
    ui_renderer->settings = settings_;
    if (window_ != nullptr) {
        SDL_SetWindowSize(window_, size.width, size.height);
    }
    if (!state_.cell_rects.empty()) {
        _layout(static_cast<int>(state_.cell_rects.size()));
    }
    _refresh_screen();
    request_redraw();
}

// ---- Commands -------------------------------------------------------------------------------

Outcome MultiSelectGame::apply(const Command& c) {
    const Screen screen_now = state_.screen;
    const bool on_board = screen_now == Screen::playing || screen_now == Screen::feedback;
    switch (c.kind) {
    case Command::Kind::close:
        _finish_session("stopped");
        return Outcome::quit;
    case Command::Kind::open_guide:
        if (screen_now != Screen::menu) {
            return Outcome::ignored;
        }
        state_.screen = Screen::license;
        return Outcome::applied;
    case Command::Kind::open_records:
        // The web page shows the records in a dialog of its own, from the same file.
        if (screen_now != Screen::menu || web_platform_) {
            return Outcome::ignored;
        }
        _open_records();
        return Outcome::applied;
    case Command::Kind::back:
        if (on_board) {
            _finish_session("stopped");
        } else if (screen_now != Screen::license && screen_now != Screen::records) {
            return Outcome::ignored;
        }
        _go_menu();
        return Outcome::applied;
    case Command::Kind::move_focus:
        if (screen_now != Screen::playing || state_.cell_rects.empty()) {
            return Outcome::ignored;
        }
        state_.keyboard_focus_index =
            move_rect_focus(state_.cell_rects, state_.keyboard_focus_index, c.arrow);
        return Outcome::applied;
    case Command::Kind::press:
        switch (screen_now) {
        case Screen::menu:
            _start_new_game();
            return Outcome::applied;
        case Screen::playing:
            if (state_.cell_rects.empty()) {
                return Outcome::ignored;
            }
            _handle_cell(state_.keyboard_focus_index);
            return Outcome::applied;
        case Screen::level_complete:
            _go_next_level();
            return Outcome::applied;
        case Screen::game_complete:
            _go_menu();
            return Outcome::applied;
        default:
            return Outcome::ignored;
        }
    case Command::Kind::pointer:
        if (screen_now == Screen::feedback) {
            return Outcome::ignored;
        }
        _pointer_pressed(c.point);
        return Outcome::applied;
    case Command::Kind::scroll: {
        if (screen_now != Screen::license) {
            return Outcome::ignored;
        }
        // Toward the user the guide scrolls on; never above its top, with no end below.
        const long long next = static_cast<long long>(state_.license_scroll_offset) - c.amount;
        state_.license_scroll_offset =
            static_cast<int>(std::clamp<long long>(next, 0, std::numeric_limits<int>::max()));
        return Outcome::applied;
    }
    case Command::Kind::page_start:
        if (screen_now != Screen::menu) {
            return Outcome::ignored;
        }
        _reset_start_fields();
        _start_new_game();
        return Outcome::applied;
    case Command::Kind::page_next:
        if (screen_now != Screen::level_complete) {
            return Outcome::ignored;
        }
        _go_next_level();
        return Outcome::applied;
    case Command::Kind::page_menu:
        if (screen_now != Screen::level_complete && screen_now != Screen::game_complete &&
            screen_now != Screen::license && screen_now != Screen::records) {
            return Outcome::ignored;
        }
        // A level left for the menu ends its session; a completed game's is written already.
        _finish_session("stopped");
        _reset_start_fields();
        _go_menu();
        return Outcome::applied;
    }
    return Outcome::ignored;
}

void MultiSelectGame::_pointer_pressed(Point pointer_pos) {
    switch (state_.screen) {
    case Screen::menu:
        _start_new_game();
        break;
    case Screen::playing:
        for (std::size_t i = 0; i < state_.cell_rects.size(); ++i) {
            if (state_.cell_rects[i].contains(pointer_pos)) {
                _handle_cell(static_cast<int>(i));
                return;
            }
        }
        break;
    case Screen::level_complete:
        _go_next_level();
        break;
    case Screen::game_complete:
    case Screen::license:
    case Screen::records:
        _go_menu();
        break;
    case Screen::feedback:
        break;
    }
}

// ---- Game flow ------------------------------------------------------------------------------

void MultiSelectGame::_handle_cell(int cell_index) {
    if (state_.screen != Screen::playing) {
        return;
    }
    const std::optional<Answer> answer = level_manager.select_cell(cell_index);
    if (!answer) {
        return;
    }
    if (*answer == Answer::wrong) {
        session_logger->increment("wrong_actions");
        _set_feedback("wrong", COLORS::ERROR);
        return;
    }
    state_.total_found += 1;
    session_logger->increment("correct_actions");
    session_logger->set_metric("score", state_.total_found);
    if (*answer == Answer::trial_complete) {
        // The level's last number: the level counts as cleared from here on, also when the
        // game is left before its dialog shows.
        const LevelInfo info = level_manager.get_level_info();
        if (info.found == info.targets) {
            session_logger->increment("levels_cleared");
        }
        _set_feedback("trial_done", COLORS::SUCCESS);
        state_.pending_advance = true;
        state_.screen = Screen::feedback;
    } else {
        _set_feedback("correct", COLORS::SUCCESS);
    }
}

void MultiSelectGame::_set_feedback(std::string_view message_key, Color color) {
    state_.feedback_text = language_manager.get_text(message_key);
    state_.feedback_color = color;
    state_.feedback_timer = feedback_duration();
}

void MultiSelectGame::_advance_after_feedback() {
    if (!state_.pending_advance) {
        state_.screen = Screen::playing;
        return;
    }
    if (level_manager.next_trial()) {
        _prepare_trial();
        return;
    }
    const LevelInfo info = level_manager.get_level_info();
    state_.summary_lines = {level_summary_line(info.found, info.targets)};
    if (level_manager.is_last_level()) {
        state_.screen = Screen::game_complete;
        _finish_session("completed");
    } else {
        state_.screen = Screen::level_complete;
    }
}

void MultiSelectGame::_start_new_game() {
    state_.total_found = 0;
    start_level(0);
}

void MultiSelectGame::_go_next_level() {
    level_manager.next_level();
    start_level(level_manager.current_level());
}

void MultiSelectGame::_go_menu() {
    // Only the screen changes: a running countdown, the summary and the guide's scroll
    // position stay as they are.
    state_.screen = Screen::menu;
}

void MultiSelectGame::_open_records() {
    // Read once as the screen opens: its frames are drawn from what was read then.
    const std::filesystem::path paths[] = {
        session_logger->csv_path(),
        session_logger->fallback_csv_path().value_or(std::filesystem::path())};
    const LocalSeconds now = parse_local_stamp(format_local_time(clock_->wall_now())).value_or(0);
    state_.records = load_records(paths, session_logger->game_key, now);
    state_.screen = Screen::records;
}

void MultiSelectGame::_reset_start_fields() {
    state_.license_scroll_offset = 0;
    state_.summary_lines.clear();
    state_.feedback_text = {};
    state_.feedback_timer = 0;
}

void MultiSelectGame::start_level(int level_index) {
    _ensure_session_started();
    level_manager.start_level(level_index);
    _prepare_trial();
}

void MultiSelectGame::_prepare_trial() {
    const Trial* trial = level_manager.get_current_trial();
    _layout(trial != nullptr ? static_cast<int>(trial->cells.size()) : 0);
    state_.keyboard_focus_index = 0;
    state_.pending_advance = false;
    state_.screen = Screen::playing;
}

void MultiSelectGame::_layout(int cell_count) {
    BoardLayout layout = compute_board_layout(settings_, cell_count, config.GRID_COLUMNS);
    state_.prompt_rect = layout.prompt_rect;
    state_.cell_rects = std::move(layout.cell_rects);
}

void MultiSelectGame::_ensure_session_started() {
    if (!state_.session_active) {
        session_logger->start(language_manager.get_current_language());
        state_.session_active = true;
    }
}

void MultiSelectGame::_finish_session(std::string_view status) {
    if (state_.session_active) {
        session_logger->finish(status);
        state_.session_active = false;
    }
}

void MultiSelectGame::stop_session() {
    _finish_session("stopped");
}

} // namespace romika
