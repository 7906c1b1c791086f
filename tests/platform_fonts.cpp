// The UI font chain: packaged file, installed family, built-in font.
#include "file_support.hpp"
#include "font_support.hpp"
#include "os_files.hpp"
#include "platform_utils.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace romika {
namespace {

using test::packaged_font;
using test::TempDir;

// Stands in for the installed fonts; records what it was asked.
struct FakeSystemFonts {
    // What the lookup returns; left empty, it means the family is not installed.
    std::optional<SystemFontFile> answer;
    // Makes the lookup throw, even when an answer is set.
    bool fail = false;
    std::vector<std::string> asked;

    // The returned lookup holds a pointer to this object, so the object has to outlive it. Fields
    // set after this call still take effect, because they are read only when the lookup runs.
    FontLookup lookup(const std::filesystem::path& base_dir) {
        return {base_dir, "notosanscjkkr", [this](const std::string& key) {
                    // Recorded before the throw, so a failed lookup still counts as asked.
                    asked.push_back(key);
                    if (fail) {
                        throw std::runtime_error("font service down");
                    }
                    return answer;
                }};
    }
};

class FontChain : public test::TtfTest {
  protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own base directory
    // and an empty record of lookups.
    TempDir base;
    FakeSystemFonts system;
    // An installed family: any real font file not under the base directory.
    const std::string system_file = packaged_font("NotoSansKR-VF.ttf").string();
};

// The files are added from the lowest rank to the highest, so each new one has to win over those
// already there. Their content is a single letter: the path is chosen by existence alone, and
// whether the file can be opened is left to load_ui_font.
TEST_F(FontChain, font_path_takes_the_first_existing_candidate) {
    const auto lookup = system.lookup(base.path());
    EXPECT_EQ(get_font_path(lookup), std::nullopt);

    base.write("NotoSansKR-VF.ttf", "x");
    EXPECT_EQ(get_font_path(lookup), base.path() / "NotoSansKR-VF.ttf");
    base.write("malgun.ttf", "x");
    EXPECT_EQ(get_font_path(lookup), base.path() / "malgun.ttf");
    base.make_dir("assets/fonts/malgun.ttf"); // a directory exists too
    EXPECT_EQ(get_font_path(lookup), base.path() / FONT_RELATIVE_PATH);
}

TEST_F(FontChain, packaged_font_of_the_first_existing_candidate_is_opened) {
    const struct {
        const char* relative;
    } layouts[] = {{"assets/fonts/malgun.ttf"}, {"malgun.ttf"}, {"NotoSansKR-VF.ttf"}};
    for (const auto& layout : layouts) {
        // A new directory for each layout, so that no better candidate is left over from the round
        // before.
        TempDir dir;
        const auto path = dir.copy_in(packaged_font(), layout.relative);
        UIFont font = load_ui_font(30, system.lookup(dir.path()));
        EXPECT_EQ(font.source(), FontSource::packaged_file) << layout.relative;
        EXPECT_EQ(path_from_utf8(font.origin()), path); // element by element, any separator
        EXPECT_EQ(font.size(), 30);
        EXPECT_NE(font.render("로미카", {0, 0, 0}).surface, nullptr);
    }
    // Covers all three rounds: once a packaged file opens, the installed fonts are not consulted.
    EXPECT_TRUE(system.asked.empty());
}

TEST_F(FontChain, unopenable_first_candidate_goes_to_the_system_font_skipping_later_ones) {
    const struct {
        const char* name;
        bool directory;
        std::string bytes;
    } broken[] = {{"directory", true, ""},
                  {"damaged file", false, "not a font at all"},
                  {"empty file", false, ""}};
    // Only the first existing candidate gets a try. When it cannot be opened, the chain goes
    // straight to the installed family and not to the next packaged file.
    for (const auto& b : broken) {
        TempDir dir;
        if (b.directory) {
            dir.make_dir("assets/fonts/malgun.ttf");
        } else {
            dir.write("assets/fonts/malgun.ttf", b.bytes);
        }
        // Perfectly good later candidates are not tried.
        dir.copy_in(packaged_font(), "malgun.ttf");
        dir.copy_in(packaged_font("NotoSansKR-VF.ttf"), "NotoSansKR-VF.ttf");
        FakeSystemFonts fonts;
        fonts.answer = SystemFontFile{system_file};
        UIFont font = load_ui_font(24, fonts.lookup(dir.path()));
        EXPECT_EQ(font.source(), FontSource::system_font) << b.name;
        // The file name alone would not tell the two apart, since a copy of the same font lies in
        // dir. The full path shows that the one outside it was used.
        EXPECT_EQ(font.origin(), system_file) << b.name;
        // Exactly one question, with the family key from the lookup.
        EXPECT_EQ(fonts.asked, std::vector<std::string>{"notosanscjkkr"}) << b.name;
    }
}

TEST_F(FontChain, packaged_font_only_in_assets_is_no_candidate) {
    // Below assets/fonts only malgun.ttf is a candidate; the Noto file counts only directly in the
    // base directory, so the chain acts as if nothing were packaged.
    base.copy_in(packaged_font("NotoSansKR-VF.ttf"), "assets/fonts/NotoSansKR-VF.ttf");
    system.answer = SystemFontFile{system_file};
    UIFont font = load_ui_font(24, system.lookup(base.path()));
    EXPECT_EQ(font.source(), FontSource::system_font);
    EXPECT_EQ(system.asked.size(), 1u);
}

TEST_F(FontChain, every_system_step_failure_ends_in_the_builtin_font) {
    struct Case {
        const char* name;
        std::optional<SystemFontFile> answer;
        bool fail;
        bool no_lookup;
    };
    // The base directory is empty, so each case begins at the system step. An exception, a path
    // that does not open and a face number the file does not have must all end the same way,
    // without reaching the caller.
    const Case cases[] = {
        {"family not installed", std::nullopt, false, false},
        {"lookup throws", SystemFontFile{system_file}, true, false},
        {"family file missing", SystemFontFile{(base.path() / "gone.ttf").string()}, false, false},
        {"family file is a directory", SystemFontFile{base.path().string()}, false, false},
        {"face index out of range", SystemFontFile{system_file, 99}, false, false},
        {"no lookup at all", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        FakeSystemFonts fonts;
        fonts.answer = c.answer;
        fonts.fail = c.fail;
        FontLookup lookup = fonts.lookup(base.path());
        if (c.no_lookup) {
            // Without a lookup function there is nobody to ask, and the chain has to go on to the
            // built-in font.
            lookup.find_system_font = nullptr;
        }
        UIFont font = load_ui_font(28, lookup);
        EXPECT_EQ(font.source(), FontSource::builtin) << c.name;
        EXPECT_EQ(font.size(), 28) << c.name;
    }
}

TEST_F(FontChain, builtin_font_renders_hangul) {
    UIFont font = load_ui_font(40, system.lookup(base.path()));
    ASSERT_EQ(font.source(), FontSource::builtin);
    SDL_Surface* image = font.render("로미카", {0, 0, 0}).surface;
    ASSERT_NE(image, nullptr);
    // Wider than the font size: three syllables side by side, not just one.
    EXPECT_GT(image->w, 40);
    for (char32_t syllable : {U'로', U'미', U'카'}) {
        // Asks the font itself, because the box drawn for a missing glyph would also pass the
        // width and pixel checks.
        EXPECT_TRUE(TTF_GlyphIsProvided32(font.handle(), syllable));
    }
    int opaque = 0;
    // SDL requires a lock around direct pixel access for surfaces that need one, and the unlock
    // after the loop has to match it.
    SDL_LockSurface(image);
    for (int y = 0; y < image->h; ++y) {
        // The pitch is in bytes and may include padding, so the row address is worked out on a
        // byte pointer and only then read as 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) +
                                                          y * image->pitch);
        for (int x = 0; x < image->w; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(row[x], image->format, &r, &g, &b, &a);
            // Counts pixels more than half opaque, so that faint edge smoothing does not pass for
            // drawn strokes.
            opaque += a > 128 ? 1 : 0;
        }
    }
    SDL_UnlockSurface(image);
    EXPECT_GT(opaque, 100);
}

TEST_F(FontChain, larger_size_gives_a_larger_font_at_every_step) {
    base.copy_in(packaged_font(), "malgun.ttf");
    const auto packaged = system.lookup(base.path());
    EXPECT_GT(load_ui_font(60, packaged).line_spacing(), load_ui_font(30, packaged).line_spacing());
    // The base directory now holds a font, so reaching the built-in one takes a second directory
    // with nothing in it.
    TempDir empty;
    const auto builtin = system.lookup(empty.path());
    EXPECT_GT(load_ui_font(60, builtin).line_spacing(), load_ui_font(30, builtin).line_spacing());
}

// The chain's family keys, such as "notosanscjkkr", are in this form, so names from the system
// have to be brought to it before they are compared. Hangul has no case and loses only its spaces.
TEST(SystemFonts, family_names_normalise_to_lower_case_without_spaces) {
    EXPECT_EQ(normalize_family_name("Noto Sans CJK KR"), "notosanscjkkr");
    EXPECT_EQ(normalize_family_name("Malgun Gothic"), "malgungothic");
    EXPECT_EQ(normalize_family_name("AppleGothic"), "applegothic");
    EXPECT_EQ(normalize_family_name("나눔 고딕"), "나눔고딕");
}

TEST(SystemFonts, unknown_family_is_absent) {
    // Fontconfig's own matching offers a substitute for a name it does not know. The lookup must
    // report absence instead, or the chain would take an unrelated font and not reach the built-in
    // one.
    EXPECT_EQ(find_system_font_fontconfig("nosuchfamilyanywhere"), std::nullopt);
}

#if !defined(_WIN32) // Windows lists its fonts in the registry (the Wine program test looks there)
TEST(SystemFonts, installed_korean_family_resolves_to_its_regular_face) {
    // fonts-noto-cjk puts the family in a collection; the KR face is not the first one.
    ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"))
        << "fonts-noto-cjk is not installed (scripts/setup.sh installs it)";
    const auto found = find_system_font_fontconfig("notosanscjkkr");
    ASSERT_TRUE(found.has_value());
    // This test has no fixture, so it starts SDL_ttf itself unless an earlier test has done so.
    if (TTF_WasInit() == 0) {
        ASSERT_EQ(TTF_Init(), 0);
    }
    // The index picks the face inside the collection. With the path alone, SDL_ttf would open face
    // 0, which belongs to another family.
    TTF_Font* face = TTF_OpenFontIndex(found->path.c_str(), 20, found->index);
    ASSERT_NE(face, nullptr) << found->path << " #" << found->index;
    EXPECT_STREQ(TTF_FontFaceFamilyName(face), "Noto Sans CJK KR");
    EXPECT_STREQ(TTF_FontFaceStyleName(face), "Regular");
    TTF_CloseFont(face);
}
#endif

TEST_F(FontChain, a_packaged_file_cut_short_that_draws_nothing_is_passed_over) {
    // The first half of a real font still opens, but its glyphs are gone.
    const std::filesystem::path source = packaged_font();
    const std::string bytes = testing::read_file(source);
    // Placed as the first candidate, so the chain has to meet it. Opening without an error is
    // therefore not enough for load_ui_font to accept a file; it must also be able to draw.
    base.write("assets/fonts/malgun.ttf", bytes.substr(0, bytes.size() / 2));
    system.answer = SystemFontFile{system_file};
    UIFont font = load_ui_font(40, system.lookup(base.path()));
    EXPECT_EQ(font.source(), FontSource::system_font);
    EXPECT_NE(font.render("로미카", {0, 0, 0}).surface, nullptr);
}

// Windows lists its installed fonts as "Family (TrueType)" = file, the file relative to the
// fonts folder unless a user installed it (then a full path); a collection joins its faces'
// families with " & ". Only the family itself is the regular face: "Bold" is another entry.
TEST(FontRegistry, an_entry_names_the_font_of_the_family_it_lists) {
    // The expected paths below are joined from this same value, so the separators match on each
    // platform.
    const std::filesystem::path fonts = std::filesystem::path("C:") / "Windows" / "Fonts";
#if defined(_WIN32)
    // A full path looks different on each platform: std::filesystem takes a drive letter as a root
    // only on Windows, so other builds need a path that begins with a slash.
    const char* user_font = "C:\\Users\\me\\Fonts\\malgun.otf";
#else
    const char* user_font = "/home/me/.fonts/malgun.otf";
#endif
    struct Case {
        const char* name;
        const char* file;
        std::optional<SystemFontFile> expected;
    };
    // The face index is the family's place in the joined name: Gulim is 0, GulimChe 1 and Malgun
    // Gothic 2. Letter case does not matter in the family name, while the file name keeps the case
    // it is listed with.
    const Case cases[] = {
        {"Malgun Gothic (TrueType)", "malgun.ttf", SystemFontFile{(fonts / "malgun.ttf").string()}},
        {"malgun gothic", "MALGUN.TTF", SystemFontFile{(fonts / "MALGUN.TTF").string()}},
        {"Malgun Gothic Bold (TrueType)", "malgunbd.ttf", std::nullopt},
        {"Malgun Gothic Semilight (TrueType)", "malgunsl.ttf", std::nullopt},
        {"Gulim & GulimChe & Malgun Gothic (TrueType)", "gulim.ttc",
         SystemFontFile{(fonts / "gulim.ttc").string(), 2}},
        {"Malgun Gothic (TrueType)", user_font, SystemFontFile{user_font}},
        {"Malgun Gothic", "malgun.fon", std::nullopt}, // a bitmap font SDL_ttf cannot draw
        {"Malgun Gothic (TrueType)", "", std::nullopt},
        {"Arial (TrueType)", "arial.ttf", std::nullopt},
    };
    for (const Case& c : cases) {
        // The wanted family is passed in its normalised form, so the entry's name has to be
        // normalised before the two are compared.
        const auto found = match_font_registry_entry(c.name, c.file, "malgungothic", fonts);
        // Has to stop the test on a mismatch, because the block below reads c.expected whenever
        // something was found.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name << " = " << c.file;
        if (found) {
            EXPECT_EQ(found->path, c.expected->path) << c.name;
            EXPECT_EQ(found->index, c.expected->index) << c.name;
        }
    }
}

} // namespace
} // namespace romika
