#!/usr/bin/env bash
# Idle cost of the web build: the built site in headless Chromium (Debian's, on PATH), left on
# its menu and then on a board waiting for its first press, each for a number of seconds,
# against a blank page running a 60 Hz animation-frame loop in the same run: each may use at
# most 0.25 x the blank page's share of one core (main-thread task time from the DevTools
# Protocol). Then the time from an arrow key to the frame that shows it, at most 1.1 x the
# reference's: the site as it was at commit cfccf27, before the loop learnt to sleep, which is
# measured alike (tests/web-e2e/idle-cpu.mjs). Uses the site as it is in $BUILD/web (BUILD as
# in the Makefile, default build): it is rebuilt only with --build. The reference is built
# once under ~/.cache/romika-idle-reference/web (ROMIKA_IDLE_REFERENCE_CACHE overrides the
# folder) with that commit's own scripts.
#
#   scripts/web-idle-cpu.sh [--build] [seconds]      seconds per screen, default 10
#
# Exit status 0 when every limit holds, 1 when one is missed, 2 when it cannot measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

REFERENCE_COMMIT=cfccf27

need_browser_tools web-idle-cpu 2
use_site "$@"
seconds="${ARGS[0]:-10}"
[[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]] || { say "'$seconds' is not a number of seconds"; exit 2; }

build_reference "${ROMIKA_IDLE_REFERENCE_CACHE:-${HOME:?HOME is not set}/.cache/romika-idle-reference}/web" \
  "$REFERENCE_COMMIT" web \
  bash -c 'BUILD="$OUT" bash "$TREE/scripts/build-web.sh" && cp -r "$OUT/web/." "$KEEP"' || exit 2

install_e2e_runner web-idle-cpu || exit 2

export ROMIKA_WEB_SITE="$SITE" ROMIKA_WEB_REFERENCE_SITE="$REFERENCE"
cd "$E2E"
exec node idle-cpu.mjs "$seconds"
