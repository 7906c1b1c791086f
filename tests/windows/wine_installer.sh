#!/usr/bin/env bash
# The Windows installer under Wine, as a care centre's administrator would run it unattended
# (/S): the program and its fonts in the user's own programs folder, a Start-menu entry and a
# desktop shortcut named 로미카, an entry in the programs list; the installed game starts and
# writes its row beside itself; the uninstaller takes the program, the shortcuts and the entry
# away and leaves the session files.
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
ROAMING=$(wine_unix_of %APPDATA%)
DESKTOP_DIR=$(wine_unix_of %USERPROFILE%)/Desktop
[[ -d "$LOCAL" && -d "$ROAMING" ]] || die "no %LOCALAPPDATA% / %APPDATA% in the prefix"
INSTALL="$LOCAL/Programs/romika"
MENU_LINK="$ROAMING/Microsoft/Windows/Start Menu/Programs/로미카.lnk"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\romika'
rm -rf "$INSTALL" "$LOCAL/romika"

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

# ---- Installing -----------------------------------------------------------------------------

wine "$SETUP" /S >"$ART/setup.log" 2>&1
status=$?
wineserver -w
expect_eq "installer exit status" "$status" 0
for f in romika.exe uninstall.exe README.md RESEARCH_BASIS.md OFL.txt assets/fonts/malgun.ttf \
    assets/fonts/OFL.txt; do
    [[ -f "$INSTALL/$f" ]] && pass "installed: $f" || fail "not installed: $INSTALL/$f"
done
cmp -s "$INSTALL/romika.exe" "$WBUILD/romika.exe" && pass "the installed program is the one built" ||
    fail "the installed romika.exe differs from $WBUILD/romika.exe"
[[ -f "$MENU_LINK" ]] && pass "Start-menu entry 로미카" || fail "no Start-menu entry at $MENU_LINK"
[[ -f "$DESKTOP_DIR/로미카.lnk" ]] && pass "desktop shortcut 로미카" ||
    fail "no desktop shortcut in $DESKTOP_DIR"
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

# ---- The installed game ---------------------------------------------------------------------

launch installed wine "$INSTALL/romika.exe"
wine_wait_window
shot installed-menu
key space
wait_for 5 focus_is 0 || fail "installed game: Space did not start a game"
click_cell "$(cell_of '#')"
wait_for 3 box_is "$ERROR" || fail "installed game: the click on # showed no red box"
close_window || fail "could not ask the installed game's window to close"
wait_exit 15
expect_eq "installed game: exit status" "$EXIT_STATUS" 0
CSV="$INSTALL/session_logs/$CSV_NAME"
if check_csv_form "$CSV"; then
    check_row "installed game" "$(csv_row "$CSV" 1)" stopped 0 1 0
fi
cp "$CSV" "$ART/" 2>/dev/null
before=$(md5sum <"$CSV" 2>/dev/null)

# ---- Uninstalling ---------------------------------------------------------------------------

wine "$INSTALL/uninstall.exe" /S >"$ART/uninstall.log" 2>&1
wineserver -w # it copies itself to %TEMP% and returns at once
for f in romika.exe uninstall.exe README.md assets; do
    [[ -e "$INSTALL/$f" ]] && fail "still there after uninstalling: $f" || pass "removed: $f"
done
[[ -e "$MENU_LINK" ]] && fail "the Start-menu entry is still there" || pass "Start-menu entry removed"
[[ -e "$DESKTOP_DIR/로미카.lnk" ]] && fail "the desktop shortcut is still there" ||
    pass "desktop shortcut removed"
expect_eq "programs list: entry removed" "$(reg_value DisplayName)" ""
expect_eq "the session file is kept, unchanged" "$(md5sum <"$CSV" 2>/dev/null)" "$before"

rm -rf "$INSTALL"
prog_end
