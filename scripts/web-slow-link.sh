#!/usr/bin/env bash
# The web build's first menu on a slow link (1.6 Mbit/s down, 150 ms latency) in headless
# Chromium, against the reference: the site as it was at commit 9268e21, before the download
# was cut down (fonts subset, no preload, built for size). The new site must reach its first
# menu in at most 40% of the reference's time (tests/web-e2e/slow-link.mjs).
#
#   scripts/web-slow-link.sh [--build] [loads]     loads per site, default 3
#
# The site measured is $BUILD/web as it is (BUILD as in the Makefile, default build); it is
# rebuilt only with --build. The reference is built once, in a git worktree of that commit
# under ~/.cache/romika-web-reference/<commit> (ROMIKA_WEB_REFERENCE_CACHE overrides the
# folder), with that commit's own scripts; its site stays there for later runs, the worktree
# is removed again. Exit status 0 when the limit holds, 1 when it is missed, 2 when it cannot
# measure.
set -euo pipefail

# shellcheck source=web-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/web-common.sh"

REFERENCE_COMMIT=9268e21

need_browser_tools web-slow-link 2
use_site "$@"
loads="${ARGS[0]:-3}"
[[ "$loads" =~ ^[1-9][0-9]*$ ]] || { say "'$loads' is not a number of loads"; exit 2; }

# ---- The reference site, built once ------------------------------------------------------
commit="$(git -C "$ROOT" rev-parse --verify --quiet "$REFERENCE_COMMIT^{commit}")" ||
  { say "commit $REFERENCE_COMMIT is not in this repository"; exit 2; }
cache="${ROMIKA_WEB_REFERENCE_CACHE:-${HOME:?HOME is not set}/.cache/romika-web-reference}/${commit:0:12}"
reference="$cache/web"
if [[ ! -f "$cache/.complete" ]]; then
  say "building the reference site of $REFERENCE_COMMIT in $cache (once; several minutes the first time)"
  mkdir -p "$cache"
  exec 9>"$cache.lock"
  flock 9
  if [[ ! -f "$cache/.complete" ]]; then
    tree="$cache/tree"
    if [[ -e "$tree" ]]; then
      git -C "$ROOT" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
      git -C "$ROOT" worktree prune
    fi
    git -C "$ROOT" worktree add --detach "$tree" "$commit" >&2 || exit 2
    status=0
    BUILD="$cache/build" bash "$tree/scripts/build-web.sh" >"$cache/build.log" 2>&1 || status=$?
    if ((status == 0)); then
      rm -rf "$reference"
      cp -r "$cache/build/web" "$reference"
    fi
    git -C "$ROOT" worktree remove --force "$tree" && git -C "$ROOT" worktree prune
    rm -rf "$cache/build"
    if ((status != 0)); then
      tail -n 20 "$cache/build.log" >&2
      say "the reference site did not build (log: $cache/build.log)"
      exit 2
    fi
    touch "$cache/.complete"
  fi
  exec 9>&-
fi

install_e2e_runner web-slow-link || exit 2

export ROMIKA_WEB_SITE="$SITE" ROMIKA_WEB_REFERENCE_SITE="$reference"
cd "$E2E"
exec node slow-link.mjs "$loads"
