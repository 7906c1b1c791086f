// The finished sessions in the browser: each row the game writes is handed to the page
// (web/storage.js), which keeps it in the browser's storage and builds the session file for
// the download from every tab's rows.
#pragma once

#include <string>

namespace romika {

#ifdef __EMSCRIPTEN__
// `rows` (one or more, each ended by CR LF) have just been written under `header`.
void keep_session_rows(const std::string& header, const std::string& rows);
#endif

} // namespace romika
