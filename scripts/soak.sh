#!/usr/bin/env bash
# The long soak: a deterministic random player plays FRAMES frames (default 200,000) of each
# flavour, the two side by side, checking the game's invariants after every frame (state
# word, focus inside the cells, found <= targets, one whole row of twelve fields per finished
# session, completed games with all 390 presses) and that resident memory stays flat.
# `make test` runs the 20,000-frame version as the CTest tests soak.short.
#
# Usage: scripts/soak.sh [FRAMES] [SEED]
# Environment: SOAK_BUILD (build folder, default build/desktop), ROMIKA_CMAKE_ARGS.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

frames=${1:-200000}
seed=${2:-1}
build=${SOAK_BUILD:-$BUILD/desktop}

# A tree of its own keeps the settings it was made with (the sanitizers' one, say).
if [[ -f "$build/CMakeCache.txt" ]]; then
  build_tree "$build" --targets romika_soak
else
  build_tree "$build" --preset desktop --targets romika_soak
fi

logs="$build/soak-logs"
mkdir -p "$logs"
# Every state is reached in 20,000 frames; a shorter run checks the invariants only.
partial=()
((frames < 20000)) && partial=(--partial)
pids=()
for flavour in desktop web; do
  "$build/romika_soak" "$frames" --seed "$seed" --flavour "$flavour" "${partial[@]}" \
    >"$logs/$flavour.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
cat "$logs/desktop.log" "$logs/web.log"
((status == 0)) || say "invariants failed (logs in $logs)"
exit "$status"
