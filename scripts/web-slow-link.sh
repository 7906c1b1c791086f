#!/usr/bin/env bash
# The web build's first menu on a slow link (1.6 Mbit/s down, 150 ms latency) in headless
# Chromium, against the reference: the site as it was at commit 9268e21, before the download
# was cut down (fonts subset, no preload, built for size). The new site must reach its first
# menu in at most 40% of the reference's time (tests/web-e2e/slow-link.mjs).
#
#   scripts/web-slow-link.sh [--build] [loads]     loads per site, default 3
#
# The site measured is $BUILD/web as it is (BUILD as in the Makefile, default build); it is
# rebuilt only with --build. The reference is built once, in a git worktree of that commit
# under ~/.cache/romika-web-reference/<commit> (ROMIKA_WEB_REFERENCE_CACHE overrides the
# folder), with that commit's own scripts; its site stays there for later runs, the worktree
# is removed again. Exit status 0 when the limit holds, 1 when it is missed, 2 when it cannot
# measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

REFERENCE_COMMIT=9268e21

need_browser_tools web-slow-link 2
use_site "$@"
loads="${ARGS[0]:-3}"
[[ "$loads" =~ ^[1-9][0-9]*$ ]] || { say "'$loads' is not a number of loads"; exit 2; }

# ---- The reference site, built once ------------------------------------------------------
build_reference "${ROMIKA_WEB_REFERENCE_CACHE:-${HOME:?HOME is not set}/.cache/romika-web-reference}" \
  "$REFERENCE_COMMIT" web \
  bash -c 'BUILD="$OUT" bash "$TREE/scripts/build-web.sh" && cp -r "$OUT/web/." "$KEEP"' || exit 2
reference="$REFERENCE"

install_e2e_runner web-slow-link || exit 2

export ROMIKA_WEB_SITE="$SITE" ROMIKA_WEB_REFERENCE_SITE="$reference"
cd "$E2E"
exec node slow-link.mjs "$loads"
