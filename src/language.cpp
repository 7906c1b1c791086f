#include "language.hpp"

#include "text_utils.hpp"

#include <algorithm>

namespace romika {

// Defined constexpr so that other modules may read them during their own static set-up.
constexpr std::string_view GAME_TITLE = "로미카";
constexpr std::string_view GAME_SUBTITLE = "알려 준 번호를 숫자판에서 차례로 눌러 보세요.";
constexpr std::string_view PAPER_BASIS = "숫자 계열 기억·생활 절차 훈련 · 관련 연구를 참고했습니다";

// Every line, the last included, ends with a line break.
constexpr std::string_view LICENSE_TEXT =
    "로미카 안내\n"
    "\n"
    "연구 힌트\n"
    "- 번호를 잠깐 붙들고 차례대로 눌러 내는 일은 작업기억과 절차를 함께 씁니다.\n"
    "- 37번(하노바)이 머릿속에서 뒤집는다면, 이 게임은 차례를 지켜 내는 쪽입니다.\n"
    "- 첫 숫자를 누르는 순간 번호가 사라지므로 실제로 전화를 걸 때와 같습니다.\n"
    "\n"
    "조작 방법\n"
    "- 화면 위에 걸어야 할 번호가 나옵니다.\n"
    "- 숫자판에서 그 번호를 차례로 눌러 주세요.\n"
    "- 첫 숫자를 누르면 번호가 사라집니다. 나머지는 외워서 누르셔야 합니다.\n"
    "- 틀리면 알려 드리고, 그 자리에서 다시 이으면 됩니다.\n"
    "- 시간 제한이 없습니다.\n"
    "\n"
    "이 게임은 인지 훈련을 돕는 도구이며, 치매를 진단하거나 치료하지 않습니다.\n"
    "특정 기관의 검사나 프로그램과는 관련이 없습니다.\n"
    "자세한 참고 연구는 함께 들어 있는 RESEARCH_BASIS.md 에 적어 두었습니다.\n";

constexpr std::array<std::pair<std::string_view, std::string_view>, 23> TRANSLATIONS = {{
    {"press_space", "화면을 눌러 시작하세요"},
    {"controls", "알려 준 번호를 숫자판에서 차례로 눌러 보세요."},
    {"level", "단계"},
    {"question", "문항"},
    {"score", "점수"},
    {"found", "누름"},
    {"misses", "잘못 누름"},
    {"find_all", "차례대로 눌러 주세요."},
    {"study_hint", "연구 힌트"},
    {"paper_basis", PAPER_BASIS},
    {"study_now", "잘 보아 두세요."},
    {"study_continue", "화면을 누르거나 스페이스를 누르세요."},
    {"complete", "단계를 마쳤습니다."},
    {"all_complete", "모든 단계를 마쳤습니다."},
    {"next_level", "화면을 누르면 다음 단계로 갑니다."},
    {"menu", "화면을 누르면 처음 화면으로 돌아갑니다."},
    {"press_i", "I: 게임 안내"},
    {"license_title", "게임 안내"},
    {"press_esc", "ESC 또는 화면 터치로 처음 화면으로 돌아갑니다."},
    {"pick_answer", "차례대로 눌러 주세요."},
    {"correct", "맞았습니다."},
    {"wrong", "차례가 다릅니다. 다시 떠올려 보세요."},
    {"trial_done", "다 하셨습니다."},
}};

constexpr std::string_view LEVEL_SUMMARY = "이번 단계에서 찾은 낱말 ";
constexpr std::string_view GAME_TOTAL = "전체 찾은 낱말 ";

constexpr std::string_view RECORDS_HINT = "R: 기록 보기";
constexpr std::string_view RECORDS_TITLE = "기록";
constexpr std::string_view RECORDS_EMPTY = "아직 기록이 없습니다. 처음 화면을 눌러 시작하세요.";
constexpr std::array<std::string_view, 7> RECORDS_COLUMNS = {"날짜·시각", "결과",   "단계", "맞음",
                                                             "틀림",      "정답률", "시간"};
constexpr std::string_view RECORDS_COMPLETED = "완료";
constexpr std::string_view RECORDS_STOPPED = "중단";
constexpr std::string_view RECORDS_NO_SHARE = "없음";
// "최근 7일(오늘 포함): 5번, 모두 1시간 12분"
constexpr std::string_view RECORDS_WEEK = "최근 7일(오늘 포함): ";
constexpr std::string_view RECORDS_TIMES = "번";
constexpr std::string_view RECORDS_WEEK_TOTAL = ", 모두 ";
// "가장 높이 마친 단계: 12단계"
constexpr std::string_view RECORDS_BEST = "가장 높이 마친 단계: ";
constexpr std::string_view RECORDS_LEVEL = "단계";
constexpr std::string_view RECORDS_BEST_NONE = "아직 없음";
// "최근 10번 정답률: 87% (맞음 348, 틀림 52)". 정답률 is the share's one name, in the table and
// on its chart too.
constexpr std::string_view RECORDS_SHARE_LAST = "최근 ";
constexpr std::string_view RECORDS_SHARE_OF = "번 정답률: ";
constexpr std::string_view RECORDS_SHARE_NONE = "누른 숫자 없음";
constexpr std::string_view RECORDS_HOURS = "시간";
constexpr std::string_view RECORDS_MINUTES = "분";
constexpr std::string_view RECORDS_SECONDS = "초";
constexpr std::string_view RECORDS_MONTH = "월";
constexpr std::string_view RECORDS_DAY = "일";
constexpr std::string_view RECORDS_YEAR = "년";
// "읽지 못한 줄 2개는 건너뛰었습니다."
constexpr std::string_view RECORDS_DAMAGED = "읽지 못한 줄 ";
constexpr std::string_view RECORDS_DAMAGED_END = "개는 건너뛰었습니다.";
// "읽지 못한 줄 2개는 건너뛰고, 날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다."
constexpr std::string_view RECORDS_DAMAGED_AND = "개는 건너뛰고, ";
// The two charts' headings, and what the page's chart says it shows.
constexpr std::string_view RECORDS_CHART_LEVELS = "마친 단계";
constexpr std::string_view RECORDS_CHART_SHARE = "정답률";
constexpr std::string_view RECORDS_CHART_TITLE = "최근 30번의 마친 단계와 정답률";
// "날짜가 지금보다 뒤인 기록 1개는 빼고 보여 드립니다." (a clock that was set ahead)
constexpr std::string_view RECORDS_FUTURE = "날짜가 지금보다 뒤인 기록 ";
constexpr std::string_view RECORDS_FUTURE_END = "개는 빼고 보여 드립니다.";
// "누른 숫자가 없는 기록 3개는 표와 그래프에 넣지 않았습니다."
constexpr std::string_view RECORDS_NO_PRESS = "누른 숫자가 없는 기록 ";
constexpr std::string_view RECORDS_NO_PRESS_END = "개는 표와 그래프에 넣지 않았습니다.";
// "파일 끝에 다른 내용만 있어 앞쪽 152KB는 읽지 않았습니다."
constexpr std::string_view RECORDS_UNREAD = "파일 끝에 다른 내용만 있어 앞쪽 ";
constexpr std::string_view RECORDS_UNREAD_END = "는 읽지 않았습니다.";

std::string_view LanguageManager::get_text(std::string_view key) const {
    const auto it = std::find_if(TRANSLATIONS.begin(), TRANSLATIONS.end(),
                                 [key](const auto& entry) { return entry.first == key; });
    // A missing key shows as itself, so a gap in the catalogue is visible but harmless.
    return it != TRANSLATIONS.end() ? it->second : key;
}

std::string_view LanguageManager::toggle_language() {
    // Korean is the only language; the call is kept for callers that expect a switch.
    current_language = "ko";
    return "한글 안내를 사용합니다.";
}

std::string level_summary_line(int found, int targets) {
    std::string line(LEVEL_SUMMARY);
    append_number(line, found);
    line += " / ";
    append_number(line, targets);
    return line;
}

void write_game_total_line(std::string& line, int total_found) {
    line.assign(GAME_TOTAL);
    append_number(line, total_found);
}

} // namespace romika
