#!/usr/bin/env bash
# The web build's tests: builds the site (scripts/build-web.sh), runs the tests of its font
# subsets and glyph check (tests/web-fonts), installs the browser clients from npm
# (playwright-core, puppeteer-core and selenium-webdriver, from the committed lock file) and
# runs the browser tests in headless Chromium (Debian's, found on PATH), and the tests that
# matter most (engines.test.mjs) also in Firefox ESR and WebKitGTK (Debian's firefox-esr and
# webkit2gtk-driver; no browser is downloaded). Screenshots of every screen go to
# build/web-artifacts/.
#
#   scripts/test-web.sh              build, install, test
#   SKIP_WEB_BUILD=1 scripts/test-web.sh   test the site as it is
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

need_browser_tools test-web 1
need_other_engines test-web 1

if [[ -z "${SKIP_WEB_BUILD:-}" ]]; then
  bash "$ROOT/scripts/build-web.sh"
fi

say "font subset and glyph check tests"
python="$(font_python test-web)"
"$python" -m unittest discover -s "$ROOT/tests/web-fonts" >&2

install_e2e_runner test-web

export ROMIKA_WEB_SITE="$SITE"
export ROMIKA_WEB_ARTIFACTS="$BUILD/web-artifacts"
mkdir -p "$ROMIKA_WEB_ARTIFACTS"
say "browser tests (screenshots in $ROMIKA_WEB_ARTIFACTS)"
cd "$E2E"
# Every *.test.mjs file of tests/web-e2e, found by node's runner (node_modules left out).
exec node --test --test-concurrency=1 --test-reporter=spec
