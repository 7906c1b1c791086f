#!/usr/bin/env bash
# Plays the desktop program under a private X server as a person would: menu, guide, keyboard
# focus, a wrong key, then level 1 dialled by trial and error (as by someone who forgot the
# number), the level-complete screen, level 2, back to the menu, and the session rows written.
#
# Usage: desktop_play.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_play "$@"
start_xvfb

APP="$WORK/app"
make_app "$APP"
mkdir -p "$WORK/home" "$WORK/data"
launch game env HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" "$APP/romika"
wait_window
expect_eq "window caption" "$(xdotool getwindowname "$WIN")" "로미카"


# ---- Menu and guide -------------------------------------------------------------------------

shot 01-menu
MENU_SIG=$(frame_sig)
expect_eq "menu: no focus ring" "$(focused_cells "$FRAME")" "none"

BODY="30 96 1380 700" # the guide's body lines, between its title and its closing hint
key i
wait_for 3 frame_is_not "$MENU_SIG" || fail "I did not leave the menu"
shot 02-guide
read -r _ ink_top _ ink_bottom < <(ink_box "$FRAME" $BODY)
first_line_before=$(region_sig "$FRAME" 42 110 1000 "$GUIDE_PITCH")
if [[ "$ink_top" =~ ^[0-9]+$ && $ink_top -ge 105 && $ink_top -le 125 ]]; then
    pass "guide: body text starts at its first line (ink from y=$ink_top to $ink_bottom)"
else
    fail "guide: body ink box '$ink_top $ink_bottom', expected a top near y=110"
fi
GUIDE_SIG=$(frame_sig)

wheel_down 3
wait_for 3 frame_is_not "$GUIDE_SIG" || fail "the wheel did not scroll the guide"
shot 03-guide-scrolled
read -r _ _ _ ink_bottom_after < <(ink_box "$FRAME" $BODY)
# Three lines of the small font's line spacing each: the last line, still drawn, sits that much
# higher.
expect_eq "guide: last line moved up by three wheel steps (px)" \
    "$((ink_bottom - ink_bottom_after))" "$((3 * GUIDE_PITCH))"
if [[ "$(region_sig "$FRAME" 42 110 1000 "$GUIDE_PITCH")" != "$first_line_before" ]]; then
    pass "guide: the first body line's place shows other text after scrolling"
else
    fail "guide: the first body line is unchanged after scrolling"
fi

key Escape
wait_for 3 frame_is "$MENU_SIG" && pass "Escape on the guide returns to the same menu" ||
    fail "Escape on the guide did not return to the menu"

# ---- Board, focus and a wrong key -----------------------------------------------------------

key space
wait_for 3 focus_is 0 || fail "Space did not open the board with the focus on key 1"
past_press_guard
shot 04-board
BOARD1_HEADER=$(region_sig "$FRAME" 20 16 400 90)
expect_eq "board: focus ring on key 1 only" "$(focused_cells "$FRAME")" 0
expect_eq "board: no feedback box yet" "$(box_colour "$FRAME")" none

key Right
wait_for 3 focus_is 1 && pass "Right moves the ring to key 2" ||
    fail "Right: ring on '$(focused_cells "$FRAME")', expected key 2 (index 1)"
key Down
wait_for 3 focus_is 4 && pass "Down moves the ring to key 5" ||
    fail "Down: ring on '$(focused_cells "$FRAME")', expected key 5 (index 4)"
shot 05-focus-on-5

grab
prompt_before=$(prompt_sig "$FRAME")
click_cell "$(cell_of '*')"
wait_for 3 box_is "$ERROR" && pass "a click on * shows the red feedback box" ||
    fail "after *: box '$(box_colour "$FRAME")', expected $ERROR"
expect_eq "a wrong key leaves the number shown" "$(prompt_sig "$FRAME")" "$prompt_before"
expect_eq "a click does not move the focus" "$(focused_cells "$FRAME")" 4
shot 06-wrong-star
WRONG=1

# ---- Level 1 by trial and error -------------------------------------------------------------

FOCUS=4 # where the ring is
CORRECT=0

first_digit_shot() { [[ $1 == 1 ]] && shot 07-first-digit-dialled; }
for trial in 1 2 3; do
    remember_prompt
    if [[ $trial == 1 ]]; then dial_by_trial 4 first_digit_shot; else dial_by_trial 4; fi
    log "number $trial of level 1 was $DIALLED"
    if [[ $trial == 1 ]]; then
        shot 08-number-done
        expect_eq "number done: green box" "$(box_colour "$FRAME")" "$SUCCESS"
    fi
    # After 72 frames the next number (or the level's end) follows; the box stays 3 s.
    if ((trial < 3)); then
        wait_for 5 box_is none || die "number $trial: the feedback box did not go away"
        wait_for 3 focus_is 0 && pass "number $((trial + 1)) starts with the ring on key 1" ||
            fail "number $((trial + 1)): ring on '$(focused_cells "$FRAME")'"
        FOCUS=0
    fi
done
expect_eq "digits dialled in level 1" "$CORRECT" 12

# ---- Level complete, level 2, menu ----------------------------------------------------------

veil_shown() { grab && [[ "$(px "$FRAME" 5 5)" == "$(veil_colour)" ]]; }
wait_for 5 veil_shown || fail "no level-complete screen after the third number"
shot 09-level-complete
expect_eq "level complete: no keypad focus ring" "$(focused_cells "$FRAME")" none
expect_eq "level complete: veil over the background at (5,5)" "$(px "$FRAME" 5 5)" "$(veil_colour)"

sleep 0.35 # a press this soon after the screen came would be taken for the last one's second
key space
wait_for 3 focus_is 0 || fail "Space on the level-complete screen did not start level 2"
past_press_guard
shot 10-level-2
expect_eq "level 2: plain background at (5,5)" "$(px "$FRAME" 5 5)" "$BG"
if [[ "$(region_sig "$FRAME" 20 16 400 90)" != "$BOARD1_HEADER" ]]; then
    pass "level 2: the header's level line differs from level 1's"
else
    fail "level 2: the header looks as in level 1"
fi

key Escape
wait_for 3 frame_is "$MENU_SIG" && pass "Escape during play returns to the menu" ||
    fail "Escape during play did not show the menu"

# ---- The session rows -----------------------------------------------------------------------

CSV="$APP/session_logs/$CSV_NAME"
if check_csv_form "$CSV"; then
    expect_eq "rows after the first game" "$(csv_rows "$CSV")" 1
    check_row "first game" "$(csv_row "$CSV" 1)" stopped 12 "$WRONG" 12 1
fi
[[ -e "$WORK/data/romika" ]] && fail "a per-user log folder was made though the program folder is writable"

# A second game, one press, then SIGTERM as at logout.
key space
wait_for 3 focus_is 0 || fail "Space did not start a second game"
past_press_guard
click_cell "$(cell_of '#')"
wait_for 3 box_is "$ERROR" || fail "the click on # in the second game showed no red box"
shot 11-second-game
kill -TERM "$GAME_PID"
wait_exit 10
expect_eq "exit status after SIGTERM" "$EXIT_STATUS" 0
if [[ -f "$CSV" ]]; then
    expect_eq "rows after the second game" "$(csv_rows "$CSV")" 2
    check_row "second game" "$(csv_row "$CSV" 2)" stopped 0 1 0
    check_csv_form "$CSV"
fi

if cmp -s <(expected_banner) "$GAME_OUT"; then
    pass "stdout is exactly the five-line banner"
else
    fail "stdout differs from the banner:"$'\n'"$(od -c "$GAME_OUT" | head -n 20)"
fi
expect_eq "stderr" "$(cat "$GAME_ERR")" ""
cp "$CSV" "$ART/" 2>/dev/null

prog_end
