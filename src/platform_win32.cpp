// The Windows side of the platform layer: the registry's fonts, the console, and the ways a
// Windows session ends (Ctrl+C, the console closing, logging off, shutting down).
#include "platform_utils.hpp"

#include "os_files.hpp"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace romika {

// ---- Installed fonts ------------------------------------------------------------------------

namespace {

std::filesystem::path windows_fonts_dir() {
    std::vector<wchar_t> dir(MAX_PATH);
    const UINT n = GetWindowsDirectoryW(dir.data(), static_cast<UINT>(dir.size()));
    if (n == 0 || n >= dir.size()) {
        return {};
    }
    return std::filesystem::path(std::wstring(dir.data(), n)) / L"Fonts";
}

constexpr const wchar_t* FONTS_KEY = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::optional<SystemFontFile> find_in_font_list(HKEY root, const std::string& family_key,
                                                const std::filesystem::path& fonts_dir) {
    HKEY list = nullptr;
    if (RegOpenKeyExW(root, FONTS_KEY, 0, KEY_READ, &list) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::optional<SystemFontFile> found;
    std::vector<wchar_t> name(16384); // the longest value name the registry allows
    std::vector<BYTE> data(4096);
    for (DWORD i = 0; !found; ++i) {
        DWORD name_length = static_cast<DWORD>(name.size());
        DWORD data_length = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const LONG rc = RegEnumValueW(list, i, name.data(), &name_length, nullptr, &type,
                                      data.data(), &data_length);
        if (rc == ERROR_MORE_DATA) {
            data.resize(data.size() * 4);
            --i; // the same value again, with room for its data
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            break; // ERROR_NO_MORE_ITEMS, or a list that cannot be read on
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            continue;
        }
        std::wstring file(reinterpret_cast<const wchar_t*>(data.data()),
                          data_length / sizeof(wchar_t));
        while (!file.empty() && file.back() == L'\0') {
            file.pop_back();
        }
        found = match_font_registry_entry(path_utf8(std::wstring(name.data(), name_length)),
                                          path_utf8(file), family_key, fonts_dir);
    }
    RegCloseKey(list);
    return found;
}

} // namespace

std::optional<SystemFontFile> find_system_font_windows(const std::string& family_key) {
    const std::filesystem::path fonts_dir = windows_fonts_dir();
    // Fonts installed for everyone, then those a user installed for themselves (listed with
    // their full paths).
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (auto found = find_in_font_list(root, family_key, fonts_dir)) {
            return found;
        }
    }
    return std::nullopt;
}

// ---- Console --------------------------------------------------------------------------------

void attach_console_output() {
    const auto usable = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h != nullptr && h != INVALID_HANDLE_VALUE;
    };
    // A program of the GUI subsystem starts without a console; started from one, it writes to
    // that console.
    if ((!usable(STD_OUTPUT_HANDLE) || !usable(STD_ERROR_HANDLE)) &&
        AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        if (!usable(STD_OUTPUT_HANDLE) && std::freopen("CONOUT$", "w", stdout) != nullptr) {
            std::setvbuf(stdout, nullptr, _IONBF, 0);
        }
        if (!usable(STD_ERROR_HANDLE) && std::freopen("CONOUT$", "w", stderr) != nullptr) {
            std::setvbuf(stderr, nullptr, _IONBF, 0);
        }
    }
    // The banner's Korean is UTF-8; a console shows it as such only when told so. The console
    // is the user's, so its own code page comes back when the program ends.
    static UINT previous_output_cp = 0;
    const UINT current = GetConsoleOutputCP(); // 0 without a console
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
        previous_output_cp = current;
        std::atexit([] { SetConsoleOutputCP(previous_output_cp); });
    }
}

// ---- Quit signals ---------------------------------------------------------------------------

namespace {

// Set when the game has written its session on the way out; a console handler waits for it.
HANDLE quit_finished_event() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Windows ends the process once the handler returns from a console closing (and after about
// five seconds in any case), so the handler waits for the game's clean-up.
constexpr DWORD CONSOLE_CLOSE_WAIT_MS = 4500;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        request_quit();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        request_quit();
        if (const HANDLE done = quit_finished_event()) {
            WaitForSingleObject(done, CONSOLE_CLOSE_WAIT_MS);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

struct SessionEndWatch {
    std::mutex lock;
    WNDPROC previous = nullptr;
    std::function<void()> write_now;
};

SessionEndWatch& session_end_watch() {
    static SessionEndWatch watch;
    return watch;
}

// Logging off and shutting down reach a program with a window as WM_ENDSESSION, after which
// it may be ended at any moment: what must be kept is written before the message returns.
LRESULT CALLBACK on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    SessionEndWatch& watch = session_end_watch();
    if (message == WM_ENDSESSION && wparam != FALSE) {
        request_quit();
        std::function<void()> write_now;
        {
            const std::lock_guard<std::mutex> guard(watch.lock);
            write_now = std::move(watch.write_now);
        }
        if (write_now) {
            write_now();
        }
    }
    return CallWindowProcW(watch.previous, window, message, wparam, lparam);
}

} // namespace

void install_quit_signal_handlers() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int handle_console_event(unsigned long event) {
    return on_console_event(event);
}

void watch_session_end(SDL_Window* window, std::function<void()> write_now) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_WINDOWS) {
        return;
    }
    SessionEndWatch& watch = session_end_watch();
    const std::lock_guard<std::mutex> guard(watch.lock);
    watch.write_now = std::move(write_now);
    if (watch.previous == nullptr) {
        watch.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            info.info.win.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(on_window_message)));
    }
}

void quit_finished() {
    if (const HANDLE done = quit_finished_event()) {
        SetEvent(done);
    }
}

} // namespace romika
