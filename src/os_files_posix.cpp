#include "os_files.hpp"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romika {

namespace fs = std::filesystem;

// ---- Folders and texts ----------------------------------------------------------------------

fs::path program_dir() {
    std::error_code ec;
    fs::path dir;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.is_absolute()) {
        dir = exe.parent_path();
    } else {
        dir = fs::current_path(ec);
        if (ec) {
            return {};
        }
    }
    const fs::path resolved = fs::weakly_canonical(dir, ec);
    return ec ? dir : resolved;
}

fs::path user_data_dir() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && *data_home != '\0' && fs::path(data_home).is_absolute()) {
        return fs::path(data_home) / "romika";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "romika";
    }
    return {};
}

std::string path_utf8(const fs::path& path) {
    return path.string();
}

fs::path path_from_utf8(std::string_view text) {
    return fs::path(text);
}

bool local_time(std::time_t t, std::tm& out) {
    return localtime_r(&t, &out) != nullptr;
}

// ---- Appending rows -------------------------------------------------------------------------

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool fsync_retrying(int fd) {
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

enum class Created { done, exists, cannot_link, failed };

// A new file gets its header and first row under a temporary name, which is then linked into
// place: the file appears whole or not at all. Created in place instead, a crash between the
// creation and the write would leave an empty file, which then exists and so never gets its
// header.
Created create_by_link(const fs::path& path, const std::string& data) {
    std::string name = ".";
    name += path.filename().string();
    name += '.';
    name += std::to_string(::getpid());
    name += ".new";
    const fs::path temp = path.parent_path() / name;
    const int fd = open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Created::failed;
    }
    const bool written = write_all(fd, data) && fsync_retrying(fd);
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return Created::failed;
    }
    const int linked = ::link(temp.c_str(), path.c_str());
    const int link_error = errno;
    ::unlink(temp.c_str());
    if (linked == 0) {
        return Created::done;
    }
    switch (link_error) {
    case EEXIST:
        return Created::exists;
    case EPERM: // file systems without hard links (FAT, some network and FUSE ones, the web's)
    case EMLINK:
    case ENOSYS:
    case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
        return Created::cannot_link;
    default:
        return Created::failed;
    }
}

// Where linking is not possible: create exclusively and write, removing the file again if the
// write fails.
Created create_in_place(const fs::path& path, const std::string& data) {
    const int fd =
        open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno == EEXIST ? Created::exists : Created::failed;
    }
    const bool written = write_all(fd, data) && fsync_retrying(fd);
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return Created::failed;
    }
    return Created::done;
}

// What must come before a row appended to a file of `size` bytes so that it starts a line of
// its own: nothing after a line end, the missing part of one after a torn last line (a crash in
// the middle of a write outside this program, an editor's missing newline). The torn line stays
// as it is, one line the readers skip; the new row is whole.
std::string_view line_start_for(const char* name, off_t size) {
    if (size <= 0) {
        return {};
    }
    const int fd = open_retrying(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    char last = '\n';
    ssize_t got = -1;
    do {
        got = ::pread(fd, &last, 1, size - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got != 1 || last == '\n') {
        return {};
    }
    return last == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

} // namespace

bool append_csv_row(const fs::path& path, const std::string& header, const std::string& row) {
    const char* name = path.c_str();
    // O_NONBLOCK keeps a FIFO without a reader from hanging the game.
    constexpr int APPEND_FLAGS = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    int fd = open_retrying(name, APPEND_FLAGS);
    if (fd < 0 && errno == ENOENT) {
        // Whether the header belongs in front of the row is settled atomically by the link
        // (or the exclusive creation): a file that appeared meanwhile is appended to.
        Created made = create_by_link(path, header + row);
        if (made == Created::cannot_link) {
            made = create_in_place(path, header + row);
        }
        if (made == Created::done) {
            return true;
        }
        if (made == Created::failed) {
            return false;
        }
        fd = open_retrying(name, APPEND_FLAGS);
    }
    if (fd < 0) {
        return false;
    }

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    const off_t size_before = st.st_size;
    const std::string_view line_start =
        S_ISREG(st.st_mode) ? line_start_for(name, size_before) : std::string_view();
    const std::string data = line_start.empty() ? row : std::string(line_start) + row;
    if (!write_all(fd, data) || !fsync_retrying(fd)) {
        // Leave no half row behind (if even that fails, nothing more can be done here).
        if (::ftruncate(fd, size_before) != 0) {
            errno = 0;
        }
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        if (::truncate(name, size_before) != 0) {
            errno = 0;
        }
        return false;
    }
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

std::optional<ReadOnlyFile> ReadOnlyFile::open(const fs::path& path) {
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return ReadOnlyFile(
        fd, static_cast<std::uint64_t>(st.st_size),
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
}

void ReadOnlyFile::close() {
    if (handle_ != CLOSED) {
        ::close(static_cast<int>(handle_));
        handle_ = CLOSED;
    }
}

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, char* buffer, std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(static_cast<int>(handle_), buffer + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace romika
