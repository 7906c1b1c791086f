// The records for the hosting page, as JSON made by the game's own reader and texts: the web
// build hands the page's records dialog the figures, the table's rows and the chart's points of
// its session file (web/records.js only lays them out), and the rows of a file the player
// brings in.
#pragma once

#include "json_text.hpp"
#include "records.hpp"

#include <string_view>

namespace romika {

// The records view of a session file's text at `now` ("YYYY-MM-DDTHH:MM:SS", the player's
// clock), read from its end as the game reads its files: the figures under the names of
// tests/fixtures/records/expected.json, the screen's lines ("summary", "message", "notes"),
// the table's cells ("latest") and the lines naming years above them ("latest_years": {"before":
// the row it stands above, "text"}), the charts' points ("chart": levels, share, the start's
// "date" and "year", empty in the year of `now`), the points whose dates the axis shows, in the
// order they are placed ("chart_labels") and the fixed texts of the view ("texts"). Null when
// `now` is no time stamp.
JsonValue records_view_json(std::string_view csv, std::string_view now, std::string_view game_key);

// The rows of `game_key` of a whole session file, for bringing them into the page's storage:
// {"header": whether the file starts with the session header, "columns": the header's text,
// "rows": [{"row": the row's text as the logger writes it, "ended": its ended_at}, ...] in
// the file's order, "damaged": lines that are no row, "damaged_line": the text saying so}.
JsonValue session_import_json(std::string_view csv, std::string_view game_key);

} // namespace romika
