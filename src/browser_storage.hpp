// The finished sessions in the browser: each row the game writes is handed to the page
// (web/storage.js), which keeps it in the browser's storage and builds the session file for
// the download from every tab's rows.
#pragma once

#include "shared_session_logger.hpp"

#include <filesystem>
#include <string>

namespace romika {

#ifdef __EMSCRIPTEN__
// `rows` (one or more, each ended by CR LF) have just been written under `header`.
void keep_session_rows(const std::string& header, const std::string& rows);

// The web game's sink for its rows: the game's own file lasts as long as the tab, so every
// row written is handed to the page to keep.
class PageRowSink final : public RowSink {
  public:
    void rows_written(const std::filesystem::path&, const std::string& header,
                      const std::string& rows) override {
        keep_session_rows(header, rows);
    }
};
#endif

} // namespace romika
