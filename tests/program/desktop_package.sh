#!/usr/bin/env bash
# The Debian package, checked by the distribution's own tools and then installed for real:
# lintian (no error, no warning), desktop-file-validate on its launcher, appstreamcli on its
# AppStream entry (whose screenshots must be the README's); then `apt-get install` of the
# package, the installed game played as root and as an ordinary user (each row in the
# runner's own folder, nothing written under /usr), and `apt-get remove`, after which none of
# the package's files or folders is left, while the players' rows are.
#
# It installs into the system, so one run at a time on a machine holds a lock. Needs root or
# sudo without a password.
#
# Usage: desktop_package.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_package "$@"
root_dir=$(readlink -f "$here/../..")
for tool in cpack lintian desktop-file-validate appstreamcli dpkg-deb apt-get flock; do
    command -v "$tool" >/dev/null || die "the tool '$tool' is missing (scripts/setup.sh --all)"
done
if [[ $(id -u) == 0 ]]; then
    sudo=()
elif sudo -n true 2>/dev/null; then
    sudo=(sudo -n)
else
    die "installing the package needs root or sudo without a password"
fi

# ---- The package and its checkers --------------------------------------------------------------

cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake" >"$ART/cpack.log" 2>&1 ||
    die "cpack failed (see $ART/cpack.log)"
deb=$(find "$WORK/package" -maxdepth 1 -name 'romika_*.deb' | head -n 1)
[[ -f "$deb" ]] || die "cpack made no romika_*.deb"
cp "$deb" "$ART/"
pass "package $(basename "$deb")"
dpkg-deb -c "$deb" >"$ART/contents.txt"
expect_eq "section" "$(dpkg-deb -f "$deb" Section)" games

# Every tag that lintian shows by default fails the package (errors and warnings); the
# informational ones are listed too, for the log.
lintian --pedantic --info --fail-on error,warning "$deb" >"$ART/lintian.txt" 2>&1
status=$?
grep -v '^running with root' "$ART/lintian.txt" >&2
expect_eq "lintian: errors and warnings (see $ART/lintian.txt)" \
    "$status $(grep -c '^[EW]: ' "$ART/lintian.txt")" "0 0"

unpacked="$WORK/unpacked"
dpkg-deb -x "$deb" "$unpacked"
launcher="$unpacked/usr/share/applications/romika.desktop"
if desktop-file-validate "$launcher" >"$ART/desktop-file-validate.txt" 2>&1 &&
    [[ ! -s "$ART/desktop-file-validate.txt" ]]; then
    pass "desktop-file-validate: nothing to say"
else
    fail "desktop-file-validate: $(cat "$ART/desktop-file-validate.txt")"
fi
expect_eq "launcher: one main category" "$(grep '^Categories=' "$launcher")" \
    "Categories=Game;LogicGame;"
expect_eq "launcher: the command where the package puts it" "$(grep '^Exec=' "$launcher")" \
    "Exec=/usr/games/romika"

metainfo=$(find "$unpacked/usr/share/metainfo" -name '*.metainfo.xml' | head -n 1)
[[ -f "$metainfo" ]] || die "no AppStream entry in usr/share/metainfo"
appstreamcli validate --no-net --pedantic --no-color "$metainfo" >"$ART/appstream.txt" 2>&1
status=$?
expect_eq "appstreamcli validate: status and findings (see $ART/appstream.txt)" \
    "$status $(grep -c '^[EWIP]: ' "$ART/appstream.txt")" "0 0"
# The screenshots: each a picture of docs/ that the README shows, with its real size.
shots=0
while read -r width height url; do
    shots=$((shots + 1))
    file=${url##*/}
    picture="$root_dir/docs/$file"
    if [[ -f "$picture" ]] && grep -q "(docs/$file)" "$root_dir/README.md"; then
        pass "screenshot $file is the README's"
    else
        fail "screenshot $url is no picture the README shows"
        continue
    fi
    expect_eq "screenshot $file: size" "${width}x${height}" "$(identify -format '%wx%h' "$picture")"
done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)</image>.*|\1 \2 \3|p' \
    "$metainfo")
expect_eq "screenshots" "$shots" "$(grep -c '](docs/[^)]*\.png)' "$root_dir/README.md")"
if man --warnings -l "$unpacked/usr/share/man/man6/romika.6.gz" >/dev/null 2>"$ART/man.txt" &&
    [[ ! -s "$ART/man.txt" ]]; then
    pass "manual page romika(6) formats without a warning"
else
    fail "manual page: $(cat "$ART/man.txt")"
fi

# ---- Installed for real ----------------------------------------------------------------------

exec 9>"${TMPDIR:-/tmp}/romika-package-test.lock"
flock -w 240 9 || die "another run of this test kept the lock for 4 minutes"
if dpkg-query -W -f='${Status}' romika 2>/dev/null | grep -q 'install ok installed'; then
    log "note: a romika package was installed already; it is replaced and removed"
fi
export DEBIAN_FRONTEND=noninteractive
apt_get=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -qq)
# What the package is removed with when the test stops early.
removed=0
remove_package() {
    ((removed)) && return 0
    removed=1
    "${apt_get[@]}" remove romika >"$ART/remove.log" 2>&1
}
trap 'remove_package; _prog_cleanup' EXIT
"${apt_get[@]}" install --no-install-recommends "$deb" >"$ART/install.log" 2>&1 ||
    die "apt-get install of the package failed (see $ART/install.log)"
pass "apt-get install"
dpkg-query -L romika | sort >"$ART/files.txt"
app_dir=/usr/lib/romika
[[ -x /usr/games/romika && -f $app_dir/INSTALLED ]] && pass "/usr/games/romika and the marker" ||
    fail "no /usr/games/romika or $app_dir/INSTALLED"
for font in malgun.ttf NotoSansKR-VF.ttf; do
    if cmp -s "$app_dir/assets/fonts/$font" "$root_dir/assets/fonts/$font"; then
        pass "$font is Debian's file, the same as the game's own"
    else
        fail "$app_dir/assets/fonts/$font is missing or differs from assets/fonts/$font"
    fi
done
touch "$WORK/installed-stamp"
sleep 1

start_xvfb
take_reference_menu

# play_packaged WHO COMMAND...: one game with one wrong key ended by closing the window, as the
# menu's launcher starts it; the row must be in DATA ($3 onwards is the command).
play_packaged() {
    local who=$1 data=$2
    shift 2
    launch "packaged-$who" "$@" /usr/games/romika
    wait_window
    shot "installed-menu-$who"
    expect_eq "$who: the menu is drawn as the build tree's (Debian's fonts found)" \
        "$(region_sig "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H")" "$reference_menu"
    key space
    wait_for 3 focus_is 0 || fail "$who: Space did not start a game"
    past_press_guard
    click_cell "$(cell_of '#')"
    wait_for 3 box_is "$ERROR" || fail "$who: the press on # showed no red box"
    close_window || fail "$who: could not ask the window to close"
    wait_exit 10
    expect_eq "$who: exit status" "$EXIT_STATUS" 0
    expect_eq "$who: stderr" "$(cat "$GAME_ERR")" ""
    local csv="$data/romika/session_logs/$CSV_NAME"
    if check_csv_form "$csv"; then
        expect_eq "$who: rows" "$(csv_rows "$csv")" 1
        check_row "$who: packaged game" "$(csv_row "$csv" 1)" stopped 0 1 0
    fi
}

root_home="$WORK/root-home"
mkdir -p "$root_home"
if [[ $(id -u) == 0 ]]; then
    play_packaged root "$root_home/.local/share" env -u XDG_DATA_HOME HOME="$root_home"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    log "note: not run as root, so the game is run as root through sudo"
    play_packaged root "$root_home/.local/share" "${sudo[@]}" env -u XDG_DATA_HOME \
        HOME="$root_home"
    as_user=()
fi
chmod 755 "$WORK"
user_home="$WORK/user-home"
mkdir -p "$user_home" && chmod 777 "$user_home"
play_packaged user "$user_home/.local/share" "${as_user[@]}" env -u XDG_DATA_HOME \
    HOME="$user_home"
expect_eq "nothing written under /usr while the game ran" \
    "$(find /usr/lib/romika /usr/games /usr/share/doc/romika -newer "$WORK/installed-stamp")" ""

# ---- Removed -----------------------------------------------------------------------------------

remove_package || fail "apt-get remove failed (see $ART/remove.log)"
grep -i 'not empty' "$ART/remove.log" >&2 && fail "dpkg left a folder that was not empty"
left=()
while read -r path; do
    [[ -z "$path" ]] && continue
    # Folders the system shares with other packages stay; this package's own must go.
    if [[ -e "$path" || -L "$path" ]] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
        left+=("$path")
    fi
done <"$ART/files.txt"
expect_eq "left after apt-get remove" "${left[*]}" ""
[[ -e /usr/lib/romika ]] && fail "/usr/lib/romika is still there" || pass "/usr/lib/romika is gone"
for who in root user; do
    home=$root_home
    [[ $who == user ]] && home=$user_home
    expect_eq "$who's row kept after removal" \
        "$(csv_rows "$home/.local/share/romika/session_logs/$CSV_NAME")" 1
done

prog_end
