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

DEPS_NAME=web-deps
# shellcheck source=scripts/deb-sources.sh
source "$(dirname "${BASH_SOURCE[0]}")/deb-sources.sh"
deps_answer_early "$@"

deps_lock

JOBS="$(nproc 2>/dev/null || echo 2)"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

need_cmd emcmake emscripten
need_cmd emmake emscripten
need_cmd apt-get apt
need_dpkg_source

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
prepare_sources "unpack freetype, TrueType only" unpack_freetype

# --- Builds --------------------------------------------------------------------------------
COMMON_CMAKE=(
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_C_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_INSTALL_PREFIX=$PREFIX"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
)

CONFIGURE_CMD=(emcmake cmake)
MAKE_CMD=(emmake make)
SDL_OPTIONS=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF)
FREETYPE_OPTIONS=(-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
TTF_OPTIONS=(-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF)
build_media_libraries

# --- Check and seal ------------------------------------------------------------------------
check_installed include/SDL2/SDL.h include/SDL2/SDL_ttf.h include/freetype2/ft2build.h \
  lib/libSDL2.a lib/libfreetype.a lib/libSDL2_ttf.a

{
  echo "# Static wasm builds of Debian's source packages."
  cat "$APT_DIR/versions"
  echo "emscripten=$(emcc --version 2>/dev/null | head -n1 | grep -o '[0-9][0-9.]*[0-9]' | tail -n1)"
  echo "flags=$OPT_FLAGS"
  echo "built=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$PREFIX/romika-web-deps.txt"

seal
