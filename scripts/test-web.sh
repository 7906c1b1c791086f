#!/usr/bin/env bash
# The web build's browser tests: builds the site (scripts/build-web.sh), installs the test
# runner's one npm package (playwright-core, from the committed lock file) and runs the tests
# in headless Chromium (Debian's, found on PATH; no browser is downloaded). Screenshots of
# every screen go to build/web-artifacts/.
#
#   scripts/test-web.sh              build, install, test
#   SKIP_WEB_BUILD=1 scripts/test-web.sh   test the site as it is
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
E2E="$ROOT/tests/web-e2e"

say() { echo "test-web: $*" >&2; }
for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 || { say "$tool not found (scripts/setup.sh --all)"; exit 1; }
done
command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
  { say "chromium not found (scripts/setup.sh --all)"; exit 1; }

if [[ -z "${SKIP_WEB_BUILD:-}" ]]; then
  bash "$ROOT/scripts/build-web.sh"
fi

# Only when the lock file changed since the last install; never a browser download.
stamp="$E2E/node_modules/.romika-lock"
if [[ ! -f "$stamp" ]] || ! cmp -s "$E2E/package-lock.json" "$stamp"; then
  say "installing the test runner (npm ci)"
  (cd "$E2E" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  cp "$E2E/package-lock.json" "$stamp"
fi

export ROMIKA_WEB_SITE="$BUILD/web"
export ROMIKA_WEB_ARTIFACTS="$BUILD/web-artifacts"
mkdir -p "$ROMIKA_WEB_ARTIFACTS"
say "browser tests (screenshots in $ROMIKA_WEB_ARTIFACTS)"
cd "$E2E"
exec node --test --test-concurrency=1 --test-reporter=spec web.test.mjs
