#!/usr/bin/env bash
# Shared helpers for the whole-program tests: a private X server, a throw-away copy of the
# program, screenshots, pixel reads and a small pass/fail ledger.
#
# Sourced by the test scripts beside it; it runs nothing of its own.

# shellcheck disable=SC2034 # the variables set here are read by the scripts that source it
set -u

# ---- Layout of the 1440 x 900 screen --------------------------------------------------------

BG="248,249,252"      # BACKGROUND
ACCENT="196,123,6"    # focus ring
SUCCESS="51,120,79"   # feedback box after a correct key
ERROR="190,58,58"     # feedback box after a wrong key
KEYPAD=(1 2 3 4 5 6 7 8 9 '*' 0 '#')

# load_layout BUILD_DIR: the board's rectangles (PROMPT_RECT, CELL_RECTS, CELLS_BOTTOM, the
# lower edge of the last keypad row), SCREEN_W, SCREEN_H, the guide's line pitch with the
# packaged font (GUIDE_PITCH), and the session file's CSV_NAME and CSV_HEADER, as the program
# itself computes them (romika_layout).
load_layout() {
    load_layout_at "$1" 1440x900
}

# load_layout_at BUILD_DIR WxH [SCALE]: the same for a window of WxH pixels at a display scale
# (FONT_SIZES and LAYOUT_SCALE too).
load_layout_at() {
    local tool="$1/romika_layout" layout
    [[ -x "$tool" ]] || die "no $tool to read the board's layout from"
    layout=$("$tool" "$2" --scale "${3:-1}") || die "romika_layout failed"
    eval "$layout"
}

_cell_field() { local -a r; read -r -a r <<<"${CELL_RECTS[$1]}"; echo "${r[$2]}"; }
cell_x() { _cell_field "$1" 0; }
cell_y() { _cell_field "$1" 1; }
cell_cx() { echo $(($(cell_x "$1") + $(_cell_field "$1" 2) / 2)); }
cell_cy() { echo $(($(cell_y "$1") + $(_cell_field "$1" 3) / 2)); }

# Index of the key with label $1 in keypad order.
cell_of() {
    local i
    for i in "${!KEYPAD[@]}"; do
        if [[ "${KEYPAD[$i]}" == "$1" ]]; then
            echo "$i"
            return 0
        fi
    done
    return 1
}

BANNER_RULE="============================================================"
expected_banner() {
    printf '%s\n' "$BANNER_RULE" "로미카" "알려 준 번호를 숫자판에서 차례로 눌러 보세요." \
        "$BANNER_RULE" "현재 플랫폼: Linux"
}


# ---- Ledger ---------------------------------------------------------------------------------

FAILS=0
CHECKS=0
ART=""
WORK=""
STARTED_PIDS=()
GAME_PID=""
WIN=""

log() {
    printf '%s\n' "$*" >&2
    if [[ -n "$ART" ]]; then
        printf '%s\n' "$*" >>"$ART/log.txt"
    fi
}

pass() {
    CHECKS=$((CHECKS + 1))
    log "ok    $*"
}

fail() {
    CHECKS=$((CHECKS + 1))
    FAILS=$((FAILS + 1))
    log "FAIL  $*"
}

# expect_eq DESCRIPTION ACTUAL EXPECTED
expect_eq() {
    if [[ "$2" == "$3" ]]; then
        pass "$1 ($2)"
    else
        fail "$1: got '$2', expected '$3'"
    fi
}

# expect_one_stderr_line NAME: the game's stderr is exactly one line, starting "romika:".
expect_one_stderr_line() {
    local lines first
    lines=$(grep -c '' "$GAME_ERR")
    first=$(head -n 1 "$GAME_ERR")
    if [[ $lines == 1 && "$first" == romika:* ]]; then
        pass "$1: one stderr line ($first)"
    else
        fail "$1: stderr has $lines lines: $(head -c 400 "$GAME_ERR")"
    fi
}

# Stops the script at once; the exit trap still cleans up.
die() {
    fail "$*"
    exit 1
}

prog_end() {
    local elapsed=$(($(date +%s) - PROG_STARTED))
    if ((FAILS > 0)); then
        log "$FAILS of $CHECKS checks failed (${elapsed} s); artifacts in $ART"
        exit 1
    fi
    log "all $CHECKS checks passed (${elapsed} s); artifacts in $ART"
    exit 0
}

# ---- Set-up and clean-up --------------------------------------------------------------------

# prog_begin NAME PROGRAM BUILD_DIR: artifacts folder, temp folder, traps, tool check.
prog_begin() {
    local name=$1
    if [[ $# -lt 3 || ! -x "$2" || ! -d "$3" ]]; then
        echo "usage: $0 <path-to-romika> <build-dir>" >&2
        exit 2
    fi
    PROG=$(readlink -f "$2")
    BUILD=$(readlink -f "$3")
    load_layout "$BUILD"
    PROG_STARTED=$(date +%s)
    ART="$BUILD/artifacts/program/$name"
    rm -rf "$ART"
    mkdir -p "$ART"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/romika-$name.XXXXXX")
    trap _prog_cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    local tool
    for tool in Xvfb xdotool import convert perl md5sum timeout; do
        command -v "$tool" >/dev/null || die "the tool '$tool' is missing"
    done
    [[ -d "$(dirname "$PROG")/assets/fonts" ]] || die "no assets/fonts beside $PROG"
    log "== $name: $PROG"
}

_stop_pid() {
    local pid=$1 i
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 40; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

_prog_cleanup() {
    local rc=$?
    trap - EXIT HUP INT TERM
    local i
    # Newest first: the games before the X server they draw on.
    for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
        _stop_pid "${STARTED_PIDS[$i]}"
    done
    if [[ -n "$WORK" && -d "$WORK" ]]; then
        chmod -R u+rwX "$WORK" 2>/dev/null
        rm -rf "$WORK"
    fi
    exit "$rc"
}

_forget_pid() {
    local keep=() p
    for p in "${STARTED_PIDS[@]}"; do
        [[ "$p" == "$1" ]] || keep+=("$p")
    done
    STARTED_PIDS=("${keep[@]}")
}

# start_xvfb [WxH]: a private X server (1920x1080 unless given) on a free display; exports
# DISPLAY.
start_xvfb() {
    local answer="$WORK/display.txt" i size=${1:-1920x1080}
    : >"$answer"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$answer" \
        >"$ART/xvfb.log" 2>&1 &
    XVFB_PID=$!
    STARTED_PIDS+=("$XVFB_PID")
    for ((i = 0; i < 200; i++)); do
        if grep -qx '[0-9][0-9]*' "$answer"; then
            break
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb ended at start (see $ART/xvfb.log)"
        sleep 0.05
    done
    grep -qx '[0-9][0-9]*' "$answer" || die "Xvfb named no display within 10 s"
    DISPLAY=":$(cat "$answer")"
    export DISPLAY
    log "X server $DISPLAY (pid $XVFB_PID)"
}

# make_app DIR: a private copy of the program with its assets beside it.
make_app() {
    mkdir -p "$1"
    cp "$PROG" "$1/romika"
    cp -r "$(dirname "$PROG")/assets" "$1/assets"
}

# launch LABEL COMMAND...: runs the game in the background, output in the artifacts folder.
# The default SIGINT disposition is restored, as a terminal would give it.
launch() {
    local label=$1
    shift
    GAME_LABEL=$label
    GAME_OUT="$ART/$label.stdout"
    GAME_ERR="$ART/$label.stderr"
    (cd "$WORK" && exec env --default-signal=INT "$@") >"$GAME_OUT" 2>"$GAME_ERR" &
    GAME_PID=$!
    STARTED_PIDS+=("$GAME_PID")
    WIN=""
}

# Waits for the game's window and its first drawn frame, and gives it the keyboard focus.
wait_window() {
    WIN=$(timeout 15 xdotool search --sync --all --pid "$GAME_PID" --classname '^romika$' \
        2>/dev/null | head -n 1)
    [[ -n "$WIN" ]] || die "$GAME_LABEL: no game window within 15 s"
    local WIDTH=0 HEIGHT=0 X=0 Y=0 SCREEN=0 WINDOW=0
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WX=$X
    WY=$Y
    if [[ "${WIDTH}x${HEIGHT}" != "${SCREEN_W}x${SCREEN_H}" ]]; then
        die "$GAME_LABEL: window is ${WIDTH}x${HEIGHT}, expected ${SCREEN_W}x${SCREEN_H}"
    fi
    wait_for 10 frame_shows_background || die "$GAME_LABEL: the window shows no frame"
    timeout 5 xdotool windowfocus --sync "$WIN" || log "$GAME_LABEL: focus not confirmed"
}

frame_shows_background() {
    grab && [[ "$(px "$FRAME" 5 5)" == "$BG" ]]
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS.
wait_for() {
    local until=$(($(date +%s%N) + $1 * 1000000000))
    shift
    while true; do
        "$@" && return 0
        (($(date +%s%N) >= until)) && return 1
        sleep 0.03
    done
}

# wait_exit SECONDS: waits for the game to end; EXIT_STATUS is its status or "timeout".
wait_exit() {
    local until=$(($(date +%s%N) + $1 * 1000000000))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        if (($(date +%s%N) >= until)); then
            kill -KILL "$GAME_PID" 2>/dev/null
            wait "$GAME_PID" 2>/dev/null
            _forget_pid "$GAME_PID"
            EXIT_STATUS=timeout
            return 1
        fi
        sleep 0.03
    done
    wait "$GAME_PID"
    EXIT_STATUS=$?
    _forget_pid "$GAME_PID"
    return 0
}

# ---- Input ----------------------------------------------------------------------------------

# The game takes no press for 300 ms after the board comes or goes to a completion screen (the
# second click of a double click belongs to the screen before); a person's next press comes
# later than that, and so does a test's.
past_press_guard() { sleep 0.35; }

key() { xdotool key --window "$WIN" "$@"; }
click_at() { xdotool mousemove --window "$WIN" "$1" "$2" click --delay 0 1; }
click_cell() { click_at "$(cell_cx "$1")" "$(cell_cy "$1")"; }
wheel_down() {
    local i
    for ((i = 0; i < $1; i++)); do
        xdotool mousemove --window "$WIN" 720 450 click --delay 0 5
    done
}

# Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
# There is no window manager here and xdotool's windowclose destroys the window instead, so a
# few lines of Xlib do it.
close_window() {
    local tool="$WORK/wm-delete"
    if [[ ! -x "$tool" ]]; then
        cc -x c -o "$tool" - -lX11 <<'EOF' || return 1
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char **argv) {
    if (argc != 2) return 2;
    Display *d = XOpenDisplay(NULL);
    if (!d) return 3;
    Window w = (Window)strtoul(argv[1], NULL, 0);
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    int sent = XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    XCloseDisplay(d);
    return sent ? 0 : 1;
}
EOF
    fi
    "$tool" "$WIN"
}

# ---- Screens and pixels ---------------------------------------------------------------------

# grab: the game window into $FRAME (raw RGB, 1440 x 900), fast enough to poll.
grab() {
    FRAME="$WORK/frame.rgb"
    import -window "$WIN" -depth 8 "rgb:$FRAME" 2>/dev/null &&
        [[ $(stat -c %s "$FRAME") -eq $((SCREEN_W * SCREEN_H * 3)) ]]
}

# shot NAME: the whole X screen as $ART/NAME.png; $FRAME becomes the window's part of it.
shot() {
    local png="$ART/$1.png"
    import -window root "$png" || die "screenshot $1 failed"
    FRAME="$WORK/$1.rgb"
    convert "$png" -crop "${SCREEN_W}x${SCREEN_H}+${WX}+${WY}" +repage -depth 8 "rgb:$FRAME" ||
        die "cropping screenshot $1 failed"
}

PIX_PL='
use strict; use warnings;
my ($cmd, $file, @a) = @ARGV;
my ($w, $h) = ($ENV{PIX_W}, $ENV{PIX_H});
my $bg = $ENV{PIX_BG};
open my $fh, "<:raw", $file or die "cannot read $file\n";
my $d = do { local $/; <$fh> };
close $fh;
sub px { my ($x, $y) = @_; join ",", unpack("C3", substr($d, ($y * $w + $x) * 3, 3)) }
if ($cmd eq "px") {
    print px(@a), "\n";
} elsif ($cmd eq "scanup") {            # first pixel that is not background, from the bottom up
    my ($x) = @a;
    for (my $y = $h - 1; $y >= 0; $y--) {
        my $p = px($x, $y);
        if ($p ne $bg) { print "$p $y\n"; exit 0 }
    }
    print "none -1\n";
} elsif ($cmd eq "region") {            # raw bytes of a rectangle
    my ($x0, $y0, $rw, $rh) = @a;
    binmode STDOUT;
    print substr($d, ($_ * $w + $x0) * 3, $rw * 3) for $y0 .. $y0 + $rh - 1;
} elsif ($cmd eq "inkbox") {            # bounding box of the non-background pixels
    my ($x0, $y0, $rw, $rh) = @a;
    my $bgp = pack "C3", split /,/, $bg;
    my ($l, $t, $r, $b) = (1e9, 1e9, -1, -1);
    for my $y ($y0 .. $y0 + $rh - 1) {
        my $row = substr($d, ($y * $w + $x0) * 3, $rw * 3);
        next if $row eq $bgp x $rw;
        for my $i (0 .. $rw - 1) {
            next if substr($row, $i * 3, 3) eq $bgp;
            my $x = $x0 + $i;
            $l = $x if $x < $l; $r = $x if $x > $r; $t = $y if $y < $t; $b = $y;
        }
    }
    print $r < 0 ? "none\n" : "$l $t $r $b\n";
} elsif ($cmd eq "probe") {            # focus ring, feedback box and prompt, in one read
    # Cells with the ring on all four sides, 3 columns from a base, as the layout has them.
    my ($ref, $save) = @a;
    my ($bx, $by, $sx, $sy, $cw, $ch) = split /,/, $ENV{PIX_CELLS};
    my $s = $ENV{PIX_SCALE} || 1; # lengths of the layout are drawn this many times larger
    my @on;
    for my $i (0 .. 11) {
        my ($x, $y) = ($bx + ($i % 3) * $sx, $by + int($i / 3) * $sy);
        my ($cx, $cy) = ($x + int($cw / 2), $y + int($ch / 2));
        my @sides = ([$x - 4 * $s, $cy], [$x + $cw + 3 * $s, $cy], [$cx, $y - 4 * $s],
                     [$cx, $y + $ch + 3 * $s]);
        push @on, $i unless grep { px(@$_) ne $ENV{PIX_ACCENT} } @sides;
    }
    # The feedback box stands in the header bar (rows 18 to 110 inside its band, at scale 1),
    # across the middle column of the screen: its top band is the first run of three pixels there in one
    # of the box colours.
    my $box = "none";
    my $mid = int($w / 2);
    for my $y (int(18 * $s) .. int(107 * $s)) {
        my $p = px($mid, $y);
        next unless grep { $_ eq $p } split /;/, $ENV{PIX_BOXES};
        if (px($mid, $y + 1) eq $p && px($mid, $y + 2) eq $p) { $box = $p; last }
    }
    my ($px0, $py0, $pw, $ph) = split / /, $ENV{PIX_PROMPT};
    my $prompt = join "", map { substr($d, ($_ * $w + $px0) * 3, $pw * 3) } $py0 .. $py0 + $ph - 1;
    my $same = "-";
    if ($ref ne "-" && open my $rf, "<:raw", $ref) {
        my $old = do { local $/; <$rf> };
        $same = $old eq $prompt ? "same" : "diff";
    }
    if (defined $save) { open my $sf, ">:raw", $save or die; print $sf $prompt }
    print +(@on ? join("+", @on) : "none"), " $box $same\n";
}
'

_pix() {
    # The first cell, the steps to the next column and row, and the cell size.
    local cells
    cells="$(cell_x 0),$(cell_y 0),$(($(cell_x 1) - $(cell_x 0))),$(($(cell_y 3) - $(cell_y 0))),"
    cells+="$(_cell_field 0 2),$(_cell_field 0 3)"
    PIX_W=$SCREEN_W PIX_H=$SCREEN_H PIX_BG=$BG PIX_ACCENT=$ACCENT PIX_PROMPT=$PROMPT_RECT \
        PIX_SCALE=${LAYOUT_SCALE:-1} \
        PIX_CELLS="$cells" PIX_BOXES="$SUCCESS;$ERROR" perl -e "$PIX_PL" -- "$@"
}

px() { _pix px "$@"; }

# probe FRAME [REF [SAVE]]: sets P_RING (indices of the cells with the focus ring, "none"),
# P_BOX (colour of the feedback box's outline, "none" when no box is shown) and P_PROMPT
# ("same"/"diff" against the prompt panel's pixels saved in REF, "-" without REF).
probe() {
    local ring box same
    read -r ring box same < <(_pix probe "$1" "${2:--}" ${3:+"$3"})
    P_RING=${ring//+/ }
    P_BOX=$box
    P_PROMPT=$same
}

focused_cells() {
    probe "$1"
    echo "$P_RING"
}

box_colour() {
    probe "$1"
    echo "$P_BOX"
}

region_sig() { _pix region "$@" | md5sum | cut -d' ' -f1; }

# Tests of a fresh grab, for wait_for: the whole frame's signature is (or is not) $1, the ring is
# on cell $1, the feedback box has colour $1.
frame_sig() { region_sig "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H"; }
frame_is() { grab && [[ "$(frame_sig)" == "$1" ]]; }
frame_is_not() { grab && [[ "$(frame_sig)" != "$1" ]]; }
focus_is() { grab && [[ "$(focused_cells "$FRAME")" == "$1" ]]; }
box_is() { grab && [[ "$(box_colour "$FRAME")" == "$1" ]]; }

# reference_menu: the build tree's program's menu (run from a copy in $WORK/reference), to
# compare an installed or packaged program's fonts with; the program is ended again.
take_reference_menu() {
    make_app "$WORK/reference"
    launch reference env HOME="$WORK/reference" XDG_DATA_HOME="$WORK/reference" \
        "$WORK/reference/romika"
    wait_window
    grab
    reference_menu=$(frame_sig)
    kill -TERM "$GAME_PID"
    wait_exit 10
}
prompt_sig() { region_sig "$1" $PROMPT_RECT; }
ink_box() { _pix inkbox "$@"; }

# White laid over the background at alpha 215, as the completion screens' veil is.
veil_colour() {
    local IFS=, out=() c
    for c in $BG; do
        out+=($(((215 * 255 + 40 * c + 127) / 255)))
    done
    echo "${out[*]}"
}

# ---- Dialling by trial and error -----------------------------------------------------------

# As by someone who forgot the number: each key in turn until the board says it was right.
# FOCUS is where the ring is; CORRECT and WRONG count the presses. Needs $WORK and $WIN.
# press_and_judge DIGIT LAST: clicks the key, then presses an arrow key behind it. The arrow
# moves the ring only while the board still takes input; once the ring has moved, the click
# ahead of it in the queue has been handled too, and the box tells how it went. A correct
# digit also changes the prompt (even the last one, after which arrows are ignored).
# Sets JUDGED to correct or wrong.
# The prompt panel as it was before the press is kept in $PROMPT_REF (see remember_prompt).
remember_prompt() {
    PROMPT_REF="$WORK/prompt-before"
    grab
    probe "$FRAME" - "$PROMPT_REF"
}

press_and_judge() {
    local digit=$1 last=$2 arrow next
    if ((FOCUS % 3 == 0)); then
        arrow=Right next=$((FOCUS + 1))
    else
        arrow=Left next=$((FOCUS - 1))
    fi
    click_cell "$(cell_of "$digit")"
    key "$arrow"
    local settled=0 i
    for ((i = 0; i < 100; i++)); do
        sleep 0.03
        grab || continue
        probe "$FRAME" "$PROMPT_REF" "$PROMPT_REF.new"
        if [[ $P_PROMPT == diff || $P_RING == "$next" ]]; then
            settled=1
            break
        fi
    done
    mv -f "$PROMPT_REF.new" "$PROMPT_REF"
    ((settled)) || die "digit $digit: neither the prompt nor the ring changed within 3 s"
    if [[ $P_PROMPT == diff ]]; then
        [[ "$P_BOX" == "$SUCCESS" ]] || fail "digit $digit changed the prompt but the box is '$P_BOX'"
        JUDGED=correct
        CORRECT=$((CORRECT + 1))
        ((last)) || FOCUS=$next
    else
        [[ "$P_BOX" == "$ERROR" ]] || fail "digit $digit left the prompt but the box is '$P_BOX'"
        JUDGED=wrong
        WRONG=$((WRONG + 1))
        FOCUS=$next
    fi
}

# dial_by_trial LENGTH [HOOK]: a whole number of LENGTH digits by trial and error; DIALLED is the
# number. HOOK, if given, is called with the position after each right digit.
dial_by_trial() {
    local length=$1 hook=${2:-} pos digit
    DIALLED=""
    for ((pos = 1; pos <= length; pos++)); do
        JUDGED=""
        for digit in 0 1 2 3 4 5 6 7 8 9; do
            press_and_judge "$digit" $((pos == length))
            [[ $JUDGED == correct ]] && break
        done
        [[ $JUDGED == correct ]] || die "no key was right for digit $pos"
        DIALLED+=$digit
        [[ -z "$hook" ]] || "$hook" "$pos"
    done
}

# ---- Session file ---------------------------------------------------------------------------

# check_csv_form FILE: header, CRLF on every line, no byte-order mark, twelve fields a row.
check_csv_form() {
    local file=$1
    [[ -f "$file" ]] || {
        fail "no session file at $file"
        return 1
    }
    if [[ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" == "efbbbf" ]]; then
        fail "$file starts with a byte-order mark"
    else
        pass "no byte-order mark"
    fi
    expect_eq "header line" "$(head -n 1 "$file")" "$CSV_HEADER"$'\r'
    local lines crlf
    lines=$(grep -c '' "$file")
    crlf=$(grep -c $'\r$' "$file")
    expect_eq "lines ending in CR LF" "$crlf" "$lines"
    if [[ -n "$(tail -c 1 "$file" | tr -d '\n')" ]]; then
        fail "$file does not end with a line break"
    fi
    local bad
    bad=$(tr -d '\r' <"$file" | awk -F, 'NF != 12' | head -n 1)
    expect_eq "rows with other than 12 fields" "$bad" ""
}

# csv_row FILE N: the N-th data row without its CR.
csv_row() { tr -d '\r' <"$1" | sed -n "$(($2 + 1))p"; }
csv_rows() { tr -d '\r' <"$1" | tail -n +2 | grep -c ''; }

# check_row DESCRIPTION ROW STATUS CORRECT WRONG SCORE [LEVELS_CLEARED, default 0]
check_row() {
    local desc=$1 row=$2
    local -a f
    IFS=, read -r -a f <<<"$row"
    expect_eq "$desc: game" "${f[0]:-}" "orvel_73_romika"
    expect_eq "$desc: status" "${f[1]:-}" "$3"
    local stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$'
    if [[ "${f[2]:-}" =~ $stamp && "${f[3]:-}" =~ $stamp ]]; then
        pass "$desc: started_at/ended_at in YYYY-MM-DDTHH:MM:SS (${f[2]} / ${f[3]})"
    else
        fail "$desc: time stamps '${f[2]:-}' '${f[3]:-}'"
    fi
    if [[ "${f[4]:-}" =~ ^[0-9]+$ && ! "${f[2]:-}" > "${f[3]:-}" ]]; then
        pass "$desc: duration ${f[4]} s, ended not before started"
    else
        fail "$desc: duration '${f[4]:-}' with '${f[2]:-}' .. '${f[3]:-}'"
    fi
    expect_eq "$desc: language" "${f[5]:-}" "ko"
    expect_eq "$desc: levels_cleared, hints_used, restarts" \
        "${f[6]:-},${f[9]:-},${f[10]:-}" "${7:-0},0,0"
    expect_eq "$desc: correct_actions" "${f[7]:-}" "$4"
    expect_eq "$desc: wrong_actions" "${f[8]:-}" "$5"
    expect_eq "$desc: score" "${f[11]:-}" "$6"
}
