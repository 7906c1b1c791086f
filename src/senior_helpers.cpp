/*
 * Wraps text to a pixel width and draws the lines as a block centred vertically in a rectangle,
 * and draws outlined panels. Text is cut at line feeds, each paragraph is split into words, and
 * the words are packed into lines by measuring them with the font. Drawing takes only finished
 * lines, so a caller may keep them, provided it wraps and draws with the same font and width.
 */
#include "senior_helpers.hpp"

#include "text_utils.hpp"

#include <algorithm>

namespace romika {

namespace {

// The words are views into `paragraph` and are valid only while its text lives. "a  b" gives "a"
// and "b": the second space finds no open word, so no empty one is added.
std::vector<std::string_view> split_words(std::string_view paragraph) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < paragraph.size()) {
        // The result is the white space's length in bytes, 0 for none. Other text advances byte by
        // byte, so this is also asked inside multi-byte characters and must answer 0 there.
        const std::size_t space = white_space_at(paragraph, pos);
        if (space == 0) {
            if (word_start == std::string_view::npos) {
                word_start = pos;
            }
            ++pos;
            continue;
        }
        if (word_start != std::string_view::npos) {
            words.push_back(paragraph.substr(word_start, pos - word_start));
            word_start = std::string_view::npos;
        }
        pos += space;
    }
    // A word that runs to the end has no white space after it to close it.
    if (word_start != std::string_view::npos) {
        words.push_back(paragraph.substr(word_start));
    }
    return words;
}

// Fills each line greedily. A paragraph without words still adds an empty line, which keeps blank
// lines visible in the block.
void wrap_paragraph(std::string_view paragraph, const FontMetrics& font, int max_width,
                    std::vector<std::string>& lines) {
    const std::vector<std::string_view> words = split_words(paragraph);
    if (words.empty()) {
        lines.emplace_back();
        return;
    }
    // The first word is taken unmeasured, as is each word that opens a new line below, so a word
    // wider than `max_width` gets a line to itself.
    std::string current(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string candidate = current;
        candidate += ' ';
        candidate += words[i];
        // With a limit of 100, a candidate exactly 100 wide still fits.
        if (font.text_width(candidate) <= max_width) {
            current = std::move(candidate);
        } else {
            lines.push_back(std::move(current));
            current = std::string(words[i]);
        }
    }
    lines.push_back(std::move(current));
}

} // namespace

void draw_panel(DrawTarget& target, const Rect& rect, Color fill_color, Color border_color,
                int radius, int border_width) {
    fill_outlined_rounded_rect(target, rect, fill_color, border_color, radius, border_width);
}

std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& font, int max_width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line feed at the end leaves an empty last paragraph: "a\n" gives "a" and "", and empty
    // text gives one empty line.
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            wrap_paragraph(text.substr(start), font, max_width, lines);
            break;
        }
        wrap_paragraph(text.substr(start, end - start), font, max_width, lines);
        start = end + 1;
    }
    return lines;
}

int wrapped_text_top(const Rect& rect, int line_count, int line_spacing, int line_gap) {
    const int line_height = line_spacing + line_gap;
    // The last line has no gap under it. Three lines of 20 with a gap of 8 take 76, so in a height
    // of 100 the first starts 12 below the top; in a height of 60 the negative rest becomes 0 and
    // the block starts at the top.
    const int total_height = line_count * line_height - line_gap;
    return rect.y + std::max(0, floor_div(rect.h - total_height, 2));
}

void draw_wrapped_text(DrawTarget& target, std::string_view text, TextFont& font, Color color,
                       const Rect& rect, int line_gap, std::string_view align) {
    draw_wrapped_lines(target, wrap_text(text, font, rect.w), font, color, rect, line_gap, align);
}

void draw_wrapped_lines(DrawTarget& target, const std::vector<std::string>& lines, TextFont& font,
                        Color color, const Rect& rect, int line_gap, std::string_view align) {
    const int line_spacing = font.line_spacing();
    const int line_height = line_spacing + line_gap;
    int y = wrapped_text_top(rect, static_cast<int>(lines.size()), line_spacing, line_gap);
    // Any value other than "left" centres the lines.
    const bool left = align == "left";
    for (const std::string& line : lines) {
        if (const TextImage image = font.render(line, color)) {
            const int x = left ? rect.x : rect.centerx() - floor_div(image.w(), 2);
            draw_text_image(target, image, x, y);
        }
        // Advances even when nothing was rendered, so an empty line keeps its place.
        y += line_height;
    }
}

} // namespace romika
