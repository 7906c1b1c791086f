// The fixed screens: menu, header bar, feedback box, level-complete, game-complete and guide.
#pragma once

#include "constants.hpp"
#include "language.hpp"
#include "platform_utils.hpp"
#include "ui_font.hpp"

#include <SDL.h>

#include <optional>
#include <string>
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
    virtual void draw_top_bar(const std::vector<std::string>& left_lines,
                              const std::optional<std::string>& center_line = std::nullopt,
                              const std::optional<std::vector<std::string>>& right_lines =
                                  std::nullopt);
    virtual void draw_feedback(const std::string& text, Color color);
    virtual void draw_level_complete(const std::vector<std::string>& summary_lines,
                                     bool is_last_level);
    virtual void draw_game_complete(const std::vector<std::string>& summary_lines);
    virtual void draw_license(int scroll_offset = 0);

    // For the next completion screen only: the area under its veil (`veil_area`) holds nothing
    // but `background`, or was left unpainted for the veil, so the veil is painted as a plain
    // fill instead of blending every pixel beneath. The picture is the same.
    void set_veil_background(std::optional<Color> background) { veil_background_ = background; }
    Rect veil_area() const { return {0, 0, settings.SCREEN_WIDTH, settings.SCREEN_HEIGHT}; }

    SDL_Surface* screen;
    const LanguageManager* lang;
    Settings settings;
    UIFont font_large;
    UIFont font_medium;
    UIFont font_small;

protected:
    // Renders `text` and places it by one of the three anchors.
    void blit_centered(UIFont& font, const std::string& text, Color color, Point centre);
    void blit_top_left(UIFont& font, const std::string& text, Color color, Point corner);
    void blit_top_right(UIFont& font, const std::string& text, Color color, Point corner);
    void draw_completion(int veil_alpha, const std::string& title, int title_y,
                         const std::vector<std::string>& lines, int first_line_y,
                         const std::string& bottom, int bottom_y);

  private:
    std::optional<Color> veil_background_;
};

} // namespace romika
