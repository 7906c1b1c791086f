#!/usr/bin/env bash
# The records screen of the real program under a private X server: R on the menu opens it with
# the rows of the file beside the program and of the per-user file, Escape and a click return,
# R elsewhere does nothing, its texts stay inside the window at 1440 x 900 and 1100 x 740, and
# neither session file is written while it is looked at. A game played after shows up there. A
# row dated a year ahead changes only the line under the table; a file whose end another game
# filled does not show as a file without records.
#
# Usage: desktop_records.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_records "$@"

APP="$WORK/app"
make_app "$APP"
mkdir -p "$WORK/home" "$WORK/data/romika/session_logs" "$APP/session_logs"
CSV="$APP/session_logs/$CSV_NAME"
FALLBACK="$WORK/data/romika/session_logs/$CSV_NAME"

# Sessions three a day up to now, a damaged line among them, and one per-user row. (Not a torn
# last line: the game's next row would be appended to it and be lost with it.)
stamp() { date -d "@$1" +%Y-%m-%dT%H:%M:%S; }
now=$(date +%s)
{
    printf '%s\r\n' "$CSV_HEADER"
    for ((k = 40; k >= 1; k--)); do
        ((k == 20)) && printf 'orvel_73_romika,stopped,2026-0\r\n'
        end=$((now - k * 28800 + 600)) levels=$(((40 - k) % 21))
        status=stopped
        ((levels == 20)) && status=completed
        printf 'orvel_73_romika,%s,%s,%s,%d,ko,%d,%d,%d,0,0,%d\r\n' "$status" \
            "$(stamp $((end - 300 - k * 7)))" "$(stamp "$end")" $((300 + k * 7)) "$levels" \
            $((40 + k * 9)) $((k % 7)) $((40 + k * 9))
    done
} >"$CSV"
{
    printf '%s\r\n' "$CSV_HEADER"
    printf 'orvel_73_romika,completed,%s,%s,1500,ko,20,390,3,0,0,390\r\n' \
        "$(stamp $((now - 1800)))" "$(stamp $((now - 300)))"
} >"$FALLBACK"
files_state() { stat -c '%s %Y %y' "$CSV" "$FALLBACK" | md5sum; md5sum "$CSV" "$FALLBACK"; }
BEFORE=$(files_state)

has_colour() { _pix inkbox "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H" >/dev/null; }

# colour_count FRAME R,G,B X Y W H: pixels of that colour in the rectangle.
colour_count() {
    local frame=$1 colour=$2
    shift 2
    perl -e '
        my ($file, $w, $c, $x0, $y0, $rw, $rh) = @ARGV;
        open my $fh, "<:raw", $file or die; my $d = do { local $/; <$fh> };
        my $p = pack "C3", split /,/, $c; my $n = 0;
        for my $y ($y0 .. $y0 + $rh - 1) {
            my $row = substr($d, ($y * $w + $x0) * 3, $rw * 3);
            for my $i (0 .. $rw - 1) { $n++ if substr($row, $i * 3, 3) eq $p }
        }
        print "$n\n";' "$frame" "$SCREEN_W" "$colour" "$@"
}

# check_records_screen NAME: the shown frame is the records screen, whole inside the window.
check_records_screen() {
    local name=$1 l t r b
    read -r l t r b < <(ink_box "$FRAME" 0 0 "$SCREEN_W" "$SCREEN_H")
    if ((l >= 4 && t >= 4 && r <= SCREEN_W - 5 && b <= SCREEN_H - 5)); then
        pass "$name: everything drawn lies inside the window (ink $l,$t to $r,$b)"
    else
        fail "$name: ink reaches the window's edge ($l,$t to $r,$b of ${SCREEN_W}x$SCREEN_H)"
    fi
    # The title's ink, centred at the top.
    read -r l t r b < <(ink_box "$FRAME" 0 0 "$SCREEN_W" 92)
    if ((t >= 10 && b <= 92 && (l + r) / 2 - SCREEN_W / 2 <= 3 && SCREEN_W / 2 - (l + r) / 2 <= 3)); then
        pass "$name: the title is centred at the top ($l..$r)"
    else
        fail "$name: title ink '$l $t $r $b'"
    fi
    local bars line
    bars=$(colour_count "$FRAME" "117,139,189" $((SCREEN_W / 2)) 200 $((SCREEN_W / 2 - 4)) $((SCREEN_H - 300)))
    line=$(colour_count "$FRAME" "$SUCCESS" $((SCREEN_W / 2)) 200 $((SCREEN_W / 2 - 4)) $((SCREEN_H - 300)))
    if ((bars > 3000 && line > 300)); then
        pass "$name: the chart has its bars ($bars px) and its line ($line px)"
    else
        fail "$name: chart pixels: bars $bars, line $line"
    fi
}

# ---- 1440 x 900 -----------------------------------------------------------------------------

start_xvfb
launch game env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
wait_window

shot 01-menu
MENU_SIG=$(frame_sig)
read -r _ hint_top _ hint_bottom < <(ink_box "$FRAME" 0 $((SCREEN_H - 70)) "$SCREEN_W" 60)
if [[ "$hint_top" =~ ^[0-9]+$ ]] && ((hint_bottom < SCREEN_H - 10)); then
    pass "menu: the line under the guide hint is drawn (ink rows $hint_top..$hint_bottom)"
else
    fail "menu: no ink under the guide hint ('$hint_top $hint_bottom')"
fi

key r
wait_for 3 frame_is_not "$MENU_SIG" || die "R on the menu did not open the records screen"
shot 02-records
RECORDS_SIG=$(frame_sig)
check_records_screen "records 1440x900"

key Escape
wait_for 3 frame_is "$MENU_SIG" && pass "Escape on the records screen returns to the same menu" ||
    fail "Escape on the records screen did not return to the menu"
key r
wait_for 3 frame_is "$RECORDS_SIG" && pass "R again shows the same records screen" ||
    fail "R again: the records screen differs or did not open"
click_at 700 450
wait_for 3 frame_is "$MENU_SIG" && pass "a click on the records screen returns to the menu" ||
    fail "a click on the records screen did not return to the menu"

# R on the guide does nothing. A wheel step behind it scrolls the guide only once R, ahead of
# it in the queue, has been handled: the frame is then the guide scrolled by one step, as
# without R.
key i
wait_for 3 frame_is_not "$MENU_SIG" || fail "I did not open the guide"
grab
GUIDE_SIG=$(frame_sig)
wheel_down 1
wait_for 3 frame_is_not "$GUIDE_SIG" || fail "the wheel did not scroll the guide"
grab
SCROLLED_SIG=$(frame_sig)
xdotool mousemove --window "$WIN" 720 450 click --delay 0 4 # the wheel up, back to the top
wait_for 3 frame_is "$GUIDE_SIG" || fail "the wheel did not scroll the guide back"
key r
wheel_down 1
wait_for 3 frame_is "$SCROLLED_SIG" && pass "R on the guide leaves the guide as it was" ||
    fail "R on the guide changed what the guide shows"
key Escape
wait_for 3 frame_is "$MENU_SIG" || fail "Escape on the guide did not return to the menu"

expect_eq "looking at the records wrote nothing to either session file" "$(files_state)" "$BEFORE"

# R during play does nothing either; the game then left shows on the records screen. As on
# the guide, an arrow key behind R moves the focus ring only once R has been handled, and the
# board is then the one the arrow alone gives.
key space
wait_for 3 focus_is 0 || fail "Space did not start a game"
past_press_guard
key Right
wait_for 3 focus_is 1 || fail "Right did not move the focus"
grab
RIGHT_SIG=$(frame_sig)
key Left
wait_for 3 focus_is 0 || fail "Left did not move the focus back"
past_press_guard
key r
key Right
wait_for 3 frame_is "$RIGHT_SIG" && pass "R on the board leaves the board as it was" ||
    fail "R on the board changed the board"
click_cell "$(cell_of '*')"
key Left
wait_for 3 focus_is 0 || fail "the wrong press on * was not handled"
past_press_guard
key Escape
wait_for 3 frame_is "$MENU_SIG" || fail "Escape during play did not return to the menu"
key r
wait_for 3 frame_is_not "$MENU_SIG" || fail "R after a game did not open the records screen"
shot 03-records-after-a-game
if [[ "$(frame_sig)" != "$RECORDS_SIG" ]]; then
    pass "the game just played changed the records screen"
else
    fail "the records screen looks as before the game"
fi
kill -TERM "$GAME_PID"
wait_exit 10
expect_eq "exit status after SIGTERM" "$EXIT_STATUS" 0
expect_eq "stderr" "$(cat "$GAME_ERR")" ""
kill -TERM "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
_forget_pid "$XVFB_PID"

# ---- 1100 x 740: the smallest window ----------------------------------------------------------

SCREEN_W=1100 SCREEN_H=740
start_xvfb 1160x830
BEFORE=$(files_state)
launch small env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
wait_window
grab
MENU_SIG=$(frame_sig)
key r
wait_for 3 frame_is_not "$MENU_SIG" || die "R on the small menu did not open the records screen"
shot 04-records-1100x740
check_records_screen "records 1100x740"
key Escape
wait_for 3 frame_is "$MENU_SIG" && pass "Escape returns to the menu at 1100x740" ||
    fail "Escape did not return to the menu at 1100x740"
expect_eq "the small window wrote nothing either" "$(files_state)" "$BEFORE"
kill -TERM "$GAME_PID"
wait_exit 10
expect_eq "exit status after SIGTERM (1100x740)" "$EXIT_STATUS" 0

# ---- A row dated ahead, and a file filled by another game --------------------------------------

# diff_box FRAME_A FRAME_B: the bounding box "l t r b" of the pixels that differ, or "none".
diff_box() {
    perl -e '
        my ($fa, $fb, $w) = @ARGV;
        my @d = map { open my $fh, "<:raw", $_ or die; local $/; scalar <$fh> } $fa, $fb;
        my ($l, $t, $r, $b) = (1e9, 1e9, -1, -1);
        my $h = length($d[0]) / ($w * 3);
        for my $y (0 .. $h - 1) {
            my ($ra, $rb) = map { substr($_, $y * $w * 3, $w * 3) } @d;
            next if $ra eq $rb;
            for my $x (0 .. $w - 1) {
                next if substr($ra, $x * 3, 3) eq substr($rb, $x * 3, 3);
                $l = $x if $x < $l; $r = $x if $x > $r; $t = $y if $y < $t; $b = $y;
            }
        }
        print $r < 0 ? "none\n" : "$l $t $r $b\n";' "$1" "$2" "$SCREEN_W"
}

# open_records_shot NAME: R on the menu, the records screen's screenshot as NAME (its pixels
# in $SHOT), Escape.
open_records_shot() {
    key r
    wait_for 3 frame_is_not "$MENU_SIG" || die "R on the menu did not open the records screen ($1)"
    sleep 0.2
    shot "$1"
    SHOT=$FRAME
    key Escape
    wait_for 3 frame_is "$MENU_SIG" || die "Escape did not return to the menu ($1)"
}

kill -TERM "$XVFB_PID" 2>/dev/null
wait "$XVFB_PID" 2>/dev/null
_forget_pid "$XVFB_PID"
SCREEN_W=1440 SCREEN_H=900
start_xvfb
rm -f "$FALLBACK"
{
    printf '%s\r\n' "$CSV_HEADER"
    for ((k = 12; k >= 1; k--)); do
        end=$((now - k * 10800))
        printf 'orvel_73_romika,stopped,%s,%s,300,ko,%d,%d,%d,0,0,%d\r\n' "$(stamp $((end - 300)))" \
            "$(stamp "$end")" "$k" $((30 + k)) $((k % 4)) $((30 + k))
    done
} >"$CSV"
launch clock env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
wait_window
grab
MENU_SIG=$(frame_sig)
open_records_shot 05-records-twelve-sessions
PLAIN="$WORK/plain.rgb"
cp "$SHOT" "$PLAIN"
# The chart panel's lower edge: the first ink up from the bottom, right of the centred hint.
read -r _ panel_bottom < <(_pix scanup "$PLAIN" $((SCREEN_W - 100)))

# A session written while the clock was a year ahead.
printf 'orvel_73_romika,completed,%s,%s,1200,ko,20,390,0,0,0,390\r\n' \
    "$(stamp $((now + 365 * 86400 - 1200)))" "$(stamp $((now + 365 * 86400)))" >>"$CSV"
open_records_shot 06-records-with-a-row-dated-ahead
read -r l t r b < <(diff_box "$PLAIN" "$SHOT")
if [[ "$l" =~ ^[0-9]+$ ]] && ((t > panel_bottom && b - t < 60)); then
    pass "a row dated ahead adds one line under the table (rows $t..$b, the panel ends at $panel_bottom); the table, figures and chart stay as they were"
else
    fail "a row dated ahead: the screen changed at '$l $t $r $b' (the panel ends at $panel_bottom)"
fi

printf '%s\r\n' "$CSV_HEADER" >"$CSV"
open_records_shot 07-records-none
EMPTY_SIG=$(region_sig "$SHOT" 0 $((SCREEN_H / 2 - 40)) "$SCREEN_W" 80)
# This game's sessions, then more of another game's rows than the screen reads.
{
    for ((k = 100; k >= 1; k--)); do
        end=$((now - 864000 - k * 3600))
        printf 'orvel_73_romika,stopped,%s,%s,300,ko,3,30,1,0,0,30\r\n' "$(stamp $((end - 300)))" \
            "$(stamp "$end")"
    done
    for ((k = 0; k < 2500; k++)); do
        printf 'orvel_37_hanoi,completed,2026-03-09T09:00:00,2026-03-09T09:10:00,600,ko,5,50,5,0,0,50\r\n'
    done
} >>"$CSV"
open_records_shot 08-records-filled-by-another-game
read -r l t r b < <(ink_box "$SHOT" 0 $((SCREEN_H / 2 - 40)) "$SCREEN_W" 80)
if [[ "$l" =~ ^[0-9]+$ ]] && [[ "$(region_sig "$SHOT" 0 $((SCREEN_H / 2 - 40)) "$SCREEN_W" 80)" != "$EMPTY_SIG" ]]; then
    pass "a file whose end another game filled shows a line of its own, not the one for no records (ink $l..$r)"
else
    fail "a file whose end another game filled shows as a file without records"
fi
kill -TERM "$GAME_PID"
wait_exit 10
expect_eq "exit status after SIGTERM (clock and filled file)" "$EXIT_STATUS" 0
expect_eq "stderr (clock and filled file)" "$(cat "$GAME_ERR")" ""

prog_end
