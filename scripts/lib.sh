# shellcheck shell=bash
# Sourced by every script: where the tree and the build root are, how many compilers run at
# once, one way to speak and to fail, and the configure-and-build of a build tree with its log.
#
#   ROOT    the tree
#   BUILD   the build root (default build, as in the Makefile), absolute
#   JOBS    compilers at once (default: every core)
#   say MESSAGE...        one line on stderr, headed by the script's name (SCRIPT)
#   die MESSAGE...        the same, then exit 1
#   need COMMAND HINT     exit 1 with the hint when COMMAND is not on PATH
#   build_tree DIR CONFIGURE-ARGUMENTS... [--targets TARGET...]
#                         configures DIR (from the tree, unless -S names another source) and
#                         builds the targets (everything when none), the output kept in
#                         DIR/build.log; on failure its end, one line, and exit 1.
#                         ROMIKA_CMAKE_ARGS adds configure arguments.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
SCRIPT="${SCRIPT:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}"

say() { echo "$SCRIPT: $*" >&2; }
die() {
  say "$*"
  exit 1
}
need() { command -v "$1" >/dev/null 2>&1 || die "$1 not found (${2:-scripts/setup.sh --all installs it})"; }

build_tree() {
  local dir="$1"
  shift
  local -a configure=() targets=()
  while (($#)); do
    if [[ "$1" == --targets ]]; then
      shift
      targets=("$@")
      break
    fi
    configure+=("$1")
    shift
  done
  [[ " ${configure[*]} " == *" -S "* ]] || configure=(-S "$ROOT" "${configure[@]}")
  local -a build=(cmake --build "$dir" -j "$JOBS")
  ((${#targets[@]} == 0)) || build+=(--target "${targets[@]}")
  mkdir -p "$dir"
  # shellcheck disable=SC2086 # ROMIKA_CMAKE_ARGS is a list of words
  if ! { cmake "${configure[@]}" -B "$dir" ${ROMIKA_CMAKE_ARGS:-} && "${build[@]}"; } \
    >"$dir/build.log" 2>&1; then
    tail -n 40 "$dir/build.log" >&2
    die "the build failed (log: $dir/build.log)"
  fi
}

# build_reference CACHE COMMIT KEPT COMMAND...
#                       the tree as it was at COMMIT, built once for comparisons: COMMAND runs
#                       in a git worktree of COMMIT under CACHE/<commit>, with TREE (the
#                       worktree), OUT (a build folder) and KEEP (an empty folder to fill with
#                       what is kept) set, and that commit's own scripts; CACHE/<commit>/KEPT
#                       stays for later runs, the worktree and OUT are removed again. Sets
#                       REFERENCE to the kept folder; returns 2 when it cannot build it.
build_reference() {
  local root="$1" ref="$2" kept="$3"
  shift 3
  local commit
  commit="$(git -C "$ROOT" rev-parse --verify --quiet "$ref^{commit}")" ||
    { say "commit $ref is not in this repository"; return 2; }
  local cache="$root/${commit:0:12}"
  REFERENCE="$cache/$kept"
  [[ -f "$cache/.complete" ]] && return 0
  say "building the reference of $ref in $cache (once; minutes the first time)"
  mkdir -p "$cache"
  (
    exec 9>"$cache.lock"
    flock 9
    [[ -f "$cache/.complete" ]] && exit 0
    local tree="$cache/tree"
    if [[ -e "$tree" ]]; then
      git -C "$ROOT" worktree remove --force "$tree" 2>/dev/null || rm -rf "$tree"
      git -C "$ROOT" worktree prune
    fi
    git -C "$ROOT" worktree add --detach "$tree" "$commit" >&2 || exit 2
    rm -rf "$cache/build" "$cache/keep"
    mkdir -p "$cache/build" "$cache/keep"
    local status=0
    (export TREE="$tree" OUT="$cache/build" KEEP="$cache/keep" && cd "$tree" && "$@") \
      >"$cache/build.log" 2>&1 || status=$?
    if ((status == 0)); then
      rm -rf "${cache:?}/$kept"
      mv "$cache/keep" "$cache/$kept"
    fi
    git -C "$ROOT" worktree remove --force "$tree" && git -C "$ROOT" worktree prune
    rm -rf "$cache/build" "$cache/keep"
    if ((status != 0)); then
      tail -n 20 "$cache/build.log" >&2
      say "the reference did not build (log: $cache/build.log)"
      exit 2
    fi
    touch "$cache/.complete"
  ) || return 2
}
