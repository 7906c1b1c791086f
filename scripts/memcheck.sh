#!/usr/bin/env bash
# valgrind memcheck of the game: a scripted headless game of FRAMES frames (default 2000) in
# each flavour, played by the tools' random player (tools/play.cpp), and the real program on the
# dummy video driver until SIGTERM. Any invalid access, use of uninitialised memory or definite
# leak fails the run. Builds into build/memcheck (RelWithDebInfo).
#
# Usage: scripts/memcheck.sh [FRAMES]
# Environment: MEMCHECK_BUILD (build folder), ROMIKA_CMAKE_ARGS (extra configure arguments).
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

frames=${1:-2000}
build=${MEMCHECK_BUILD:-$BUILD/memcheck}
need valgrind "make setup-all installs it"

build_tree "$build" --preset memcheck --targets romika romika_play

logs="$build/memcheck-logs"
mkdir -p "$logs"
work=$(mktemp -d "${TMPDIR:-/tmp}/romika-memcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT

memcheck=(valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite
    --show-leak-kinds=definite --num-callers=40)
# System libraries only, should they ever need it; the game's own code is never suppressed.
if [[ -s "$ROOT/tests/sanitizers/valgrind.supp" ]]; then
    memcheck+=(--suppressions="$ROOT/tests/sanitizers/valgrind.supp")
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

status=0
report() { # NAME LOG RC
    local summary
    summary=$(grep -E 'ERROR SUMMARY|definitely lost' "$2" | sed 's/^==[0-9]*== *//' | tr '\n' ' ')
    if [[ $3 == 0 ]]; then
        say "$1: clean ($summary)"
    else
        say "$1: FAILED ($summary); see $2"
        grep -E -A25 'Invalid|uninitialised|definitely lost in' "$2" | head -n 80 >&2 || true
        status=1
    fi
}

for flavour in desktop web; do
    log="$logs/scripted-$flavour.log"
    rc=0
    "${memcheck[@]}" --log-file="$log" "$build/romika_play" --frames "$frames" \
        --flavour "$flavour" --log-dir "$work/$flavour/session_logs" \
        --fallback-dir "$work/$flavour/fallback" >"$logs/scripted-$flavour.out" || rc=$?
    report "scripted $flavour game, $frames frames ($(cat "$logs/scripted-$flavour.out"))" \
        "$log" "$rc"
done

# The real program: start-up, the menu, and the way out after SIGTERM.
app="$work/app"
mkdir -p "$app"
cp "$build/romika" "$app/"
cp -r "$build/assets" "$app/"
log="$logs/program.log"
rc=0
HOME="$work" XDG_DATA_HOME="$work/data" "${memcheck[@]}" --log-file="$log" "$app/romika" \
    >/dev/null &
pid=$!
sleep 10
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || rc=$?
report "the program, menu until SIGTERM" "$log" "$rc"
exit "$status"
