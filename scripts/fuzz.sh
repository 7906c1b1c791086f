#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build/fuzz and runs each of them for
# SECONDS (default 60). The inputs kept in fuzz/regressions/<target>/ (crashes found and fixed
# before) are replayed first and must pass; then each target fuzzes, seeded from
# fuzz/seeds/<target>/, growing its corpus under build/fuzz/corpus/<target>/. A crash stops
# that target, leaves its input under build/fuzz/crashes/<target>/ and fails the script.
#
# Usage: scripts/fuzz.sh [SECONDS]
# Environment: FUZZ_BUILD (build folder), FUZZ_TARGETS (a subset, space-separated).
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=${1:-60}
build=${FUZZ_BUILD:-$BUILD/fuzz}
read -r -a targets <<<"${FUZZ_TARGETS:-fuzz_json fuzz_wrap_text fuzz_csv fuzz_focus fuzz_pointer fuzz_records}"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "usage: $0 [seconds]" >&2
    exit 2
fi
need clang "make setup-all installs it"
need clang++ "make setup-all installs it"

# The fuzz targets are a project of their own (fuzz/CMakeLists.txt), built with clang.
CC=clang CXX=clang++ build_tree "$build" -S "$ROOT/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"

logs="$build/logs"
mkdir -p "$logs"
status=0

# ---- Regressions first ------------------------------------------------------------------------
for t in "${targets[@]}"; do
    reg="$ROOT/fuzz/regressions/$t"
    shopt -s nullglob
    cases=("$reg"/*)
    shopt -u nullglob
    if ((${#cases[@]} == 0)); then
        continue
    fi
    if "$build/$t" -runs=1 "${cases[@]}" >"$logs/$t.regressions.log" 2>&1; then
        echo "fuzz: $t: ${#cases[@]} regression inputs pass"
    else
        echo "fuzz: $t: a regression input fails again (see $logs/$t.regressions.log)" >&2
        tail -n 30 "$logs/$t.regressions.log" >&2
        status=1
    fi
done

# ---- Fuzzing, the targets side by side ----------------------------------------------------------
pids=()
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    crashes="$build/crashes/$t"
    mkdir -p "$corpus" "$crashes"
    dirs=("$corpus")
    [[ -d "$ROOT/fuzz/seeds/$t" ]] && dirs+=("$ROOT/fuzz/seeds/$t")
    [[ -d "$ROOT/fuzz/regressions/$t" ]] && dirs+=("$ROOT/fuzz/regressions/$t")
    "$build/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "${dirs[@]}" >"$logs/$t.log" 2>&1 &
    pids+=($!)
done

summary="$build/summary.txt"
: >"$summary"
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        result=ok
    else
        result=CRASH
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -n 1)
    corpus_size=$(find "$build/corpus/$t" -type f | wc -l)
    printf '%-16s %-5s %12s inputs in %s s, corpus %s\n' "$t" "$result" "${runs:-?}" "$seconds" \
        "$corpus_size" | tee -a "$summary"
    if [[ $result != ok ]]; then
        grep -E 'ERROR|fuzz_[a-z_]+:|SUMMARY|Test unit written' "$logs/$t.log" | head -n 20 >&2
        echo "fuzz: $t crashed; the input is in $build/crashes/$t/ (log: $logs/$t.log)." >&2
        echo "fuzz: fix the fault, then keep the input in fuzz/regressions/$t/." >&2
    fi
done
exit "$status"
