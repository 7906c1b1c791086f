#!/usr/bin/env bash
# Faults from outside, on the real program: no display, broken font files, a session file that
# cannot be written (and a fallback that cannot either), quit signals in every state that can
# be reached from outside, and SIGKILL while sessions are being finished in a loop.
#
# Usage: faults.sh <path-to-romika> <build-dir>
# The kill loop drives <build-dir>/romika_play (tools/play.cpp), which finishes sessions as
# fast as it can.

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# shellcheck source=lib.sh
source "$here/lib.sh"

prog_begin faults "$@"
SCRIPTED="$BUILD/romika_play"
FONT_SRC="$(dirname "$PROG")/assets/fonts/malgun.ttf"
TITLE_BOX="420 80 600 80" # around the menu title, centred at (720, 120); the subtitle is below

# new_case NAME: a fresh copy of the program with its own home and data folders in $CASE.
new_case() {
    CASE="$WORK/$1"
    make_app "$CASE/app"
    mkdir -p "$CASE/home" "$CASE/data"
}

expect_no_stderr() { expect_eq "$1: stderr" "$(head -c 400 "$GAME_ERR")" ""; }

# ---- No usable display ----------------------------------------------------------------------

new_case no-display
launch no-display env -u DISPLAY SDL_VIDEODRIVER=x11 HOME="$CASE/home" \
    XDG_DATA_HOME="$CASE/data" "$CASE/app/romika"
wait_exit 20
expect_eq "no display: exit status" "$EXIT_STATUS" 1
expect_one_stderr_line "no display"
expect_eq "no display: nothing written" \
    "$(find "$CASE/app/session_logs" "$CASE/data" "$CASE/home" -mindepth 1 2>/dev/null)" ""

# Nothing asked for, no display at all, as from a plain terminal: SDL would pick its offscreen
# driver by itself and run a game nobody can see. The program says so and ends at once.
new_case no-display-at-all
launch no-display-at-all env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    HOME="$CASE/home" XDG_DATA_HOME="$CASE/data" "$CASE/app/romika"
wait_exit 5
expect_eq "no display at all: exit status" "$EXIT_STATUS" 1
expect_one_stderr_line "no display at all"
expect_eq "no display at all: the line says what to do" \
    "$(grep -c "바탕 화면" "$GAME_ERR")" 1
expect_eq "no display at all: nothing written" \
    "$(find "$CASE/app/session_logs" "$CASE/data" "$CASE/home" -mindepth 1 2>/dev/null)" ""

# ---- Broken font files ----------------------------------------------------------------------

# A fontconfig that knows no fonts at all, so the chain ends in the built-in font.
NO_FONTS_CONF="$WORK/no-fonts.conf"
cat >"$NO_FONTS_CONF" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$WORK/fc-cache</cachedir></fontconfig>
EOF

FONT_CASES=(missing empty truncated directory base-files-broken no-system-font)
font_size=$(stat -c %s "$FONT_SRC")

# break_fonts CASE APP: damages the packaged fonts of APP as CASE says; prints extra env.
break_fonts() {
    local fonts="$2/assets/fonts"
    case $1 in
    missing) rm -f "$fonts"/*.ttf ;;
    empty) : >"$fonts/malgun.ttf" ;;
    # Cut in half: the tables of contents survive, so the file opens, but the glyphs are gone.
    truncated) head -c $((font_size / 2)) "$FONT_SRC" >"$fonts/malgun.ttf" ;;
    directory) rm -f "$fonts/malgun.ttf" && mkdir "$fonts/malgun.ttf" ;;
    # The first packaged candidate gone; the second, beside the program, cut short; the third
    # empty.
    base-files-broken)
        rm -f "$fonts/malgun.ttf"
        head -c 65536 "$FONT_SRC" >"$2/malgun.ttf"
        : >"$2/NotoSansKR-VF.ttf"
        ;;
    no-system-font)
        rm -f "$fonts"/*.ttf
        echo "FONTCONFIG_FILE=$NO_FONTS_CONF"
        ;;
    esac
}

# Under the dummy driver, all at once: they start, keep running, and end with 0 on SIGTERM.
declare -A font_pid
for fc in "${FONT_CASES[@]}"; do
    new_case "fonts-dummy-$fc"
    read -r -a extra < <(break_fonts "$fc" "$CASE/app"; echo)
    launch "fonts-dummy-$fc" env SDL_VIDEODRIVER=dummy HOME="$CASE/home" \
        XDG_DATA_HOME="$CASE/data" "${extra[@]}" "$CASE/app/romika"
    font_pid[$fc]=$GAME_PID
done
sleep 3
for fc in "${FONT_CASES[@]}"; do
    GAME_PID=${font_pid[$fc]}
    GAME_ERR="$ART/fonts-dummy-$fc.stderr"
    if kill -0 "$GAME_PID" 2>/dev/null; then
        pass "fonts $fc (dummy driver): running after 3 s"
        kill -TERM "$GAME_PID"
    else
        fail "fonts $fc (dummy driver): ended within 3 s"
    fi
    wait_exit 10
    expect_eq "fonts $fc (dummy driver): exit status after SIGTERM" "$EXIT_STATUS" 0
    expect_no_stderr "fonts $fc (dummy driver)"
done

start_xvfb

title_drawn() {
    grab || return 1
    local l t r b
    read -r l t r b < <(ink_box "$FRAME" $TITLE_BOX)
    [[ "$l" != none ]] && ((r - l >= 100 && b - t >= 30))
}

# Under X: the menu title is drawn, whichever step of the chain the font came from.
for fc in intact "${FONT_CASES[@]}"; do
    new_case "fonts-x-$fc"
    extra=()
    [[ $fc != intact ]] && read -r -a extra < <(break_fonts "$fc" "$CASE/app"; echo)
    launch "fonts-x-$fc" env HOME="$CASE/home" XDG_DATA_HOME="$CASE/data" "${extra[@]}" \
        "$CASE/app/romika"
    wait_window
    if wait_for 5 title_drawn; then
        pass "fonts $fc: the menu title is drawn ($(ink_box "$FRAME" $TITLE_BOX))"
    else
        shot "fonts-$fc"
        fail "fonts $fc: the menu title area is blank (ink: $(ink_box "$FRAME" $TITLE_BOX))"
    fi
    kill -TERM "$GAME_PID"
    wait_exit 10
    expect_eq "fonts $fc: exit status after SIGTERM" "$EXIT_STATUS" 0
    expect_no_stderr "fonts $fc"
done

# ---- Driving the game from outside ----------------------------------------------------------


# press_handled CELL: clicks CELL, then presses Right behind it. The ring moves only once the
# click ahead of it in the queue has been handled (the ring starts on the first cell).
press_handled() {
    click_cell "$(cell_of "$1")"
    key Right
    wait_for 5 focus_is 1
}

# A session: Space starts a game, one wrong press, Escape finishes it as "stopped".
play_session() {
    key space
    wait_for 5 focus_is 0 || fail "$1: Space did not start a game"
    past_press_guard
    press_handled '#' || fail "$1: the press on # was not handled"
    key Escape
    wait_for 5 focus_is none || fail "$1: Escape did not leave the game"
}

# ---- A session file that cannot be written --------------------------------------------------

CSV_LOST_LINE='^romika: 2 session rows could not be saved'
for where in folder-is-file dev-full nowhere; do
    name="csv-$where"
    new_case "$name"
    primary="$CASE/app/session_logs/$CSV_NAME"
    fallback="$CASE/data/romika/session_logs/$CSV_NAME"
    data_home="$CASE/data"
    case $where in
    folder-is-file) : >"$CASE/app/session_logs" ;;
    dev-full)
        mkdir -p "$CASE/app/session_logs"
        ln -s /dev/full "$primary"
        ;;
    nowhere)
        mkdir -p "$CASE/app/session_logs"
        ln -s /dev/full "$primary"
        : >"$CASE/data/blocker"
        data_home="$CASE/data/blocker/share" # under a regular file: cannot be created
        ;;
    esac
    launch "$name" env HOME="$CASE/home" XDG_DATA_HOME="$data_home" "$CASE/app/romika"
    wait_window
    play_session "$name (first)"
    play_session "$name (second: the game goes on after a failed write)"
    kill -TERM "$GAME_PID"
    wait_exit 10
    expect_eq "$name: exit status" "$EXIT_STATUS" 0
    if [[ $where == nowhere ]]; then
        expect_one_stderr_line "$name"
        grep -q "$CSV_LOST_LINE" "$GAME_ERR" && pass "$name: the line counts the 2 lost rows" ||
            fail "$name: the stderr line does not count 2 lost rows"
        expect_eq "$name: nothing written anywhere" \
            "$(find "$CASE/data" "$CASE/home" -mindepth 1 ! -name blocker)" ""
    else
        expect_no_stderr "$name"
        if check_csv_form "$fallback"; then
            expect_eq "$name: rows in the per-user file" "$(csv_rows "$fallback")" 2
            check_row "$name: first row" "$(csv_row "$fallback" 1)" stopped 0 1 0
            check_row "$name: second row" "$(csv_row "$fallback" 2)" stopped 0 1 0
        fi
    fi
    if [[ $where != folder-is-file ]]; then
        expect_eq "$name: the session file is still the link to /dev/full" \
            "$(readlink "$primary")" /dev/full
    fi
    expect_eq "$name: nothing under HOME" "$(find "$CASE/home" -mindepth 1)" ""
done

# ---- Quit signals in every state reachable from outside -------------------------------------

for state in menu playing license; do
    for sig in TERM INT HUP; do
        name="signal-$state-$sig"
        new_case "$name"
        launch "$name" env HOME="$CASE/home" XDG_DATA_HOME="$CASE/data" "$CASE/app/romika"
        wait_window
        case $state in
        playing)
            key space
            wait_for 5 focus_is 0 || fail "$name: Space did not start a game"
            past_press_guard
            press_handled '*' || fail "$name: the press on * was not handled"
            ;;
        license)
            grab
            menu_sig=$(frame_sig)
            key i
            wait_for 5 frame_is_not "$menu_sig" || fail "$name: I did not open the guide"
            ;;
        esac
        kill -s "$sig" "$GAME_PID"
        wait_exit 10
        expect_eq "$name: exit status" "$EXIT_STATUS" 0
        expect_no_stderr "$name"
        csv="$CASE/app/session_logs/$CSV_NAME"
        if [[ $state == playing ]]; then
            if check_csv_form "$csv"; then
                expect_eq "$name: rows" "$(csv_rows "$csv")" 1
                check_row "$name" "$(csv_row "$csv" 1)" stopped 0 1 0
            fi
        else
            [[ -e "$csv" ]] && fail "$name: a row was written with no session running" ||
                pass "$name: no row"
        fi
    done
done

# ---- SIGKILL while sessions are being finished ----------------------------------------------

# whole_rows FILE: header, then only whole rows of twelve fields, every line ended by CR LF.
whole_rows() {
    perl -e '
        my ($file, $header) = @ARGV;
        open my $fh, "<:raw", $file or do { print "unreadable\n"; exit 1 };
        my $d = do { local $/; <$fh> };
        if (substr($d, 0, length($header) + 2) ne "$header\r\n") { print "no header\n"; exit 1 }
        if ($d !~ /\r\n\z/) { print "a cut-off last line\n"; exit 1 }
        my @lines = split /\r\n/, substr($d, length($header) + 2);
        for my $l (@lines) {
            my @f = split /,/, $l, -1;
            if (@f != 12 || $l =~ /[\r\n"]/ || $f[1] !~ /^(stopped|completed)$/) {
                print "bad row: $l\n"; exit 1;
            }
        }
        print scalar(@lines), "\n";
    ' "$1" "$CSV_HEADER"
}

# The instants that matter most are hit for certain with strace, which kills the program at
# its first and second write and at its first hard link: the moments a new session file is
# being made and the first row after it.
kill_at_syscall() {
    local label=$1 syscall=$2 when=$3 dir="$WORK/$1"
    strace -f -o /dev/null -e trace="$syscall" \
        -e inject="$syscall":error=EIO:signal=KILL:when="$when" \
        "$SCRIPTED" --cycle --log-dir "$dir/session_logs" --fallback-dir "$dir/fallback" \
        >/dev/null 2>&1
    local csv="$dir/session_logs/$CSV_NAME" rows
    if [[ ! -e "$csv" ]]; then
        pass "$label: killed before the session file appeared; no file"
    elif rows=$(whole_rows "$csv"); then
        pass "$label: the session file is whole ($rows rows)"
    else
        fail "$label: $rows ($(stat -c %s "$csv") bytes)"
    fi
    # The next run finds whatever the kill left and goes on from it.
    launch "$label-after" "$SCRIPTED" --cycle --frames 3 --log-dir "$dir/session_logs" \
        --fallback-dir "$dir/fallback"
    wait_exit 30
    if rows=$(whole_rows "$csv"); then
        pass "$label: the next run adds whole rows behind a header ($rows rows)"
    else
        fail "$label: after the next run: $rows"
    fi
}

if [[ ! -x "$SCRIPTED" ]]; then
    fail "no $SCRIPTED: build the target romika_play"
else
    if command -v strace >/dev/null; then
        kill_at_syscall kill-at-first-write write 1
        kill_at_syscall kill-at-second-write write 2
        kill_at_syscall kill-at-first-link link 1
    else
        fail "the kills at chosen system calls: strace is not installed (scripts/setup.sh)"
    fi

    kills=0
    bad=0
    total_rows=0
    previous=0
    logs="$WORK/kill/session_logs"
    for ((i = 1; i <= 24; i++)); do
        fresh=0
        # Every fourth run starts without a file and is killed early, near its creation.
        if ((i % 4 == 0)); then
            fresh=1
            logs="$WORK/kill-$i/session_logs"
            previous=0
            delay=$(printf '0.%03d' $((RANDOM % 250 + 20)))
        else
            logs="$WORK/kill/session_logs"
            delay=$(printf '0.%03d' $((RANDOM % 700 + 100)))
        fi
        launch "kill-$i" "$SCRIPTED" --cycle --seed "$i" --log-dir "$logs" \
            --fallback-dir "$WORK/kill-fallback"
        sleep "$delay"
        kill -KILL "$GAME_PID" 2>/dev/null
        wait_exit 10 2>/dev/null # no "Killed" notice from the shell
        kills=$((kills + 1))
        csv="$logs/$CSV_NAME"
        if [[ ! -e "$csv" ]]; then
            ((fresh)) || { fail "kill $i: the session file is gone"; bad=$((bad + 1)); }
            continue
        fi
        if rows=$(whole_rows "$csv"); then
            if ((rows < previous)); then
                fail "kill $i: rows went from $previous to $rows"
                bad=$((bad + 1))
            fi
            total_rows=$((total_rows + rows - previous))
            previous=$rows
        else
            fail "kill $i after ${delay} s: $rows"
            cp "$csv" "$ART/kill-$i.csv"
            bad=$((bad + 1))
        fi
    done
    expect_eq "SIGKILL $kills times while finishing sessions: kills that left a file not whole" \
        "$bad" 0
    log "      ($total_rows rows written across the kills)"
    ((total_rows > 0)) && pass "the kill loop wrote rows ($total_rows)" ||
        fail "the kill loop wrote no rows at all"
    expect_eq "nothing went to the fallback folder" \
        "$(find "$WORK/kill-fallback" -mindepth 1 2>/dev/null)" ""
fi

prog_end
