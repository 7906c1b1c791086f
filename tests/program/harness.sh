#!/usr/bin/env bash
# Checks the test harness itself: a run that fails half-way, or is sent SIGTERM (as a CTest
# timeout or Ctrl+C would), must leave no X server, no game and no temp folder behind.
#
# Usage: harness.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin harness "$@"
lib="$here/lib.sh"
for ending in fail sigterm; do
    record="$WORK/left-by-$ending"
    bash -c '
        source "$1"
        prog_begin "harness-$2" "$3" "$4"
        start_xvfb
        make_app "$WORK/app"
        launch game env HOME="$WORK" XDG_DATA_HOME="$WORK" "$WORK/app/romika"
        wait_window
        echo "$XVFB_PID $GAME_PID $WORK" >"$5"
        [[ $2 == fail ]] && die "a check that fails half-way"
        kill -TERM $$
        sleep 10
    ' child "$lib" "$ending" "$PROG" "$BUILD" "$record" >/dev/null 2>&1
    child_status=$?
    left=()
    [[ -s "$record" ]] && read -r -a left <"$record"
    if ((${#left[@]} != 3)); then
        fail "$ending: the child run did not reach its game window"
        continue
    fi
    ((child_status != 0)) && pass "$ending: the child run reports failure ($child_status)" ||
        fail "$ending: the child run reported success"
    alive=""
    for pid in "${left[0]}" "${left[1]}"; do
        kill -0 "$pid" 2>/dev/null && alive+=" $pid"
    done
    expect_eq "$ending: processes left running" "$alive" ""
    [[ -e "${left[2]}" ]] && fail "$ending: temp folder ${left[2]} left behind" ||
        pass "$ending: temp folder removed"
    rm -rf "$BUILD/artifacts/program/harness-$ending"
done
prog_end
