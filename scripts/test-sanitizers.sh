#!/usr/bin/env bash
# The unit and engine tests (ctest -L unit) built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize; any report fails the run: memory errors and
# undefined behaviour stop the test at once, leaks are reported at its exit. Then, when the
# random player is part of the build, a short soak of each flavour under the same sanitizers.
#
# Usage: scripts/test-sanitizers.sh
# Environment: SANITIZE_BUILD (build folder), SANITIZE_SOAK_FRAMES (default 2000; 0 skips),
# ROMIKA_CMAKE_ARGS (extra configure arguments), JOBS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD:-$root/build/sanitize}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
soak_frames=${SANITIZE_SOAK_FRAMES:-2000}

mkdir -p "$build"
# shellcheck disable=SC2086
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROMIKA_SANITIZE=ON \
    -DROMIKA_BUILD_TESTS=ON ${ROMIKA_CMAKE_ARGS:-} &&
    cmake --build "$build" -j "$jobs"; } >"$build/build.log" 2>&1; then
    tail -n 40 "$build/build.log" >&2
    echo "test-sanitizers: the build failed (log: $build/build.log)" >&2
    exit 1
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Only allocations that system libraries keep for the life of the process (see the file).
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

(cd "$build" && ctest -L unit --no-tests=error --output-on-failure -j "$jobs")

if ((soak_frames > 0)) && [[ -x "$build/romika_soak" ]]; then
    # Too short to reach every state; the invariants are checked all the same.
    if ! SOAK_BUILD="$build" bash "$root/scripts/soak.sh" "$soak_frames"; then
        echo "test-sanitizers: the soak under the sanitizers failed" >&2
        exit 1
    fi
fi
