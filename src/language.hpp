// The game's Korean texts: title, subtitle, the keyed catalogue, the guide text and the lines
// of the completion screens.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace romika {

extern const std::string_view GAME_TITLE;
extern const std::string_view GAME_SUBTITLE;
extern const std::string_view PAPER_BASIS;
extern const std::string_view LICENSE_TEXT;
extern const std::array<std::pair<std::string_view, std::string_view>, 23> TRANSLATIONS;
// The words in front of the counts on the completion screens.
extern const std::string_view LEVEL_SUMMARY;
extern const std::string_view GAME_TOTAL;

// The records screen (and the menu's line that opens it); the web build hands them to the
// page's records dialog with its figures.
extern const std::string_view RECORDS_HINT;
extern const std::string_view RECORDS_TITLE;
extern const std::string_view RECORDS_EMPTY;
extern const std::array<std::string_view, 7> RECORDS_COLUMNS;
extern const std::string_view RECORDS_COMPLETED;
extern const std::string_view RECORDS_STOPPED;
extern const std::string_view RECORDS_NO_SHARE;
extern const std::string_view RECORDS_WEEK;
extern const std::string_view RECORDS_TIMES;
extern const std::string_view RECORDS_WEEK_TOTAL;
extern const std::string_view RECORDS_BEST;
extern const std::string_view RECORDS_LEVEL;
extern const std::string_view RECORDS_BEST_NONE;
extern const std::string_view RECORDS_SHARE_LAST;
extern const std::string_view RECORDS_SHARE_OF;
extern const std::string_view RECORDS_SHARE_NONE;
extern const std::string_view RECORDS_HOURS;
extern const std::string_view RECORDS_MINUTES;
extern const std::string_view RECORDS_SECONDS;
extern const std::string_view RECORDS_MONTH;
extern const std::string_view RECORDS_DAY;
extern const std::string_view RECORDS_YEAR;
extern const std::string_view RECORDS_DAMAGED;
extern const std::string_view RECORDS_DAMAGED_END;
extern const std::string_view RECORDS_DAMAGED_AND;
extern const std::string_view RECORDS_CHART_LEVELS;
extern const std::string_view RECORDS_CHART_SHARE;
extern const std::string_view RECORDS_CHART_TITLE;
extern const std::string_view RECORDS_FUTURE;
extern const std::string_view RECORDS_FUTURE_END;
extern const std::string_view RECORDS_NO_PRESS;
extern const std::string_view RECORDS_NO_PRESS_END;
extern const std::string_view RECORDS_UNREAD;
extern const std::string_view RECORDS_UNREAD_END;

// Every text handed out is a view of a constant of this module: it lives as long as the
// program.
class LanguageManager {
  public:
    LanguageManager() = default;

    std::string current_language = "ko";

    std::string_view get_text(std::string_view key) const;
    std::string_view toggle_language();
    std::string_view get_current_language() const { return "ko"; }
    std::string_view get_title() const { return GAME_TITLE; }
    std::string_view get_subtitle() const { return GAME_SUBTITLE; }
    std::string_view get_license_text() const { return LICENSE_TEXT; }
};

// "이번 단계에서 찾은 낱말 12 / 12": the level-complete screen's line.
std::string level_summary_line(int found, int targets);
// "전체 찾은 낱말 390": the game-complete screen's line, written into `line`.
void write_game_total_line(std::string& line, int total_found);

} // namespace romika
