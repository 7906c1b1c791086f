# shellcheck shell=bash
# Wine for the Windows build's tests: a private prefix, made once under a lock, in which a
# crash ends the program with its status instead of opening a dialog. Sourced by
# tests/windows/wine-run.sh (CTest's emulator for the test programs) and by the whole-program
# tests beside it (which take the X server from tests/program/lib.sh's start_xvfb).
#
#   wine_prefix_ready DIR   exports WINEPREFIX=DIR, WINEDEBUG=-all and WINEDLLOVERRIDES, and
#                           makes the prefix if it is not there yet (about 10 s the first time);
#                           nothing of it reaches the Unix home (no links, no menu entries)
#   wine_unix_to_windows P  prints the Windows path (Z:\...) of a Unix path P
#
# and, for the whole-program tests (after tests/program/lib.sh): wine_test_begin, wine_app,
# wine_unix_of, wine_wait_window, focus_is, box_is.

wine_prefix_ready() {
    local dir
    dir=$(readlink -m "$1") # Wine takes only an absolute prefix
    export WINEPREFIX="$dir" WINEDEBUG=-all
    # No Mono or Gecko installer when a prefix is made (the game needs neither), and no menu
    # entries, icons or file associations written into the Unix home for what gets installed.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [[ -f "$dir/.romika-prefix-ready" ]]; then
        _wine_unlink_home "$dir"
        return 0
    fi
    mkdir -p "$(dirname "$dir")"
    (
        flock 8
        [[ -f "$dir/.romika-prefix-ready" ]] && exit 0
        rm -rf "$dir" # what an interrupted first start left
        wineboot --init >"$dir.log" 2>&1 || exit 1
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
            >>"$dir.log" 2>&1 || exit 1
        # The registry reaches the prefix's files when the server ends.
        wineserver -w
        _wine_unlink_home "$dir" || exit 1
        touch "$dir/.romika-prefix-ready"
    ) 8>"$dir.lock"
}

# Wine links the user's Desktop, Documents and the like to the Unix home; an install test's
# shortcuts belong inside the prefix. (Also run on a prefix made before this was done.)
_wine_unlink_home() {
    local link
    for link in "$1"/drive_c/users/*/*; do
        if [[ -L "$link" ]]; then
            rm -f "$link" && mkdir -p "$link" || return 1
        fi
    done
}

wine_unix_to_windows() {
    local path
    path=$(readlink -m "$1")
    printf 'Z:%s\n' "${path//\//\\}"
}

# ---- Whole-program tests ----------------------------------------------------------------------

# wine_test_begin NAME FILE WINDOWS_BUILD LINUX_BUILD: the ledger, a private X server and the
# prefix (with a Wine server of its own, on this X display); artifacts under the Windows build.
# FILE is the program or the installer; WBUILD is the Windows build.
wine_test_begin() {
    local name=$1
    if [[ $# -ne 4 || ! -f "$2" || ! -d "$3" || ! -x "$4/romika" ]]; then
        echo "usage: $0 <file.exe> <windows-build-dir> <linux-build-dir>" >&2
        exit 2
    fi
    WBUILD=$(readlink -f "$3")
    prog_begin "$name" "$4/romika" "$4"
    ART="$WBUILD/artifacts/windows/$name"
    rm -rf "$ART"
    mkdir -p "$ART"
    local tool
    for tool in wine wineboot wineserver winepath; do
        command -v "$tool" >/dev/null || die "the tool '$tool' is missing (scripts/setup.sh --all)"
    done
    start_xvfb
    wine_prefix_ready "${ROMIKA_WINEPREFIX:-$WBUILD/wineprefix}" || die "could not make the Wine prefix"
    # A server left from an earlier run may hold another X display. It is ended here and at the
    # end, and waited for, so that the next program meets either no server or a new one.
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    # The script's status is handed on past the server's (else every run would pass).
    trap 'status=$?; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; (exit $status); _prog_cleanup' EXIT
}

# wine_unix_of %VARIABLE%: the Unix path of a folder the prefix names.
wine_unix_of() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

# wine_app EXE DIR: the program with its fonts in a folder of its own.
wine_app() {
    mkdir -p "$2"
    cp "$1" "$2/romika.exe"
    cp -r "$(dirname "$1")/assets" "$2/assets"
}

# Waits for the window "로미카" and its first frame (no window manager: the X window is the
# client area).
wine_wait_window() {
    local i WIDTH=0 HEIGHT=0 X=0 Y=0 SCREEN=0 WINDOW=0
    WIN=""
    for ((i = 0; i < 300; i++)); do
        WIN=$(xdotool search --onlyvisible --name '^로미카$' 2>/dev/null | head -n 1)
        [[ -n "$WIN" ]] && break
        kill -0 "$GAME_PID" 2>/dev/null ||
            die "$GAME_LABEL: ended before showing a window: $(head -c 300 "$GAME_ERR")"
        sleep 0.1
    done
    [[ -n "$WIN" ]] || die "$GAME_LABEL: no window named 로미카 within 30 s"
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WX=$X
    WY=$Y
    expect_eq "$GAME_LABEL: window size" "${WIDTH}x${HEIGHT}" "${SCREEN_W}x${SCREEN_H}"
    wait_for 10 frame_shows_background || die "$GAME_LABEL: the window shows no frame"
}

