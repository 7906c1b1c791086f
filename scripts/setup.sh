#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing.
# Safe to run again; as root it calls apt-get directly, otherwise through sudo.
#   scripts/setup.sh            the desktop build and its tests
#   scripts/setup.sh --windows  ... and the Windows build (cross compiler, Wine, NSIS)
#   scripts/setup.sh --all      everything: also the web build, sanitizers, fuzzing
set -euo pipefail

want=(
  cmake g++ make pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils python3
)
# The Windows build: MinGW-w64 (posix threads), Wine to run its tests, NSIS and zip for its
# packages; its libraries are built from Debian's source packages (dpkg-source), its icon from
# the SVG (rsvg-convert, then ImageMagick).
windows=(g++-mingw-w64-x86-64-posix wine nsis zip unzip dpkg-dev librsvg2-bin)
if [[ "${1:-}" == "--windows" ]]; then
  want+=("${windows[@]}")
elif [[ "${1:-}" == "--all" ]]; then
  want+=("${windows[@]}")
  # The web build, the browser tests, sanitizers, fuzzing and memory checks.
  want+=(emscripten chromium clang libclang-rt-14-dev valgrind dpkg-dev strace)
  # The web build's font subsets (WOFF2 for the page), wasm-opt, the app icons and the
  # research note's page.
  want+=(python3-fonttools python3-brotli binaryen librsvg2-bin python3-markdown)
  # Node.js may come from elsewhere than Debian; only a missing one is installed.
  command -v node >/dev/null 2>&1 || want+=(nodejs)
  command -v npm >/dev/null 2>&1 || want+=(npm)
fi

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  apt=(apt-get)
else
  apt=(sudo apt-get)
fi
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
