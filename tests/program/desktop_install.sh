#!/usr/bin/env bash
# Installs the built program into a scratch prefix (`cmake --install`, what `make install`
# does) and runs the installed copy as an ordinary user, for whom the prefix is read-only, and
# as root, who could write into it: it must find its fonts through the games/ link and keep its
# session rows in the runner's own data folder, never in the prefix. The Debian package has a
# test of its own (desktop_package.sh).
#
# Usage: desktop_install.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_install "$@"

# ---- The installed files --------------------------------------------------------------------

prefix="$WORK/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$ART/install.log" 2>&1 ||
    die "cmake --install failed (see $ART/install.log)"
pass "cmake --install into $prefix"
sleep 1 # so that whatever the games write later is newer than the stamp
touch "$WORK/installed-stamp"

app_dir="$prefix/lib/romika"
command_link="$prefix/games/romika"
if [[ -L "$command_link" ]]; then
    pass "games/romika is a symbolic link ($(readlink "$command_link"))"
else
    fail "games/romika is not a symbolic link"
fi
expect_eq "games/romika leads to the program" "$(readlink -f "$command_link")" \
    "$(readlink -f "$app_dir/romika")"
[[ -f "$app_dir/INSTALLED" ]] && pass "lib/romika/INSTALLED marks the installed copy" ||
    fail "no lib/romika/INSTALLED: the copy would write beside itself"
[[ -x "$app_dir/romika" ]] && pass "lib/romika/romika is executable" ||
    fail "lib/romika/romika is missing or not executable"
for font in malgun.ttf NotoSansKR-VF.ttf; do
    if cmp -s "$app_dir/assets/fonts/$font" "$(dirname "$PROG")/assets/fonts/$font"; then
        pass "lib/romika/assets/fonts/$font installed unchanged"
    else
        fail "lib/romika/assets/fonts/$font is missing or differs from the built one"
    fi
done
desktop="$prefix/share/applications/romika.desktop"
if [[ -f "$desktop" ]]; then
    expect_eq "launcher name" "$(grep -m1 '^Name=' "$desktop")" "Name=로미카"
    expect_eq "launcher command" "$(grep -m1 '^Exec=' "$desktop")" "Exec=$prefix/games/romika"
    expect_eq "launcher type" "$(grep -m1 '^Type=' "$desktop")" "Type=Application"
else
    fail "no share/applications/romika.desktop"
fi
# The guide names the research note as shipped with the game: it lies beside the README.
for doc in README.md RESEARCH_BASIS.md OFL.txt; do
    if cmp -s "$prefix/share/doc/romika/$doc" "$here/../../$doc" ||
        cmp -s "$prefix/share/doc/romika/$doc" "$here/../../assets/fonts/$doc"; then
        pass "share/doc/romika/$doc installed"
    else
        fail "share/doc/romika/$doc missing or changed"
    fi
done

# ---- The installed program, run as an ordinary user and as root -----------------------------

if [[ $(id -u) == 0 ]]; then
    if command -v setpriv >/dev/null; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
        as_user=(runuser -u nobody --)
    fi
    runners=(user root)
else
    as_user=() # already unprivileged; there is no root to run as
    runners=(user)
fi

# The user may pass through the temp folder but not write into the prefix.
chmod 755 "$WORK"
if "${as_user[@]}" test -w "$app_dir"; then
    fail "the prefix is writable for the test user; the check below would prove nothing"
else
    pass "lib/romika is read-only for the test user"
fi

start_xvfb

# The build-tree program's menu, to compare the installed one's fonts with.
take_reference_menu

# play_installed WHO: one game with one wrong key, ended by SIGTERM, as WHO with a home of its
# own (and XDG_DATA_HOME unset for root, so that the default ~/.local/share is used).
play_installed() {
    local who=$1 home="$WORK/$1-home" run=() data
    mkdir -p "$home"
    if [[ $who == user ]]; then
        chmod 777 "$home"
        run=("${as_user[@]}")
        data="$home/data"
        mkdir -p "$data" && chmod 777 "$data"
        run+=(env HOME="$home" XDG_DATA_HOME="$data")
    else
        data="$home/.local/share"
        run=(env -u XDG_DATA_HOME HOME="$home")
    fi
    launch "installed-$who" "${run[@]}" "$command_link"
    wait_window
    shot "01-installed-menu-$who"
    expect_eq "$who: installed menu is drawn as the build-tree one (same fonts)" \
        "$(region_sig "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H")" "$reference_menu"
    local uid
    uid=$(stat -c %u "/proc/$GAME_PID")
    key space
    wait_for 3 focus_is 0 || fail "$who: Space did not start a game"
    past_press_guard
    click_cell "$(cell_of '#')"
    wait_for 3 box_is "$ERROR" || fail "$who: the press on # showed no red box"
    shot "02-installed-play-$who"
    kill -TERM "$GAME_PID"
    wait_exit 10
    expect_eq "$who: exit status after SIGTERM" "$EXIT_STATUS" 0
    expect_eq "$who: stderr" "$(cat "$GAME_ERR")" ""
    if cmp -s <(expected_banner) "$GAME_OUT"; then
        pass "$who: stdout is the banner"
    else
        fail "$who: stdout is not the banner"
    fi
    local csv="$data/romika/session_logs/$CSV_NAME"
    if check_csv_form "$csv"; then
        expect_eq "$who: rows" "$(csv_rows "$csv")" 1
        check_row "$who: installed game" "$(csv_row "$csv" 1)" stopped 0 1 0
        expect_eq "$who: the file belongs to the runner" "$(stat -c %u "$csv")" "$uid"
        cp "$csv" "$ART/$who-$CSV_NAME"
    fi
    expect_eq "$who: nothing written inside the prefix" \
        "$(find "$prefix" -newer "$WORK/installed-stamp" -o -name session_logs)" ""
}

for who in "${runners[@]}"; do
    play_installed "$who"
done
[[ $(id -u) == 0 ]] || log "note: not run as root here, so the root case is left to a root run"

prog_end
