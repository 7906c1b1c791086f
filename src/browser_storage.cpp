#include "browser_storage.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
// A page without its storage script (or one that fails) leaves the game running; the row is
// still in the game's own file for this visit.
EM_JS(void, romika_js_keep_rows, (const char* header, const char* rows), {
    try {
        var sessions = window["romikaSessions"];
        if (sessions && typeof sessions.keep === "function") {
            sessions.keep(UTF8ToString(header), UTF8ToString(rows));
        }
    } catch (e) {
        console.warn("a session row could not be handed to the page: " + e);
    }
});
// clang-format on

namespace romika {

void keep_session_rows(const std::string& header, const std::string& rows) {
    romika_js_keep_rows(header.c_str(), rows.c_str());
}

} // namespace romika

#endif // __EMSCRIPTEN__
