#!/usr/bin/env bash
# Lighthouse on the web build as `make play-web` serves it (scripts/serve-web.sh, which
# compresses as a real server would), against Debian's Chromium: the four scores on a phone
# and on a desktop, medians of three runs each (tests/web-e2e/lighthouse.mjs). Part of make
# bench, not of make test.
#
#   scripts/web-lighthouse.sh [--build] [runs]
#
# The site is $BUILD/web as it is (BUILD as in the Makefile, default build); it is rebuilt only
# with --build. Exit status 0 when the phone's scores reach performance 90 and 100 for
# accessibility, best practices and SEO, 1 when one falls short, 2 when it cannot measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

need_browser_tools web-lighthouse 2
use_site "$@"
runs="${ARGS[0]:-3}"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { say "'$runs' is not a number of runs"; exit 2; }
install_e2e_runner web-lighthouse || exit 2

# A free port of this machine, then the server of make play-web on it.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
PORT="$port" BUILD="$BUILD" bash "$ROOT/scripts/serve-web.sh" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=1)' \
    "http://127.0.0.1:$port/" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { say "the server did not start"; exit 2; }
  sleep 0.1
done

cd "$E2E"
node lighthouse.mjs "http://127.0.0.1:$port/" "$runs"
