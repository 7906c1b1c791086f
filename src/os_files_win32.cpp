#include "os_files.hpp"

#include <cstdlib>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace romika {

namespace fs = std::filesystem;

// ---- Folders and texts ----------------------------------------------------------------------

fs::path program_dir() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) {
            return {};
        }
        if (n < name.size()) {
            return fs::path(std::wstring(name.data(), n)).parent_path();
        }
        if (name.size() >= 32768) { // the longest path Windows has
            return {};
        }
        name.resize(name.size() * 2);
    }
}

fs::path user_data_dir() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local != nullptr && *local != L'\0' && fs::path(local).is_absolute()) {
        return fs::path(local) / L"romika";
    }
    return {};
}

std::string path_utf8(const fs::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                            nullptr, nullptr);
    }
    return text;
}

fs::path path_from_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    }
    return fs::path(std::move(wide));
}

bool local_time(std::time_t t, std::tm& out) {
    return localtime_s(&out, &t) == 0;
}

// ---- Appending rows -------------------------------------------------------------------------

namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void reset(HANDLE h) {
        close();
        h_ = h;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    bool close() {
        if (!valid()) {
            return true;
        }
        const bool closed = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

bool write_all(HANDLE h, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t left = data.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (WriteFile(h, data.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool read_byte_at(HANDLE h, std::uint64_t offset, char& byte) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(h, &byte, 1, &got, &at) != 0 && got == 1;
}

enum class Created { done, exists, failed };

// A new file gets its header and first row under a temporary name and is then moved into
// place, which fails when a file of that name has appeared meanwhile: the file appears whole
// or not at all, and a crash between creating it and writing it cannot leave a file that then
// never gets its header.
Created create_whole(const fs::path& path, const std::string& data) {
    fs::path temp = path.parent_path();
    temp /=
        L"." + path.filename().native() + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    {
        Handle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return Created::failed;
        }
        const bool written = write_all(file.get(), data) && FlushFileBuffers(file.get()) != 0;
        if (!file.close() || !written) {
            DeleteFileW(temp.c_str());
            return Created::failed;
        }
    }
    if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        return Created::done;
    }
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Created::exists
                                                                       : Created::failed;
}

// Opened for appending only: every write goes to the end of the file, whatever another
// process has appended since. Reading is for the last byte before the new row.
HANDLE open_for_append(const fs::path& path) {
    return CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes a failed append back, so that no half row stays behind.
void truncate_to(const fs::path& path, std::uint64_t size) {
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (file.valid() && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) != 0) {
        SetEndOfFile(file.get());
    }
}

} // namespace

bool append_csv_row(const fs::path& path, const std::string& header, const std::string& row) {
    Handle file(open_for_append(path));
    if (!file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) {
        switch (create_whole(path, header + row)) {
        case Created::done:
            return true;
        case Created::failed:
            return false;
        case Created::exists:
            break; // appeared meanwhile: appended to below
        }
        file.reset(open_for_append(path));
    }
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) {
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) == 0) {
        return false;
    }
    const auto size_before = static_cast<std::uint64_t>(size.QuadPart);
    // After a torn last line (a crash in the middle of a write outside this program, an
    // editor's missing newline) the row still starts a line of its own.
    std::string data;
    char last = '\n';
    if (size_before > 0 && read_byte_at(file.get(), size_before - 1, last) && last != '\n') {
        data = last == '\r' ? "\n" : "\r\n";
    }
    data += row;
    const bool written = write_all(file.get(), data) && FlushFileBuffers(file.get()) != 0;
    if (!file.close() || !written) {
        truncate_to(path, size_before);
        return false;
    }
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

std::optional<ReadOnlyFile> ReadOnlyFile::open(const fs::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || GetFileSizeEx(h, &size) == 0 ||
        GetFileInformationByHandle(h, &info) == 0) {
        CloseHandle(h);
        return std::nullopt;
    }
    // The volume's serial number and the file's index on it: the same for every path (a
    // junction, a link, another spelling or case) that leads to this file.
    const FileIdentity identity{info.dwVolumeSerialNumber,
                                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                                    info.nFileIndexLow};
    return ReadOnlyFile(reinterpret_cast<std::intptr_t>(h),
                        static_cast<std::uint64_t>(size.QuadPart), identity);
}

void ReadOnlyFile::close() {
    if (handle_ != CLOSED) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = CLOSED;
    }
}

std::size_t ReadOnlyFile::read_at(std::uint64_t offset, char* buffer, std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at_offset = offset + done;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(at_offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(at_offset >> 32);
        const std::size_t left = length - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (ReadFile(reinterpret_cast<HANDLE>(handle_), buffer + done, chunk, &got, &at) == 0 ||
            got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

} // namespace romika
