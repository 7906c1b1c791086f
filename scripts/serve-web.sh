#!/usr/bin/env bash
# Serves the built web game (build/web, from scripts/build-web.sh) on http://127.0.0.1:8000/.
# PORT and BUILD override the port and the build root.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"
PORT="${PORT:-8000}"

[[ -f "$SITE/index.html" && -f "$SITE/romika_web.wasm" ]] ||
  die "$SITE has no built game; run scripts/build-web.sh (make web) first"
need python3

echo "Romika: http://127.0.0.1:$PORT/  (Ctrl+C stops the server)"
# A plain static server, local only: 127.0.0.1 counts as a secure context, so the service
# worker runs and the game can be installed and played offline. .wasm as application/wasm so
# that the browser can compile it while it downloads; the manifest and the font by their
# registered types. "no-cache" lets the browser keep files but ask each time, so that the
# worker's copy of a build is checked rather than fetched again.
exec python3 - "$SITE" "$PORT" <<'PY'
import functools, http.server, sys

site, port = sys.argv[1], int(sys.argv[2])

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".ttf": "font/ttf",
        ".woff2": "font/woff2",
        ".webmanifest": "application/manifest+json",
        ".png": "image/png",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
