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

# One server for the whole run, kept for 10 s after its last program: a server that is just
# shutting down as the next test starts turns it away ("a wine server seems to be running, but I
# cannot connect to it"), which is retried below; the program has not run then.
wineserver -p10 2>/dev/null
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
    wine "$@" </dev/null 2>"$errors" | sed 's/\r$//'
    status=${PIPESTATUS[0]}
    if ((status != 0)) && grep -q "cannot connect to it" "$errors" && ((attempt < 3)); then
        sleep 1
        continue
    fi
    cat "$errors" >&2
    exit "$status"
done
