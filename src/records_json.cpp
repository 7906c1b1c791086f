/*
 * Turns session-file text into two JSON objects for the hosting page. For the view, the clock text
 * is parsed first, then rows are read from the end of the text, and the figures are computed once;
 * the table, year lines, charts and messages all derive from that one result, so they agree with
 * each other. For an import, the whole text is read instead and each row goes out with its end
 * time. Nothing is kept between calls.
 */
#include "records_json.hpp"

#include "constants.hpp"
#include "language.hpp"
#include "shared_session_logger.hpp"

#include <string>

namespace romika {

namespace {

// Null keeps "no sessions read" apart from 0, a best session in which no level was finished.
JsonValue optional_number(const std::optional<std::int64_t>& value) {
    return value ? JsonValue(*value) : JsonValue(nullptr);
}

// Takes any range whose elements convert to string_view, so the fixed tick arrays and the freshly
// built strings share it. The order is kept.
template <typename Texts> JsonArray text_array(const Texts& texts) {
    JsonArray array;
    for (const auto& text : texts) {
        array.emplace_back(std::string_view(text));
    }
    return array;
}

} // namespace

JsonValue records_view_json(std::string_view csv, std::string_view now_text,
                            std::string_view game_key) {
    const std::optional<LocalSeconds> now = parse_local_stamp(now_text);
    if (!now) {
        return nullptr;
    }
    SessionRows rows;
    // Reading and computing must use the same `now`: it decides both how far back the tail grows
    // and which rows are set apart as future ones.
    read_session_tail(csv, game_key, *now, rows);
    const RecordsFigures f = compute_records(std::move(rows), *now);

    JsonArray latest;
    for (const SessionRecord& record : f.latest) {
        latest.emplace_back(text_array(records_table_cells(record)));
    }
    // `before` is an index into `latest`, so both arrays must stay in step. With `now` in 2026 and
    // starts in 2026, 2026 and 2025, the single entry has `before` 2.
    JsonArray latest_years;
    for (const RecordsYearLine& line : records_year_lines(f)) {
        latest_years.emplace_back(JsonObject{{"before", line.before}, {"text", line.text}});
    }
    JsonArray chart;
    for (const SessionRecord& record : f.chart) {
        // 7 right and 1 wrong give 87.5, sent as 88. The chart holds only sessions with a press,
        // so null is just the fallback.
        const std::optional<int> share = share_percent(record.right, record.wrong);
        const RecordsChartDate date = records_chart_date(record, f.now);
        chart.emplace_back(JsonObject{
            {"levels", record.levels_cleared},
            {"share", share ? JsonValue(*share) : JsonValue(nullptr)},
            {"date", date.date},
            {"year", date.year},
        });
    }
    // This order is a placing priority, newest first, and not left to right; sorting it would
    // change which dates survive when space is short.
    JsonArray chart_labels;
    for (const std::size_t i : records_chart_labels(f)) {
        chart_labels.emplace_back(i);
    }
    JsonObject texts{
        {"title", RECORDS_TITLE},
        {"columns", text_array(RECORDS_COLUMNS)},
        {"chart_title", RECORDS_CHART_TITLE},
        {"chart_levels", RECORDS_CHART_LEVELS},
        {"chart_share", RECORDS_CHART_SHARE},
        {"level_ticks", text_array(RECORDS_LEVEL_TICKS)},
        {"share_ticks", text_array(RECORDS_SHARE_TICKS)},
    };
    // `chart_slots` is the chart's capacity, not its number of points: a player with 4 sessions
    // still gets 30.
    return JsonObject{
        {"sessions", f.sessions},
        {"damaged", f.damaged},
        {"future", f.future},
        {"unread_bytes", f.unread_bytes},
        {"week_sessions", f.week_sessions},
        {"week_seconds", f.week_seconds},
        {"best_level", optional_number(f.best_level)},
        {"recent_right", f.recent_right},
        {"recent_wrong", f.recent_wrong},
        {"recent_share", f.recent_share ? JsonValue(*f.recent_share) : JsonValue(nullptr)},
        {"summary", text_array(records_summary_lines(f))},
        {"damaged_line", records_damaged_line(f.damaged)},
        {"message", records_message(f)},
        {"notes", text_array(records_notes(f))},
        {"no_press", f.no_press},
        {"latest", std::move(latest)},
        {"latest_years", std::move(latest_years)},
        {"chart", std::move(chart)},
        {"chart_labels", std::move(chart_labels)},
        {"chart_slots", RECORDS_CHART_SESSIONS},
        {"levels_max", TOTAL_LEVELS},
        {"texts", std::move(texts)},
    };
}

JsonValue session_import_json(std::string_view csv, std::string_view game_key) {
    const SessionFileRows file = read_session_file(csv, game_key);
    JsonArray rows;
    rows.reserve(file.rows.size());
    // `texts` and `rows` run in parallel, so one index serves both.
    for (std::size_t i = 0; i < file.rows.size(); ++i) {
        rows.emplace_back(JsonObject{
            {"row", file.texts[i]},
            {"ended", local_stamp_text(file.rows[i].ended_at)},
        });
    }
    // The logger's line ends in CR LF, hence the two bytes cut below; with a shorter line end the
    // cut would eat into the last column's name.
    std::string columns =
        csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
    columns.resize(columns.size() - 2); // without its line end, as the page keeps it
    return JsonObject{
        {"header", file.has_header},
        {"columns", std::move(columns)},
        {"rows", std::move(rows)},
        {"damaged", file.damaged},
        {"damaged_line", records_damaged_line(file.damaged)},
    };
}

} // namespace romika
