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
# worker runs and the game can be installed and played offline. It compresses as a real
# server would: gzip (level 9, each file once until it changes) for a browser that accepts
# it, except the WOFF2 font and the PNG icons, which are compressed already. .wasm as
# application/wasm so that the browser can compile it while it downloads; the manifest and
# the font by their registered types. "no-cache" lets the browser keep files but ask each
# time, so that the worker's copy of a build is checked rather than fetched again.
exec python3 - "$SITE" "$PORT" <<'PY'
import email.utils, functools, gzip, http.server, io, os, re, sys, threading

site, port = sys.argv[1], int(sys.argv[2])
STORED = {".woff2", ".png"}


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
    packed = {}
    lock = threading.Lock()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def gzipped(self, path, stat):
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self.lock:
            body = self.packed.get(key)
        if body is None:
            with open(path, "rb") as f:
                body = gzip.compress(f.read(), compresslevel=9, mtime=0)
            with self.lock:
                self.packed[key] = body
        return body

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or os.path.splitext(path)[1] in STORED:
            return super().send_head()
        stat = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(stat.st_mtime) <= email.utils.parsedate_to_datetime(since).timestamp():
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        if re.search(r"\bgzip\b", self.headers.get("Accept-Encoding", "")):
            body = self.gzipped(path, stat)
            encoding = "gzip"
        else:
            with open(path, "rb") as f:
                body = f.read()
            encoding = None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(stat.st_mtime))
        self.end_headers()
        return io.BytesIO(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
