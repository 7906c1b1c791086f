// The game's Korean texts: title, subtitle, the keyed catalogue and the guide text.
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

class LanguageManager {
  public:
    LanguageManager() = default;

    std::string current_language = "ko";

    std::string get_text(std::string_view key) const;
    std::string toggle_language();
    std::string get_current_language() const { return "ko"; }
    std::string get_title() const { return std::string(GAME_TITLE); }
    std::string get_subtitle() const { return std::string(GAME_SUBTITLE); }
    std::string get_license_text() const { return std::string(LICENSE_TEXT); }
};

} // namespace romika
