#!/usr/bin/env bash
# Idle cost of the desktop game under a private X server. Left on its menu and then on a board
# waiting for a press, each for 10 s, the game's loop sleeps: it may use at most 0.05 % of one
# core (the CPU time of all its threads, from /proc/PID/task/*/schedstat) and wake at most
# twice a second (the frames of its frame log, ROMIKA_FRAME_LOG; the times its threads were
# put on a CPU are shown beside). Then the time from an arrow key on the board to the frame
# that handles it (scripts/key-latency.py), at most 1.1 x the reference's: the game as it was
# at commit cfccf27, before its loop learnt to sleep, measured alike in the same run. The
# reference is built once under ~/.cache/romika-idle-reference/desktop
# (ROMIKA_IDLE_REFERENCE_CACHE overrides the folder). Last, how soon SIGTERM ends the game
# while its loop sleeps.
#
#   scripts/idle-cpu.sh [path-to-romika] [seconds]
#
# Needs Xvfb, xdotool and python3. Exit status 0 when every limit holds, 1 otherwise, 2 when
# it cannot measure.
set -u
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

REFERENCE_COMMIT=cfccf27
game=${1:-$BUILD/bench/romika}
seconds=${2:-10}
cpu_limit=0.05  # per cent of one core
wake_limit=2    # frames a second
latency_factor=1.1

if [[ ! -x "$game" ]]; then
    say "no game at $game (build it first)"
    exit 2
fi
for tool in Xvfb xdotool python3 awk git; do
    command -v "$tool" >/dev/null || { say "'$tool' is missing"; exit 2; }
done

build_reference "${ROMIKA_IDLE_REFERENCE_CACHE:-${HOME:?HOME is not set}/.cache/romika-idle-reference}/desktop" \
    "$REFERENCE_COMMIT" desktop \
    bash -c 'cmake -S "$TREE" -B "$OUT" -DCMAKE_BUILD_TYPE=Release -DROMIKA_BUILD_TESTS=OFF &&
             cmake --build "$OUT" -j "'"$JOBS"'" --target romika &&
             cp "$OUT/romika" "$KEEP/romika" && cp -r "$OUT/assets" "$KEEP/assets"' || exit 2
reference=$REFERENCE/romika

work=$(mktemp -d "${TMPDIR:-/tmp}/romika-idle.XXXXXX")
xvfb_pid=""
game_pid=""
stop() {
    local pid=$1
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null
    fi
}
cleanup() {
    stop "$game_pid"
    stop "$xvfb_pid"
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A private X server on a free display.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null && break
    sleep 0.05
done
if ! grep -qx '[0-9][0-9]*' "$work/display" 2>/dev/null; then
    say "Xvfb did not start"
    exit 2
fi
export DISPLAY=":$(cat "$work/display")"

# The CPU time of all the game's threads in ns, and the times they were put on a CPU.
cpu_ns() { cat /proc/"$game_pid"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t + 0 }'; }
slices() { cat /proc/"$game_pid"/task/*/schedstat 2>/dev/null | awk '{ n += $3 } END { print n + 0 }'; }
now_s() { date +%s.%N; }

# play NAME PROGRAM: starts the program from a copy of its folder (nothing it writes lands in
# the build) with its frame log; sets WIN.
play() {
    local name=$1 program=$2
    mkdir -p "$work/$name"
    cp "$program" "$work/$name/romika"
    cp -r "$(dirname "$program")/assets" "$work/$name/assets"
    frame_log="$work/$name/frames.txt"
    (cd "$work/$name" && exec env -u SDL_VIDEODRIVER ROMIKA_FRAME_LOG="$frame_log" ./romika) \
        >"$work/$name/game.out" 2>"$work/$name/game.err" &
    game_pid=$!
    WIN=$(timeout 15 xdotool search --sync --all --pid "$game_pid" --classname '^romika$' \
        2>/dev/null | head -n 1)
    if [[ -z "$WIN" ]] || ! kill -0 "$game_pid" 2>/dev/null; then
        say "$name: the game did not open its window (see below)"
        cat "$work/$name/game.err" >&2
        exit 2
    fi
    timeout 5 xdotool windowfocus --sync "$WIN" 2>/dev/null
    sleep 2 # first frames, fonts
}

# window SCREEN: SECONDS left alone; sets CPU (% of one core), WAKES and SLICES (a second).
window() {
    local c0 s0 t0 l0 c1 s1 t1 l1
    c0=$(cpu_ns); s0=$(slices); t0=$(now_s); l0=$(wc -l <"$frame_log")
    sleep "$seconds"
    c1=$(cpu_ns); s1=$(slices); t1=$(now_s); l1=$(wc -l <"$frame_log")
    CPU=$(awk -v c=$((c1 - c0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", 100 * c / 1e9 / (b - a) }')
    WAKES=$(awk -v n=$((l1 - l0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", n / (b - a) }')
    SLICES=$(awk -v n=$((s1 - s0)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", n / (b - a) }')
}

# measure NAME PROGRAM: the menu, a board (Space starts a game), the keys on the board.
measure() {
    local name=$1
    play "$@"
    window
    eval "${name}_menu_cpu=$CPU ${name}_menu_wakes=$WAKES ${name}_menu_slices=$SLICES"
    xdotool key --window "$WIN" space
    sleep 2
    window
    eval "${name}_board_cpu=$CPU ${name}_board_wakes=$WAKES ${name}_board_slices=$SLICES"
    local figures
    figures=$(python3 "$ROOT/scripts/key-latency.py" "$frame_log" "$WIN" 40) || exit 2
    read -r median p90 keys <<<"$figures"
    eval "${name}_latency=$median ${name}_latency90=$p90 ${name}_keys=$keys"
    # SIGTERM as at logout, while the loop sleeps: the time until the process has ended.
    sleep 1.5
    local t0 t1
    t0=$(now_s)
    kill -TERM "$game_pid"
    wait "$game_pid" 2>/dev/null
    t1=$(now_s)
    game_pid=""
    eval "${name}_quit=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", 1000 * (b - a) }')"

}

measure now "$game"
measure before "$reference"

verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "ok" : "OVER" }'; }
ok=0
for screen in menu board; do
    cpu_var=now_${screen}_cpu wake_var=now_${screen}_wakes slice_var=now_${screen}_slices
    b_cpu=before_${screen}_cpu b_wake=before_${screen}_wakes
    cpu_ok=$(verdict "${!cpu_var}" "$cpu_limit")
    wake_ok=$(verdict "${!wake_var}" "$wake_limit")
    [[ $cpu_ok == ok && $wake_ok == ok ]] || ok=1
    label=$screen
    [[ $screen == board ]] && label="board, nothing pressed,"
    printf 'idle-cpu: %s for %ss under Xvfb: %s%% of one core (limit %s%%) %s; %s wake-ups a second (limit %s) %s; threads scheduled %s times a second; before: %s%%, %s wake-ups a second\n' \
        "$label" "$seconds" "${!cpu_var}" "$cpu_limit" "$cpu_ok" "${!wake_var}" "$wake_limit" \
        "$wake_ok" "${!slice_var}" "${!b_cpu}" "${!b_wake}"
done
latency_limit=$(awk -v b="$before_latency" -v f="$latency_factor" 'BEGIN { printf "%.3f", b * f }')
latency_ok=$(verdict "$now_latency" "$latency_limit")
[[ $latency_ok == ok ]] || ok=1
ratio=$(awk -v a="$now_latency" -v b="$before_latency" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
printf 'idle-cpu: key to the frame that handles it, median of %s: %s ms (90th percentile %s ms) = %sx before (%s ms, 90th %s ms; limit %sx) %s\n' \
    "$now_keys" "$now_latency" "$now_latency90" "$ratio" "$before_latency" "$before_latency90" \
    "$latency_factor" "$latency_ok"
printf 'idle-cpu: SIGTERM while asleep on the board: the game ended %s ms later (before: %s ms)\n' \
    "$now_quit" "$before_quit"
exit "$ok"
