# shellcheck shell=bash
# Shared by the scripts that build SDL2, FreeType and SDL2_ttf as static libraries from
# Debian's own source packages (build-web-deps.sh for wasm, build-windows-deps.sh for
# 64-bit Windows): messages, the cache lock, steps with logs and stamps, the private
# deb-src list, the download and the unpacking.
#
# The sourcing script sets, before sourcing:
#   DEPS_NAME                                    what its messages start with ("web-deps")
#   SDL2_VERSION FREETYPE_VERSION TTF_VERSION    the upstream versions to build
#   ROOT KEY PREFIX WORK DONE_STAMP              cache root, cache key, install prefix, work
#                                                dir and the stamp of a finished prefix
# and then calls deps_answer_early with its arguments, and deps_lock before its first step.

say() { echo "$DEPS_NAME: $*" >&2; }
die() {
  say "error: $*"
  exit 1
}

fmt_secs() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

need_cmd() { command -v "$1" >/dev/null 2>&1 || die "$1 not found (install the '$2' package: scripts/setup.sh --all)"; }

# --print-prefix: prints where the prefix is (or would be) and ends the script, as does a
# prefix already finished; anything else but no argument at all is a usage error.
deps_answer_early() {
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
}

# Takes the cache lock (a second build of the same key waits for the first); prints the
# prefix and exits when the prefix turns out to be finished meanwhile.
deps_lock() {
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
}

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

# lib_begin N NAME VERSION / lib_end NAME: one library's heading and its time this run.
declare -A LIB_SECS=()
lib_begin() {
  LIB_START=$SECONDS
  say "library $1 of 3: $2 $3"
}
lib_end() {
  LIB_SECS[$1]=$((SECONDS - LIB_START))
  say "  $1 took $(fmt_secs "${LIB_SECS[$1]}") this run"
}

if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
else
  SUDO=(sudo)
fi

# dpkg-source unpacks the source packages and applies Debian's patches.
need_dpkg_source() {
  command -v dpkg-source >/dev/null 2>&1 && return 0
  say "installing dpkg-dev (for dpkg-source)"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends dpkg-dev >&2 ||
    { "${SUDO[@]}" apt-get update -qq >&2 &&
      "${SUDO[@]}" apt-get install -y -qq --no-install-recommends dpkg-dev >&2; } ||
    die "could not install dpkg-dev"
}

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
  cd "$APT_DIR" || return 1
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

# prepare_sources "what the FreeType step does" COMMAND...: the list, the download and the
# three unpacked trees under src/ (sdl2, freetype, sdl2-ttf); COMMAND unpacks FreeType.
prepare_sources() {
  local freetype_what="$1"
  shift
  say "preparing sources"
  rm -f "$APT_DIR/versions.new"
  run_step 00-source-list "write private deb-src list" write_source_list
  run_step 01-apt-update "apt-get update (private lists)" apt_update
  run_step 02-apt-source "download source packages" download_sources
  run_step 03-unpack-sdl2 "unpack libsdl2" unpack libsdl2 sdl2
  run_step 04-unpack-freetype "$freetype_what" "$@"
  run_step 05-unpack-ttf "unpack libsdl2-ttf" unpack libsdl2-ttf sdl2-ttf
}

# build_media_libraries: SDL2, FreeType and SDL2_ttf, in that order, each configured, built
# and installed into PREFIX as steps of its own, from the unpacked sources, with the calling
# script's CONFIGURE_CMD and MAKE_CMD (the toolchain's cmake and make, as arrays), its
# COMMON_CMAKE arguments and each library's SDL_OPTIONS, FREETYPE_OPTIONS and TTF_OPTIONS.
# SDL2_ttf is given the other two outright: the toolchains' searches do not look in PREFIX.
build_media_libraries() {
  _configure() {
    local name="$1"
    shift
    rm -rf "$WORK/build/$name"
    "${CONFIGURE_CMD[@]}" -S "$WORK/src/$name" -B "$WORK/build/$name" "${COMMON_CMAKE[@]}" "$@"
  }
  _build() { "${MAKE_CMD[@]}" -C "$WORK/build/$1" -j"$JOBS"; }
  _install() { "${MAKE_CMD[@]}" -C "$WORK/build/$1" install; }

  lib_begin 1 SDL2 "$SDL2_VERSION"
  run_step 10-sdl2-configure "SDL2 configure (the slow part)" _configure sdl2 "${SDL_OPTIONS[@]}"
  run_step 11-sdl2-build "SDL2 build" _build sdl2
  run_step 12-sdl2-install "SDL2 install" _install sdl2
  lib_end SDL2

  lib_begin 2 FreeType "$FREETYPE_VERSION"
  run_step 20-freetype-configure "FreeType configure" _configure freetype "${FREETYPE_OPTIONS[@]}"
  run_step 21-freetype-build "FreeType build" _build freetype
  run_step 22-freetype-install "FreeType install" _install freetype
  lib_end FreeType

  lib_begin 3 SDL2_ttf "$TTF_VERSION"
  run_step 30-ttf-configure "SDL2_ttf configure" _configure sdl2-ttf "${TTF_OPTIONS[@]}" \
    "-DSDL2_DIR=$PREFIX/lib/cmake/SDL2" \
    "-DFREETYPE_LIBRARY=$PREFIX/lib/libfreetype.a" \
    "-DFREETYPE_INCLUDE_DIRS=$PREFIX/include/freetype2"
  run_step 31-ttf-build "SDL2_ttf build" _build sdl2-ttf
  run_step 32-ttf-install "SDL2_ttf install" _install sdl2-ttf
  lib_end SDL2_ttf
}

# check_installed FILE...: every file is under the prefix, or the script stops naming those
# that are not.
check_installed() {
  say "checking the installed layout"
  local missing=() f
  for f in "$@"; do
    [[ -f "$PREFIX/$f" ]] || missing+=("$f")
  done
  ((${#missing[@]} == 0)) || die "install is missing: ${missing[*]} (under $PREFIX)"
}

# seal: marks the prefix finished and points ROOT/current at it. Trees and apt indexes are
# no longer needed; logs and the downloaded packages stay, so a rebuild (after the prefix is
# deleted) starts from the download.
seal() {
  ln -sfn "$KEY" "$ROOT/current"
  rm -rf "$WORK/src" "$WORK/build" "$APT_DIR/lists" "$APT_DIR/cache"
  find "$WORK/stamps" -type f ! -name 02-apt-source -delete
  touch "$DONE_STAMP"
  say "done: $PREFIX (also $ROOT/current)"
  echo "$PREFIX"
}
