#!/usr/bin/env bash
# Builds SDL2, FreeType and SDL2_ttf as static libraries for 64-bit Windows
# (x86_64-w64-mingw32) from Debian's own source packages, with Debian's MinGW-w64 compilers
# through cmake/mingw-w64.cmake: Debian packages none of them for MinGW. SDL keeps only what
# the game uses (a window surface drawn in software, events, timers, threads, files and the
# program's folder); no audio, input devices, sensors, power, OpenGL, Vulkan, Direct3D or
# 2D renderer. The result is cached outside the work tree, keyed by the three versions and a
# hash of the options, the toolchain file and the compiler, so that later builds and CI runs
# on the same machine reuse it.
#
#   scripts/build-windows-deps.sh                 build if needed; prints the prefix on stdout
#   scripts/build-windows-deps.sh --print-prefix  only print where the prefix is (or would be)
#
# Progress goes to stderr, so `prefix=$(scripts/build-windows-deps.sh)` works. Every step keeps
# its full log under the work dir; a finished step leaves a stamp and is skipped next time.
# ROMIKA_WINDOWS_DEPS overrides the cache root (default ~/.cache/romika-windows-deps);
# JOBS the number of compilers run at once (default: every core).
set -euo pipefail

SDL2_VERSION=2.26.5
FREETYPE_VERSION=2.12.1
TTF_VERSION=2.20.1
OPT_FLAGS="-O2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
TOOLCHAIN="$HERE/../cmake/mingw-w64.cmake"
CC_NAME=x86_64-w64-mingw32-gcc-posix

# What SDL is built with. The video subsystem needs loadso on Windows (IME, DPI functions);
# events need video; haptic would need the joystick.
SDL_OPTIONS=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_VIDEO=ON -DSDL_EVENTS=ON -DSDL_TIMERS=ON -DSDL_THREADS=ON -DSDL_LOADSO=ON
  -DSDL_FILE=ON -DSDL_FILESYSTEM=ON -DSDL_ATOMIC=ON -DSDL_CPUINFO=ON
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_RENDER=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DIRECTX=OFF -DSDL_XINPUT=OFF
  -DSDL_WASAPI=OFF -DSDL_RENDER_D3D=OFF -DSDL_CCACHE=OFF
)
FREETYPE_OPTIONS=(
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
)
TTF_OPTIONS=(-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF)

# A change of options, toolchain file or compiler makes a new prefix; the old one stays
# until its cache root is cleared.
config_hash() {
  {
    printf '%s\n' "$OPT_FLAGS" "${SDL_OPTIONS[@]}" "${FREETYPE_OPTIONS[@]}" "${TTF_OPTIONS[@]}"
    cat "$TOOLCHAIN"
    "$CC_NAME" --version 2>/dev/null | head -n1
  } | sha256sum | cut -c1-10
}
KEY="sdl2-${SDL2_VERSION}_ft-${FREETYPE_VERSION}_ttf-${TTF_VERSION}_${OPT_FLAGS//[^A-Za-z0-9]/}_$(config_hash)"
ROOT="${ROMIKA_WINDOWS_DEPS:-${HOME:?HOME is not set}/.cache/romika-windows-deps}"
PREFIX="$ROOT/$KEY"
WORK="$ROOT/work/$KEY"
DONE_STAMP="$PREFIX/.romika-windows-deps-complete"

DEPS_NAME=windows-deps
# shellcheck source=scripts/deb-sources.sh
source "$HERE/deb-sources.sh"
deps_answer_early "$@"

deps_lock

JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

need_cmd "$CC_NAME" gcc-mingw-w64-x86-64-posix
need_cmd x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need_cmd x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
need_cmd cmake cmake
need_cmd apt-get apt
need_dpkg_source

say "cache: $PREFIX"
say "work dir: $WORK"
prepare_sources "unpack freetype" unpack freetype freetype

# --- Builds --------------------------------------------------------------------------------
COMMON_CMAKE=(
  "-DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN"
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_C_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELEASE=$OPT_FLAGS -DNDEBUG"
  "-DCMAKE_INSTALL_PREFIX=$PREFIX"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  # The prefix joins the sysroot, so that each library finds the ones installed before it.
  "-DCMAKE_FIND_ROOT_PATH=$PREFIX"
)

CONFIGURE_CMD=(cmake)
MAKE_CMD=(make)
build_media_libraries

# --- Check and seal ------------------------------------------------------------------------
check_installed include/SDL2/SDL.h include/SDL2/SDL_ttf.h include/freetype2/ft2build.h \
  lib/libSDL2.a lib/libfreetype.a lib/libSDL2_ttf.a lib/pkgconfig/sdl2.pc

{
  echo "# Static x86_64-w64-mingw32 builds of Debian's source packages."
  cat "$APT_DIR/versions"
  echo "compiler=$("$CC_NAME" --version | head -n1)"
  echo "flags=$OPT_FLAGS"
  echo "sdl2-options=${SDL_OPTIONS[*]}"
  echo "built=$(date -u +%Y-%m-%dT%H:%M:%SZ)"
} >"$PREFIX/romika-windows-deps.txt"

seal
