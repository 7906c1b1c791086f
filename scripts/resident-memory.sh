#!/usr/bin/env bash
# Resident memory of the desktop game over scripted play: the benchmark program plays N
# frames (10000) headlessly and reads VmHWM and VmRSS from /proc/self/status at N/10 and N
# frames. Fails when the peak exceeds 64 MB or memory grows between the two readings.
#
#   scripts/resident-memory.sh [path-to-romika_bench] [frames]
set -u
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

bench=${1:-$BUILD/bench/romika_bench}
frames=${2:-10000}

if [[ ! -x "$bench" ]]; then
    say "no benchmark program at $bench (build it first)"
    exit 2
fi
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bench" --memory-check --frames "$frames"
