// What the page's records dialog is handed: every fixture of tests/fixtures/records through
// records_view_json gives exactly the values expected.json holds (the same text then goes
// through the WebAssembly build in tests/web-e2e/records.test.mjs), with the view's own texts;
// and a whole file's rows for bringing them into the page's storage.
#include "records_fixtures.hpp"
#include "records_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace romika {
namespace {

using testing::Json;

// Both calls under test take this key; a row that starts with another key belongs to a different
// game and is left out of the result.
constexpr std::string_view KEY = "orvel_73_romika";

// Encodes the value to text and parses it back, so the tests compare what survives as JSON text,
// in the same Json type that the expected values use.
Json json_of(const JsonValue& value) {
    return testing::JsonParser(encode_json(value)).parse();
}

// Where two values differ, as a path ("latest[0][2]"); empty when they are equal.
std::string difference(const Json& a, const Json& b, const std::string& at = "") {
    // Kinds must match before the switch, because each case reads only the member that belongs to
    // a's kind, from both values.
    if (a.kind != b.kind) {
        return at + " (kinds differ)";
    }
    switch (a.kind) {
    case Json::Kind::null:
        return {};
    case Json::Kind::boolean:
        return a.boolean == b.boolean ? std::string() : at;
    case Json::Kind::number:
        return a.number == b.number
                   ? std::string()
                   : at + " (" + std::to_string(a.number) + " vs " + std::to_string(b.number) + ")";
    case Json::Kind::string:
        return a.string == b.string ? std::string() : at + " (\"" + a.string + "\")";
    case Json::Kind::array:
        // Equal lengths are settled first, so b.array[i] stays in range in the loop below.
        if (a.array.size() != b.array.size()) {
            return at + " (lengths differ)";
        }
        for (std::size_t i = 0; i < a.array.size(); ++i) {
            // Depth first: the first difference found ends the search. Index 2 inside index 0 adds
            // "[0][2]" to the path.
            if (std::string d =
                    difference(a.array[i], b.array[i], at + "[" + std::to_string(i) + "]");
                !d.empty()) {
                return d;
            }
        }
        return {};
    case Json::Kind::object:
        break;
    }
    // Only b's keys are walked, so the order of arguments matters: a member that only a has is not
    // reported. The expected value therefore goes second, and a fixture may name just the members
    // it cares about.
    for (const auto& [key, value] : b.object) {
        if (!a.has(key)) {
            return at + "." + key + " (missing)";
        }
        if (std::string d = difference(a[key], value, at + "." + key); !d.empty()) {
            return d;
        }
    }
    return {};
}

TEST(RecordsJson, every_fixture_gives_the_expected_figures_lines_table_and_chart) {
    const Json expected = testing::records_expected();
    for (const Json& c : expected["cases"].array) {
        const Json view =
            json_of(records_view_json(testing::records_case_text(c), expected["now"].string, KEY));
        // An empty path means a match; otherwise the failure prints where the view departs, with
        // the case's name.
        EXPECT_EQ(difference(view, c["expect"]), "") << c["name"].string;
    }
}

TEST(RecordsJson, the_view_brings_every_text_the_page_shows_and_no_time_gives_null) {
    const Json view = json_of(records_view_json("", "2026-03-10T15:00:00", KEY));
    const Json& texts = view["texts"];
    EXPECT_EQ(texts["title"].string, "기록");
    // An assertion that stops the test, since the lines below index columns 0 and 5.
    ASSERT_EQ(texts["columns"].array.size(), 7u);
    EXPECT_EQ(texts["columns"].array[0].string, "날짜·시각");
    // The share goes by one name in the summary, the table and its chart.
    EXPECT_EQ(texts["columns"].array[5].string, "정답률");
    EXPECT_EQ(texts["chart_share"].string, "정답률");
    EXPECT_EQ(texts["chart_title"].string, "최근 30번의 마친 단계와 정답률");
    EXPECT_EQ(texts["chart_levels"].string, "마친 단계");
    EXPECT_FALSE(texts.has("chart_older") || texts.has("chart_newer"));
    EXPECT_NE(view["summary"].array[2].string.find("정답률"), std::string::npos);
    EXPECT_EQ(texts["level_ticks"].array.back().string, "20");
    EXPECT_EQ(texts["share_ticks"].array.back().string, "100%");
    EXPECT_EQ(view["chart_slots"].number, 30);
    EXPECT_EQ(view["levels_max"].number, 20);
    EXPECT_EQ(view["message"].string, "아직 기록이 없습니다. 처음 화면을 눌러 시작하세요.");
    // Rejected in turn: an empty time, a space in place of the "T", a day February does not have,
    // and plain words.
    for (const char* now : {"", "2026-03-10 15:00:00", "2026-02-30T10:00:00", "now"}) {
        EXPECT_TRUE(json_of(records_view_json("", now, KEY)).is_null()) << now;
    }
}

TEST(RecordsJson, a_file_brought_in_gives_its_rows_of_this_game_with_their_ends) {
    const std::string header = testing::session_header();
    const std::string a =
        "orvel_73_romika,stopped,2026-03-01T09:00:00,2026-03-01T09:01:00,60,\"ko\",1,10,0,0,0,10";
    const std::string other =
        "orvel_37_hanoi,completed,2026-03-08T09:00:00,2026-03-08T09:10:00,600,ko,5,50,5,0,0,50";
    // After a byte order mark and the header come three rows: one of this game, one with another
    // key, and one cut off after two fields. They give one row kept, one passed over without
    // counting as damaged, and one damaged.
    const Json file = json_of(session_import_json(
        "\xEF\xBB\xBF" + header + a + "\r\n" + other + "\r\norvel_73_romika,stopped\r\n", KEY));
    EXPECT_TRUE(file["header"].boolean);
    EXPECT_EQ(file["columns"].string + "\r\n", header);
    ASSERT_EQ(file["rows"].array.size(), 1u);
    // The quotes around "ko" in the input are gone: the row is written anew, not copied through.
    EXPECT_EQ(
        file["rows"].array[0]["row"].string,
        "orvel_73_romika,stopped,2026-03-01T09:00:00,2026-03-01T09:01:00,60,ko,1,10,0,0,0,10");
    EXPECT_EQ(file["rows"].array[0]["ended"].string, "2026-03-01T09:01:00");
    EXPECT_EQ(file["damaged"].number, 1);
    EXPECT_EQ(file["damaged_line"].string, "읽지 못한 줄 1개는 건너뛰었습니다.");
    // The same row without a header line in front reports header as false.
    EXPECT_FALSE(json_of(session_import_json(a + "\r\n", KEY))["header"].boolean);
}

} // namespace
} // namespace romika
