#!/usr/bin/env bash
# Resident memory of the desktop game over scripted play: the benchmark program plays N
# frames (10000) headlessly and reads VmHWM and VmRSS from /proc/self/status at N/10 and N
# frames. Fails when the peak exceeds 64 MB or memory grows between the two readings.
#
#   scripts/memory-check.sh [path-to-romika_bench] [frames]
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/romika_bench}
frames=${2:-10000}

if [[ ! -x "$bench" ]]; then
    echo "memory-check: no benchmark program at $bench (build it first)" >&2
    exit 2
fi
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bench" --memory-check --frames "$frames"
