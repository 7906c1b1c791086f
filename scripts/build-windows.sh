#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows with Debian's MinGW-w64: romika.exe (static, no
# DLLs), its test programs (run under Wine by `ctest` in the build tree) and, unless told
# otherwise, the portable zip and the installer in build/windows/.
#
#   scripts/build-windows.sh               configure, build, package
#   scripts/build-windows.sh --no-package  configure and build only
#
# BUILD (default build) is the build root, as in the Makefile; the cmake tree is
# $BUILD/windows-build, the packages go to $BUILD/windows, and the Windows program tests
# compare with the Linux build in $BUILD/desktop. JOBS compilers at once (default: every core).
# The libraries come from scripts/build-windows-deps.sh (built once, cached).
set -euo pipefail

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CMAKE_DIR="$BUILD/windows-build"
OUT="$BUILD/windows"

package=1
case "${1:-}" in
  --no-package) package=0 ;;
  "") ;;
  *)
    echo "usage: $0 [--no-package]" >&2
    exit 2
    ;;
esac

tools=(cmake x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres rsvg-convert convert wine)
((package == 0)) || tools+=(zip makensis)
for tool in "${tools[@]}"; do
  need "$tool" "install the Windows build's packages: scripts/setup.sh --windows"
done

started=$SECONDS
DEPS="$(bash "$ROOT/scripts/build-windows-deps.sh")"
[[ -f "$DEPS/lib/libSDL2.a" ]] || { say "no Windows libraries under $DEPS"; exit 1; }

# Configured every time (quick once the tree exists), so that a tree configured by an older
# script takes today's settings (the preset's toolchain counts only when a tree is first made).
say "configuring $CMAKE_DIR"
cmake -S "$ROOT" --preset windows -B "$CMAKE_DIR" \
  "-DROMIKA_WINDOWS_DEPS=$DEPS" "-DROMIKA_WINDOWS_PACKAGE_DIR=$OUT" \
  "-DROMIKA_LINUX_BUILD_DIR=$BUILD/desktop" >&2
say "building romika.exe and the test programs"
cmake --build "$CMAKE_DIR" -j "$JOBS" >&2

if ((package == 1)); then
  say "packing the zip and the installer"
  cmake --build "$CMAKE_DIR" --target romika_windows_packages >&2
  for f in "$OUT"/*.zip "$OUT"/*-setup.exe; do
    [[ -f "$f" ]] && say "  $(du -k "$f" | cut -f1) KB  $f"
  done
fi
say "done in $((SECONDS - started)) s: $CMAKE_DIR/romika.exe"
