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
  # The window's icon is drawn from the SVG at build time.
  librsvg2-bin
  # The window tests: a window manager with title bars that keeps windows out of a panel's
  # strut, and xrdb for a 192-dpi desktop (Xft.dpi).
  openbox x11-xserver-utils
  # The whole-program fault tests kill the program at chosen system calls; the number tests
  # run under a locale that writes a decimal comma (made below).
  strace locales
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
  want+=(emscripten chromium clang libclang-rt-14-dev valgrind dpkg-dev)
  # The web build's font subsets (WOFF2 for the page), wasm-opt, the app icons and the
  # research note's page.
  want+=(python3-fonttools python3-brotli binaryen librsvg2-bin python3-markdown)
  # The browser tests' other engines: Firefox ESR (driven over WebDriver BiDi) and WebKitGTK
  # (its WebDriver and MiniBrowser, under Xvfb).
  want+=(firefox-esr webkit2gtk-driver)
  # The Debian package's checkers, its manual page's formatter, and the fonts it uses.
  want+=(lintian desktop-file-utils appstream man-db fonts-nanum)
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

if [[ $(id -u) -eq 0 ]]; then
  as_root=()
else
  as_root=(sudo)
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A German locale, whose C library writes numbers with a decimal comma: the JSON number test
# runs under it (tests/web_json_test.cpp). Added to the system's list, so that a later
# locale-gen keeps it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: making the locale de_DE.UTF-8"
  if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    "${as_root[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen >/dev/null
fi
