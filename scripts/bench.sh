#!/usr/bin/env bash
# `make bench`: builds the benchmark program and the game in build/bench (Release, with
# -DROMIKA_BUILD_BENCH=ON), runs the benchmarks at 1440 x 900 on SDL's offscreen driver, then
# the idle checks of the desktop game under Xvfb and of the web build in headless Chromium
# (each against the game as it was before its loop learnt to sleep, built once under
# ~/.cache), the web build's first menu on a slow link against its reference site, its
# records dialog with 10,000 and 100,000 sessions and Lighthouse's four scores on the site as
# make play-web serves it, in headless Chromium (the site in $BUILD/web, default build/web,
# rebuilt first when emcc is on PATH; the web parts are skipped when there is neither), and
# the memory check, and prints the figures.
#
#   scripts/bench.sh [benchmark flags...]     e.g. --benchmark_filter=BM_frame
#
# BENCH_BUILD chooses another build directory. Exit status 1 when a figure misses its limit.
set -u
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$ROOT

build=${BENCH_BUILD:-$BUILD/bench}
build_tree "$build" --preset bench --targets romika_bench romika

out=$(mktemp "${TMPDIR:-/tmp}/romika-bench.XXXXXX")
trap 'rm -f "$out" "$out.web-build"' EXIT
status=0

# Runs one part, its lines also kept for the summary; a part that fails fails the run.
measure() {
    "$@" | tee -a "$out"
    [[ ${PIPESTATUS[0]} -eq 0 ]] || status=1
}

# Runs one of the web's parts on the built site, or says it was skipped.
measure_web() {
    if ((web_ready)); then
        measure env BUILD="$web_build" bash "$root/scripts/$1.sh"
    else
        echo "$1: skipped: no built site" | tee -a "$out"
    fi
}

echo "== Benchmarks (build: $build)"
measure env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/romika_bench" "$@"

echo
echo "== Idle CPU"
measure bash "$root/scripts/idle-cpu.sh" "$build/romika"

echo
echo "== Web idle CPU"
web_build=$BUILD
web_ready=1
if command -v emcc >/dev/null 2>&1; then
    web_log="$out.web-build"
    if ! BUILD="$web_build" bash "$root/scripts/build-web.sh" >"$web_log" 2>&1; then
        tail -n 20 "$web_log" >&2
        echo "web-idle-cpu: the web site did not build (scripts/build-web.sh)" >&2
        web_ready=0
        status=1
    fi
elif [[ ! -f "$web_build/web/romika_web.wasm" ]]; then
    echo "web-idle-cpu: skipped: no emcc on PATH and no built site in $web_build/web" | tee -a "$out"
    web_ready=0
fi
if ((web_ready)); then
    measure env BUILD="$web_build" bash "$root/scripts/web-idle-cpu.sh"
fi

echo
echo "== Web first menu on a slow link"
measure_web web-slow-link

echo
echo "== Web records dialog"
measure_web web-records

echo
echo "== Web page in Lighthouse"
measure_web web-lighthouse

echo
echo "== Memory"
measure bash "$root/scripts/resident-memory.sh" "$build/romika_bench"

echo
echo "== Summary"
grep -E ' = [0-9.]+x |^BM_clear |^idle-cpu:|^web-idle-cpu:|^web-slow-link: first|^web-records:|^web-lighthouse: [a-z]+ perf|^memory: peak' "$out"
if grep -qE ' (OVER|OFF|GROWS|SHORT)( |$)' "$out"; then
    status=1
fi
exit "$status"
