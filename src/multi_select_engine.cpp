#include "multi_select_engine.hpp"

#include "keyboard_nav.hpp"
#include "raster.hpp"
#include "senior_helpers.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <thread>

namespace romika {

// ---- Quit signals ---------------------------------------------------------------------------

namespace {

std::atomic<bool> g_quit_requested{false};

extern "C" void on_quit_signal(int) {
    g_quit_requested.store(true);
}

std::string sdl_failure(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// Decimal digits appended in place: no temporary string.
void append_number(std::string& text, long long value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text.append(digits, end);
}

} // namespace

void install_quit_signal_handlers() {
    // Logout and shutdown (SIGHUP, SIGTERM) and Ctrl+C end the game as a window close does.
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

bool quit_requested() {
    return g_quit_requested.load();
}
void clear_quit_request() {
    g_quit_requested.store(false);
}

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

namespace {
constexpr int PROMPT_RADIUS = 18;
constexpr int CELL_RADIUS = 14;
constexpr int CELL_BORDER_WIDTH = 3;
} // namespace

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

// ---- Construction ---------------------------------------------------------------------------

MultiSelectGame::MultiSelectGame(GameConfig game_config, EngineOptions options)
    : config(std::move(game_config)),
      level_manager(options.seed ? LevelManager(*options.seed) : LevelManager()),
      settings_(options.settings ? *options.settings : get_settings()),
      web_platform_(options.web_platform.value_or(IS_WEB_PLATFORM)) {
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
    Uint32 flags = web_platform_ ? 0 : SDL_WINDOW_RESIZABLE;
    window_ =
        SDL_CreateWindow(config.CAPTION.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         settings_.SCREEN_WIDTH, settings_.SCREEN_HEIGHT, flags);
    if (window_ == nullptr) {
        throw std::runtime_error(sdl_failure("cannot open the game window"));
    }
    SDL_SetWindowTitle(window_, config.CAPTION.c_str());
    if (!IS_WEB_PLATFORM) {
        // Every pixel is drawn in software; presenting through an OpenGL texture would only
        // add a GL stack, its threads and its memory (and, without a GPU, a software
        // rasteriser costing several ms per frame). SDL_FRAMEBUFFER_ACCELERATION in the
        // environment still decides.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) {
        throw std::runtime_error(sdl_failure("cannot draw into the game window"));
    }

    ui_renderer =
        std::make_unique<UIRenderer>(screen, language_manager, settings_,
                                     options.fonts ? *options.fonts : default_font_lookup());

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

void MultiSelectGame::set_frame_wrapper(std::unique_ptr<FrameWrapper> wrapper) {
    frame_wrapper_ = std::move(wrapper);
}

void MultiSelectGame::_refresh_screen() {
    // The window surface is replaced when the window is resized.
    if (window_ == nullptr) {
        return;
    }
    SDL_Surface* current = SDL_GetWindowSurface(window_);
    if (current != nullptr && current != screen) {
        screen = current;
        if (ui_renderer) {
            ui_renderer->screen = current;
        }
    }
}

// ---- Frame ----------------------------------------------------------------------------------

namespace {

// ROMIKA_FRAME_LOG=<file> makes the desktop loop write one line per frame: the steady-clock
// time in microseconds at which the frame's wait ended. It lets the frame rate be measured
// from outside while presents are skipped; nothing is written without the variable.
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

} // namespace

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
    ui_renderer.reset();
    shutdown_media();
}

bool MultiSelectGame::handle_events() {
    _refresh_screen();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            _finish_session("stopped");
            return false;
        }
        _handle_event(event);
    }
    if (quit_requested()) {
        _finish_session("stopped");
        return false;
    }
    return true;
}

void MultiSelectGame::_handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_i) {
            if (state == GAME_STATES::MENU) {
                state = GAME_STATES::LICENSE;
            }
        } else if (key == SDLK_ESCAPE) {
            if (state == GAME_STATES::PLAYING || state == GAME_STATES::FEEDBACK) {
                _finish_session("stopped");
                state = GAME_STATES::MENU;
            } else if (state == GAME_STATES::LICENSE) {
                state = GAME_STATES::MENU;
            }
        } else if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN) {
            if (state == GAME_STATES::PLAYING && !cell_rects.empty()) {
                keyboard_focus_index = move_rect_focus(cell_rects, keyboard_focus_index, key);
            }
        } else if (key == SDLK_SPACE || key == SDLK_RETURN) {
            if (state == GAME_STATES::MENU) {
                _start_new_game();
            } else if (state == GAME_STATES::PLAYING) {
                if (!cell_rects.empty()) {
                    _handle_cell(keyboard_focus_index);
                }
            } else if (state == GAME_STATES::LEVEL_COMPLETE) {
                _go_next_level();
            } else if (state == GAME_STATES::GAME_COMPLETE) {
                state = GAME_STATES::MENU;
            }
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // Touches also arrive as synthetic mouse presses; each arrival is a press of its own.
        if (event.button.button == SDL_BUTTON_LEFT) {
            if (auto pos = get_touch_pos(event, screen, web_platform_)) {
                _pointer_pressed(*pos);
            }
        }
        break;
    case SDL_FINGERDOWN:
        if (auto pos = get_touch_pos(event, screen, web_platform_)) {
            _pointer_pressed(*pos);
        }
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            // The window's content was lost or its surface replaced: the shown frame no
            // longer stands.
            request_redraw();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEWHEEL:
        if (state == GAME_STATES::LICENSE) {
            const long long next = static_cast<long long>(license_scroll_offset) -
                                   static_cast<long long>(event.wheel.y);
            license_scroll_offset =
                static_cast<int>(std::clamp<long long>(next, 0, std::numeric_limits<int>::max()));
        }
        break;
    default:
        break;
    }
}

void MultiSelectGame::_pointer_pressed(Point pointer_pos) {
    if (state == GAME_STATES::MENU) {
        _start_new_game();
    } else if (state == GAME_STATES::PLAYING) {
        for (std::size_t i = 0; i < cell_rects.size(); ++i) {
            if (cell_rects[i].contains(pointer_pos)) {
                _handle_cell(static_cast<int>(i));
                return;
            }
        }
    } else if (state == GAME_STATES::LEVEL_COMPLETE) {
        _go_next_level();
    } else if (state == GAME_STATES::GAME_COMPLETE || state == GAME_STATES::LICENSE) {
        state = GAME_STATES::MENU;
    }
}

void MultiSelectGame::update() {
    if (frame_wrapper_) {
        frame_wrapper_->update(*this, [this] { _update_own(); });
    } else {
        _update_own();
    }
}

void MultiSelectGame::_update_own() {
    if (feedback_timer > 0) {
        --feedback_timer;
        if (feedback_timer == 0 && state == GAME_STATES::FEEDBACK) {
            _advance_after_feedback();
        }
    }
}

void MultiSelectGame::draw() {
    if (frame_wrapper_) {
        frame_wrapper_->draw(*this, [this] { _draw_own(); });
    } else {
        _draw_own();
    }
}

void MultiSelectGame::_get_frame_key(FrameKey& key) const {
    // Assigned in place, so that once the storage has grown no frame allocates.
    key.state = state;
    key.surface = screen;
    key.surface_w = screen != nullptr ? screen->w : 0;
    key.surface_h = screen != nullptr ? screen->h : 0;
    key.renderer = ui_renderer.get();

    const bool board = state == GAME_STATES::PLAYING || state == GAME_STATES::FEEDBACK;
    const Trial* trial = board ? level_manager.get_current_trial() : nullptr;
    if (trial != nullptr) {
        const LevelInfo info = level_manager.get_level_info();
        key.prompt_rect = prompt_rect;
        key.cell_rects = cell_rects;
        key.focus_index = keyboard_focus_index;
        key.level_info = {info.level, info.question, info.total_questions, info.found,
                          info.targets};
        key.step = trial->step;
        key.digits = trial->digits;
        key.grouping = trial->grouping;
        key.cell_texts.resize(trial->cells.size());
        key.cell_found.resize(trial->cells.size());
        for (std::size_t i = 0; i < trial->cells.size(); ++i) {
            key.cell_texts[i] = trial->cells[i].text;
            key.cell_found[i] = trial->cells[i].found;
        }
    } else {
        key.prompt_rect.reset();
        key.cell_rects.clear();
        key.focus_index = 0;
        key.level_info = {};
        key.step = 0;
        key.digits.clear();
        key.grouping.clear();
        key.cell_texts.clear();
        key.cell_found.clear();
    }
    key.feedback_shown = board && feedback_timer > 0;
    if (key.feedback_shown) {
        key.feedback_text = feedback_text;
        key.feedback_color = feedback_color;
    } else {
        key.feedback_text.clear();
        key.feedback_color = {};
    }
    if (state == GAME_STATES::LEVEL_COMPLETE) {
        key.summary_lines = summary_lines;
    } else {
        key.summary_lines.clear();
    }
    key.total_found = state == GAME_STATES::GAME_COMPLETE ? total_found : 0;
    key.scroll_offset = state == GAME_STATES::LICENSE ? license_scroll_offset : 0;
}

void MultiSelectGame::_draw_own() {
    _refresh_screen();
    frame_drawn_ = false;
    _get_frame_key(frame_key_);
    if (!needs_redraw_ && frame_key_ == shown_frame_key_) {
        // The window already shows exactly this frame; on the web the page keeps the content
        // blocks and the overlay the texts of the frame last drawn.
        return;
    }
    frame_drawn_ = true;
    _web_content_blocks.clear();
    // The frame is recorded and painted in one pass over the screen (see FrameBatch): the
    // same pixels, for about the cost of one fill.
    FrameBatch batch(screen);
    fill_surface(screen, COLORS::BACKGROUND);
    if (state == GAME_STATES::MENU) {
        ui_renderer->draw_menu();
    } else if (state == GAME_STATES::PLAYING || state == GAME_STATES::FEEDBACK) {
        _draw_board();
        if (feedback_timer > 0) {
            ui_renderer->draw_feedback(feedback_text, feedback_color);
        }
    } else if (state == GAME_STATES::LEVEL_COMPLETE) {
        ui_renderer->draw_level_complete(summary_lines, false);
    } else if (state == GAME_STATES::GAME_COMPLETE) {
        game_complete_lines_.resize(1);
        std::string& line = game_complete_lines_.front();
        line.assign("전체 찾은 낱말 ");
        append_number(line, total_found);
        ui_renderer->draw_game_complete(game_complete_lines_);
    } else if (state == GAME_STATES::LICENSE) {
        ui_renderer->draw_license(license_scroll_offset);
    }
    batch.paint();
    if (window_ != nullptr) {
        if (present_frame) {
            present_frame(window_, screen);
        } else {
            SDL_UpdateWindowSurface(window_);
        }
        ++presented_frames_;
    }
    std::swap(frame_key_, shown_frame_key_);
    needs_redraw_ = false;
}

// ---- Game flow ------------------------------------------------------------------------------

void MultiSelectGame::_handle_cell(int cell_index) {
    if (state != GAME_STATES::PLAYING) {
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
    total_found += 1;
    session_logger->increment("correct_actions");
    session_logger->set_metric("score", total_found);
    if (*answer == Answer::trial_complete) {
        _set_feedback("trial_done", COLORS::SUCCESS);
        pending_advance = true;
        state = GAME_STATES::FEEDBACK;
    } else {
        _set_feedback("correct", COLORS::SUCCESS);
    }
}

void MultiSelectGame::_set_feedback(std::string_view message_key, Color color) {
    // The few feedback texts are fetched once; a press then copies into the text's storage.
    auto known = std::find_if(feedback_texts_.begin(), feedback_texts_.end(),
                              [&](const auto& entry) { return entry.first == message_key; });
    if (known == feedback_texts_.end()) {
        feedback_texts_.emplace_back(std::string(message_key),
                                     language_manager.get_text(message_key));
        known = std::prev(feedback_texts_.end());
    }
    feedback_text.assign(known->second);
    feedback_color = color;
    feedback_timer = feedback_duration();
}

void MultiSelectGame::_advance_after_feedback() {
    if (!pending_advance) {
        state = GAME_STATES::PLAYING;
        return;
    }
    if (level_manager.next_trial()) {
        _prepare_trial();
        return;
    }
    const LevelInfo info = level_manager.get_level_info();
    summary_lines = {"이번 단계에서 찾은 낱말 " + std::to_string(info.found) + " / " +
                     std::to_string(info.targets)};
    if (level_manager.is_last_level()) {
        state = GAME_STATES::GAME_COMPLETE;
        _finish_session("completed");
    } else {
        state = GAME_STATES::LEVEL_COMPLETE;
    }
}

void MultiSelectGame::_start_new_game() {
    total_found = 0;
    start_level(0);
}

void MultiSelectGame::_go_next_level() {
    level_manager.next_level();
    start_level(level_manager.current_level);
}

void MultiSelectGame::start_level(int level_index) {
    _ensure_session_started();
    level_manager.start_level(level_index);
    _prepare_trial();
}

void MultiSelectGame::_prepare_trial() {
    const Trial* trial = level_manager.get_current_trial();
    _layout(trial != nullptr ? static_cast<int>(trial->cells.size()) : 0);
    keyboard_focus_index = 0;
    pending_advance = false;
    state = GAME_STATES::PLAYING;
}

void MultiSelectGame::_ensure_session_started() {
    if (!session_active) {
        session_logger->start(language_manager.get_current_language());
        session_active = true;
    }
}

void MultiSelectGame::_finish_session(std::string_view status) {
    if (session_active) {
        session_logger->finish(status);
        session_active = false;
    }
}

// ---- Board ----------------------------------------------------------------------------------

void MultiSelectGame::_layout(int cell_count) {
    BoardLayout layout = compute_board_layout(settings_, cell_count, config.GRID_COLUMNS);
    prompt_rect = layout.prompt_rect;
    cell_rects = std::move(layout.cell_rects);
}

void MultiSelectGame::_draw_board_header() {
    BoardTexts& texts = board_texts_;
    if (!texts.loaded) {
        texts.level_word = language_manager.get_text("level");
        texts.question_word = language_manager.get_text("question");
        texts.centre = language_manager.get_text("find_all");
        texts.loaded = true;
    }
    const LevelInfo info = level_manager.get_level_info();
    texts.left.resize(2);
    texts.left[0].assign(texts.level_word).append(" ");
    append_number(texts.left[0], info.level);
    texts.left[1].assign(texts.question_word).append(" ");
    append_number(texts.left[1], info.question);
    texts.left[1].append(" / ");
    append_number(texts.left[1], info.total_questions);
    texts.right->resize(1);
    std::string& right = texts.right->front();
    right.clear();
    append_number(right, info.found);
    right.append(" / ");
    append_number(right, info.targets);
    ui_renderer->draw_top_bar(texts.left, texts.centre, texts.right);
}

const std::string& MultiSelectGame::_current_prompt(const Trial& trial) {
    PromptLines& cache = prompt_lines_;
    if (!cache.valid || cache.step != trial.step || cache.digits != trial.digits ||
        cache.grouping != trial.grouping) {
        cache.text = trial.prompt();
        cache.step = trial.step;
        cache.digits = trial.digits;
        cache.grouping = trial.grouping;
        cache.font = nullptr; // the lines are wrapped again
        cache.valid = true;
    }
    return cache.text;
}

void MultiSelectGame::_draw_prompt_text(const Trial& trial) {
    const std::string& prompt = _current_prompt(trial);
    if (web_platform_) {
        _add_web_content_block(*prompt_rect, prompt,
                               {{"fontSize", settings_.FONT_SIZE_MEDIUM},
                                {"fontWeight", 800},
                                {"color", COLORS::BLACK},
                                {"paddingX", 18},
                                {"paddingY", 8},
                                {"lineHeight", 1.2}});
        return;
    }
    UIFont& font = ui_renderer->font_medium;
    PromptLines& cache = prompt_lines_;
    if (cache.font != &font || cache.width != prompt_rect->w) {
        cache.lines = wrap_text(prompt, font, prompt_rect->w);
        cache.font = &font;
        cache.width = prompt_rect->w;
    }
    draw_wrapped_lines(screen, cache.lines, font, COLORS::BLACK, *prompt_rect);
}

void MultiSelectGame::_draw_cell_label(const Rect& rect, const Cell& cell) {
    const Color label = cell.found ? COLORS::DARK_GRAY : COLORS::BLACK;
    if (web_platform_) {
        _add_web_content_block(rect, cell.text,
                               {{"fontSize", settings_.FONT_SIZE_MEDIUM},
                                {"fontWeight", 800},
                                {"color", label},
                                {"paddingX", 8},
                                {"paddingY", 6},
                                {"lineHeight", 1.1}});
    } else if (SDL_Surface* image = ui_renderer->font_medium.render(cell.text, label)) {
        blit_text_image(image, screen, rect.centerx() - image->w / 2,
                        rect.centery() - image->h / 2);
    }
}

void MultiSelectGame::_draw_focus_ring() {
    if (keyboard_focus_index >= 0 && keyboard_focus_index < static_cast<int>(cell_rects.size())) {
        draw_rect_focus(screen, cell_rects[static_cast<std::size_t>(keyboard_focus_index)],
                        COLORS::ACCENT);
    }
}

void MultiSelectGame::_draw_board() {
    const Trial* trial = level_manager.get_current_trial();
    if (trial == nullptr || !prompt_rect) {
        return;
    }
    _draw_board_header();
    draw_panel(screen, *prompt_rect, COLORS::SOFT_BLUE, COLORS::PANEL_BORDER, PROMPT_RADIUS);
    _draw_prompt_text(*trial);
    const std::size_t count = std::min(cell_rects.size(), trial->cells.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Cell& cell = trial->cells[i];
        draw_panel(screen, cell_rects[i], cell.found ? COLORS::PANEL : COLORS::WHITE,
                   cell.found ? COLORS::SUCCESS : COLORS::PANEL_BORDER, CELL_RADIUS,
                   CELL_BORDER_WIDTH);
        _draw_cell_label(cell_rects[i], cell);
    }
    _draw_focus_ring();
}

void MultiSelectGame::_add_web_content_block(
    const Rect& rect, std::string_view text,
    std::vector<std::pair<std::string, StyleValue>> style) {
    if (!web_platform_ || text.empty()) {
        return;
    }
    WebContentBlock block{rect.x, rect.y, rect.w, rect.h, std::string(text), {}};
    for (auto& [key, value] : style) {
        if (key == "color" || key == "bgColor" || key == "borderColor") {
            value = _css_color(value);
        }
    }
    block.style = std::move(style);
    _web_content_blocks.push_back(std::move(block));
}

std::vector<WebContentBlock> MultiSelectGame::_build_web_content_blocks() const {
    return _web_content_blocks;
}

StyleValue MultiSelectGame::_css_color(const StyleValue& value) {
    auto hex = [](int r, int g, int b) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 0xff, g & 0xff, b & 0xff);
        return std::string(text);
    };
    if (const Color* color = std::get_if<Color>(&value)) {
        return hex(color->r, color->g, color->b);
    }
    if (const auto* parts = std::get_if<std::vector<int>>(&value); parts && parts->size() >= 3) {
        return hex((*parts)[0], (*parts)[1], (*parts)[2]);
    }
    return value;
}

} // namespace romika
