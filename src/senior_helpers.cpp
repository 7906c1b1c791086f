#include "senior_helpers.hpp"

#include "raster.hpp"

#include <algorithm>
#include <cstdint>

namespace romika {

namespace {

int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_white_space(char32_t c) {
    switch (c) {
    case U' ':
    case U'\t':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\n':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Length in bytes of the white-space character at `pos`, or 0 when there is none. A byte that
// does not start a well-formed UTF-8 sequence is never white space.
std::size_t white_space_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return is_white_space(lead) ? 1 : 0;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum) {
        return 0; // overlong form
    }
    return is_white_space(c) ? length : 0;
}

std::vector<std::string_view> split_words(std::string_view paragraph) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < paragraph.size()) {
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
    if (word_start != std::string_view::npos) {
        words.push_back(paragraph.substr(word_start));
    }
    return words;
}

void wrap_paragraph(std::string_view paragraph, const FontMetrics& font, int max_width,
                    std::vector<std::string>& lines) {
    const std::vector<std::string_view> words = split_words(paragraph);
    if (words.empty()) {
        lines.emplace_back();
        return;
    }
    std::string current(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string candidate = current;
        candidate += ' ';
        candidate += words[i];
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

void draw_panel(SDL_Surface* screen, const Rect& rect, Color fill_color, Color border_color,
                int radius, int border_width) {
    fill_outlined_rounded_rect(screen, rect, fill_color, border_color, radius, border_width);
}

std::vector<std::string> wrap_text(std::string_view text, const FontMetrics& font, int max_width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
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
    const int total_height = line_count * line_height - line_gap;
    return rect.y + std::max(0, floor_div(rect.h - total_height, 2));
}

void draw_wrapped_text(SDL_Surface* screen, std::string_view text, TextFont& font, Color color,
                       const Rect& rect, int line_gap, std::string_view align) {
    draw_wrapped_lines(screen, wrap_text(text, font, rect.w), font, color, rect, line_gap, align);
}

void draw_wrapped_lines(SDL_Surface* screen, const std::vector<std::string>& lines, TextFont& font,
                        Color color, const Rect& rect, int line_gap, std::string_view align) {
    const int line_spacing = font.line_spacing();
    const int line_height = line_spacing + line_gap;
    int y = wrapped_text_top(rect, static_cast<int>(lines.size()), line_spacing, line_gap);
    const bool left = align == "left";
    for (const std::string& line : lines) {
        if (SDL_Surface* image = font.render(line, color); image != nullptr) {
            const int x = left ? rect.x : rect.centerx() - floor_div(image->w, 2);
            blit_text_image(image, screen, x, y);
        }
        y += line_height;
    }
}

std::vector<Rect> get_grid_rects(const Rect& area_rect, int count, int columns,
                                 std::optional<int> item_height, int gap) {
    std::vector<Rect> rects;
    if (count <= 0) {
        return rects;
    }
    columns = std::max(1, columns);
    const int rows = std::max(1, (count + columns - 1) / columns);
    const int cell_w = (area_rect.w - gap * (columns - 1)) / columns;
    const int cell_h = item_height ? *item_height : (area_rect.h - gap * (rows - 1)) / rows;
    rects.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const int row = index / columns;
        const int column = index % columns;
        rects.push_back({area_rect.x + column * (cell_w + gap), area_rect.y + row * (cell_h + gap),
                         cell_w, cell_h});
    }
    return rects;
}

} // namespace romika
