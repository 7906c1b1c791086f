#!/usr/bin/env bash
# The Windows installer under Wine, as a care centre's administrator would run it unattended
# (/S) and as a player would click through it:
#   - an install: the program, its fonts and the INSTALLED marker in the user's own programs
#     folder, a Start-menu entry and a desktop shortcut named 로미카, an entry in the programs
#     list; the rows an older version kept beside the program move to the per-user folder;
#   - the installed game writes its rows to %LOCALAPPDATA%\romika\session_logs, never beside
#     itself;
#   - an upgrade while the game runs, with the desktop shortcut unticked (/NODESKTOP): the game
#     is closed as its close button would close it, so that its row is written; the old
#     shortcut goes;
#   - the same through the installer's pages: it asks first, and closes the game when told to;
#   - an uninstall while the game runs: the game is closed and its row written, nothing of the
#     program is left, the session files stay.
#
# Usage: wine_installer.sh <romika-setup.exe> <windows-build-dir> <linux-build-dir>
# (the Linux build gives the board's layout).

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=../program/lib.sh
source "$here/../program/lib.sh"
# shellcheck source=lib.sh
source "$here/lib.sh"

wine_test_begin wine_installer "$@"
SETUP=$(readlink -f "$1")
LOCAL=$(wine_unix_of %LOCALAPPDATA%)
LOCAL_WIN=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
ROAMING=$(wine_unix_of %APPDATA%)
DESKTOP_DIR=$(wine_unix_of %USERPROFILE%)/Desktop
[[ -d "$LOCAL" && -d "$ROAMING" && -n "$LOCAL_WIN" ]] || die "no %LOCALAPPDATA% / %APPDATA% in the prefix"
INSTALL="$LOCAL/Programs/romika"
INSTALL_WIN="$LOCAL_WIN\\Programs\\romika"
USER_CSV="$LOCAL/romika/session_logs/$CSV_NAME"
MENU_LINK="$ROAMING/Microsoft/Windows/Start Menu/Programs/로미카.lnk"
DESKTOP_LINK="$DESKTOP_DIR/로미카.lnk"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\romika'
wine reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1
rm -rf "$INSTALL" "$LOCAL/romika" "$DESKTOP_LINK" "$MENU_LINK"

# reg_value NAME: a string of the programs-list entry, or nothing. Exported by regedit (UTF-16),
# since reg query prints through the console's code page, which has no Korean here.
reg_value() {
    local out="$WORK/entry.reg"
    rm -f "$out"
    wine regedit /E "$(wine_unix_to_windows "$out")" "${UNINSTALL_KEY/HKCU/HKEY_CURRENT_USER}" \
        >/dev/null 2>&1
    [[ -f "$out" ]] || return 0
    iconv -f UTF-16 -t UTF-8 "$out" | tr -d '\r' | sed -n "s/^\"$1\"=\"\(.*\)\"$/\1/p"
}

# The installed game started as its Start-menu entry starts it (by its Windows path), with a
# session running: one wrong key on the first number.
start_playing() {
    launch "$1" wine "$INSTALL_WIN\\romika.exe"
    wine_wait_window
    key space
    wait_for 5 focus_is 0 || fail "$1: Space did not start a game"
    past_press_guard
    click_cell "$(cell_of '#')"
    wait_for 3 box_is "$ERROR" || fail "$1: the click on # showed no red box"
}

# The game started by start_playing has ended by itself, with status 0, and written its row.
expect_closed_with_row() {
    local rows=$2
    if wait_exit 20; then
        pass "$1: the game was closed"
    else
        fail "$1: the game was still running 20 s later"
    fi
    expect_eq "$1: the game's exit status" "$EXIT_STATUS" 0
    if check_csv_form "$USER_CSV"; then
        expect_eq "$1: rows in the per-user file" "$(csv_rows "$USER_CSV")" "$rows"
        check_row "$1: the running game's row" "$(csv_row "$USER_CSV" "$rows")" stopped 0 1 0
    fi
}

program_files=(romika.exe INSTALLED uninstall.exe README.md RESEARCH_BASIS.md OFL.txt
    assets/fonts/malgun.ttf assets/fonts/OFL.txt)

# ---- Installing ---------------------------------------------------------------------------------

# An older version kept its rows beside the program.
mkdir -p "$INSTALL/session_logs"
legacy=$'game,status,started_at,ended_at,duration_seconds,language,levels_cleared,correct_actions,wrong_actions,hints_used,restarts,score\r\norvel_73_romika,completed,2026-01-02T10:00:00,2026-01-02T10:30:00,1800,ko,20,390,4,0,0,390\r\n'
printf '%s' "$legacy" >"$INSTALL/session_logs/$CSV_NAME"

wine "$SETUP" /S >"$ART/setup.log" 2>&1
status=$?
wineserver -w
expect_eq "installer exit status" "$status" 0
for f in "${program_files[@]}"; do
    [[ -f "$INSTALL/$f" ]] && pass "installed: $f" || fail "not installed: $INSTALL/$f"
done
cmp -s "$INSTALL/romika.exe" "$WBUILD/romika.exe" && pass "the installed program is the one built" ||
    fail "the installed romika.exe differs from $WBUILD/romika.exe"
[[ -f "$MENU_LINK" ]] && pass "Start-menu entry 로미카" || fail "no Start-menu entry at $MENU_LINK"
[[ -f "$DESKTOP_LINK" ]] && pass "desktop shortcut 로미카" || fail "no desktop shortcut in $DESKTOP_DIR"
expect_eq "programs list: name" "$(reg_value DisplayName)" "로미카"
uninstall_string=$(reg_value UninstallString)
if [[ "$uninstall_string" == *'\\uninstall.exe\"' ]]; then
    pass "programs list: uninstaller ($uninstall_string)"
else
    fail "programs list: UninstallString '$uninstall_string'"
fi
expect_eq "programs list: no administrator needed (per-user key)" \
    "$(wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\romika" \
        >/dev/null 2>&1 && echo machine || echo user)" user
expect_eq "the older version's rows moved to the per-user folder" "$(md5sum <"$USER_CSV" 2>/dev/null)" \
    "$(printf '%s' "$legacy" | md5sum)"
[[ -e "$INSTALL/session_logs" ]] && fail "session_logs is still beside the program" ||
    pass "no session_logs beside the program"

# ---- The installed game ---------------------------------------------------------------------

start_playing installed
shot installed-board
close_window || fail "could not ask the installed game's window to close"
wait_exit 15
expect_eq "installed game: exit status" "$EXIT_STATUS" 0
if check_csv_form "$USER_CSV"; then
    expect_eq "installed game: rows in the per-user file" "$(csv_rows "$USER_CSV")" 2
    check_row "installed game" "$(csv_row "$USER_CSV" 2)" stopped 0 1 0
fi
[[ -e "$INSTALL/session_logs" ]] && fail "the installed game wrote beside itself" ||
    pass "the installed game wrote nothing beside itself"

# ---- An unattended upgrade while the game runs, the shortcut unticked -----------------------

start_playing upgrade-running
wine "$SETUP" /S /NODESKTOP >"$ART/upgrade.log" 2>&1
status=$?
expect_eq "upgrade: installer exit status" "$status" 0
expect_closed_with_row "upgrade" 3
wineserver -w
cmp -s "$INSTALL/romika.exe" "$WBUILD/romika.exe" && pass "upgrade: the program replaced" ||
    fail "upgrade: romika.exe is not the one built"
[[ -e "$DESKTOP_LINK" ]] && fail "upgrade: the unticked desktop shortcut is still there" ||
    pass "upgrade: the unticked desktop shortcut was removed"
[[ -f "$MENU_LINK" ]] && pass "upgrade: the Start-menu entry stays" || fail "upgrade: no Start-menu entry"
expect_eq "upgrade: the choice is kept" "$(wine reg query "$UNINSTALL_KEY" /v DesktopShortcut 2>/dev/null |
    tr -d '\r' | awk '/DesktopShortcut/ {print $3}')" 0
# The next unattended install keeps to that choice.
wine "$SETUP" /S >"$ART/upgrade-again.log" 2>&1
wineserver -w
[[ -e "$DESKTOP_LINK" ]] && fail "a later upgrade brought the unticked shortcut back" ||
    pass "a later upgrade keeps to the unticked shortcut"

# ---- The same through the installer's pages: it asks first ----------------------------------

# The installer's windows (its pages, and the boxes it asks in) are all named "로미카 설치".
setup_windows() { xdotool search --onlyvisible --name '^로미카 설치$' 2>/dev/null; }
# press_in WINDOW KEY...: real key presses (XTEST) to that window, given the focus first; the
# installer's dialogs take no synthetic events.
press_in() {
    local w=$1
    shift
    timeout 5 xdotool windowfocus --sync "$w" 2>/dev/null || log "focus on $w not confirmed"
    xdotool key "$@"
}

start_playing pages-running
game_win=$WIN
wine "$SETUP" >"$ART/setup-pages.log" 2>&1 &
SETUP_PID=$!
STARTED_PIDS+=("$SETUP_PID")
main_win=""
wait_for 30 eval 'main_win=$(setup_windows | head -n 1); [[ -n "$main_win" ]]' ||
    die "pages: no installer window within 30 s"
# 시작 (다음), 구성 요소 (다음), 설치 위치 (설치): Return is each page's default button.
for page in welcome components directory; do
    sleep 1 # the page's controls take their focus as it appears
    import -window root "$ART/installer-$page.png" 2>/dev/null
    press_in "$main_win" Return
done
# The game is running: the installer asks, in a box of its own, before it changes anything.
question=""
if wait_for 20 eval 'question=$(setup_windows | grep -vx "$main_win" | head -n 1); [[ -n "$question" ]]'; then
    pass "pages: the installer asks before closing the game"
    sleep 0.5
    import -window root "$ART/installer-asks.png" 2>/dev/null
    [[ -n "$(xdotool search --onlyvisible --name '^로미카$' 2>/dev/null)" ]] &&
        pass "pages: the game runs on while the question is open" ||
        fail "pages: the game ended before the answer"
    press_in "$question" Return # 확인
else
    fail "pages: no question about the running game"
fi
WIN=$game_win
expect_closed_with_row "pages" 4
# The finish page: "로미카 실행하기" is ticked; Space unticks the focused box (Alt+R would too),
# then Return is 마침.
sleep 2
import -window root "$ART/installer-finish.png" 2>/dev/null
press_in "$main_win" alt+r
sleep 0.5
import -window root "$ART/installer-finish-unticked.png" 2>/dev/null
press_in "$main_win" Return
for ((i = 0; i < 200; i++)); do
    kill -0 "$SETUP_PID" 2>/dev/null || break
    sleep 0.1
done
wait "$SETUP_PID" 2>/dev/null
expect_eq "pages: installer exit status" "$?" 0
_forget_pid "$SETUP_PID"
wineserver -w
[[ -z "$(xdotool search --onlyvisible --name '^로미카$' 2>/dev/null)" ]] &&
    pass "pages: the game was not started again (unticked on the finish page)" ||
    fail "pages: a game was started from the finish page"
cmp -s "$INSTALL/romika.exe" "$WBUILD/romika.exe" && pass "pages: the program installed" ||
    fail "pages: romika.exe is not the one built"

# ---- Uninstalling while the game runs ---------------------------------------------------------

start_playing uninstall-running
before_rows=$(csv_rows "$USER_CSV")
wine "$INSTALL/uninstall.exe" /S >"$ART/uninstall.log" 2>&1
expect_closed_with_row "uninstall" $((before_rows + 1))
wineserver -w # it copies itself to %TEMP% and returns at once
[[ -e "$INSTALL" ]] && fail "left after uninstalling: $(cd "$INSTALL" && find . | tr '\n' ' ')" ||
    pass "the install folder is gone, nothing left in it"
[[ -e "$MENU_LINK" ]] && fail "the Start-menu entry is still there" || pass "Start-menu entry removed"
[[ -e "$DESKTOP_LINK" ]] && fail "the desktop shortcut is still there" || pass "no desktop shortcut"
expect_eq "programs list: entry removed" "$(reg_value DisplayName)" ""
cp "$USER_CSV" "$ART/" 2>/dev/null
expect_eq "the session file is kept: every row" "$(csv_rows "$USER_CSV")" $((before_rows + 1))

rm -rf "$INSTALL"
prog_end
