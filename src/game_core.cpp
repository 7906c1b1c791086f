/*
 * Runs the game as a state machine. A command goes through apply() to the handler of the screen on
 * show, tick() counts the feedback down, and build_view() copies the state out for drawing. A key
 * hit ends in _handle_cell, which gets the answer from level_manager, logs it and starts the
 * feedback. After a finished trial the board waits until tick() reaches _advance_after_feedback,
 * which picks the next trial, the level summary or the end of the game. The screen, both timers
 * and the session flag sit in state_, so leaving a screen does not by itself stop a countdown or
 * end a session.
 */
#include "game_core.hpp"

#include <limits>

namespace romika {

using Kind = Command::Kind;

// The clock is kept as a pointer, so one passed in the options must outlive this object; a null
// one is replaced by the system clock.
GameCore::GameCore(GameConfig game_config, CoreOptions options)
    : config(std::move(game_config)),
      level_manager(options.seed ? LevelManager(*options.seed) : LevelManager()),
      settings_(options.settings.value_or(Settings{})), rules_(options.rules),
      clock_(options.clock != nullptr ? options.clock : &system_session_clock()) {
    // Any one of the three options selects the full constructor, and those not given get their
    // defaults: a clock alone still logs to the default folders.
    if (options.log_dir || options.fallback_log_dir || options.clock != nullptr) {
        session_logger = std::make_unique<SessionLogger>(
            config.SESSION_NAME, options.log_dir ? *options.log_dir : default_log_dir(),
            options.fallback_log_dir ? options.fallback_log_dir
                                     : std::optional<std::filesystem::path>(default_fallback_dir()),
            *clock_, options.rows);
    } else {
        session_logger = std::make_unique<SessionLogger>(config.SESSION_NAME, options.rows);
    }
}

// ---- Commands -------------------------------------------------------------------------------

Outcome GameCore::apply(const Command& c) {
    // Closing acts alike everywhere: whatever runs is written, and the loop ends.
    if (c.kind == Kind::close) {
        // Without an active session this writes nothing, so closing from the menu before any game
        // leaves no record.
        _finish_session("stopped");
        return Outcome::quit;
    }
    switch (state_.screen) {
    case Screen::menu:
        return _on_menu(c);
    case Screen::playing:
    case Screen::feedback:
        return _on_board(c);
    case Screen::level_complete:
        return _on_level_complete(c);
    case Screen::game_complete:
        return _on_game_complete(c);
    case Screen::license:
        return _on_license(c);
    case Screen::records:
        return _on_records(c);
    }
    return Outcome::ignored;
}

Outcome GameCore::_on_menu(const Command& c) {
    switch (c.kind) {
    case Kind::press:
    case Kind::pointer:
        _note_input(c);
        _start_new_game();
        return Outcome::applied;
    // The guide opens at the scroll position it was left at, unless _reset_start_fields has run
    // since.
    case Kind::open_guide:
        state_.screen = Screen::license;
        return Outcome::applied;
    case Kind::open_records:
        if (!rules_.records_screen) {
            return Outcome::ignored;
        }
        _open_records();
        return Outcome::applied;
    case Kind::page_start:
        _note_input(c);
        // The reset has to come before the start: with both timers at zero, start_level has no old
        // message to carry into the new game.
        _reset_start_fields();
        _start_new_game();
        return Outcome::applied;
    default:
        return Outcome::ignored;
    }
}

Outcome GameCore::_on_board(const Command& c) {
    // While a whole number's feedback shows, only leaving counts.
    const bool playing = state_.screen == Screen::playing;
    switch (c.kind) {
    case Kind::back:
        // Leaving during feedback does not stop feedback_timer; it runs out on the menu, where
        // tick() sees another screen and does not advance.
        _finish_session("stopped");
        _go_menu();
        return Outcome::applied;
    case Kind::move_focus:
        if (!playing || state_.cell_rects.empty()) {
            return Outcome::ignored;
        }
        _note_input(c);
        state_.keyboard_focus_index =
            move_rect_focus(state_.cell_rects, state_.keyboard_focus_index, c.arrow);
        return Outcome::applied;
    case Kind::press:
        if (!playing || state_.cell_rects.empty()) {
            return Outcome::ignored;
        }
        _note_input(c);
        _handle_cell(state_.keyboard_focus_index);
        return Outcome::applied;
    case Kind::pointer:
        if (!playing) {
            return Outcome::ignored;
        }
        _note_input(c);
        _pointer_pressed(c.point);
        // Applied even when the point misses every key, since _note_input may already have changed
        // the focus ring.
        return Outcome::applied;
    default:
        return Outcome::ignored;
    }
}

Outcome GameCore::_on_level_complete(const Command& c) {
    switch (c.kind) {
    case Kind::press:
    case Kind::pointer:
    case Kind::page_next:
        _note_input(c);
        _go_next_level();
        return Outcome::applied;
    case Kind::page_menu:
        _leave_for_menu();
        return Outcome::applied;
    default:
        return Outcome::ignored;
    }
}

Outcome GameCore::_on_game_complete(const Command& c) {
    switch (c.kind) {
    case Kind::press:
    case Kind::pointer:
        // No session to finish here: _advance_after_feedback closed it as completed before showing
        // this screen.
        _go_menu();
        return Outcome::applied;
    case Kind::page_menu:
        _leave_for_menu();
        return Outcome::applied;
    default:
        return Outcome::ignored;
    }
}

Outcome GameCore::_on_license(const Command& c) {
    switch (c.kind) {
    case Kind::back:
    case Kind::pointer:
        _go_menu();
        return Outcome::applied;
    case Kind::page_menu:
        _leave_for_menu();
        return Outcome::applied;
    case Kind::scroll: {
        // Toward the user the guide scrolls on; never above its top, with no end below.
        const long long next = static_cast<long long>(state_.license_scroll_offset) - c.amount;
        // The sum is done in long long so that it cannot wrap before the clamp. From offset 40, an
        // amount of 3 gives 37, -5 gives 45, and 100 gives -60, which becomes 0.
        state_.license_scroll_offset =
            static_cast<int>(std::clamp<long long>(next, 0, std::numeric_limits<int>::max()));
        return Outcome::applied;
    }
    default:
        return Outcome::ignored;
    }
}

Outcome GameCore::_on_records(const Command& c) {
    switch (c.kind) {
    case Kind::back:
    case Kind::pointer:
        _go_menu();
        return Outcome::applied;
    case Kind::page_menu:
        _leave_for_menu();
        return Outcome::applied;
    default:
        return Outcome::ignored;
    }
}

void GameCore::_note_input(const Command& c) {
    // The ring follows the keyboard: a finger has no use for it, and the keys bring it back.
    if (!rules_.touch_hides_focus_ring) {
        return;
    }
    // A pointer without touch matches neither branch below and leaves the ring as it was.
    const bool keyboard = c.kind == Kind::move_focus || c.kind == Kind::press;
    if (keyboard) {
        state_.focus_ring_hidden = false;
    } else if (c.touch) {
        state_.focus_ring_hidden = true;
    }
}

void GameCore::_pointer_pressed(Point pointer_pos) {
    // The first key that holds the point; between keys and on the header nothing happens.
    for (std::size_t i = 0; i < state_.cell_rects.size(); ++i) {
        if (state_.cell_rects[i].contains(pointer_pos)) {
            _handle_cell(static_cast<int>(i));
            return;
        }
    }
}

// ---- The frame ------------------------------------------------------------------------------

void GameCore::tick() {
    // The two counters run independently. With 30 frames of feedback and 90 of display, the board
    // moves on after 30 calls while the message stays up for the other 60, unless a new level cuts
    // it short.
    if (state_.feedback_display_timer > 0) {
        --state_.feedback_display_timer;
    }
    if (state_.feedback_timer > 0) {
        --state_.feedback_timer;
        // A wrong or an ordinary correct answer starts the same countdown but leaves the screen on
        // playing, so its end changes nothing here.
        if (state_.feedback_timer == 0 && state_.screen == Screen::feedback) {
            _advance_after_feedback();
        }
    }
}

// Fills a view that may still hold the previous frame, so each branch also clears what its screen
// does not show; a leftover value would make equal frames compare as different. Strings and
// vectors are refilled in place, which lets them reuse their storage.
void GameCore::build_view(FrameView& view) const {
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
            // The label is a string_view and does not own its characters, so the view must not be
            // used after the trial's text is gone.
            view.cell_labels[i] = trial->cells[i].text;
        }
        view.focus_index = state_.keyboard_focus_index;
        view.focus_ring_shown = !state_.focus_ring_hidden;
    } else {
        view.level = {};
        view.prompt.clear();
        view.prompt_rect = {};
        view.cell_rects.clear();
        view.cell_labels.clear();
        view.focus_index = 0;
        view.focus_ring_shown = true;
    }
    // Needing a trial hides the box on the summary screens, even while the display countdown is
    // still running.
    view.feedback_shown = trial != nullptr && state_.feedback_display_timer > 0;
    view.feedback_text = view.feedback_shown ? state_.feedback_text : std::string_view();
    view.feedback_color = view.feedback_shown ? state_.feedback_color : Color{};
    if (state_.screen == Screen::level_complete) {
        view.summary_lines = state_.summary_lines;
    } else if (state_.screen == Screen::game_complete) {
        // The line comes from the running total, not from state_.summary_lines, which holds the
        // last level's summary at this point.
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

// Goes through set_settings so that a board on show is laid out again for the new size.
void GameCore::set_screen_size(ScreenSize size) {
    Settings next = settings_;
    next.SCREEN_WIDTH = size.width;
    next.SCREEN_HEIGHT = size.height;
    set_settings(next);
}

void GameCore::set_settings(const Settings& settings) {
    settings_ = settings;
    // The same keys in new places: the trial, what was dialled and the focus stay.
    if (!state_.cell_rects.empty()) {
        // The key count is taken from the present rects; with none there is nothing to move, and
        // _prepare_trial will lay out the next board with the new settings.
        _layout(static_cast<int>(state_.cell_rects.size()));
    }
}

// ---- Game flow ------------------------------------------------------------------------------

void GameCore::_handle_cell(int cell_index) {
    if (state_.screen != Screen::playing) {
        return;
    }
    const std::optional<Answer> answer = level_manager.select_cell(cell_index);
    // No answer means the choice does not count: neither the log, the score nor a running message
    // is touched.
    if (!answer) {
        return;
    }
    if (*answer == Answer::wrong) {
        session_logger->increment("wrong_actions");
        _set_feedback(FEEDBACK_WRONG);
        return;
    }
    state_.total_found += 1;
    session_logger->increment("correct_actions");
    // The score is set to the total over all levels of this game, not added to, so it must follow
    // the increment of total_found.
    session_logger->set_metric("score", state_.total_found);
    if (*answer == Answer::trial_complete) {
        // The level's last number: the level counts as cleared from here on, also when the
        // game is left before its dialog shows.
        const LevelInfo info = level_manager.get_level_info();
        if (info.found == info.targets) {
            session_logger->increment("levels_cleared");
        }
        _set_feedback(FEEDBACK_TRIAL_DONE);
        // The flag tells _advance_after_feedback to move on, and the feedback screen blocks
        // further key input until then. The countdown set just above must be positive, because
        // tick() advances only when it drops to zero.
        state_.pending_advance = true;
        state_.screen = Screen::feedback;
    } else {
        _set_feedback(FEEDBACK_CORRECT);
    }
}

void GameCore::_set_feedback(const FeedbackKind& kind) {
    state_.feedback_text = language_manager.get_text(kind.key);
    state_.feedback_color = kind.color;
    state_.feedback_timer = feedback_duration();
    // The larger value is taken so that the message lasts at least as long as the pause: 30 and 90
    // give 90, 30 and 0 give 30.
    state_.feedback_display_timer = std::max(feedback_duration(), rules_.feedback_display_frames);
}

void GameCore::_advance_after_feedback() {
    if (!state_.pending_advance) {
        state_.screen = Screen::playing;
        return;
    }
    // False ends the level; the summary is then built before anything starts another level and
    // changes the counts.
    if (level_manager.next_trial()) {
        _prepare_trial();
        return;
    }
    const LevelInfo info = level_manager.get_level_info();
    state_.summary_lines = {level_summary_line(info.found, info.targets)};
    if (level_manager.is_last_level()) {
        state_.screen = Screen::game_complete;
        // Closing the session here makes a later close or way back to the menu a no-op, so
        // "stopped" cannot follow "completed".
        _finish_session("completed");
    } else {
        state_.screen = Screen::level_complete;
    }
}

void GameCore::_start_new_game() {
    // The total is cleared here and not in start_level, because it carries over from level to
    // level.
    state_.total_found = 0;
    start_level(0);
}

void GameCore::_go_next_level() {
    level_manager.next_level();
    start_level(level_manager.current_level());
}

void GameCore::_go_menu() {
    // Only the screen changes: a running countdown, the summary and the guide's scroll
    // position stay as they are.
    state_.screen = Screen::menu;
}

void GameCore::_leave_for_menu() {
    // The page's way back: a level left for the menu ends its session (a completed game's is
    // written already), and the next game starts afresh.
    _finish_session("stopped");
    _reset_start_fields();
    _go_menu();
}

void GameCore::_open_records() {
    // Read once as the screen opens: its frames are drawn from what was read then.
    const std::filesystem::path paths[] = {
        session_logger->csv_path(),
        session_logger->fallback_csv_path().value_or(std::filesystem::path())};
    // The wall time is written as a local stamp and parsed back to get it as LocalSeconds; a stamp
    // that does not parse counts as 0.
    const LocalSeconds now = parse_local_stamp(format_local_time(clock_->wall_now())).value_or(0);
    state_.records = load_records(paths, session_logger->game_key, now);
    state_.screen = Screen::records;
}

// Leaves the total, the board and the focus alone, since _start_new_game and _prepare_trial set
// those anew.
void GameCore::_reset_start_fields() {
    state_.license_scroll_offset = 0;
    state_.summary_lines.clear();
    state_.feedback_text = {};
    state_.feedback_timer = 0;
    state_.feedback_display_timer = 0;
}

// Coming from the level summary, feedback_timer has already reached 0, so the cut below drops the
// old message. From the menu in mid-countdown, 70 display frames with 10 of feedback left become
// 10.
void GameCore::start_level(int level_index) {
    // A message belongs to the level it was given in: a new level keeps it only for what is
    // left of its countdown.
    state_.feedback_display_timer = std::min(state_.feedback_display_timer, state_.feedback_timer);
    // Later levels find the session active and join it, so one log session spans the whole game.
    _ensure_session_started();
    level_manager.start_level(level_index);
    _prepare_trial();
}

void GameCore::_prepare_trial() {
    const Trial* trial = level_manager.get_current_trial();
    // Without a trial the board is laid out for zero keys. The layout comes before the screen
    // changes, so playing starts with rects that match the trial.
    _layout(trial != nullptr ? static_cast<int>(trial->cells.size()) : 0);
    state_.keyboard_focus_index = 0;
    state_.pending_advance = false;
    state_.screen = Screen::playing;
}

void GameCore::_layout(int cell_count) {
    BoardLayout layout =
        compute_board_layout(settings_, cell_count, config.GRID_COLUMNS, rules_.low_board);
    state_.prompt_rect = layout.prompt_rect;
    state_.cell_rects = std::move(layout.cell_rects);
}

// Pairs with _finish_session through session_active: each start is finished at most once, and
// callers may use either without checking first.
void GameCore::_ensure_session_started() {
    if (!state_.session_active) {
        session_logger->start(language_manager.get_current_language());
        state_.session_active = true;
    }
}

void GameCore::_finish_session(std::string_view status) {
    if (state_.session_active) {
        session_logger->finish(status);
        state_.session_active = false;
    }
}

// Ends the session but leaves the screen and board as they are; the next start_level opens a new
// session.
void GameCore::stop_session() {
    _finish_session("stopped");
}

} // namespace romika
