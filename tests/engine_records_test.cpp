// The records screen in the running game: what it shows comes from both session files, read
// once as it opens; it never writes to them; the web flavour leaves R to its page.
#include "engine_support.hpp"
#include "page_double.hpp"
#include "pixel_support.hpp"
#include "web_dom_overlay.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace romika {
namespace {

using namespace romika::testing;
namespace fs = std::filesystem;

// The wall clock at 2026-03-10 15:00 local time; durations from a steady clock moved by hand.
class FixedClock final : public SessionClock {
  public:
    FixedClock() {
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 2;
        tm.tm_mday = 10;
        tm.tm_hour = 15;
        tm.tm_isdst = -1;
        wall = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }
    std::chrono::system_clock::time_point wall;
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
    std::chrono::system_clock::time_point wall_now() override { return wall; }
    std::chrono::steady_clock::time_point monotonic_now() override { return steady; }
};

std::string header() {
    return csv_row(std::vector<std::string>(SESSION_COLUMNS.begin(), SESSION_COLUMNS.end()));
}

std::string row(std::string_view end, int levels, int right, int wrong) {
    return csv_row({"orvel_73_romika", "stopped", std::string(end), std::string(end), "60", "ko",
                    std::to_string(levels), std::to_string(right), std::to_string(wrong), "0", "0",
                    std::to_string(right)});
}

class RecordsScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        drain_events();
        EngineOptions options = test_options(dir);
        options.clock = &clock;
        game = std::make_unique<Game>(options);
    }
    void TearDown() override {
        game.reset();
        drain_events();
    }

    void open_records() {
        push_key(SDLK_r);
        frame(*game);
        ASSERT_EQ(game->state_word(), "records");
    }
    const RecordsFigures& shown() const { return game->shown_view().records; }

    TempDir dir;
    FixedClock clock;
    std::unique_ptr<Game> game;
};

TEST_F(RecordsScreen, shows_both_files_as_they_were_when_it_opened) {
    dir.write("session_logs/orvel_73_romika_sessions.csv",
              header() + row("2026-03-09T10:00:00", 3, 30, 3));
    dir.write("fallback/orvel_73_romika_sessions.csv",
              header() + row("2026-03-09T11:00:00", 5, 50, 0));
    open_records();
    ASSERT_EQ(shown().sessions, 2);
    EXPECT_EQ(shown().latest.front().levels_cleared, 5); // the fallback's row is the newer
    EXPECT_EQ(shown().week_sessions, 2);
    EXPECT_EQ(shown().recent_share, share_percent(80, 3));

    // A row added while the screen is open shows the next time it opens.
    std::ofstream(csv_of(dir), std::ios::app | std::ios::binary)
        << row("2026-03-10T09:00:00", 7, 70, 7);
    frames(*game, 5);
    EXPECT_EQ(shown().sessions, 2);
    push_key(SDLK_ESCAPE);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_EQ(shown(), RecordsFigures{}); // other screens' frames carry none
    open_records();
    EXPECT_EQ(shown().sessions, 3);
    EXPECT_EQ(shown().latest.front().levels_cleared, 7);
}

TEST_F(RecordsScreen, a_game_just_played_shows_with_its_presses) {
    push_key(SDLK_SPACE);
    frame(*game);
    dial_next_digit(*game);
    frames(*game, game->feedback_duration());
    push_click(game->state().cell_rects[static_cast<std::size_t>(wrong_cell())].center());
    frame(*game);
    push_key(SDLK_ESCAPE);
    frame(*game);
    ASSERT_EQ(csv_rows(csv_of(dir)).size(), 1u);
    open_records();
    ASSERT_EQ(shown().latest.size(), 1u);
    EXPECT_EQ(shown().latest[0].right, 1);
    EXPECT_EQ(shown().latest[0].wrong, 1);
    EXPECT_FALSE(shown().latest[0].completed);
    EXPECT_EQ(records_table_cells(shown().latest[0])[5], "50%");
    EXPECT_EQ(shown().week_sessions, 1);
}

TEST_F(RecordsScreen, opening_and_leaving_it_never_writes_to_the_session_files) {
    const fs::path csv =
        dir.write("session_logs/orvel_73_romika_sessions.csv",
                  header() + row("2026-03-09T10:00:00", 3, 30, 3) + "orvel_73_romika,torn");
    const auto written_before = fs::last_write_time(csv);
    const std::string bytes = read_file(csv);
    for (int i = 0; i < 3; ++i) {
        open_records();
        frames(*game, 3);
        push_click({700, 400});
        frame(*game);
        ASSERT_EQ(game->state_word(), "menu");
    }
    EXPECT_EQ(read_file(csv), bytes);
    EXPECT_EQ(fs::last_write_time(csv), written_before);
    EXPECT_FALSE(fs::exists(dir / "fallback")) << "the per-user folder was made";
}

// A clock once set a year ahead, and a file whose end another game filled: the screen keeps
// the real latest session at the head of its table and says what it set apart or left unread.
TEST_F(RecordsScreen, a_row_dated_ahead_and_a_file_filled_by_another_game) {
    std::string text = header();
    for (int day = 1; day <= 9; ++day) {
        text += row("2026-03-0" + std::to_string(day) + "T10:00:00", day, 10 * day, 1);
    }
    text += row("2027-03-09T10:00:00", 20, 390, 0); // written while the clock was a year ahead
    text += row("2026-03-10T09:00:00", 4, 40, 4);
    dir.write("session_logs/orvel_73_romika_sessions.csv", text);
    open_records();
    EXPECT_EQ(shown().sessions, 10);
    EXPECT_EQ(shown().future, 1);
    EXPECT_EQ(shown().latest.front().levels_cleared, 4);
    EXPECT_EQ(shown().best_level, 9);
    EXPECT_EQ(records_notes(shown()),
              std::vector<std::string>{"날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다."});
    push_key(SDLK_ESCAPE);
    frame(*game);

    // 2,500 rows of another game after this one's: more than the most the screen reads.
    std::string filled = header();
    for (int day = 1; day <= 9; ++day) {
        filled += row("2026-02-0" + std::to_string(day) + "T10:00:00", day, 10 * day, 1);
    }
    const std::string other = "orvel_37_hanoi,completed,2026-03-09T09:00:00,2026-03-09T09:10:00,"
                              "600,ko,5,50,5,0,0,50\r\n";
    for (int i = 0; i < 2500; ++i) {
        filled += other;
    }
    dir.write("session_logs/orvel_73_romika_sessions.csv", filled);
    open_records();
    EXPECT_EQ(shown().sessions, 0);
    EXPECT_EQ(shown().unread_bytes, filled.size() - RECORDS_MAX_TAIL - 1);
    EXPECT_EQ(records_message(shown()), records_unread_line(filled.size() - RECORDS_MAX_TAIL - 1));
    EXPECT_NE(records_message(shown()), RECORDS_EMPTY);
}

class WebRecords : public WebGameTest {};

TEST_F(WebRecords, r_on_the_pages_menu_is_left_to_the_page) {
    frame(*game);
    push_key(SDLK_r);
    frame(*game);
    EXPECT_EQ(game->state_word(), "menu");
    EXPECT_TRUE(_build_payload(*game).menuVisible);
}

TEST(WebRecordsCapture, a_records_frame_on_the_canvas_gives_a_dialog_back_to_the_menu) {
    SDL_Init(SDL_INIT_VIDEO);
    const LanguageManager lang;
    WebRenderer renderer(lang, Settings::for_screen(1440, 900));
    const SurfacePtr surface = make_surface(1440, 900, COLORS::BACKGROUND);
    SurfaceTarget target(surface.get());
    FrameView view;
    view.screen = Screen::records;
    view.records.sessions = 1;
    renderer.draw_frame(target, view);
    ASSERT_TRUE(renderer.capture().modal.has_value());
    EXPECT_EQ(renderer.capture().modal->primaryAction, "menu");
    EXPECT_EQ(renderer.capture().modal->modalTitle, "기록");
    EXPECT_TRUE(renderer.capture().blocks.empty());
}

} // namespace
} // namespace romika
