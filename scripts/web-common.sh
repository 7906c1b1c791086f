# shellcheck shell=bash
# Sourced by the web scripts, after lib.sh: where the built site is, what the browser checks
# need, and the measuring scripts' one option.
SCRIPT="${SCRIPT:-$(basename "${BASH_SOURCE[1]:-$0}" .sh)}"
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck disable=SC2034 # used by the scripts that source this
SITE="$BUILD/web"
E2E="$ROOT/tests/web-e2e"

# use_site "$@": the measuring scripts take the site as it is, or build it first with
# --build; sets ARGS to the arguments after it, and exits 2 when there is no site to measure.
use_site() {
  ARGS=("$@")
  if [[ "${1:-}" == --build ]]; then
    ARGS=("${@:2}")
    BUILD="$BUILD" bash "$ROOT/scripts/build-web.sh" || exit 2
  fi
  local f
  for f in index.html app.js romika_web.js romika_web.wasm; do
    [[ -f "$SITE/$f" ]] || { say "no built site in $SITE: build it with 'make web' (or pass --build)"; exit 2; }
  done
}

# need_browser_tools NAME STATUS: node, npm and Debian's chromium on PATH, or a line from NAME
# saying what is missing and exit STATUS.
need_browser_tools() {
  local tool
  for tool in node npm; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "$1: $tool not found (scripts/setup.sh --all)" >&2; exit "$2"; }
  done
  command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
    { echo "$1: chromium not found (scripts/setup.sh --all)" >&2; exit "$2"; }
}

# need_other_engines NAME STATUS: Firefox ESR, WebKitGTK's WebDriver with its MiniBrowser and
# Xvfb (which MiniBrowser needs), or a line from NAME saying what is missing and exit STATUS.
need_other_engines() {
  local tool
  for tool in firefox-esr WebKitWebDriver Xvfb; do
    command -v "$tool" >/dev/null 2>&1 ||
      { echo "$1: $tool not found (scripts/setup.sh --all)" >&2; exit "$2"; }
  done
  [[ -x /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser || -n "${MINIBROWSER:-}" ]] ||
    { echo "$1: WebKitGTK's MiniBrowser not found (scripts/setup.sh --all)" >&2; exit "$2"; }
}

# install_e2e_runner NAME: the browser checks' npm packages (playwright-core, puppeteer-core,
# selenium-webdriver) from the committed lock file, only when the lock file changed since the
# last install; never a browser download (puppeteer-core and selenium-webdriver fetch nothing
# by themselves; WebKitWebDriver is started by the tests, not found by selenium). Fails when
# npm does.
install_e2e_runner() {
  local stamp="$E2E/node_modules/.romika-lock"
  if [[ -f "$stamp" ]] && cmp -s "$E2E/package-lock.json" "$stamp"; then
    return 0
  fi
  echo "$1: installing the test runner (npm ci)" >&2
  (cd "$E2E" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) \
    >&2 || return 1
  cp "$E2E/package-lock.json" "$stamp"
}

# font_python NAME: prints a python3 that has fontTools and brotli (Debian's belong to the
# system's python3, which need not be the first on PATH), or a line from NAME saying what is
# missing and fails.
font_python() {
  local candidate
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c "import fontTools.subset, brotli" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  echo "$1: no python3 with fontTools and brotli (python3-fonttools, python3-brotli: scripts/setup.sh --all)" >&2
  return 1
}
