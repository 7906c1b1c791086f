#!/usr/bin/env bash
# Runs a Windows test program under Wine: CTest's cross-compiling emulator in the Windows
# build (cmake/windows.cmake), which calls it as
#   wine-run.sh WINEPREFIX PROGRAM.exe ARGS...
# and the build calls as `wine-run.sh WINEPREFIX` to make the prefix before any test runs.
# The program's exit status is the script's. Its stdout has CR LF line ends (the C library's
# text mode); they become LF again so that CTest and gtest_discover_tests read the lines as
# on Linux.
set -uo pipefail
# shellcheck source=tests/windows/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if (($# < 1)); then
    echo "usage: $0 WINEPREFIX [PROGRAM.exe [ARGS...]]" >&2
    exit 2
fi
prefix=$1
shift
wine_prefix_ready "$prefix" || {
    echo "wine-run: could not make the Wine prefix $prefix (see $prefix.log)" >&2
    exit 1
}
(($# > 0)) || exit 0

# One server for the whole run, kept for 10 s after its last program. A server that is just
# shutting down (or another test's, starting) as the next test starts turns it away, as "a wine
# server seems to be running, but I cannot connect to it" or with no word at all; the program
# has not run then, so it prints nothing, and it is started again. A program that ran and
# failed has printed something (a test program always does) and is not.
wineserver -p10 2>/dev/null
errors=$(mktemp)
output=$(mktemp)
trap 'rm -f "$errors" "$output"' EXIT
for attempt in 1 2 3; do
    wine "$@" </dev/null >"$output" 2>"$errors"
    status=$?
    if ((status != 0 && attempt < 3)) &&
        { grep -q "cannot connect to it" "$errors" || [[ ! -s "$output" ]]; }; then
        sleep 1
        continue
    fi
    sed 's/\r$//' "$output"
    cat "$errors" >&2
    exit "$status"
done
