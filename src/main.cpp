#include "main.hpp"

#include "game.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "web_dom_overlay.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace romika {

void print_banner(std::ostream& out) {
    const std::string rule(60, '=');
    out << rule << '\n'
        << GAME_TITLE << '\n'
        << GAME_SUBTITLE << '\n'
        << rule << '\n'
        << "현재 플랫폼: " << get_platform() << '\n';
    out.flush();
}

namespace {

// Writes a running session as "stopped" and shuts the media layer down; never throws, since
// it runs on the way out of every path.
void clean_up(MultiSelectGame* game) {
    if (game != nullptr) {
        try {
            game->_finish_session("stopped");
        } catch (...) {
            std::cerr << "romika: the session could not be finished\n";
        }
    }
    MultiSelectGame::shutdown_media();
}

} // namespace

int desktop_main() {
    // Our own handlers for SIGINT, SIGTERM and SIGHUP, so all three end the game alike.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_quit_signal_handlers();
    get_settings();
    print_banner(std::cout);

    std::unique_ptr<Game> game;
    int status = 0;
    std::string failure;
    try {
        game = std::make_unique<Game>();
        game->run();
    } catch (const std::exception& error) {
        failure = error.what();
        status = 1;
    } catch (...) {
        failure = "unknown failure";
        status = 1;
    }
    clean_up(game.get());
    game.reset(); // reports session rows that could not be saved, if any
    if (status != 0) {
        std::cerr << "romika: " << failure << '\n';
    }
    return status;
}

// ---- The web frame loop's parts -------------------------------------------------------------

WebFramePacer::WebFramePacer(int fps, int max_catch_up)
    : period_ms_(1000.0 / std::max(1, fps)), early_ms_(period_ms_ * 0.2),
      max_catch_up_(std::max(1, max_catch_up)) {}

int WebFramePacer::frames_due(double now_ms) {
    if (!std::isfinite(now_ms)) {
        return 0;
    }
    if (!last_ms_) {
        last_ms_ = now_ms;
        return 1;
    }
    const double elapsed = now_ms - *last_ms_;
    *last_ms_ = now_ms;
    if (std::abs(elapsed - period_ms_) <= period_ms_ * 0.06) {
        // A display at (nearly) the game's own rate: one frame per callback, so that a
        // display a hair faster or slower than 60 Hz never skips or doubles a frame.
        owed_ms_ += period_ms_;
    } else if (elapsed > 0) {
        owed_ms_ += elapsed; // a clock that steps back owes nothing
    }
    int due = 0;
    while (due < max_catch_up_ && owed_ms_ >= period_ms_ - early_ms_) {
        owed_ms_ -= period_ms_;
        ++due;
    }
    if (due == max_catch_up_ && owed_ms_ > 0) {
        owed_ms_ = 0; // the game slows down for a moment rather than rushing to catch up
    }
    return due;
}

bool ShownFrame::changed(const SDL_Surface* surface) {
    if (surface == nullptr || surface->pixels == nullptr || surface->pitch <= 0 ||
        surface->h <= 0) {
        return true;
    }
    const std::size_t size =
        static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    const auto* pixels = static_cast<const unsigned char*>(surface->pixels);
    if (surface->w == w_ && surface->h == h_ && surface->pitch == pitch_ &&
        pixels_.size() == size && std::memcmp(pixels_.data(), pixels, size) == 0) {
        return false;
    }
    pixels_.assign(pixels, pixels + size);
    w_ = surface->w;
    h_ = surface->h;
    pitch_ = surface->pitch;
    return true;
}

namespace {

// The lines of a CSV text, each with its CR LF (the last may lack it).
std::vector<std::string> csv_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::string without_line_end(const std::string& line) {
    return line.ends_with("\r\n") ? line.substr(0, line.size() - 2) : line;
}

} // namespace

std::string merge_session_rows(const std::string& stored, const std::string& saved) {
    if (stored.empty()) {
        return saved;
    }
    const std::vector<std::string> stored_lines = csv_lines(stored);
    const std::vector<std::string> saved_lines = csv_lines(saved);
    std::map<std::string, int> unmatched; // stored rows not yet paired with a saved one
    for (std::size_t i = 1; i < stored_lines.size(); ++i) {
        ++unmatched[without_line_end(stored_lines[i])];
    }
    std::string merged = stored;
    for (std::size_t i = 1; i < saved_lines.size(); ++i) {
        const std::string row = without_line_end(saved_lines[i]);
        if (row.empty()) {
            continue;
        }
        auto found = unmatched.find(row);
        if (found != unmatched.end() && found->second > 0) {
            --found->second;
            continue;
        }
        if (!merged.ends_with("\r\n")) {
            merged += "\r\n";
        }
        merged += row + "\r\n";
    }
    return merged;
}

} // namespace romika

#ifdef __EMSCRIPTEN__

// ---- The web entry point --------------------------------------------------------------------

// JavaScript below: kept out of the formatter, which would split its === operators.
// clang-format off
// The session file lives in the browser's IndexedDB, mounted at `dir`. Loading it is
// asynchronous; the game starts only once it has finished, so that earlier rows are kept.
EM_JS(void, romika_js_mount_storage, (const char* dir), {
    var storage = {state : "loading", busy : false, again : false};
    Module["romikaStorage"] = storage;
    try {
        var path = UTF8ToString(dir);
        try {
            FS.mkdir(path);
        } catch (e) {
            // already there
        }
        FS.mount(IDBFS, {}, path);
        FS.syncfs(true, function(err) { storage.state = err ? "failed" : "ready"; });
    } catch (e) {
        storage.state = "failed";
    }
});

// 0 while loading, 1 once loaded, 2 when there is no usable storage.
EM_JS(int, romika_js_storage_state, (), {
    var storage = Module["romikaStorage"];
    if (!storage) {
        return 2;
    }
    return storage.state == "loading" ? 0 : (storage.state == "ready" ? 1 : 2);
});

// Writes the file system back to IndexedDB. Only after a successful load: persisting what
// failed to load would wipe the stored rows. One write at a time; a request that comes while
// one runs is made once it has finished.
EM_JS(void, romika_js_persist_storage, (), {
    var storage = Module["romikaStorage"];
    if (!storage || storage.state != "ready") {
        return;
    }
    if (storage.busy) {
        storage.again = true;
        return;
    }
    var run = function() {
        storage.busy = true;
        try {
            FS.syncfs(false, function(err) {
                if (!err && storage.dropBackup) {
                    try {
                        window.localStorage.removeItem(storage.dropBackup);
                    } catch (e) {
                        // kept; merging it again next time adds nothing
                    }
                    storage.dropBackup = null;
                }
                if (storage.again) {
                    storage.again = false;
                    run();
                } else {
                    storage.busy = false;
                }
            });
        } catch (e) {
            storage.busy = false;
        }
    };
    run();
});

// Writing IndexedDB takes several asynchronous steps, which a closing tab does not wait for:
// as the page goes, the session file is also put aside in localStorage, which is written at
// once, and merged back at the next start.
EM_JS(void, romika_js_save_backup, (const char* path, const char* text), {
    try {
        window.localStorage.setItem("romika-saved:" + UTF8ToString(path), UTF8ToString(text));
    } catch (e) {
        // no localStorage (or it is full): the IndexedDB write is all there is
    }
});

// The length in bytes of the copy put aside for `path`, -1 for none; the copy is kept for
// romika_js_take_backup.
EM_JS(int, romika_js_backup_length, (const char* path), {
    try {
        var text = window.localStorage.getItem("romika-saved:" + UTF8ToString(path));
        if (text === null) {
            return -1;
        }
        Module["romikaBackup"] = text;
        return lengthBytesUTF8(text);
    } catch (e) {
        return -1;
    }
});

EM_JS(void, romika_js_take_backup, (char* buffer, int size), {
    stringToUTF8(Module["romikaBackup"] || "", buffer, size);
    Module["romikaBackup"] = "";
});

// The copy for `path` goes once the file system has been written to IndexedDB (at once
// when `now` is set: there was nothing in it that the storage lacked).
EM_JS(void, romika_js_drop_backup, (const char* path, int now), {
    var key = "romika-saved:" + UTF8ToString(path);
    var storage = Module["romikaStorage"];
    if (now) {
        try {
            window.localStorage.removeItem(key);
        } catch (e) {
            // kept; merging it again adds nothing
        }
    } else if (storage) {
        storage.dropBackup = key;
    }
});
// clang-format on

namespace romika {
namespace {

// IndexedDB that never answers: play on without keeping the rows.
constexpr double STORAGE_WAIT_MS = 10000;

struct WebRun {
    std::unique_ptr<Game> game;
    WebFramePacer pacer{FPS};
    ShownFrame shown;
    double started_ms = 0;
    bool ended = false;
};

WebRun& web_run() {
    static WebRun run;
    return run;
}

void finish_session_quietly(WebRun& run) {
    if (run.game) {
        try {
            run.game->_finish_session("stopped");
        } catch (...) {
            // Nothing more can be done for the row; the clean-up goes on.
        }
    }
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts the rows that the copy of the last closing holds, and the stored file lacks, back into
// the file.
void recover_saved_rows(const std::filesystem::path& csv) {
    const int length = romika_js_backup_length(csv.c_str());
    if (length < 0) {
        return;
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    romika_js_take_backup(buffer.data(), static_cast<int>(buffer.size()));
    const std::string saved(buffer.data(), static_cast<std::size_t>(length));
    const std::string stored = read_whole_file(csv).value_or("");
    const std::string merged = merge_session_rows(stored, saved);
    if (merged == stored) {
        romika_js_drop_backup(csv.c_str(), 1);
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(csv.parent_path(), ignored);
    const std::filesystem::path partial = csv.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << merged;
        if (!out.flush()) {
            std::filesystem::remove(partial, ignored);
            return;
        }
    }
    std::filesystem::rename(partial, csv, ignored);
    if (ignored) {
        std::filesystem::remove(partial, ignored);
        return;
    }
    romika_js_drop_backup(csv.c_str(), 0);
    romika_js_persist_storage();
}

void save_backup(WebRun& run) {
    if (!run.game || !run.game->session_logger) {
        return;
    }
    const std::filesystem::path csv = run.game->session_logger->csv_path();
    if (const std::optional<std::string> text = read_whole_file(csv)) {
        romika_js_save_backup(csv.c_str(), text->c_str());
    }
}

void end_web_run(WebRun& run) {
    run.ended = true;
    emscripten_cancel_main_loop();
    finish_session_quietly(run);
    MultiSelectGame::shutdown_media();
}

void start_game(WebRun& run) {
    // Keys reach the game while its canvas has the focus; the page's buttons and the
    // browser's shortcuts keep theirs.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    run.game = std::make_unique<Game>();
    apply_web_dom_overlay(*run.game);
    recover_saved_rows(run.game->session_logger->csv_path());
    run.game->session_logger->on_row_written = [](const std::filesystem::path&) {
        romika_js_persist_storage();
    };
    run.game->present_frame = [&shown = run.shown](SDL_Window* window, SDL_Surface* screen) {
        if (shown.changed(screen)) {
            SDL_UpdateWindowSurface(window);
        }
    };
}

// One browser callback: at most one display refresh's worth of game frames.
void web_frame() {
    WebRun& run = web_run();
    if (run.ended) {
        return;
    }
    try {
        if (!run.game) {
            if (romika_js_storage_state() == 0 &&
                emscripten_get_now() - run.started_ms < STORAGE_WAIT_MS) {
                return;
            }
            start_game(run);
        }
        const int due = run.pacer.frames_due(emscripten_get_now());
        for (int i = 0; i < due; ++i) {
            const bool running = run.game->handle_events();
            run.game->update();
            run.game->draw();
            if (!running) {
                end_web_run(run);
                return;
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        end_web_run(run);
        std::rethrow_exception(failure);
    }
}

} // namespace

void run_web() {
    print_banner(std::cout);
    WebRun& run = web_run();
    run.started_ms = emscripten_get_now();
    romika_js_mount_storage(default_log_dir().parent_path().string().c_str());
    // fps 0: the browser's animation frames; the pacer holds the game to 60 frames a second.
    // Each callback returns to the browser, which is the loop's pause between frames.
    emscripten_set_main_loop(web_frame, 0, 0);
}

} // namespace romika

// Called by the page when the tab is closed or reloaded: the running session is written as
// "stopped", and the session file is put aside where a closing page can still write.
extern "C" EMSCRIPTEN_KEEPALIVE void romika_page_hidden() {
    romika::WebRun& run = romika::web_run();
    romika::finish_session_quietly(run);
    try {
        romika::save_backup(run);
    } catch (...) {
        // the IndexedDB write started by the row is all there is
    }
}

#endif // __EMSCRIPTEN__

#ifdef ROMIKA_PROGRAM
#ifdef __EMSCRIPTEN__
int main() {
    romika::run_web();
    return 0;
}
#else
int main() {
    return romika::desktop_main();
}
#endif
#endif
