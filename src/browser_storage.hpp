// The session file in the browser: kept in IndexedDB, put aside in localStorage as a tab
// closes, and merged back at the next start.
#pragma once

#include <filesystem>
#include <string>

namespace romika {

// The session file as the web build finds it after a reload: `stored`, what the browser's
// storage kept, followed by the rows of `saved`, the copy put aside as the page closed, that
// `stored` lacks (a row that occurs n times in `saved` and m times in `stored` is added n - m
// times), in their order. The first line of each is the header; with `stored` empty the
// result is `saved` unchanged. Rows end with CR LF.
std::string merge_session_rows(const std::string& stored, const std::string& saved);

#ifdef __EMSCRIPTEN__
enum class StorageState { loading, ready, unavailable };

// Mounts IndexedDB at `dir` and starts loading it; the game waits until it has loaded.
void mount_session_storage(const std::filesystem::path& dir);
StorageState session_storage_state();
// Writes the file system back to IndexedDB (after a row has been appended).
void persist_session_storage();
// Puts the rows of the copy made as the last tab closed, and the stored file lacks, back into
// the file.
void recover_saved_rows(const std::filesystem::path& csv);
// Puts the session file aside where a closing page can still write.
void save_backup(const std::filesystem::path& csv);
#endif

} // namespace romika
