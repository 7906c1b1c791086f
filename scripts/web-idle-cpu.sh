#!/usr/bin/env bash
# Idle cost of the web build: the built site in headless Chromium (Debian's, on PATH), left on
# its menu and then on a board waiting for its first press, each for a number of seconds. The
# menu may use at most 5% of one core, the board at most twice the menu's figure (main-thread
# task time from the DevTools Protocol; tests/web-e2e/idle-cpu.mjs). Uses the site as it is
# in $BUILD/web (BUILD as in the Makefile, default build): it is rebuilt only with --build.
#
#   scripts/web-idle-cpu.sh [--build] [seconds]      seconds per screen, default 10
#
# Exit status 0 when both limits hold, 1 when one is missed, 2 when it cannot measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

need_browser_tools web-idle-cpu 2
use_site "$@"
seconds="${ARGS[0]:-10}"
[[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]] || { say "'$seconds' is not a number of seconds"; exit 2; }

install_e2e_runner web-idle-cpu || exit 2

export ROMIKA_WEB_SITE="$SITE"
cd "$E2E"
exec node idle-cpu.mjs "$seconds"
