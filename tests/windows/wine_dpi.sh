#!/usr/bin/env bash
# The Windows program on a high-DPI display under Wine: at 96 dpi on a 1920 x 1080 screen and at
# 192 dpi (LogPixels, 200 %) on a 3840 x 2160 one the window covers the same share of the
# screen, its texts are twice as many pixels high, and a number is dialled by clicks on the
# twice-as-large keys.
#
# Usage: wine_dpi.sh <romika.exe> <windows-build-dir> <linux-build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=../program/lib.sh
source "$here/../program/lib.sh"
# shellcheck source=lib.sh
source "$here/lib.sh"

wine_test_begin wine_dpi "$@"
EXE=$(readlink -f "$1")
APP="$WORK/app"
wine_app "$EXE" "$APP"

# The prefix is shared with the other tests: its DPI is put back however this one ends.
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >>"$ART/reg.log" 2>&1 || fail "could not set LogPixels to $1"
    wineserver -w
}
trap 'status=$?; _stop_pid "$GAME_PID"; set_dpi 96; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
      (exit $status); _prog_cleanup' EXIT

# The window on the current screen at a DPI: its client size (no window manager under Wine:
# the X window is the client area) and the menu title's ink height.
measure() {
    local label=$1 screen=$2
    launch "$label" wine "$APP/romika.exe"
    local i WIDTH=0 HEIGHT=0 X=0 Y=0 SCREEN=0 WINDOW=0
    WIN=""
    for ((i = 0; i < 300; i++)); do
        WIN=$(xdotool search --onlyvisible --name '^로미카$' 2>/dev/null | head -n 1)
        [[ -n "$WIN" ]] && break
        sleep 0.1
    done
    [[ -n "$WIN" ]] || die "$label: no window named 로미카 within 30 s"
    sleep 2 # the first fit of the window
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WX=$X
    WY=$Y
    WW=$WIDTH
    WH=$HEIGHT
    SCREEN_W=$WW
    SCREEN_H=$WH
    wait_for 30 frame_shows_background || die "$label: the window shows no frame (${WW}x${WH})"
    shot "$label-menu"
    local l t r b
    read -r l t r b < <(ink_box "$FRAME" 0 $((70 * SCALE)) "$WW" $((85 * SCALE)))
    TITLE=$((b - t + 1))
    SHARE=$(awk -v w="$WW" -v h="$WH" -v s="$screen" 'BEGIN { split(s, d, "x");
        printf "%.4f", w * h / (d[1] * d[2]) }')
    log "$label: window ${WW}x${WH} on $screen (share $SHARE), title ink $TITLE px"
}

# ---- 96 dpi on 1920 x 1080 ------------------------------------------------------------------

set_dpi 96
SCALE=1
measure dpi96 1920x1080
SHARE96=$SHARE
TITLE96=$TITLE
expect_eq "96 dpi: the window" "${WW}x${WH}" 1440x900
close_window
wait_exit 15 || fail "dpi96: the program did not end after its window was closed"

# ---- 192 dpi on 3840 x 2160 -----------------------------------------------------------------

wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
_stop_pid "$XVFB_PID"
_forget_pid "$XVFB_PID"
start_xvfb 3840x2160
set_dpi 192
SCALE=2
measure dpi192 3840x2160
expect_eq "192 dpi: the window is the 1440 x 900 layout at twice the pixels" "${WW}x${WH}" \
    2880x1800
if awk -v a="$SHARE" -v b="$SHARE96" 'BEGIN { exit !(a > 0.9 * b && a < 1.1 * b) }'; then
    pass "192 dpi: the window covers $SHARE of the screen, within 10 % of the $SHARE96 at 96 dpi"
else
    fail "192 dpi: the window covers $SHARE of the screen, against $SHARE96 at 96 dpi"
fi
if ((TITLE >= 2 * TITLE96 - 2 && TITLE <= 2 * TITLE96 + 2)); then
    pass "192 dpi: the title's ink is $TITLE px high, twice the $TITLE96 at 96 dpi"
else
    fail "192 dpi: the title's ink is $TITLE px high, against $TITLE96 at 96 dpi"
fi

# A number dialled by clicks on the keys where the game's own layout puts them at 200 %.
load_layout_at "$BUILD" "${WW}x${WH}" 2
key space
wait_for 5 focus_is 0 || die "192 dpi: Space did not open the board with the focus on key 1"
past_press_guard
shot dpi192-board
FOCUS=0
CORRECT=0
WRONG=0
remember_prompt
dial_by_trial 4
pass "192 dpi: the number $DIALLED dialled by clicks ($WRONG wrong presses on the way)"
shot dpi192-dialled
key Escape
sleep 0.5
CSV="$APP/session_logs/$CSV_NAME"
check_row "192 dpi: the row" "$(csv_row "$CSV" 1)" stopped "$CORRECT" "$WRONG" "$CORRECT"
close_window
wait_exit 15 || fail "192 dpi: the program did not end after its window was closed"
prog_end
