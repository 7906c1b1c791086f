#include "browser_storage.hpp"

#include <map>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#endif

namespace romika {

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

void mount_session_storage(const std::filesystem::path& dir) {
    romika_js_mount_storage(dir.c_str());
}

StorageState session_storage_state() {
    switch (romika_js_storage_state()) {
    case 0:
        return StorageState::loading;
    case 1:
        return StorageState::ready;
    default:
        return StorageState::unavailable;
    }
}

void persist_session_storage() {
    romika_js_persist_storage();
}

namespace {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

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

void save_backup(const std::filesystem::path& csv) {
    if (const std::optional<std::string> text = read_whole_file(csv)) {
        romika_js_save_backup(csv.c_str(), text->c_str());
    }
}

} // namespace romika

#endif // __EMSCRIPTEN__
