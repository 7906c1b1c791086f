#!/usr/bin/env bash
# Builds the web game with Debian's emscripten and assembles the site in build/web/:
# index.html, app.js, style.css and the emscripten output romika_web.js, romika_web.wasm and
# romika_web.data (the preloaded font), the page's own font NotoSansKR-VF.ttf and the fonts' OFL.txt.
#
#   scripts/build-web.sh          configure if needed, build, assemble
#
# BUILD (default build) is the build root, as in the Makefile; the cmake tree is
# $BUILD/web-cmake. Prints the sizes of what the page loads at the end.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"
CMAKE_DIR="$BUILD/web-cmake"
JOBS="$(nproc 2>/dev/null || echo 2)"

say() { echo "build-web: $*" >&2; }
for tool in emcmake emmake cmake; do
  command -v "$tool" >/dev/null 2>&1 ||
    { say "$tool not found (install Debian's emscripten and cmake: scripts/setup.sh --all)"; exit 1; }
done

# emcc's JavaScript optimiser needs node's acorn, which Debian keeps where node does not look.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# SDL2, FreeType and SDL2_ttf for wasm: built once, then cached; prints the prefix.
DEPS="$(bash "$ROOT/scripts/build-web-deps.sh")"
[[ -f "$DEPS/lib/libSDL2.a" ]] || { say "no wasm libraries under $DEPS"; exit 1; }

if [[ ! -f "$CMAKE_DIR/CMakeCache.txt" ]] ||
  ! grep -q "^ROMIKA_WEB_DEPS:PATH=$DEPS\$" "$CMAKE_DIR/CMakeCache.txt"; then
  say "configuring $CMAKE_DIR"
  emcmake cmake -S "$ROOT" -B "$CMAKE_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DROMIKA_BUILD_TESTS=OFF "-DROMIKA_WEB_DEPS=$DEPS" >&2
fi
say "building romika_web"
emmake cmake --build "$CMAKE_DIR" --target romika_web -j "$JOBS" >&2

say "assembling $SITE"
mkdir -p "$SITE"
for f in index.html app.js style.css; do
  install -m 0644 "$ROOT/web/$f" "$SITE/$f"
done
install -m 0644 "$ROOT/assets/fonts/OFL.txt" "$SITE/OFL.txt"
install -m 0644 "$ROOT/RESEARCH_BASIS.md" "$SITE/RESEARCH_BASIS.md"
# The research note as a page a phone shows in large type, linked from the page's guide.
# Debian's own Python, which has the python3-markdown package (another python3 may come first
# on PATH).
/usr/bin/python3 "$ROOT/tools/research_note_html.py" "$ROOT/RESEARCH_BASIS.md" "$SITE/RESEARCH_BASIS.html"
install -m 0644 "$ROOT/assets/fonts/NotoSansKR-VF.ttf" "$SITE/NotoSansKR-VF.ttf"
for f in romika_web.js romika_web.wasm romika_web.data; do
  [[ -f "$CMAKE_DIR/web/$f" ]] || { say "missing build output $f"; exit 1; }
  install -m 0644 "$CMAKE_DIR/web/$f" "$SITE/$f"
done

# What the page loads, raw and gzipped (as a server compressing with gzip -9 would send it).
{
  printf '%-22s %10s %10s\n' file raw gzip
  total_raw=0 total_gz=0 code_gz=0
  for f in index.html app.js style.css NotoSansKR-VF.ttf romika_web.js romika_web.wasm romika_web.data; do
    raw=$(stat -c %s "$SITE/$f")
    gz=$(gzip -9 -c "$SITE/$f" | wc -c)
    printf '%-22s %10d %10d\n' "$f" "$raw" "$gz"
    total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz))
    case "$f" in romika_web.js | romika_web.wasm) code_gz=$((code_gz + gz)) ;; esac
  done
  printf '%-22s %10d %10d\n' total "$total_raw" "$total_gz"
  printf '%-22s %10s %10d\n' ".wasm + .js" "" "$code_gz"
} >&2
say "done: $SITE"
