#!/usr/bin/env bash
# The desktop window on the screens players have, under a real window manager (openbox, with
# title bars and struts): its first size inside the work area, every key inside it, the texts'
# ink heights at 100 % and 200 % (Xft.dpi 192), presses landing on the keys; then one game:
# a double click on the title screen, a key held down, two quick presses of one key, resizes
# mid-number and a maximise, a double click on the level-complete screen, and the session
# row's counts.
#
# Usage: desktop_window.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_window "$@"
for tool in openbox xrdb xprop xwininfo cc; do
    command -v "$tool" >/dev/null || die "the tool '$tool' is missing (scripts/setup.sh)"
done

APP="$WORK/app"
make_app "$APP"
mkdir -p "$WORK/home" "$WORK/data"
MIN_W=980 # the smallest window (MINIMUM_WINDOW_SIZE)
MIN_H=600

# ---- Helpers --------------------------------------------------------------------------------

# A panel along the screen's bottom edge, STRUT pixels high, as a taskbar reserves its room
# (_NET_WM_STRUT_PARTIAL); it stays until killed.
start_panel() {
    local tool="$WORK/panel"
    if [[ ! -x "$tool" ]]; then
        cc -x c -o "$tool" - -lX11 <<'EOF' || die "cannot build the panel"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char **argv) {
    Display *d = XOpenDisplay(NULL);
    if (!d || argc != 2) return 2;
    int h = atoi(argv[1]), sw = DisplayWidth(d, 0), sh = DisplayHeight(d, 0);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, sh - h, sw, h, 0, 0, 0x5870a0);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace, (unsigned char *)&dock, 1);
    XSizeHints hints = {0};
    hints.flags = USPosition | USSize;
    hints.x = 0, hints.y = sh - h, hints.width = sw, hints.height = h;
    XSetWMNormalHints(d, w, &hints);
    long strut[12] = {0, 0, 0, h, 0, 0, 0, 0, 0, 0, 0, sw - 1};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char *)strut, 12);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char *)strut, 4);
    XMapWindow(d, w);
    XSync(d, False);
    for (;;) pause();
}
EOF
    fi
    "$tool" "$1" >"$ART/panel.log" 2>&1 &
    STARTED_PIDS+=($!)
    PANEL_PID=$!
}

stop_pid() {
    _stop_pid "$1"
    _forget_pid "$1"
}

# The work area the window manager announces: WA_X WA_Y WA_W WA_H.
read_work_area() {
    local line
    line=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p')
    IFS=', ' read -r WA_X WA_Y WA_W WA_H _ <<<"$line"
    [[ -n "${WA_H:-}" ]]
}

# The game window's client area (WX WY WW WH) and its frame's extents (FL FR FT FB).
read_geometry() {
    local info extents
    info=$(xwininfo -id "$WIN") || return 1
    WX=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    WY=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WW=$(sed -n 's/.*Width: *//p' <<<"$info")
    WH=$(sed -n 's/.*Height: *//p' <<<"$info")
    extents=$(xprop -id "$WIN" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    IFS=', ' read -r FL FR FT FB <<<"${extents:-0, 0, 0, 0}"
}

# Waits until the window's geometry has held still for half a second (the window manager
# framed it, the game fitted it).
settle_geometry() {
    local last="" now i
    for ((i = 0; i < 60; i++)); do
        read_geometry || return 1
        now="$WX $WY $WW $WH $FL $FR $FT $FB"
        if [[ "$now" == "$last" ]]; then
            return 0
        fi
        last=$now
        sleep 0.5
    done
    return 1
}

# The game window by its process, once mapped.
find_window() {
    WIN=$(timeout 15 xdotool search --sync --onlyvisible --pid "$GAME_PID" --classname '^romika$' \
        2>/dev/null | head -n 1)
    [[ -n "$WIN" ]] || die "$GAME_LABEL: no game window within 15 s"
}

# After a change of size: the game's layout for the window's size, and a frame drawn at it.
use_window_size() {
    SCREEN_W=$WW
    SCREEN_H=$WH
    load_layout_at "$BUILD" "${WW}x${WH}" "${SCALE:-1}"
    wait_for 5 frame_shows_background || fail "no frame at ${WW}x${WH}"
}

# keys_inside DESCRIPTION: every key's rectangle lies inside the window.
keys_inside() {
    local i r out=""
    for i in "${!CELL_RECTS[@]}"; do
        read -r -a r <<<"${CELL_RECTS[$i]}"
        if ((r[0] < 0 || r[1] < 0 || r[0] + r[2] > WW || r[1] + r[3] > WH)); then
            out+=" ${KEYPAD[$i]}(${CELL_RECTS[$i]})"
        fi
    done
    expect_eq "$1: keys outside the ${WW}x${WH} window" "${out:-none}" "none"
}

# ink_height FRAME X Y W H: the height of the non-background ink in a region.
ink_height() {
    local l t r b
    read -r l t r b < <(ink_box "$@")
    [[ "$l" == none ]] && echo 0 || echo $((b - t + 1))
}

# Clicks at the window's centre; the next press must wait past the press guard.
click_centre() {
    click_at $((WW / 2)) $((WH / 2))
    sleep 0.4
}

# How many pixels of a colour a region holds.
colour_count() {
    local file=$1 colour=$2 x0=$3 y0=$4 w=$5 h=$6
    _pix region "$file" "$x0" "$y0" "$w" "$h" | perl -e '
        my $want = pack "C3", split /,/, $ARGV[0]; local $/; my $d = <STDIN>; my $n = 0;
        for (my $i = 0; $i < length $d; $i += 3) { $n++ if substr($d, $i, 3) eq $want }
        print "$n\n";' "$colour"
}

# ---- The screens ----------------------------------------------------------------------------

# Each case: the screen, its Xft.dpi and the height of the panel along its bottom edge.
CASES=("1024x768 96 0" "1280x720 96 0" "1366x768 96 40" "1920x1080 96 0" "3840x2160 192 0")
declare -A TITLE_INK
REPORT="$ART/screens.txt"
printf '%-10s %4s %6s  %-10s %-10s %-6s %-9s %s\n' screen dpi panel "work area" window scale \
    fonts "ink heights: title, subtitle, key 8" >"$REPORT"
for case in "${CASES[@]}"; do
    read -r size dpi panel <<<"$case"
    name="$size-$dpi"
    start_xvfb "$size"
    XVFB=$XVFB_PID
    if ((dpi != 96)); then
        printf 'Xft.dpi:\t%s\n' "$dpi" >"$WORK/resources"
        xrdb -nocpp -merge "$WORK/resources" || fail "$name: xrdb"
    fi
    openbox --sm-disable >"$ART/openbox-$name.log" 2>&1 &
    WM=$!
    STARTED_PIDS+=("$WM")
    wait_for 10 read_work_area || die "$name: the window manager announced no work area"
    PANEL_PID=""
    if ((panel > 0)); then
        start_panel "$panel"
        want=$((${size#*x} - panel))
        wait_for 10 eval 'read_work_area && ((WA_H == want))' ||
            fail "$name: the work area did not lose the panel's $panel pixels ($WA_H)"
    fi
    read_work_area
    launch "window-$name" env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
    find_window
    settle_geometry || fail "$name: the window did not settle"
    SCALE=$(awk -v d="$dpi" 'BEGIN { s = d / 96; print (s < 1 ? 1 : s) }')

    # Inside the work area, with its title bar and borders.
    if ((WX - FL >= WA_X && WY - FT >= WA_Y && WX + WW + FR <= WA_X + WA_W &&
        WY + WH + FB <= WA_Y + WA_H)); then
        pass "$name: the window and its frame lie inside the work area ($WA_W x $WA_H)"
    else
        fail "$name: window ${WW}x${WH}+${WX}+${WY} with frame $FL,$FR,$FT,$FB leaves the work area ${WA_W}x${WA_H}+${WA_X}+${WA_Y}"
    fi
    # The size: the rule on the work area in layout pixels, less the frame, at least the
    # smallest window, times the scale.
    expected=$(awk -v w="$WA_W" -v h="$WA_H" -v s="$SCALE" -v fw=$((FL + FR)) -v fh=$((FT + FB)) \
        -v mw=$MIN_W -v mh=$MIN_H 'function ceil(x) { return x == int(x) ? x : int(x) + 1 }
        function clamp(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v }
        BEGIN { lw = int(w / s); lh = int(h / s)
                rw = clamp(lw - 60, 1100, 1440); rh = clamp(lh - 90, 740, 900)
                ww = lw - ceil(fw / s); wh = lh - ceil(fh / s)
                ow = rw < ww ? rw : ww; oh = rh < wh ? rh : wh
                ow = ow < mw ? mw : ow; oh = oh < mh ? mh : oh
                printf "%dx%d", ow * s, oh * s }')
    expect_eq "$name: window size" "${WW}x${WH}" "$expected"
    use_window_size
    keys_inside "$name"
    if [[ $name == 1920x1080-96 ]]; then
        if xprop -id "$WIN" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (64 x 64)'; then
            pass "the window has the program's icon (64 x 64)"
        else
            fail "the window has no icon (_NET_WM_ICON)"
        fi
    fi

    # Ink heights of the menu's title and subtitle, in the screen's own pixels.
    shot "menu-$name"
    title_ink=$(ink_height "$FRAME" 0 "$(awk -v s="$SCALE" 'BEGIN{print int(70*s)}')" "$WW" \
        "$(awk -v s="$SCALE" 'BEGIN{print int(85*s)}')")
    subtitle_ink=$(ink_height "$FRAME" 0 "$(awk -v s="$SCALE" 'BEGIN{print int(160*s)}')" "$WW" \
        "$(awk -v s="$SCALE" 'BEGIN{print int(60*s)}')")
    TITLE_INK[$name]=$title_ink

    # The board: a click opens it, a click on "*" lands on "*" (a wrong key: the red box).
    click_centre
    # The board shows the focus ring, the only thing in its colour.
    board() { grab && (($(colour_count "$FRAME" "$ACCENT" 0 0 "$WW" "$WH") > 100)); }
    wait_for 5 board || fail "$name: no board with its focus ring after a click"
    # The label "8" inside its key (white), clear of the key's outline.
    r=(${CELL_RECTS[$(cell_of 8)]})
    inset=$((8 * ${SCALE%.*}))
    key_ink=$(BG="255,255,255" ink_height "$FRAME" $((r[0] + inset)) $((r[1] + inset)) \
        $((r[2] - 2 * inset)) $((r[3] - 2 * inset)))
    star=$(cell_of '*')
    click_cell "$star"
    header=$(awk -v s="$SCALE" 'BEGIN{print int(112*s)}')
    red() { grab && (($(colour_count "$FRAME" "$ERROR" 0 0 "$WW" "$header") > 100)); }
    wait_for 3 red && pass "$name: a click on the centre of * is a wrong press (red box)" ||
        fail "$name: no red box after clicking *"
    shot "board-$name"
    printf '%-10s %4s %6s  %-10s %-10s %-6s %-9s %s %s %s\n' "$size" "$dpi" "$panel" \
        "${WA_W}x${WA_H}" "${WW}x${WH}" "$SCALE" "${FONT_SIZES// //}" "$title_ink" \
        "$subtitle_ink" "$key_ink" >>"$REPORT"

    stop_pid "$GAME_PID"
    [[ -n "$PANEL_PID" ]] && stop_pid "$PANEL_PID"
    stop_pid "$WM"
    stop_pid "$XVFB"
done
log "$(cat "$REPORT")"
# At 200 % every text is twice as many pixels high as at 100 % (the same layout, drawn at
# twice the size): the title's ink within two pixels of twice its height.
double=$((2 * TITLE_INK[1920x1080-96]))
if ((TITLE_INK[3840x2160-192] >= double - 2 && TITLE_INK[3840x2160-192] <= double + 2)); then
    pass "title ink at 200 %: ${TITLE_INK[3840x2160-192]} px, twice the ${TITLE_INK[1920x1080-96]} at 100 %"
else
    fail "title ink at 200 %: ${TITLE_INK[3840x2160-192]} px, expected about $double"
fi

# ---- One game: double clicks, a held key, quick presses, resizes ----------------------------

SCALE=1
rm -rf "$APP/session_logs" # the rows of the screens above
start_xvfb 1920x1080
openbox --sm-disable >"$ART/openbox-game.log" 2>&1 &
STARTED_PIDS+=($!)
wait_for 10 read_work_area || die "the window manager announced no work area"
launch game env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
find_window
settle_geometry
use_window_size
timeout 5 xdotool windowfocus --sync "$WIN" || log "focus not confirmed"
CORRECT=0
WRONG=0

# A double click on the title screen: the first click opens the board, the second is not a
# press on it (no box, the focus ring on key 1 where every board starts).
xdotool mousemove --window "$WIN" $((WW / 2)) $((WH / 2)) click --repeat 2 --delay 120 1
sleep 0.5
grab
probe "$FRAME"
expect_eq "double click on the title: board with the ring on key 1" "$P_RING" 0
expect_eq "double click on the title: no press on the board (no box)" "$P_BOX" none
shot game-01-board

# Space held for 2 s (the X server repeats it): one press of the focused key.
remember_prompt
xdotool keydown --window "$WIN" space
sleep 2
xdotool keyup --window "$WIN" space
sleep 0.3
grab
probe "$FRAME" "$PROMPT_REF"
if [[ "$P_BOX" == "$SUCCESS" && "$P_PROMPT" == diff ]]; then
    CORRECT=$((CORRECT + 1))
    pass "held Space: one press, and key 1 was the number's first digit"
    HELD_DIGIT=1
elif [[ "$P_BOX" == "$ERROR" ]]; then
    WRONG=$((WRONG + 1))
    pass "held Space: a press (wrong); the row's counts tell that it was one"
    HELD_DIGIT=0
else
    fail "held Space: box '$P_BOX', prompt '$P_PROMPT'"
    HELD_DIGIT=0
fi
FOCUS=0

# "*" twice, 80 ms apart: two presses (both wrong), which the row counts.
xdotool mousemove --window "$WIN" "$(cell_cx "$(cell_of '*')")" "$(cell_cy "$(cell_of '*')")" \
    click --repeat 2 --delay 80 1
WRONG=$((WRONG + 2))
sleep 0.3

# The rest of the first number by trial and error, resized after each right digit: to
# 800 x 600, 1900 x 500 and 600 x 1000 (the smallest window holds them at 980 x 600,
# 1900 x 600 and 980 x 1000), back to 1440 x 900, then maximised. At each size every key
# lies inside the window, and the digits dialled before stay: the number goes on where it was.
SIZES=(800x600 1900x500 600x1000 1440x900 max)
resize_to() {
    local want=$1
    if [[ $want == max ]]; then
        "$WORK/maximise" "$WIN"
    else
        xdotool windowsize "$WIN" "${want%x*}" "${want#*x}"
    fi
    sleep 0.5
    settle_geometry
    use_window_size
    remember_prompt
}
cc -x c -o "$WORK/maximise" - -lX11 <<'EOF' || die "cannot build the maximise request"
#include <X11/Xlib.h>
#include <stdlib.h>
/* What a title bar's maximise button asks for: _NET_WM_STATE add both maximised states. */
int main(int argc, char **argv) {
    Display *d = XOpenDisplay(NULL);
    if (!d || argc != 2) return 2;
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = (Window)strtoul(argv[1], NULL, 0);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    e.xclient.data.l[2] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    return 0;
}
EOF
NEXT_SIZE=0
after_digit() {
    local size
    ((NEXT_SIZE < ${#SIZES[@]})) || return 0
    [[ "$1" == "$remaining" ]] && return 0 # the number is whole: the board takes no press
    size=${SIZES[$NEXT_SIZE]}
    NEXT_SIZE=$((NEXT_SIZE + 1))
    resize_to "$size"
    local want_w=${size%x*} want_h=${size#*x}
    if [[ $size == max ]]; then
        read_work_area
        expect_eq "maximised: window fills the work area's width" "$((WW + FL + FR))" "$WA_W"
    else
        ((want_w < MIN_W)) && want_w=$MIN_W
        ((want_h < MIN_H)) && want_h=$MIN_H
        expect_eq "resized to $size: window size" "${WW}x${WH}" "${want_w}x${want_h}"
    fi
    keys_inside "after digit $1, $size"
    shot "game-size-$NEXT_SIZE"
    # Every key by a click on its centre: "*" and "#" (never right) here; the digits are
    # pressed by the trial and error that follows.
    local k
    for k in '*' '#'; do
        press_and_judge "$k" 0
        [[ $JUDGED == wrong ]] || fail "$size: $k was not a wrong press"
    done
}
remaining=$((4 - HELD_DIGIT))
remember_prompt
dial_by_trial "$remaining" after_digit
pass "the first number dialled across the resizes (${HELD_DIGIT:+$HELD_DIGIT by Space, }$DIALLED by clicks)"
# The next number: the same board at the remaining sizes.
next_number() {
    sleep 1.5
    FOCUS=0
    remember_prompt
}
next_number
while ((NEXT_SIZE < ${#SIZES[@]})); do
    after_digit "-"
done

# The level's two other numbers, then the level-complete screen, where a double click goes on
# to level 2 and its second click is no press there.
dial_by_trial 4
next_number
dial_by_trial 4
sleep 1.6
veil() { grab && [[ "$(px "$FRAME" 5 5)" == "$(veil_colour)" ]]; }
wait_for 5 veil || fail "no level-complete screen after the level's three numbers"
shot game-level-complete
xdotool mousemove --window "$WIN" $((WW / 2)) $((WH / 2)) click --repeat 2 --delay 120 1
sleep 0.5
grab
probe "$FRAME"
expect_eq "double click on the level-complete screen: level 2 with the ring on key 1" "$P_RING" 0
expect_eq "double click on the level-complete screen: no press on the board" "$P_BOX" none
shot game-level-2

# The row: every press counted once, none of the held-back ones.
key Escape
sleep 0.5
CSV="$APP/session_logs/$CSV_NAME"
expect_eq "session rows" "$(csv_rows "$CSV" 2>/dev/null)" 1
check_row "the game's row" "$(csv_row "$CSV" 1)" stopped "$CORRECT" "$WRONG" "$CORRECT" 1
close_window
wait_exit 10 || fail "the game did not end after its window was closed"
prog_end
