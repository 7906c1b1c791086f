#!/usr/bin/env bash
# The unit and engine tests (ctest -L unit) built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build/sanitize; any report fails the run: memory errors and
# undefined behaviour stop the test at once, leaks are reported at its exit. Then a short soak
# of each flavour under the same sanitizers.
#
# Usage: scripts/test-sanitizers.sh
# Environment: SANITIZE_BUILD (build folder), SANITIZE_SOAK_FRAMES (default 2000; 0 skips),
# ROMIKA_CMAKE_ARGS (extra configure arguments), JOBS.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=${SANITIZE_BUILD:-$BUILD/sanitize}
soak_frames=${SANITIZE_SOAK_FRAMES:-2000}

build_tree "$build" --preset sanitize

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Only allocations that system libraries keep for the life of the process (see the file).
export LSAN_OPTIONS="suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

(cd "$build" && ctest -L unit --no-tests=error --output-on-failure -j "$JOBS")

if ((soak_frames > 0)); then
  # Too short to reach every state; the invariants are checked all the same.
  SOAK_BUILD="$build" bash "$ROOT/scripts/soak.sh" "$soak_frames" ||
    die "the soak under the sanitizers failed"
fi
