// The few system calls behind the session file and its readers, on each system's own
// interface: POSIX in os_files_posix.cpp, Win32 in os_files_win32.cpp. Paths cross this line
// as std::filesystem::path; texts for people and for SDL are UTF-8 on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace romika {

// The folder holding the running program, resolved; empty when the system cannot tell.
std::filesystem::path program_dir();

// The per-user folder for the game's own files: $XDG_DATA_HOME/romika, else
// ~/.local/share/romika; %LOCALAPPDATA%\romika on Windows. Empty when none is known.
std::filesystem::path user_data_dir();

// A path as UTF-8 text and back (on Windows a path is UTF-16 inside, and its narrow form is
// the ANSI code page, which cannot hold Korean).
std::string path_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

// `t` broken down in local time; false when it cannot be.
bool local_time(std::time_t t, std::tm& out);

// Appends `data` to `path` in one write, with `header` first when the file is new, and
// flushes it to disk. A file that appears is whole: header and rows, or nothing. A row added
// to a file whose last line is torn starts a line of its own. On any failure the file is left
// as it was and false is returned.
bool append_csv_row(const std::filesystem::path& path, const std::string& header,
                    const std::string& data);

// Which file a path leads to: the device (on Windows the volume) and the file's number on it.
// Two paths name one file when their identities are equal, whatever links or spellings they
// go through.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A regular file opened for reading pieces at any offset; never writes.
class ReadOnlyFile {
  public:
    // Absent when the path is missing, unreadable or not a regular file (a FIFO without a
    // writer must not hang the game).
    static std::optional<ReadOnlyFile> open(const std::filesystem::path& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept
        : handle_(std::exchange(other.handle_, CLOSED)), size_(other.size_),
          identity_(other.identity_) {}
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, CLOSED);
            size_ = other.size_;
            identity_ = other.identity_;
        }
        return *this;
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() { close(); }

    std::uint64_t size() const { return size_; }
    FileIdentity identity() const { return identity_; }
    // Reads up to `length` bytes at `offset`; fewer when the file ends (or shrank) first.
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t length) const;

  private:
    ReadOnlyFile(std::intptr_t handle, std::uint64_t size, FileIdentity identity)
        : handle_(handle), size_(size), identity_(identity) {}
    static constexpr std::intptr_t CLOSED = -1; // also INVALID_HANDLE_VALUE
    void close();

    std::intptr_t handle_ = CLOSED; // a file descriptor, or a Windows HANDLE
    std::uint64_t size_ = 0;
    FileIdentity identity_;
};

} // namespace romika
