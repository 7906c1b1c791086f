// The game's records reader for the hosting page (web/records.js), built into the web game
// only: the page writes a session file's bytes into the buffer romika_records_input hands it,
// then asks for the records view or the file's rows, as JSON text that stays valid until the
// next call.
#ifdef __EMSCRIPTEN__

#include "game.hpp"
#include "records_json.hpp"

#include <emscripten.h>

#include <string>

namespace {

std::string& input() {
    static std::string bytes;
    return bytes;
}

const char* answer(const romika::JsonValue& value) {
    static std::string text;
    text = romika::encode_json(value);
    // The file's bytes are not needed any more; a large one should not stay in memory.
    std::string().swap(input());
    return text.c_str();
}

} // namespace

// Room for a session file of `size` bytes, which the page fills before its next call.
extern "C" EMSCRIPTEN_KEEPALIVE char* romika_records_input(int size) {
    input().assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    return input().data();
}

// Room for the time the view is for: "YYYY-MM-DDTHH:MM:SS" and its zero.
extern "C" EMSCRIPTEN_KEEPALIVE char* romika_records_now() {
    static char now[32] = {};
    return now;
}

// The records view of the file written in, at `now` ("YYYY-MM-DDTHH:MM:SS").
extern "C" EMSCRIPTEN_KEEPALIVE const char* romika_records_view(const char* now) {
    return answer(
        romika::records_view_json(input(), now != nullptr ? now : "", romika::Game::SESSION_NAME));
}

// The rows of the file written in, for bringing them into the page's storage.
extern "C" EMSCRIPTEN_KEEPALIVE const char* romika_records_import() {
    return answer(romika::session_import_json(input(), romika::Game::SESSION_NAME));
}

#endif // __EMSCRIPTEN__
