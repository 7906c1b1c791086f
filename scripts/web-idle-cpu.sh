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

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
E2E="$ROOT/tests/web-e2e"
SITE="$BUILD/web"

say() { echo "web-idle-cpu: $*" >&2; }

build=""
if [[ "${1:-}" == --build ]]; then
  build=1
  shift
fi
seconds="${1:-10}"
[[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]] || { say "'$seconds' is not a number of seconds"; exit 2; }

for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 || { say "$tool not found (scripts/setup.sh --all)"; exit 2; }
done
command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
  { say "chromium not found (scripts/setup.sh --all)"; exit 2; }

if [[ -n "$build" ]]; then
  BUILD="$BUILD" bash "$ROOT/scripts/build-web.sh" || exit 2
fi
for f in index.html app.js romika_web.js romika_web.wasm romika_web.data; do
  [[ -f "$SITE/$f" ]] || { say "no built site in $SITE: build it with 'make web' (or pass --build)"; exit 2; }
done

# Only when the lock file changed since the last install; never a browser download.
stamp="$E2E/node_modules/.romika-lock"
if [[ ! -f "$stamp" ]] || ! cmp -s "$E2E/package-lock.json" "$stamp"; then
  say "installing the test runner (npm ci)"
  (cd "$E2E" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2 ||
    exit 2
  cp "$E2E/package-lock.json" "$stamp"
fi

export ROMIKA_WEB_SITE="$SITE"
cd "$E2E"
exec node idle-cpu.mjs "$seconds"
