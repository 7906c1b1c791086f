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
