#!/usr/bin/env bash
# Every way the desktop program can end, run for real: quit signals and a window close on the
# menu and during play, no display at all, and a program folder the game cannot write to.
#
# Usage: desktop_exit.sh <path-to-romika> <build-dir>

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin desktop_exit "$@"

check_banner() {
    if cmp -s <(expected_banner) "$GAME_OUT"; then
        pass "$1: stdout is the banner"
    else
        fail "$1: stdout is not the banner: $(od -c "$GAME_OUT" | head -n 3)"
    fi
}


# Starts a game from the menu and makes one wrong press, so the session has something in it.
play_one_wrong_press() {
    key space
    wait_for 3 focus_is 0 || fail "$1: Space did not start a game"
    past_press_guard
    click_cell "$(cell_of '#')"
    wait_for 3 box_is "$ERROR" || fail "$1: the press on # showed no red box"
}

# ---- No display: fails before any window, with one line on stderr ---------------------------

case_dir="$WORK/no-display"
make_app "$case_dir/app"
mkdir -p "$case_dir/home" "$case_dir/data"
launch no-display env -u DISPLAY SDL_VIDEODRIVER=x11 HOME="$case_dir/home" \
    XDG_DATA_HOME="$case_dir/data" "$case_dir/app/romika"
wait_exit 20
expect_eq "no display: exit status" "$EXIT_STATUS" 1
check_banner "no display"
expect_one_stderr_line "no display"
expect_eq "no display: nothing written" \
    "$(find "$case_dir/app/session_logs" "$case_dir/data" -mindepth 1 2>/dev/null)" ""

# ---- Quit signals and window close ----------------------------------------------------------

start_xvfb

# state: menu or play; ending: TERM, INT, HUP (signals) or close (WM_DELETE_WINDOW).
for state in menu play; do
    for ending in TERM INT HUP close; do
        name="$state-$ending"
        case_dir="$WORK/$name"
        make_app "$case_dir/app"
        mkdir -p "$case_dir/home" "$case_dir/data"
        launch "$name" env HOME="$case_dir/home" XDG_DATA_HOME="$case_dir/data" \
            "$case_dir/app/romika"
        wait_window
        if [[ $state == play ]]; then
            play_one_wrong_press "$name"
        fi
        shot "$name"
        if [[ $ending == close ]]; then
            close_window || fail "$name: could not send WM_DELETE_WINDOW"
        else
            kill -s "$ending" "$GAME_PID"
        fi
        wait_exit 10
        expect_eq "$name: exit status" "$EXIT_STATUS" 0
        expect_eq "$name: stderr" "$(cat "$GAME_ERR")" ""
        check_banner "$name"
        csv="$case_dir/app/session_logs/$CSV_NAME"
        if [[ $state == menu ]]; then
            [[ -e "$csv" ]] && fail "$name: a session row was written from the menu" ||
                pass "$name: no session file"
        elif check_csv_form "$csv"; then
            expect_eq "$name: rows" "$(csv_rows "$csv")" 1
            check_row "$name" "$(csv_row "$csv" 1)" stopped 0 1 0
        fi
        expect_eq "$name: per-user folder untouched" "$(find "$case_dir/data" -mindepth 1)" ""
    done
done

# ---- A program folder the game cannot write to ----------------------------------------------

# A regular file named session_logs stands in the way of the folder (root could write to a
# read-only folder anyway). The row then goes to the per-user folder; with no writable place
# at all the loss is reported.
# where: xdg (XDG_DATA_HOME set), home (only HOME), nowhere (both unusable).
for where in xdg home nowhere; do
    name="blocked-$where"
    case_dir="$WORK/$name"
    make_app "$case_dir/app"
    : >"$case_dir/app/session_logs"
    mkdir -p "$case_dir/home" "$case_dir/data"
    case $where in
    xdg)
        env_args=(HOME="$case_dir/home" XDG_DATA_HOME="$case_dir/data")
        expected="$case_dir/data/romika/session_logs/$CSV_NAME"
        ;;
    home)
        env_args=(-u XDG_DATA_HOME HOME="$case_dir/home")
        expected="$case_dir/home/.local/share/romika/session_logs/$CSV_NAME"
        ;;
    nowhere)
        : >"$case_dir/data/romika"
        env_args=(HOME="$case_dir/home" XDG_DATA_HOME="$case_dir/data")
        expected=""
        ;;
    esac
    launch "$name" env "${env_args[@]}" "$case_dir/app/romika"
    wait_window
    play_one_wrong_press "$name"
    kill -TERM "$GAME_PID"
    wait_exit 10
    expect_eq "$name: exit status" "$EXIT_STATUS" 0
    check_banner "$name"
    if [[ -f "$case_dir/app/session_logs" && ! -s "$case_dir/app/session_logs" ]]; then
        pass "$name: the blocking file is left as it was"
    else
        fail "$name: the file session_logs beside the program was changed"
    fi
    if [[ -n "$expected" ]]; then
        expect_eq "$name: stderr" "$(cat "$GAME_ERR")" ""
        if check_csv_form "$expected"; then
            expect_eq "$name: rows" "$(csv_rows "$expected")" 1
            check_row "$name" "$(csv_row "$expected" 1)" stopped 0 1 0
        fi
    else
        err=$(cat "$GAME_ERR")
        if [[ $(grep -c '' "$GAME_ERR") == 1 && "$err" == romika:* ]]; then
            pass "$name: the lost row is reported in one stderr line ($err)"
        else
            fail "$name: stderr: '$err'"
        fi
        expect_eq "$name: no file written" \
            "$(find "$case_dir" -name "$CSV_NAME")" ""
    fi
done

prog_end
