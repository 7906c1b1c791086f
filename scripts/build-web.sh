#!/usr/bin/env bash
# Builds the web game with Debian's emscripten and assembles the site in build/web/:
# index.html, storage.js, app.js, style.css, the emscripten output romika_web.js and
# romika_web.wasm (with the game's built-in font cut to the shown characters), the page's font
# romika-hangul.woff2 (cut likewise), the fonts' OFL.txt, the app manifest romika.webmanifest
# with its icons (drawn from packaging/romika.svg) and the service worker sw.js that keeps it
# all offline.
# The build fails when a shown character has no glyph in a font (tools/web_fonts.py check).
#
#   scripts/build-web.sh          configure, build, assemble
#
# BUILD (default build) is the build root, as in the Makefile; the cmake tree is
# $BUILD/web-cmake. ROMIKA_WEB_OPT (-Oz), ROMIKA_WEB_LTO (ON) and ROMIKA_WEB_PRELOAD_FONT
# (OFF) choose the optimisation, link-time optimisation and a preloaded game font; JOBS how
# many compilers run at once (default: every core). Prints the sizes of what the page loads
# at the end.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"
CMAKE_DIR="$BUILD/web-cmake"

for tool in emcmake emmake cmake rsvg-convert convert gzip sha256sum; do
  need "$tool" "install the web build's packages: scripts/setup.sh --all"
done
PYTHON="$(font_python build-web)"

# emcc's JavaScript optimiser needs node's acorn, which Debian keeps where node does not look.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# SDL2, FreeType and SDL2_ttf for wasm: built once, then cached; prints the prefix.
DEPS="$(bash "$ROOT/scripts/build-web-deps.sh")"
[[ -f "$DEPS/lib/libSDL2.a" ]] || { say "no wasm libraries under $DEPS"; exit 1; }

# Configured every time (quick once the tree exists), so that a tree configured by an older
# script takes today's settings.
say "configuring $CMAKE_DIR"
emcmake cmake -S "$ROOT" -B "$CMAKE_DIR" -DCMAKE_BUILD_TYPE=Release \
  -DROMIKA_BUILD_TESTS=OFF "-DROMIKA_WEB_DEPS=$DEPS" "-DROMIKA_WEB_PYTHON=$PYTHON" \
  "-DROMIKA_WEB_OPT=${ROMIKA_WEB_OPT:--Oz}" "-DROMIKA_WEB_LTO=${ROMIKA_WEB_LTO:-ON}" \
  "-DROMIKA_WEB_PRELOAD_FONT=${ROMIKA_WEB_PRELOAD_FONT:-OFF}" >&2
say "building romika_web (fonts cut and checked first)"
emmake cmake --build "$CMAKE_DIR" --target romika_web -j "$JOBS" >&2

# Assembled afresh: the worker keeps every file of the site, so nothing of an older build
# may linger in it.
say "assembling $SITE"
rm -rf "$SITE"
mkdir -p "$SITE"
# records.js and records.css: the records view, for the page's records dialog.
for f in index.html storage.js app.js style.css records.js records.css; do
  install -m 0644 "$ROOT/web/$f" "$SITE/$f"
done
install -m 0644 "$ROOT/RESEARCH_BASIS.md" "$SITE/RESEARCH_BASIS.md"
# The research note as a page a phone shows in large type, linked from the page's guide.
# Debian's own Python, which has the python3-markdown package (another python3 may come first
# on PATH).
/usr/bin/python3 "$ROOT/tools/research_note_html.py" "$ROOT/RESEARCH_BASIS.md" "$SITE/RESEARCH_BASIS.html"
install -m 0644 "$CMAKE_DIR/web-fonts/romika-hangul.woff2" "$SITE/romika-hangul.woff2"
outputs=(romika_web.js romika_web.wasm)
fonts="NanumSquareRound (romika-hangul.woff2) and NanumSquare (built into romika_web.wasm)"
if [[ "${ROMIKA_WEB_PRELOAD_FONT:-OFF}" != OFF ]]; then
  outputs+=(romika_web.data)
  fonts="NanumSquareRound (romika-hangul.woff2), NanumSquare (built into romika_web.wasm) and NanumBarunGothic (romika_web.data)"
fi
{
  echo "The fonts of this site are modified versions (subsets, renamed as the licence below"
  echo "asks) of $fonts, under the SIL Open Font License 1.1:"
  echo
  cat "$ROOT/assets/fonts/OFL.txt"
} >"$SITE/OFL.txt"
for f in "${outputs[@]}"; do
  [[ -f "$CMAKE_DIR/web/$f" ]] || { say "missing build output $f"; exit 1; }
  install -m 0644 "$CMAKE_DIR/web/$f" "$SITE/$f"
done

say "app icons and manifest"
icon="$ROOT/packaging/romika.svg"
rsvg-convert -w 192 -h 192 "$icon" -o "$SITE/icon-192.png"
rsvg-convert -w 512 -h 512 "$icon" -o "$SITE/icon-512.png"
# Maskable: the launcher crops to its own shape, keeping the middle 80 %; the picture sits in
# it on the page's background colour. No time stamps, so that an unchanged build keeps its
# version.
background="$(sed -n 's/^ *--background: *\(#[0-9a-fA-F]\{6\}\);.*/\1/p' "$ROOT/web/style.css")"
[[ -n "$background" ]] || { say "no --background colour in web/style.css"; exit 1; }
rsvg-convert -w 360 -h 360 "$icon" |
  convert - -background "$background" -gravity center -extent 512x512 -strip \
    -define png:exclude-chunks=date,time "$SITE/icon-maskable-512.png"
"$PYTHON" "$ROOT/tools/web_site.py" manifest "$ROOT/web/romika.webmanifest" \
  "$ROOT/web/style.css" "$SITE/romika.webmanifest"

version="$("$PYTHON" "$ROOT/tools/web_site.py" worker "$SITE" "$ROOT/web/sw.js")"
say "service worker for build $version"

# What the page loads, raw and gzipped (as a server compressing with gzip -9 would send it;
# the WOFF2 and PNG files are compressed already).
{
  printf '%-24s %10s %10s\n' file raw gzip
  total_raw=0 total_gz=0 code_gz=0
  while IFS= read -r f; do
    raw=$(stat -c %s "$SITE/$f")
    gz=$(gzip -9 -c "$SITE/$f" | wc -c)
    printf '%-24s %10d %10d\n' "$f" "$raw" "$gz"
    total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz))
    case "$f" in romika_web.js | romika_web.wasm) code_gz=$((code_gz + gz)) ;; esac
  done < <(cd "$SITE" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  printf '%-24s %10d %10d\n' total "$total_raw" "$total_gz"
  printf '%-24s %10s %10d\n' ".wasm + .js" "" "$code_gz"
} >&2
say "done: $SITE"
