// The fixed screens: menu, header bar, feedback box, level-complete, game-complete and guide.
#pragma once

#include "constants.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace romika {

class UIRenderer {
  public:
    // Loads the three fonts, large, medium, small, through the platform's font chain.
    UIRenderer(SDL_Surface* screen, const LanguageManager& lang, const Settings& settings,
               const FontLookup& fonts = default_font_lookup());
    // Takes over the fonts of `other`; the web overlay builds its capturing renderer this way.
    UIRenderer(UIRenderer&& other) noexcept = default;
    virtual ~UIRenderer() = default;

    virtual void draw_menu();
    virtual void
    draw_top_bar(const std::vector<std::string>& left_lines,
                 const std::optional<std::string>& center_line = std::nullopt,
                 const std::optional<std::vector<std::string>>& right_lines = std::nullopt);
    virtual void draw_feedback(const std::string& text, Color color);
    virtual void draw_level_complete(const std::vector<std::string>& summary_lines,
                                     bool is_last_level);
    virtual void draw_game_complete(const std::vector<std::string>& summary_lines);
    virtual void draw_license(int scroll_offset = 0);

    SDL_Surface* screen;
    const LanguageManager* lang;
    Settings settings;
    UIFont font_large;
    UIFont font_medium;
    UIFont font_small;

  protected:
    // Renders `text` and places it by one of the three anchors.
    void blit_centered(UIFont& font, std::string_view text, Color color, Point centre);
    void blit_top_left(UIFont& font, std::string_view text, Color color, Point corner);
    void blit_top_right(UIFont& font, std::string_view text, Color color, Point corner);
    void draw_completion(int veil_alpha, std::string_view title, int title_y,
                         const std::vector<std::string>& lines, int first_line_y,
                         std::string_view bottom, int bottom_y);
    // The catalogue's text for `key`, fetched once: the catalogue never changes while the
    // game runs, and a screen drawn 60 times a second should not copy its texts every time.
    const std::string& text(std::string_view key);
    const std::string& title();
    const std::string& subtitle();
    const std::string& license_text();

  private:
    struct Texts {
        const LanguageManager* of = nullptr; // the catalogue these came from
        std::string title;
        std::string subtitle;
        std::string license;
        std::deque<std::pair<std::string, std::string>> keyed; // stays put as it grows
    };
    Texts& texts();

    Texts texts_;
};

} // namespace romika
