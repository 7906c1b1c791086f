// The board's rectangles at a screen size, the guide's line pitch and the session file's name
// and header, as shell assignments: what the program tests click and read pixels by, computed
// by the game's own code.
//
//   romika_layout WxH [--scale S] [--base-dir D]
//     WxH: the window's pixels; S: the display's scale (2 at 200 %); D: where assets/fonts is
//     looked for. The layout is the game's own for a window of that size.

#include "board_layout.hpp"
#include "game.hpp"
#include "platform_utils.hpp"
#include "shared_session_logger.hpp"
#include "tool_args.hpp"
#include "ui.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef ROMIKA_SOURCE_DIR
#define ROMIKA_SOURCE_DIR "."
#endif

namespace romika::tools {
namespace {

std::string rect_text(const Rect& r) {
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
           std::to_string(r.h);
}

int print_layout(ScreenSize size, double scale, const std::filesystem::path& base_dir) {
    const Settings settings = Settings::for_window(size, scale);
    const BoardLayout layout =
        compute_board_layout(settings, static_cast<int>(KEYPAD.size()), Game::GRID_COLUMNS);
    std::printf("SCREEN_W=%d\nSCREEN_H=%d\n", size.width, size.height);
    std::printf("PROMPT_RECT=\"%s\"\n", rect_text(layout.prompt_rect).c_str());
    std::printf("CELL_RECTS=(");
    for (const Rect& cell : layout.cell_rects) {
        std::printf(" \"%s\"", rect_text(cell).c_str());
    }
    std::printf(" )\n");
    std::printf("CELLS_BOTTOM=%d\n", layout.cell_rects.back().bottom());
    std::printf("FONT_SIZES=\"%d %d %d\"\n", settings.FONT_SIZE_LARGE, settings.FONT_SIZE_MEDIUM,
                settings.FONT_SIZE_SMALL);
    std::printf("LAYOUT_SCALE=%g\n", settings.SCALE);
    {
        const LanguageManager lang;
        const UIRenderer renderer(
            lang, settings, FontLookup{base_dir, get_font_name(), find_system_font_fontconfig});
        std::printf("GUIDE_PITCH=%d\n", renderer.guide_pitch());
    }
    std::printf("CSV_NAME=%s_sessions.csv\n", Game::SESSION_NAME);
    std::string header =
        csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
    header.resize(header.size() - 2); // without its CR LF
    std::printf("CSV_HEADER=%s\n", header.c_str());
    return 0;
}

} // namespace
} // namespace romika::tools

int main(int argc, char** argv) {
    romika::tools::headless_environment();
    romika::tools::Args args(argc, argv, "romika_layout WxH [--scale S] [--base-dir D]");
    double scale = 1.0;
    std::filesystem::path base_dir = ROMIKA_SOURCE_DIR;
    std::optional<romika::ScreenSize> size;
    std::string_view arg;
    while (args.next(arg)) {
        if (arg == "--base-dir") {
            base_dir = args.value();
        } else if (arg == "--scale") {
            scale = std::atof(std::string(args.value()).c_str());
            if (!(scale >= 1.0 && scale <= 4.0)) {
                args.fail("a scale from 1 to 4");
            }
        } else if (romika::ScreenSize s;
                   !size &&
                   std::sscanf(std::string(arg).c_str(), "%dx%d", &s.width, &s.height) == 2 &&
                   s.width > 0 && s.height > 0) {
            size = s;
        } else {
            args.fail("not a screen size or option: " + std::string(arg));
        }
    }
    if (!size) {
        args.fail("which screen size?");
    }
    return romika::tools::run_tool(
        "romika_layout", [&] { return romika::tools::print_layout(*size, scale, base_dir); });
}
