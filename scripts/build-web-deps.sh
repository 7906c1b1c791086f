#!/usr/bin/env bash
# Builds SDL2, FreeType and SDL2_ttf as static wasm libraries from Debian's own source
# packages, because emscripten's ports cannot be used here (they download, and Debian's
# emscripten cache is frozen). Built for size (-Oz), FreeType with its TrueType driver only.
# The result is cached outside the work tree, keyed by the three upstream versions, the
# FreeType cut and the flags, so later builds and CI runs on the same machine reuse it.
#
#   scripts/build-web-deps.sh                 build if needed; prints the prefix on stdout
#   scripts/build-web-deps.sh --print-prefix  only print where the prefix is (or would be)
#
# Progress goes to stderr, so `prefix=$(scripts/build-web-deps.sh)` works. Every step keeps
# its full log under the work dir; a finished step leaves a stamp and is skipped next time.
# ROMIKA_WEB_DEPS overrides the cache root (default ~/.cache/romika-web-deps).
set -euo pipefail

SDL2_VERSION=2.26.5
FREETYPE_VERSION=2.12.1
TTF_VERSION=2.20.1
# For size: the libraries are most of the wasm file that a slow link has to bring.
OPT_FLAGS="-Oz"

# "-tt": FreeType with the TrueType driver only (unpack_freetype below); then the flags.
KEY="sdl2-${SDL2_VERSION}_ft-${FREETYPE_VERSION}-tt_ttf-${TTF_VERSION}_${OPT_FLAGS//[^A-Za-z0-9]/}"
ROOT="${ROMIKA_WEB_DEPS:-${HOME:?HOME is not set}/.cache/romika-web-deps}"
PREFIX="$ROOT/$KEY"
WORK="$ROOT/work/$KEY"
DONE_STAMP="$PREFIX/.romika-web-deps-complete"

case "${1:-}" in
  --print-prefix)
    echo "$PREFIX"
    exit 0
    ;;
  "") ;;
  *)
    echo "usage: $0 [--print-prefix]" >&2
    exit 2
    ;;
esac

if [[ -f "$DONE_STAMP" ]]; then
  echo "$PREFIX"
  exit 0
fi

say() { echo "web-deps: $*" >&2; }
die() {
  say "error: $*"
  exit 1
}

mkdir -p "$ROOT" "$WORK"/{logs,stamps,apt,src,build}
# Two builds at once would trample each other's trees; the second waits for the first.
exec 9>"$ROOT/$KEY.lock"
if ! flock -n 9; then
  say "another build of $KEY is running; waiting for it"
  flock 9
fi
if [[ -f "$DONE_STAMP" ]]; then
  echo "$PREFIX"
  exit 0
fi

# Install stamps mean nothing once the prefix they installed into has gone.
[[ -d "$PREFIX" ]] || rm -f "$WORK"/stamps/*-install

JOBS="$(nproc 2>/dev/null || echo 2)"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

fmt_secs() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

STEP_PID=""
# Each step runs in its own process group so that an interrupt also ends its compilers.
trap 'if [[ -n "$STEP_PID" ]]; then kill -- -"$STEP_PID" 2>/dev/null || true; fi; exit 130' INT TERM

# run_step ID "what it does" command...
# Runs the command with all output in logs/ID.log, printing a heartbeat while it runs.
# A stamp marks success; with the stamp present the step is skipped.
run_step() {
  local id="$1" what="$2"
  shift 2
  local stamp="$WORK/stamps/$id" log="$WORK/logs/$id.log"
  if [[ -f "$stamp" ]]; then
    say "  $what: done earlier, skipped"
    return 0
  fi
  say "  $what ... (log: $log)"
  local start=$SECONDS rc=0 beat=0
  set -m
  ("$@") >"$log" 2>&1 </dev/null &
  STEP_PID=$!
  set +m
  while kill -0 "$STEP_PID" 2>/dev/null; do
    sleep 1
    if ((++beat % 60 == 0)); then
      say "    still at '$what', $(fmt_secs $((SECONDS - start))) so far"
    fi
  done
  wait "$STEP_PID" || rc=$?
  STEP_PID=""
  if ((rc != 0)); then
    say "FAILED: step '$what' (exit $rc) after $(fmt_secs $((SECONDS - start))); last lines of $log:"
    tail -n 40 "$log" >&2
    exit 1
  fi
  say "    finished in $(fmt_secs $((SECONDS - start)))"
  touch "$stamp"
}

need_cmd() { command -v "$1" >/dev/null 2>&1 || die "$1 not found (install the '$2' package: scripts/setup.sh --all)"; }
need_cmd emcmake emscripten
need_cmd emmake emscripten
need_cmd apt-get apt

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
else
  SUDO=(sudo)
fi

# dpkg-source unpacks the source packages and applies Debian's patches.
if ! command -v dpkg-source >/dev/null 2>&1; then
  say "installing dpkg-dev (for dpkg-source)"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends dpkg-dev >&2 ||
    { "${SUDO[@]}" apt-get update -qq >&2 &&
      "${SUDO[@]}" apt-get install -y -qq --no-install-recommends dpkg-dev >&2; } ||
    die "could not install dpkg-dev"
fi

# --- Source packages -----------------------------------------------------------------------
# The machine's apt lists only binary packages. Rather than changing its configuration, a
# private deb-src list (same archives, suites and keys) with private state and cache dirs is
# handed to apt on the command line.
APT_DIR="$WORK/apt"
SYS_SOURCES=/etc/apt/sources.list.d/debian.sources
# apt picks the parser by file name: deb822 stanzas for .sources, one-line entries for .list.
if [[ -f "$SYS_SOURCES" ]]; then
  SRC_LIST="$APT_DIR/deb-src.sources"
else
  SRC_LIST="$APT_DIR/deb-src.list"
fi
APT_OPTS=(
  -o "Dir::Etc::sourcelist=$SRC_LIST"
  -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$APT_DIR/lists"
  -o "Dir::Cache=$APT_DIR/cache"
  -o "APT::Get::List-Cleanup=0"
)
# As root apt downloads as the _apt user, who cannot enter a private dir under /root.
if [[ $(id -u) -eq 0 ]]; then
  APT_OPTS+=(-o "APT::Sandbox::User=root")
fi

write_source_list() {
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  if [[ -f "$SYS_SOURCES" ]]; then
    # Each stanza of type deb becomes a deb-src stanza with the same URIs, Suites,
    # Components and Signed-By (continuation lines included, for an inline key).
    awk '
      function flush() {
        if (is_deb && !disabled && uris != "" && suites != "") {
          printf "Types: deb-src\nURIs: %s\nSuites: %s\n", uris, suites
          if (comps != "") printf "Components: %s\n", comps
          if (signed != "") printf "Signed-By:%s\n", signed
          printf "\n"
        }
        is_deb = 0; disabled = 0; uris = ""; suites = ""; comps = ""; signed = ""; field = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (field == "signed-by") signed = signed "\n" $0; next }
      {
        field = tolower($0); sub(/:.*/, "", field)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (field == "types") { n = split(value, t, /[ \t]+/); for (i = 1; i <= n; i++) if (t[i] == "deb") is_deb = 1 }
        else if (field == "enabled") { if (tolower(value) == "no") disabled = 1 }
        else if (field == "uris") uris = value
        else if (field == "suites") suites = value
        else if (field == "components") comps = value
        else if (field == "signed-by") signed = (value == "" ? "" : " " value)
      }
      END { flush() }
    ' "$SYS_SOURCES" >"$SRC_LIST"
  elif [[ -f /etc/apt/sources.list ]]; then
    # Older one-line format: "deb [opts] URI suite comps" becomes "deb-src ...".
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$SRC_LIST"
  fi
  [[ -s "$SRC_LIST" ]] || {
    echo "no deb entries found in $SYS_SOURCES or /etc/apt/sources.list"
    return 1
  }
  echo "private source list:"
  cat "$SRC_LIST"
}

apt_update() {
  apt-get "${APT_OPTS[@]}" update
}

# Newest Debian version of source package $1 whose upstream part is $2 (e.g. 2.12.1+dfsg-5).
source_version() {
  apt-cache "${APT_OPTS[@]}" showsrc --only-source "$1" 2>/dev/null |
    awk -v up="$2" '
      $1 == "Version:" {
        v = $2; u = v; sub(/^[0-9]+:/, "", u); sub(/-[^-]*$/, "", u); sub(/[+~]dfsg.*$/, "", u)
        if (u == up) print v
      }' |
    sort -u | {
      best=""
      while read -r v; do
        if [[ -z "$best" ]] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
      done
      echo "$best"
    }
}

download_sources() {
  cd "$APT_DIR"
  local pkg up ver
  for spec in "libsdl2 $SDL2_VERSION" "freetype $FREETYPE_VERSION" "libsdl2-ttf $TTF_VERSION"; do
    read -r pkg up <<<"$spec"
    ver="$(source_version "$pkg" "$up")"
    if [[ -z "$ver" ]]; then
      echo "no source of $pkg $up in the archive; it offers:"
      apt-cache "${APT_OPTS[@]}" showsrc --only-source "$pkg" | grep '^Version:' || true
      return 1
    fi
    echo "== $pkg $ver"
    apt-get "${APT_OPTS[@]}" source --download-only "$pkg=$ver"
    echo "$pkg=$ver" >>"$APT_DIR/versions.new"
  done
  mv "$APT_DIR/versions.new" "$APT_DIR/versions"
}

# unpack PKG DIRNAME: dpkg-source -x the downloaded .dsc of PKG into src/DIRNAME.
unpack() {
  local pkg="$1" dest="$WORK/src/$2" ver dsc
  ver="$(sed -n "s/^$pkg=//p" "$APT_DIR/versions")"
  dsc="$APT_DIR/${pkg}_${ver#*:}.dsc"
  [[ -f "$dsc" ]] || {
    echo "missing $dsc"
    return 1
  }
  rm -rf "$dest"
  # apt-get has already checked every file against the signed archive index.
  dpkg-source --no-check -x "$dsc" "$dest"
}

# The game opens TrueType fonts only, cut by the web build to unhinted subsets without
# bitmaps, colour layers or variations: FreeType keeps the TrueType driver, the sfnt tables and
# the two renderers SDL2_ttf asks for (smooth and mono), and none of the options those fonts
# never reach. Two thirds of FreeType's code leave the wasm file with the rest.
FREETYPE_MODULES=(tt_driver_class sfnt_module_class ft_smooth_renderer_class
  ft_raster1_renderer_class)
FREETYPE_OPTIONS_OFF=(
  TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING
  TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF TT_CONFIG_OPTION_COLOR_LAYERS
  TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_POSTSCRIPT_NAMES
  FT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_SVG
  FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_MAC_FONTS
  FT_CONFIG_OPTION_INCREMENTAL
)

unpack_freetype() {
  unpack freetype freetype
  local config="$WORK/src/freetype/include/freetype/config" class name
  {
    echo "/* The modules of the web build's FreeType (scripts/build-web-deps.sh). */"
    for class in "${FREETYPE_MODULES[@]}"; do
      case "$class" in
        *_driver_class) echo "FT_USE_MODULE( FT_Driver_ClassRec, $class )" ;;
        *_renderer_class) echo "FT_USE_MODULE( FT_Renderer_Class, $class )" ;;
        *) echo "FT_USE_MODULE( FT_Module_Class, $class )" ;;
      esac
    done
  } >"$config/ftmodule.h"
  for name in "${FREETYPE_OPTIONS_OFF[@]}"; do
    grep -q "^#define $name\b" "$config/ftoption.h" || {
      echo "ftoption.h has no '#define $name' to turn off"
      return 1
    }
    sed -i "s|^#define $name\b.*|/* $name: off in the web build */|" "$config/ftoption.h"
  done
  echo "ftmodule.h:"
  cat "$config/ftmodule.h"
}

say "cache: $PREFIX"
say "work dir: $WORK"
say "preparing sources"
rm -f "$APT_DIR/versions.new"
run_step 00-source-list "write private deb-src list" write_source_list
run_step 01-apt-update "apt-get update (private lists)" apt_update
run_step 02-apt-source "download source packages" download_sources
run_step 03-unpack-sdl2 "unpack libsdl2" unpack libsdl2 sdl2
run_step 04-unpack-freetype "unpack freetype, TrueType only" unpack_freetype
run_step 05-unpack-ttf "unpack libsdl2-ttf" unpack libsdl2-ttf sdl2-ttf

# --- Builds --------------------------------------------------------------------------------
COMMON_CMAKE=(
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_C_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_INSTALL_PREFIX=$PREFIX"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
)

# configure NAME extra-cmake-args...: a fresh emcmake configure of src/NAME into build/NAME.
configure() {
  local name="$1"
  shift
  rm -rf "$WORK/build/$name"
  emcmake cmake -S "$WORK/src/$name" -B "$WORK/build/$name" "${COMMON_CMAKE[@]}" "$@"
}
build() { emmake make -C "$WORK/build/$1" -j"$JOBS"; }
install_lib() { emmake make -C "$WORK/build/$1" install; }

declare -A LIB_SECS=()
lib_begin() {
  LIB_START=$SECONDS
  say "library $1 of 3: $2 $3"
}
lib_end() {
  LIB_SECS[$1]=$((SECONDS - LIB_START))
  say "  $1 took $(fmt_secs "${LIB_SECS[$1]}") this run"
}

lib_begin 1 SDL2 "$SDL2_VERSION"
run_step 10-sdl2-configure "SDL2 configure (the slow part, several minutes)" configure sdl2 \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
run_step 11-sdl2-build "SDL2 build" build sdl2
run_step 12-sdl2-install "SDL2 install" install_lib sdl2
lib_end SDL2

lib_begin 2 FreeType "$FREETYPE_VERSION"
run_step 20-freetype-configure "FreeType configure" configure freetype \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
run_step 21-freetype-build "FreeType build" build freetype
run_step 22-freetype-install "FreeType install" install_lib freetype
lib_end FreeType

lib_begin 3 SDL2_ttf "$TTF_VERSION"
# FindFreetype does not search the install prefix under the emscripten toolchain, so the
# library and headers are named outright.
run_step 30-ttf-configure "SDL2_ttf configure" configure sdl2-ttf \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  "-DSDL2_DIR=$PREFIX/lib/cmake/SDL2" \
  "-DFREETYPE_LIBRARY=$PREFIX/lib/libfreetype.a" \
  "-DFREETYPE_INCLUDE_DIRS=$PREFIX/include/freetype2"
run_step 31-ttf-build "SDL2_ttf build" build sdl2-ttf
run_step 32-ttf-install "SDL2_ttf install" install_lib sdl2-ttf
lib_end SDL2_ttf

# --- Check and seal ------------------------------------------------------------------------
say "checking the installed layout"
missing=()
for f in include/SDL2/SDL.h include/SDL2/SDL_ttf.h include/freetype2/ft2build.h \
  lib/libSDL2.a lib/libfreetype.a lib/libSDL2_ttf.a; do
  [[ -f "$PREFIX/$f" ]] || missing+=("$f")
done
((${#missing[@]} == 0)) || die "install is missing: ${missing[*]} (under $PREFIX)"

{
  echo "# Static wasm builds of Debian's source packages."
  cat "$APT_DIR/versions"
  echo "emscripten=$(emcc --version 2>/dev/null | head -n1 | grep -o '[0-9][0-9.]*[0-9]' | tail -n1)"
  echo "flags=$OPT_FLAGS"
  echo "built=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$PREFIX/romika-web-deps.txt"

ln -sfn "$KEY" "$ROOT/current"
# Trees and apt indexes are no longer needed; logs and the downloaded packages stay, so a
# rebuild (after the prefix is deleted) starts from the download.
rm -rf "$WORK/src" "$WORK/build" "$APT_DIR/lists" "$APT_DIR/cache"
find "$WORK/stamps" -type f ! -name 02-apt-source -delete
touch "$DONE_STAMP"
say "done: $PREFIX (also $ROOT/current)"
echo "$PREFIX"
