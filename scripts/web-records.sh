#!/usr/bin/env bash
# How long the web build's records dialog takes to open with 10,000 and 100,000 sessions kept
# in the browser, in headless Chromium (Debian's, on PATH): under 100 ms with 10,000; and the
# game's reader alone on the page's 100,000-row text (tests/web-e2e/records-bench.mjs). Uses
# the site as it is in $BUILD/web (BUILD as in the Makefile, default build): it is rebuilt
# only with --build.
#
#   scripts/web-records.sh [--build]
#
# Exit status 0 when the limit holds, 1 when it is missed, 2 when it cannot measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

need_browser_tools web-records 2
use_site "$@"

install_e2e_runner web-records || exit 2

export ROMIKA_WEB_SITE="$SITE"
cd "$E2E"
exec node records-bench.mjs
