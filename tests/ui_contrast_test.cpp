// Legible for older eyes: every text at least 4.5 : 1 against what lies behind it, and every
// edge of a key, panel, dialog or the focus ring, and every mark of the records chart, at least
// 3 : 1 (the WCAG contrast ratio). The game's screens are checked as they are drawn, every
// text and edge with the pixels beneath it; the page's style sheets by the colours their rules
// give each pairing.
#include "board_layout.hpp"
#include "file_support.hpp"
#include "pixel_support.hpp"
#include "ui.hpp"
#include "web_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace romika {
namespace {

using namespace romika::testing;

// A pairing is held to one of these two by its kind: Pairing::text picks it for the drawn frames,
// and each row of the style sheet table names its own.
constexpr double TEXT_FLOOR = 4.5;
constexpr double EDGE_FLOOR = 3.0;

// The WCAG 2 relative luminance and contrast ratio.
double luminance(Color c) {
    // Undoes the sRGB curve, turning a stored 0 to 255 value into linear light from 0 to 1. A grey
    // of 118 is 0.463 of full scale but only about 0.181 of white's light.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        // The curve is a straight line near black: values up to 10 (10 / 255 = 0.0392) take the
        // first branch, 11 and above the power.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white comes out as 1 and black as 0. Green counts for most of
    // the brightness, blue for very little.
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// The lighter colour always goes on top, so the order of the arguments does not matter and the
// result is never below 1. The 0.05 on both sides keeps the division defined when the darker
// colour is black: 1.05 / 0.05 = 21.
double contrast(Color a, Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pins the formula at both ends of its range and at two colours between, since every later check
// in this file rests on it.
TEST(Contrast, the_ratio_is_the_standards_own) {
    EXPECT_NEAR(contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(contrast({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
    // Luminance 0.181 gives 1.05 / 0.231 = 4.54, just above the text floor.
    EXPECT_NEAR(contrast({118, 118, 118}, {255, 255, 255}), 4.54, 0.01); // the usual #767676
    // Luminance 0.317 gives 1.05 / 0.367 = 2.86, which misses even the lower floor for edges.
    EXPECT_NEAR(contrast({73, 171, 112}, {255, 255, 255}), 2.86, 0.01);  // the first green
}

// ---- The game's screens ----------------------------------------------------------------------

// What lies under each text and edge as a frame is drawn: a target that looks at the surface
// just before each shape is painted on it.
struct Pairing {
    // Where it was seen, used only in failure messages; it takes no part in telling pairings
    // apart.
    std::string what;
    Color ink;
    Color behind;
    // Chooses the floor: true for a text's ink, false for the border of an outline or panel.
    bool text = true;
};

// Hands every call on to inner_, so the frame is painted as usual and each shape is measured over
// the ones drawn before it. The test makes a new probe for each frame, sets `screen`, draws, and
// then reads `seen`.
class ContrastProbe final : public DrawTarget {
  public:
    explicit ContrastProbe(SDL_Surface* surface) : inner_(surface) {}

    SDL_Surface* surface() const override { return inner_.surface(); }
    // An image is not noted itself; it counts only as something a later text or edge may lie on.
    void blit(SDL_Surface* image, int x, int y) override { inner_.blit(image, x, y); }
    // Only texts that have ink and shapes with a border are noted. Every shape is passed on, noted
    // or not, or later shapes would be measured against an incomplete frame.
    void add(Shape shape) override {
        if (shape.kind == Shape::Kind::text && shape.ink) {
            note_text(shape);
        } else if (shape.kind == Shape::Kind::outline || shape.kind == Shape::Kind::panel) {
            note_edge(shape);
        }
        // This has to come after the notes: once the shape is painted, the pixels under it show
        // its own colour and the comparison would tend towards 1 : 1. The shape is also moved from
        // here, so nothing may read it afterwards.
        inner_.add(std::move(shape));
    }

    // Must be set before drawing, as it is copied into the description of each pairing when that
    // is noted.
    std::string screen;
    std::vector<Pairing> seen; // each pairing once, where it was first seen

  private:
    // Keeps a pairing only if its kind and both colours are new to this probe. Ten black texts on
    // white give one entry, described by the first; a text and an edge in the same two colours
    // give two, because their floors differ.
    void note(Pairing pairing) {
        const auto key =
            std::tuple{pairing.text,     pairing.ink.r,    pairing.ink.g,   pairing.ink.b,
                       pairing.behind.r, pairing.behind.g, pairing.behind.b};
        if (keys_.insert(key).second) {
            seen.push_back(std::move(pairing));
        }
    }

    // For colours already packed as a pixel of this surface, such as a shape's border: the
    // surface's own format is needed to take them apart.
    Color colour_of(Uint32 pixel) const {
        Color c;
        SDL_GetRGB(pixel, surface()->format, &c.r, &c.g, &c.b);
        return c;
    }

    // The text's colour is that of its opaque pixels; what lies behind is every pixel it
    // touches at all.
    void note_text(const Shape& shape) {
        // The ink lists a weight and a share for each pixel of its runs. Weight 256 leaves the
        // background as it is, 0 covers it fully, and values between belong to the soft rims of
        // the letters.
        const TextInk& ink = *shape.ink;
        std::optional<Color> colour;
        std::set<std::tuple<int, int, int>> behind;
        for (const TextInk::Run& run : ink.runs) {
            for (int col = run.left; col < run.right; ++col) {
                // `first` is where the run's pixels begin in the weights and shares, whose entries
                // follow column by column: with left 3 and first 40, column 5 is entry 42.
                const std::size_t i = run.first + static_cast<std::size_t>(col - run.left);
                if (ink.weights[i] == 256) {
                    continue; // a transparent gap
                }
                // One fully covered pixel is enough, and the first found is kept. A rim pixel
                // would not do, since the background shows through it. The search comes before the
                // clip test below, so a partly clipped text still yields its colour.
                if (ink.weights[i] == 0 && !colour) {
                    // The share is packed with red in bits 16 to 23, green in 8 to 15 and blue in
                    // 0 to 7: 0xFF8040 becomes 255, 128, 64.
                    const Uint32 s = ink.shares[i];
                    colour = Color{static_cast<std::uint8_t>(s >> 16),
                                   static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)};
                }
                const int x = shape.x + col;
                const int y = shape.y + run.row;
                // Pixels outside the shape's clip are not painted, so what lies there does not
                // count. The right and bottom limits are exclusive.
                if (x >= shape.left && x < shape.right && y >= shape.top && y < shape.bottom) {
                    const Color b = read_pixel(surface(), x, y);
                    behind.insert({b.r, b.g, b.b});
                }
            }
        }
        // Without a fully covered pixel there is no colour to compare, and nothing is noted.
        if (!colour) {
            return;
        }
        // One pairing for each different colour beneath, so a text that straddles two surfaces
        // must be legible on both, not just on average.
        for (const auto& [r, g, b] : behind) {
            note({screen + ": a text", *colour,
                  Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                        static_cast<std::uint8_t>(b)},
                  true});
        }
    }

    // An edge against what lies where its band is painted: the middle of each of its sides.
    void note_edge(const Shape& shape) {
        // right() and bottom() lie one past the rectangle, hence the - 1 to land on its last
        // column and row: x 10 and width 100 give right() 110, and the side is read at 109.
        const Rect& r = shape.rect;
        const Point sides[] = {{r.centerx(), r.y},
                               {r.centerx(), r.bottom() - 1},
                               {r.x, r.centery()},
                               {r.right() - 1, r.centery()}};
        for (const Point p : sides) {
            // A side that is clipped away is not drawn and so is not judged; the other sides still
            // are.
            if (p.x >= shape.left && p.x < shape.right && p.y >= shape.top && p.y < shape.bottom) {
                note({screen + ": an edge at " + std::to_string(p.x) + ", " + std::to_string(p.y),
                      colour_of(shape.border), read_pixel(surface(), p.x, p.y), false});
            }
        }
    }

    SurfaceTarget inner_;
    // Kind, then the three ink channels, then the three behind; filled together with `seen`, one
    // key for each entry there.
    std::set<std::tuple<bool, int, int, int, int, int, int>> keys_;
};

// Takes the default lookup and moves only its base folder to the source tree given at build time.
FontLookup packaged_fonts() {
    FontLookup lookup = default_font_lookup();
    lookup.base_dir = ROMIKA_SOURCE_DIR;
    return lookup;
}

// 20,522 whole days after 1970-01-01, plus 15 hours. A fixed moment keeps the records screen the
// same whatever the machine's clock says.
constexpr LocalSeconds NOW = 20'522 * 86'400 + 15 * 3600; // 2026-03-10T15:00:00

// Fourteen sessions eight hours apart, the last ending eight hours before NOW, varied enough to
// give the chart bars of different heights and a moving line.
RecordsFigures some_records() {
    SessionRows rows;
    for (int i = 0; i < 14; ++i) {
        SessionRecord r;
        r.ended_at = NOW - (14 - i) * 86'400 / 3;
        r.duration_seconds = 300 + 40 * i;
        r.started_at = r.ended_at - r.duration_seconds;
        // Runs 0, 3, 6 up to 18 and starts again at 0, so some sessions have no finished level.
        r.levels_cleared = (3 * i) % 21;
        r.completed = r.levels_cleared == 20;
        // The sixth session has no press at all, right or wrong, and so no share of right answers.
        r.right = i == 5 ? 0 : 20 + 9 * i;
        r.wrong = i == 5 ? 0 : i % 4;
        rows.rows.push_back(r);
    }
    // Damaged lines add their own note to the screen, so that its text is measured too.
    rows.damaged = 2;
    return compute_records(rows, NOW);
}

// Every screen of the game as a frame: the board without and with each feedback box.
std::vector<std::pair<std::string, FrameView>> every_frame(const Settings& settings) {
    // Must use the same settings as the renderer that draws the frames, so that the rectangles fit
    // its screen.
    const BoardLayout layout = compute_board_layout(settings, 12, 3);
    FrameView board;
    board.screen = Screen::playing;
    board.level = {20, 3, 3, 29, 30, 4};
    board.prompt = "누른 번호\n123 - 456 - ●●●●";
    board.prompt_rect = layout.prompt_rect;
    board.cell_rects = layout.cell_rects;
    board.cell_labels.assign(KEYPAD.begin(), KEYPAD.end());
    // A key has to hold the focus for the ring to be drawn; the test expects to see that ring's
    // ACCENT edge.
    board.focus_index = 4;

    std::vector<std::pair<std::string, FrameView>> frames;
    // A FrameView left at its defaults stands for the menu; the other frames below name their
    // screen.
    FrameView menu;
    frames.emplace_back("menu", menu);
    frames.emplace_back("board", board);
    const LanguageManager lang;
    // The three messages, in the colours the game gives them.
    for (const auto& [key, colour] :
         {std::pair{"correct", COLORS::SUCCESS}, std::pair{"wrong", COLORS::ERROR},
          std::pair{"trial_done", COLORS::SUCCESS}}) {
        // A copy of the whole board, so the message box lies over the keys as it does in play.
        FrameView with_box = board;
        with_box.feedback_shown = true;
        with_box.feedback_text = lang.get_text(key);
        with_box.feedback_color = colour;
        frames.emplace_back("board with \"" + std::string(with_box.feedback_text) + "\"", with_box);
    }
    FrameView level_complete;
    level_complete.screen = Screen::level_complete;
    level_complete.summary_lines = {"이번 단계에서 찾은 낱말 12 / 12"};
    frames.emplace_back("level complete", level_complete);
    FrameView game_complete;
    game_complete.screen = Screen::game_complete;
    game_complete.summary_lines = {"전체 찾은 낱말 390"};
    frames.emplace_back("game complete", game_complete);
    FrameView guide;
    guide.screen = Screen::license;
    frames.emplace_back("guide", guide);
    FrameView records;
    records.screen = Screen::records;
    records.records = some_records();
    frames.emplace_back("records", records);
    return frames;
}

// Builds the failure message with both colours and the ratio reached, for the drawn frames and the
// style sheets alike.
std::string describe(const Pairing& p, double ratio) {
    std::ostringstream text;
    text << p.what << ": " << p.ink << " on " << p.behind << " is " << ratio << " : 1";
    return text.str();
}

// Every text and edge drawn on every screen, at both desktop sizes and in the web build's
// canvas (its panels and ring, on the wide and an upright screen), meets its floor.
TEST(Contrast, every_text_and_edge_the_game_draws_meets_its_floor) {
    // Needs no display: main in test_main.cpp has already chosen SDL's dummy video driver unless
    // the environment named another.
    SDL_Init(SDL_INIT_VIDEO);
    const LanguageManager lang;
    struct Flavour {
        std::string name;
        bool web;
        int w, h;
    };
    // The last size is the upright one, taller than it is wide; the layout is worked out anew from
    // each size.
    const Flavour flavours[] = {{"desktop 1440x900", false, 1440, 900},
                                {"desktop 1100x740", false, 1100, 740},
                                {"web canvas 1440x900", true, 1440, 900},
                                {"web canvas 609x1318", true, 609, 1318}};
    for (const Flavour& f : flavours) {
        const Settings settings = Settings::for_screen(f.w, f.h);
        // Both kinds are held through the base class, so the loop below draws them alike. The web
        // renderer leaves the texts out, as the last check of this loop demands.
        std::unique_ptr<UIRenderer> ui =
            f.web ? std::make_unique<WebRenderer>(lang, settings, packaged_fonts())
                  : std::make_unique<UIRenderer>(lang, settings, packaged_fonts());
        SurfacePtr surface = make_surface(f.w, f.h, COLORS::BACKGROUND);
        std::vector<Pairing> all;
        for (const auto& [name, view] : every_frame(settings)) {
            // A new probe for each frame begins with no keys, so a pairing that fails on three
            // screens is reported for all three, each by name.
            ContrastProbe probe(surface.get());
            probe.screen = f.name + " " + name;
            ui->draw_frame(probe, view);
            for (const Pairing& p : probe.seen) {
                const double ratio = contrast(p.ink, p.behind);
                EXPECT_GE(ratio, p.text ? TEXT_FLOOR : EDGE_FLOOR) << describe(p, ratio);
                // Gathered over all frames of this size for the checks below, which ask only
                // whether a pairing turned up somewhere.
                all.push_back(p);
            }
        }
        // The probe saw what it should: the keys' and the ring's edges on the background,
        // and on the desktop the texts of the board, the messages and their boxes' edges.
        struct Expected {
            Color ink, behind;
            bool text;
        };
        std::vector<Expected> expected = {{COLORS::PANEL_BORDER, COLORS::BACKGROUND, false},
                                          {COLORS::ACCENT, COLORS::BACKGROUND, false}};
        if (!f.web) {
            // SUCCESS and ERROR on white stand here twice, once as the message's text and once as
            // the border of its box. The pairs are listed by kind because the floors differ.
            expected.insert(expected.end(), {{COLORS::BLACK, COLORS::WHITE, true},
                                             {COLORS::HEADER, COLORS::WHITE, true},
                                             {COLORS::BLACK, COLORS::SOFT_BLUE, true},
                                             {COLORS::DARK_GRAY, COLORS::BACKGROUND, true},
                                             {COLORS::SUCCESS, COLORS::WHITE, true},
                                             {COLORS::ERROR, COLORS::WHITE, true},
                                             {COLORS::SUCCESS, COLORS::WHITE, false},
                                             {COLORS::ERROR, COLORS::WHITE, false}});
        }
        // Without this the test would pass if the probe noted nothing, as the floors are checked
        // only for pairings it saw.
        for (const Expected& e : expected) {
            EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                    [&](const Pairing& p) {
                                        return p.ink == e.ink && p.behind == e.behind &&
                                               p.text == e.text;
                                    }))
                << f.name << ": never saw " << e.ink << " on " << e.behind;
        }
        // Holds both ways: the desktop must show some text and the web canvas none. The page
        // itself writes the web build's texts, which the style sheet tests below cover.
        EXPECT_EQ(std::any_of(all.begin(), all.end(), [](const Pairing& p) { return p.text; }),
                  !f.web)
            << f.name << ": the web canvas has no texts";
    }
}

// The records chart's marks stand out from the chart's white face.
TEST(Contrast, the_records_charts_marks_stand_out_from_its_face) {
    // Compares the colour constants directly, without drawing a chart. These are marks and not
    // letters, so the lower floor applies.
    for (const auto& [what, mark] :
         {std::pair{"bars", RECORDS_BAR_COLOR}, std::pair{"line and points", RECORDS_LINE_COLOR},
          std::pair{"base line", COLORS::DARK_GRAY}}) {
        EXPECT_GE(contrast(mark, COLORS::WHITE), EDGE_FLOOR) << what;
    }
}

// ---- The page's style sheets -----------------------------------------------------------------

// The rules of a style sheet, flattened out of any @media group: selector -> property -> value.
using StyleRules = std::map<std::string, std::map<std::string, std::string>>;

// A string of nothing but white space gives an empty one; testing `first` before substr matters,
// since npos as a start would throw. For "  red " first is 2 and last is 4, so three characters
// are kept.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    const auto last = s.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The text without its @media print groups: on paper other colours hold.
std::string without_print_rules(std::string text) {
    // After a group is cut out, `at` points at the text that followed it, so the search goes on
    // from the same place and finds groups that stand back to back.
    for (std::size_t at = text.find("@media print"); at != std::string::npos;
         at = text.find("@media print", at)) {
        std::size_t i = text.find('{', at);
        int depth = 0;
        for (; i < text.size(); ++i) {
            // The count starts on the group's own opening brace, so it returns to 0 only at the
            // matching one. In "@media print{a{x}}b" it goes 1, 2, 1, 0 and only "b" is left.
            depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
            if (depth == 0) {
                break;
            }
        }
        // Takes the closing brace along. If the group is never closed, i has reached the end of
        // the text and erase stops there.
        text.erase(at, i + 1 - at);
    }
    return text;
}

StyleRules read_style_sheet(const std::string& file) {
    std::string text = read_file(std::filesystem::path(ROMIKA_SOURCE_DIR) / "web" / file);
    // Comments go first, because a brace or "@media print" inside one would mislead both steps
    // that follow. [\s\S] is used since a dot does not match line ends, and the lazy *? stops at
    // the first closing mark.
    text = std::regex_replace(text, std::regex(R"(/\*[\s\S]*?\*/)"), "");
    // Before the rules are read: flattened, a print rule would overwrite the screen colours of the
    // same selector.
    text = without_print_rules(text);
    StyleRules rules;
    // The innermost blocks are the rules; what stands before a group's brace is not a selector.
    const std::regex block(R"(([^{}]+)\{([^{}]*)\})");
    // A block may hold no brace inside. In "@media (...) { #hud { ... } }" the outer group
    // therefore cannot match, and the search moves on to "#hud" with its own body.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
         it != std::sregex_iterator(); ++it) {
        // White space is squeezed to single blanks, so a selector list written over several lines
        // can be looked up as one line. The list is kept whole: "html, body" is one key, and
        // "body" alone would not be found.
        const std::string selector =
            std::regex_replace(trimmed((*it)[1]), std::regex(R"(\s+)"), " ");
        std::istringstream body((*it)[2]);
        std::string declaration;
        while (std::getline(body, declaration, ';')) {
            // Splits at the first colon, so a value may hold more of them. The piece after the
            // last semicolon has no colon and is passed over.
            const auto colon = declaration.find(':');
            if (colon != std::string::npos) {
                // When a selector comes up again its properties join the earlier ones, and for the
                // same property the last value read stays, also when it comes from an @media
                // group.
                rules[selector][trimmed(declaration.substr(0, colon))] =
                    trimmed(declaration.substr(colon + 1));
            }
        }
    }
    return rules;
}

// A colour as the page's rules give it: #rrggbb, or rgba() laid over the colour beneath.
std::optional<Color> css_colour(std::string value, const StyleRules& rules, Color beneath) {
    // The conditional makes a copy, which the reference keeps alive until the function returns.
    // Without a :root rule the map is empty and any variable counts as unreadable.
    const auto& root =
        rules.count(":root") ? rules.at(":root") : std::map<std::string, std::string>{};
    std::smatch m;
    // Replaces one var() at a time until none is left, so a variable may be defined by another.
    // "2px solid var(--accent)" turns into the same text with the colour in place.
    while (std::regex_search(value, m, std::regex(R"(var\((--[a-z0-9-]+)\))"))) {
        const auto found = root.find(m[1]);
        if (found == root.end()) {
            return std::nullopt;
        }
        // The new text is complete before it is assigned, which matters because m still points
        // into the old one.
        value = std::string(m.prefix()) + found->second + std::string(m.suffix());
    }
    // Searches within the value, so the colour is also found in a shorthand such as "2px solid
    // #1a2b3c", which gives 26, 43, 60. Exactly six digits count: \b turns down a longer run.
    if (std::regex_search(value, m, std::regex(R"(#([0-9a-fA-F]{6})\b)"))) {
        const unsigned long v = std::stoul(m[1], nullptr, 16);
        return Color{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v)};
    }
    if (std::regex_search(value, m,
                          std::regex(R"(rgba\(\s*(\d+),\s*(\d+),\s*(\d+),\s*([0-9.]+)\s*\))"))) {
        // The opacity weighs the colour against the one beneath: black at 0.5 over white gives
        // 127.5 in each channel, rounded to 128.
        const double a = std::stod(m[4]);
        const auto mix = [&](int over, int under) {
            return static_cast<std::uint8_t>(std::lround(a * over + (1 - a) * under));
        };
        return Color{mix(std::stoi(m[1]), beneath.r), mix(std::stoi(m[2]), beneath.g),
                     mix(std::stoi(m[3]), beneath.b)};
    }
    // Other notations, such as colour names or three-digit hex, are not read. The callers treat an
    // empty result as a failure, so a pairing cannot drop out unnoticed.
    return std::nullopt;
}

// The page's own names for the game's palette: the same values.
TEST(Contrast, the_pages_colours_are_the_games_palette) {
    const StyleRules page = read_style_sheet("style.css");
    const std::pair<const char*, Color> names[] = {{"--white", COLORS::WHITE},
                                                   {"--black", COLORS::BLACK},
                                                   {"--dark-gray", COLORS::DARK_GRAY},
                                                   {"--background", COLORS::BACKGROUND},
                                                   {"--panel-border", COLORS::PANEL_BORDER},
                                                   {"--success", COLORS::SUCCESS},
                                                   {"--error", COLORS::ERROR},
                                                   {"--header", COLORS::HEADER},
                                                   {"--accent", COLORS::ACCENT}};
    for (const auto& [name, colour] : names) {
        // Stops the test here, as at() on the next line would throw for a missing name.
        ASSERT_TRUE(page.at(":root").count(name)) << name;
        // The white passed as the colour beneath matters only if a value is written with rgba().
        EXPECT_EQ(css_colour(page.at(":root").at(name), page, COLORS::WHITE), colour) << name;
    }
    // The records view writes its colours out: each is one of the palette's (or print black).
    const std::string records =
        read_file(std::filesystem::path(ROMIKA_SOURCE_DIR) / "web" / "records.css");
    // Written as lower-case text and compared as text, so the sheet has to write its colours in
    // lower case too.
    std::set<std::string> palette;
    for (const Color c : {COLORS::WHITE, COLORS::BLACK, COLORS::DARK_GRAY, COLORS::LIGHT_GRAY,
                          COLORS::BACKGROUND, COLORS::PANEL, COLORS::PANEL_BORDER, COLORS::SUCCESS,
                          COLORS::ERROR, COLORS::ACCENT, COLORS::HEADER, COLORS::SOFT_BLUE}) {
        // Room for the #, six digits and the closing zero: a grey of 118 becomes "#767676".
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
        palette.insert(hex);
    }
    const std::regex literal(R"(#[0-9a-fA-F]{6}\b)");
    // Goes through the file as it stands, print rules included, which is why black is let through
    // besides the palette.
    for (auto it = std::sregex_iterator(records.begin(), records.end(), literal);
         it != std::sregex_iterator(); ++it) {
        const std::string value = it->str();
        EXPECT_TRUE(palette.count(value) || value == "#000000") << "records.css: " << value;
    }
}

// Each text of the page on what lies behind it, and each edge against what lies around it,
// by the colours the style sheets' own rules give them.
TEST(Contrast, every_pairing_of_the_page_meets_its_floor) {
    const std::map<std::string, StyleRules> sheets = {
        {"style.css", read_style_sheet("style.css")},
        {"records.css", read_style_sheet("records.css")}};
    // One colour's place in the sheets. The selector must read exactly as read_style_sheet stores
    // it: the whole list, with single blanks.
    struct Side {
        const char* sheet;
        const char* selector;
        const char* property;
    };
    struct PagePairing {
        const char* what;
        Side ink;
        Side behind;
        double floor;
    };
    constexpr const char* S = "style.css";
    constexpr const char* R = "records.css";
    // The surfaces that several rows share. A style sheet does not tell which element lies in
    // which, so the table says it.
    const Side page_bg{S, "html, body", "background"};
    const Side menu_bg{S, "#menu", "background"};
    const Side hud_bg{S, "#hud", "background"};
    const Side card_bg{S, "#modal-card", "background"};
    const Side dialog_bg{S, "#guide-dialog, #records-dialog", "background"};
    const Side chart_bg{R, ".records-chart", "background"};
    // Each row is ink, what lies behind, and floor. A new text or edge on the page needs a row
    // here to be checked. The charts are coloured through fill and stroke, the rest through color,
    // border and outline.
    const PagePairing pairings[] = {
        {"page text", {S, "html, body", "color"}, page_bg, TEXT_FLOOR},
        {"menu subtitle", {S, "#menu-subtitle", "color"}, menu_bg, TEXT_FLOOR},
        {"menu hint", {S, "#menu-hint", "color"}, menu_bg, TEXT_FLOOR},
        {"menu storage line", {S, "#menu-storage", "color"}, menu_bg, TEXT_FLOOR},
        {"menu status line", {S, "#menu-status", "color"}, menu_bg, TEXT_FLOOR},
        {"loading notice", {S, "#notice", "color"}, {S, "#notice", "background"}, TEXT_FLOOR},
        {"header side lines", {S, "html, body", "color"}, hud_bg, TEXT_FLOOR},
        {"header centre line", {S, "#hud-center", "color"}, hud_bg, TEXT_FLOOR},
        {"message, right", {S, "#toast.success", "color"}, {S, "#toast", "background"}, TEXT_FLOOR},
        {"message, wrong", {S, "#toast.error", "color"}, {S, "#toast", "background"}, TEXT_FLOOR},
        {"main button",
         {S, "button.primary", "color"},
         {S, "button.primary", "background"},
         TEXT_FLOOR},
        {"second button",
         {S, "button.secondary", "color"},
         {S, "button.secondary", "background"},
         TEXT_FLOOR},
        {"dialog kicker", {S, "#modal-kicker", "color"}, card_bg, TEXT_FLOOR},
        {"dialog title", {S, "#modal-title", "color"}, card_bg, TEXT_FLOOR},
        {"dialog body", {S, "#modal-body", "color"}, card_bg, TEXT_FLOOR},
        {"guide text", {S, "#guide-dialog, #records-dialog", "color"}, dialog_bg, TEXT_FLOOR},
        {"guide link", {S, "#guide-more a", "color"}, dialog_bg, TEXT_FLOOR},
        {"records keeping lines", {S, "#records-keeping", "color"}, dialog_bg, TEXT_FLOOR},
        {"records reminder", {S, "#records-remind", "color"}, dialog_bg, TEXT_FLOOR},
        {"records text", {R, ".records", "color"}, dialog_bg, TEXT_FLOOR},
        {"records text on a shaded row",
         {R, ".records", "color"},
         {R, ".records-table tbody tr:nth-child(even)", "background"},
         TEXT_FLOOR},
        {"records column heads", {R, ".records-table th", "color"}, dialog_bg, TEXT_FLOOR},
        {"records notes", {R, ".records-note", "color"}, dialog_bg, TEXT_FLOOR},
        {"records year lines",
         {R, ".records-table .records-year th", "color"},
         dialog_bg,
         TEXT_FLOOR},
        {"chart headings", {R, ".records-chart text", "fill"}, chart_bg, TEXT_FLOOR},
        {"chart axes' labels and dates",
         {R, ".records-chart .tick, .records-chart .date", "fill"},
         chart_bg,
         TEXT_FLOOR},
        {"header edge", {S, "#hud", "border"}, page_bg, EDGE_FLOOR},
        {"message edge, right", {S, "#toast.success", "border-color"}, hud_bg, EDGE_FLOOR},
        {"message edge, wrong", {S, "#toast.error", "border-color"}, hud_bg, EDGE_FLOOR},
        {"button edge on the menu", {S, "button", "border"}, menu_bg, EDGE_FLOOR},
        {"button edge in a dialog", {S, "button", "border"}, card_bg, EDGE_FLOOR},
        {"focus outline on the menu",
         {S, "button:focus-visible, a:focus-visible, #guide-text:focus-visible", "outline"},
         menu_bg,
         EDGE_FLOOR},
        {"focus outline in a dialog",
         {S, "button:focus-visible, a:focus-visible, #guide-text:focus-visible", "outline"},
         dialog_bg,
         EDGE_FLOOR},
        {"canvas focus outline", {S, "#canvas:focus-visible", "outline"}, page_bg, EDGE_FLOOR},
        {"game dialog edge", {S, "#modal-card", "border"}, {S, "#modal", "background"}, EDGE_FLOOR},
        {"page dialog edge on its card",
         {S, "#guide-dialog, #records-dialog", "border"},
         dialog_bg,
         EDGE_FLOOR},
        {"page dialog card on the dimmed page",
         dialog_bg,
         {S, "#guide-dialog::backdrop, #records-dialog::backdrop", "background"},
         EDGE_FLOOR},
        {"records chart edge", {R, ".records-chart", "border"}, dialog_bg, EDGE_FLOOR},
        {"chart bars", {R, ".records-chart .bar", "fill"}, chart_bg, EDGE_FLOOR},
        {"chart line", {R, ".records-chart .share", "stroke"}, chart_bg, EDGE_FLOOR},
        {"chart points", {R, ".records-chart .point", "fill"}, chart_bg, EDGE_FLOOR},
        {"chart base lines and date marks",
         {R, ".records-chart .axis, .records-chart .mark", "stroke"},
         chart_bg,
         EDGE_FLOOR},
    };
    const StyleRules& page = sheets.at(S);
    // The base for every see-through colour below, so it is worked out first. The page's
    // background must itself be readable, as the result is used without a check.
    const Color page_colour = *css_colour(page.at("html, body").at("background"), page, {});
    // Looks a side up in its own sheet. A missing rule or property is reported by name here; a
    // value that cannot be read only comes back empty, for the caller to report.
    const auto colour_of = [&](const Side& side, const std::string& what) -> std::optional<Color> {
        const StyleRules& rules = sheets.at(side.sheet);
        const auto rule = rules.find(side.selector);
        if (rule == rules.end() || !rule->second.count(side.property)) {
            ADD_FAILURE() << what << ": " << side.sheet << " has no " << side.property << " in "
                          << side.selector;
            return std::nullopt;
        }
        // Variables are the page's (style.css); what is see-through lies over the page.
        StyleRules with_root = rules;
        // Set on a copy, so that records.css can use the page's variables while the sheets stay as
        // they were read.
        with_root[":root"] = page.at(":root");
        return css_colour(rule->second.at(side.property), with_root, page_colour);
    };
    for (const PagePairing& p : pairings) {
        const std::optional<Color> ink = colour_of(p.ink, p.what);
        const std::optional<Color> behind = colour_of(p.behind, p.what);
        // Ends the test at the first row that cannot be read, whereas a ratio below its floor lets
        // the remaining rows run, so one run shows all of those.
        ASSERT_TRUE(ink && behind) << p.what << ": a colour the test cannot read";
        const double ratio = contrast(*ink, *behind);
        // Comparing the floors exactly is sound, since each row holds a copy of one of the two
        // constants.
        EXPECT_GE(ratio, p.floor) << describe({p.what, *ink, *behind, p.floor == TEXT_FLOOR},
                                              ratio);
    }
}

} // namespace
} // namespace romika
