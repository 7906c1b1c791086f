#!/usr/bin/env bash
# The Windows program under Wine and a private X server, used as a person would: the window and
# its menu (drawn as the Linux program draws it), a number dialled by clicks, Escape, a second
# game ended by closing the window, and the session file and the banner byte for byte; logging
# off; the per-user folder when the program's own cannot be written, and the one stderr line
# when neither can; a failure at start; and the installed fonts found through the registry.
#
# Usage: wine_desktop.sh <romika.exe> <windows-build-dir> <linux-build-dir>
# (the Linux build gives the board's layout and the Linux program to compare the menu with).

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=../program/lib.sh
source "$here/../program/lib.sh"
# shellcheck source=lib.sh
source "$here/lib.sh"

wine_test_begin wine_desktop "$@"
EXE=$(readlink -f "$1")
LOCAL=$(wine_unix_of %LOCALAPPDATA%)
[[ -d "$LOCAL" ]] || die "no %LOCALAPPDATA% folder in the prefix ('$LOCAL')"
FALLBACK="$LOCAL/romika/session_logs/$CSV_NAME"
rm -rf "$LOCAL/romika"

file_has_rows() { [[ -f "$1" ]] && (($(csv_rows "$1") >= $2)); }

# A game with one wrong press, left with Escape.
play_session() {
    key space
    wait_for 5 focus_is 0 || fail "$1: Space did not start a game"
    past_press_guard
    click_cell "$(cell_of '#')"
    wait_for 3 box_is "$ERROR" || fail "$1: the click on # showed no red box"
    key Escape
    wait_for 5 focus_is none || fail "$1: Escape did not leave the game"
}

close_and_wait() {
    close_window || fail "$GAME_LABEL: could not ask the window to close"
    wait_exit 15
    expect_eq "$GAME_LABEL: exit status after the window was closed" "$EXIT_STATUS" 0
}

# ---- The menu, as on Linux ------------------------------------------------------------------

launch linux "$PROG"
wait_window
grab
LINUX_MENU=$(frame_sig)
close_window
wait_exit 10

APP="$WORK/로미카 게임" # a folder name Windows holds in UTF-16, not in the ANSI code page
wine_app "$EXE" "$APP"
launch play wine "$APP/romika.exe"
wine_wait_window
shot 01-menu
MENU_SIG=$(frame_sig)
expect_eq "menu: drawn as the Linux program draws it (pixels)" "$MENU_SIG" "$LINUX_MENU"
expect_eq "menu: background at (5,5)" "$(px "$FRAME" 5 5)" "$BG"

# ---- A number dialled by clicks, Escape, a second game, the window closed -------------------

key space
wait_for 5 focus_is 0 || die "Space did not open the board with the focus on key 1"
past_press_guard
shot 02-board
expect_eq "board: focus ring on key 1 only" "$(focused_cells "$FRAME")" 0
expect_eq "board: no feedback box yet" "$(box_colour "$FRAME")" none
if [[ "$(prompt_sig "$FRAME")" != "$(region_sig "$WORK/01-menu.rgb" $PROMPT_RECT)" ]]; then
    pass "board: the prompt panel is drawn where the Linux layout puts it"
else
    fail "board: nothing drawn at the prompt's rectangle"
fi

FOCUS=0
CORRECT=0
WRONG=0
remember_prompt
dial_by_trial 4
log "the first number was $DIALLED ($WRONG wrong presses on the way)"
shot 03-number-dialled
expect_eq "number done: green box" "$(box_colour "$FRAME")" "$SUCCESS"
key Escape
wait_for 5 focus_is none || fail "Escape did not leave the game"

CSV="$APP/session_logs/$CSV_NAME"
wait_for 3 file_has_rows "$CSV" 1 || fail "no row in $CSV after Escape"
key space
wait_for 5 focus_is 0 || fail "Space did not start a second game"
past_press_guard
click_cell "$(cell_of '#')"
wait_for 3 box_is "$ERROR" || fail "the click on # in the second game showed no red box"
close_and_wait

if check_csv_form "$CSV"; then
    expect_eq "rows beside the program" "$(csv_rows "$CSV")" 2
    check_row "first game (Escape)" "$(csv_row "$CSV" 1)" stopped 4 "$WRONG" 4
    check_row "second game (window closed)" "$(csv_row "$CSV" 2)" stopped 0 1 0
fi
cp "$CSV" "$ART/" 2>/dev/null
[[ -e "$LOCAL/romika" ]] && fail "a per-user folder was made though the program's is writable"
# The C library writes text mode: each line of the banner ends in CR LF on Windows.
if cmp -s <(expected_banner | sed 's/: Linux$/: Windows/; s/$/\r/') "$GAME_OUT"; then
    pass "stdout is exactly the five-line banner, with the Windows platform line"
else
    fail "stdout differs from the banner:"$'\n'"$(od -c "$GAME_OUT" | head -n 20)"
fi
expect_eq "stderr" "$(head -c 400 "$GAME_ERR")" ""

# ---- Logging off ----------------------------------------------------------------------------

APP2="$WORK/logoff"
wine_app "$EXE" "$APP2"
launch logoff wine "$APP2/romika.exe"
wine_wait_window
key space
wait_for 5 focus_is 0 || fail "logoff: Space did not start a game"
past_press_guard
click_cell "$(cell_of '#')"
wait_for 3 box_is "$ERROR" || fail "logoff: the click on # showed no red box"
# What Windows sends at logoff and shutdown: WM_QUERYENDSESSION, then WM_ENDSESSION.
wineboot --end-session >"$ART/end-session.log" 2>&1
wait_for 10 file_has_rows "$APP2/session_logs/$CSV_NAME" 1 ||
    fail "logoff: no row written by the time the session ended"
wait_exit 15
expect_eq "logoff: exit status" "$EXIT_STATUS" 0
if check_csv_form "$APP2/session_logs/$CSV_NAME"; then
    check_row "logoff" "$(csv_row "$APP2/session_logs/$CSV_NAME" 1)" stopped 0 1 0
fi

# ---- The per-user folder --------------------------------------------------------------------

# An install under Program Files cannot write beside itself; a file named session_logs stands
# in for that here (Wine enforces no write protection).
APP3="$WORK/read-only"
wine_app "$EXE" "$APP3"
: >"$APP3/session_logs"
launch fallback wine "$APP3/romika.exe"
wine_wait_window
play_session fallback
close_and_wait
expect_eq "fallback: stderr" "$(head -c 400 "$GAME_ERR")" ""
if check_csv_form "$FALLBACK"; then
    expect_eq "fallback: rows under %LOCALAPPDATA%\\romika\\session_logs" "$(csv_rows "$FALLBACK")" 1
    check_row "fallback" "$(csv_row "$FALLBACK" 1)" stopped 0 1 0
fi
expect_eq "fallback: session_logs beside the program untouched" "$(stat -c %s "$APP3/session_logs")" 0

rm -rf "$LOCAL/romika"
: >"$LOCAL/romika" # the per-user folder cannot be made either
launch nowhere wine "$APP3/romika.exe"
wine_wait_window
play_session nowhere
close_and_wait
# Wine hands the C library's "\n" on as CR LF.
tr -d '\r' <"$GAME_ERR" >"$GAME_ERR.lf" && GAME_ERR="$GAME_ERR.lf"
expect_one_stderr_line nowhere
grep -q '^romika: 1 session row could not be saved' "$GAME_ERR" &&
    pass "nowhere: the line counts the lost row" || fail "nowhere: the line does not count 1 lost row"
rm -f "$LOCAL/romika"

# ---- A failure ------------------------------------------------------------------------------

# Without an X display Wine can make no window: the game cannot start, and says so in one line.
APP5="$WORK/no-window"
wine_app "$EXE" "$APP5"
launch no-window env -u DISPLAY wine "$APP5/romika.exe"
wait_exit 60
expect_eq "no window: exit status" "$EXIT_STATUS" 1
tr -d '\r' <"$GAME_ERR" >"$GAME_ERR.lf" && GAME_ERR="$GAME_ERR.lf"
expect_one_stderr_line "no window"
expect_eq "no window: nothing written" "$(find "$APP5/session_logs" "$LOCAL/romika" 2>/dev/null)" ""

# ---- Installed fonts through the registry ---------------------------------------------------

APP4="$WORK/no-fonts"
wine_app "$EXE" "$APP4"
rm -f "$APP4"/assets/fonts/*.ttf
FONTS_KEY='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
FONT_VALUE="Malgun Gothic (TrueType)"
FONTS_DIR="$WINEPREFIX/drive_c/windows/Fonts"
wine reg delete "$FONTS_KEY" /v "$FONT_VALUE" /f >/dev/null 2>&1

launch builtin wine "$APP4/romika.exe"
wine_wait_window
shot 04-menu-builtin-font
if [[ "$(frame_sig)" != "$MENU_SIG" ]]; then
    pass "no packaged font, no registry entry: the menu is drawn in another font (the built-in one)"
else
    fail "no packaged font, no registry entry: the menu looks as with the packaged font"
fi
close_and_wait

cp "$(dirname "$EXE")/assets/fonts/malgun.ttf" "$FONTS_DIR/romika-test-malgun.ttf"
wine reg add "$FONTS_KEY" /v "$FONT_VALUE" /t REG_SZ /d romika-test-malgun.ttf /f \
    >"$ART/reg-add.log" 2>&1 || fail "could not add the registry entry"
launch registry wine "$APP4/romika.exe"
wine_wait_window
shot 05-menu-registry-font
expect_eq "a registry entry for Malgun Gothic: its file draws the menu (as the packaged font)" \
    "$(frame_sig)" "$MENU_SIG"
close_and_wait
wine reg delete "$FONTS_KEY" /v "$FONT_VALUE" /f >/dev/null 2>&1
rm -f "$FONTS_DIR/romika-test-malgun.ttf"

prog_end
