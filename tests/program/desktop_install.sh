#!/usr/bin/env bash
# Installs the built program into a scratch prefix and runs the installed copy as an ordinary
# user, for whom the prefix is read-only: it must find its fonts through the bin/ link and
# keep its session rows in the user's own data folder.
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

app_dir="$prefix/lib/romika"
if [[ -L "$prefix/bin/romika" ]]; then
    pass "bin/romika is a symbolic link ($(readlink "$prefix/bin/romika"))"
else
    fail "bin/romika is not a symbolic link"
fi
expect_eq "bin/romika leads to the program" "$(readlink -f "$prefix/bin/romika")" \
    "$(readlink -f "$app_dir/romika")"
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
    expect_eq "launcher command" "$(grep -m1 '^Exec=' "$desktop")" "Exec=romika"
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

# ---- The installed program, run as an ordinary user -----------------------------------------

if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    as_user=(runuser -u nobody --)
fi
if [[ $(id -u) != 0 ]]; then
    as_user=() # already unprivileged
fi

# The user may pass through the temp folder but not write into the prefix.
chmod 755 "$WORK"
user_dir="$WORK/user"
mkdir -p "$user_dir/home" "$user_dir/data"
chmod 777 "$user_dir" "$user_dir/home" "$user_dir/data"
if "${as_user[@]}" test -w "$app_dir"; then
    fail "the prefix is writable for the test user; the check below would prove nothing"
else
    pass "lib/romika is read-only for the test user"
fi

start_xvfb
focus_is() { grab && [[ "$(focused_cells "$FRAME")" == "$1" ]]; }
box_is() { grab && [[ "$(box_colour "$FRAME")" == "$1" ]]; }

# The build-tree program's menu, to compare the installed one's fonts with.
make_app "$WORK/reference"
launch reference env HOME="$WORK/reference" XDG_DATA_HOME="$WORK/reference" \
    "$WORK/reference/romika"
wait_window
grab
reference_menu=$(region_sig "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H")
kill -TERM "$GAME_PID"
wait_exit 10

launch installed "${as_user[@]}" env HOME="$user_dir/home" XDG_DATA_HOME="$user_dir/data" \
    "$prefix/bin/romika"
wait_window
shot 01-installed-menu
expect_eq "installed menu is drawn as the build-tree one (same fonts)" \
    "$(region_sig "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H")" "$reference_menu"
expect_eq "the game runs as the test user" "$(stat -c %u "/proc/$GAME_PID")" \
    "$("${as_user[@]}" id -u)"

key space
wait_for 3 focus_is 0 || fail "Space did not start a game"
click_cell "$(cell_of '#')"
wait_for 3 box_is "$ERROR" || fail "the press on # showed no red box"
shot 02-installed-play
kill -TERM "$GAME_PID"
wait_exit 10
expect_eq "exit status after SIGTERM" "$EXIT_STATUS" 0
expect_eq "stderr" "$(cat "$GAME_ERR")" ""
if cmp -s <(expected_banner) "$GAME_OUT"; then
    pass "stdout is the banner"
else
    fail "stdout is not the banner"
fi

csv="$user_dir/data/romika/session_logs/$CSV_NAME"
if check_csv_form "$csv"; then
    expect_eq "rows" "$(csv_rows "$csv")" 1
    check_row "installed game" "$(csv_row "$csv" 1)" stopped 0 1 0
    expect_eq "the file belongs to the user" "$(stat -c %u "$csv")" "$("${as_user[@]}" id -u)"
    cp "$csv" "$ART/"
fi
expect_eq "nothing written inside the prefix" "$(find "$prefix" -name session_logs)" ""

prog_end
