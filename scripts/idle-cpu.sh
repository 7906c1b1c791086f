#!/usr/bin/env bash
# Idle cost of the desktop game: started on a private X server and left on its menu, it may
# use at most 5% of one core over 10 s, measured from /proc, while its loop still runs at 60
# frames per second (median frame interval within 16.7 +- 0.5 ms over 600 frames, read from
# the frame log the game writes when ROMIKA_FRAME_LOG is set).
#
#   scripts/idle-cpu.sh [path-to-romika] [seconds]
#
# Needs Xvfb. Exit status 0 when both limits hold, 1 otherwise, 2 when it cannot measure.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
game=${1:-$root/build/bench/romika}
seconds=${2:-10}
cpu_limit=5
frames_needed=600

if [[ ! -x "$game" ]]; then
    echo "idle-cpu: no game at $game (build it first)" >&2
    exit 2
fi
for tool in Xvfb awk sort getconf; do
    command -v "$tool" >/dev/null || { echo "idle-cpu: '$tool' is missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/romika-idle.XXXXXX")
xvfb_pid=""
game_pid=""
cleanup() {
    local pid
    for pid in "$game_pid" "$xvfb_pid"; do
        if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null
            for _ in $(seq 40); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.05
            done
            kill -KILL "$pid" 2>/dev/null
        fi
    done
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
    echo "idle-cpu: Xvfb did not start" >&2
    exit 2
fi
export DISPLAY=":$(cat "$work/display")"

# The game from a copy of its folder, so that nothing it might write lands in the build.
mkdir -p "$work/app"
cp "$game" "$work/app/romika"
cp -r "$(dirname "$game")/assets" "$work/app/assets"
frame_log="$work/frames.txt"
(cd "$work/app" && exec env -u SDL_VIDEODRIVER ROMIKA_FRAME_LOG="$frame_log" ./romika) \
    >"$work/game.out" 2>"$work/game.err" &
game_pid=$!

# Settled once it has run a second of frames.
for _ in $(seq 200); do
    [[ -f "$frame_log" ]] && (($(wc -l <"$frame_log") >= 60)) && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.05
done
if ! kill -0 "$game_pid" 2>/dev/null || [[ ! -f "$frame_log" ]]; then
    echo "idle-cpu: the game did not run (see below)" >&2
    cat "$work/game.err" >&2
    exit 2
fi

ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_time=$(date +%s.%N)
start_line=$(wc -l <"$frame_log")
sleep "$seconds"
end_ticks=$(ticks)
end_time=$(date +%s.%N)
end_line=$(wc -l <"$frame_log")

kill -TERM "$game_pid" 2>/dev/null
wait "$game_pid" 2>/dev/null
game_pid=""

cpu=$(awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v a="$start_time" -v b="$end_time" \
    'BEGIN { printf "%.2f", 100 * t / hz / (b - a) }')
frames=$((end_line - start_line))
# The intervals of the frames inside the measured window, the last 600 of them.
median=$(awk -v from="$start_line" -v to="$end_line" \
    'NR > from && NR <= to { if (prev != "") print ($1 - prev) / 1000; prev = $1 }
     NR == from { prev = $1 }' "$frame_log" | tail -n "$frames_needed" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit }
          if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
intervals=$(awk -v from="$start_line" -v to="$end_line" 'NR > from && NR <= to' "$frame_log" |
    wc -l)

ok=0
cpu_ok=$(awk -v c="$cpu" -v l="$cpu_limit" 'BEGIN { print (c <= l) ? "ok" : "OVER" }')
rate_ok=$(awk -v m="$median" 'BEGIN { print (m != "nan" && m >= 16.167 && m <= 17.167) ? "ok" : "OFF" }')
count_ok=$([[ "$intervals" -ge "$frames_needed" ]] && echo ok || echo SHORT)
[[ "$cpu_ok" == ok && "$rate_ok" == ok && "$count_ok" == ok ]] || ok=1

printf 'idle-cpu: menu for %ss under Xvfb: %s%% of one core (limit %s%%) %s\n' \
    "$seconds" "$cpu" "$cpu_limit" "$cpu_ok"
printf 'idle-cpu: %s frames in that time; median interval %s ms over the last %s (16.7 +- 0.5) %s %s\n' \
    "$frames" "$median" "$frames_needed" "$rate_ok" "$([[ $count_ok == ok ]] || echo "(too few frames)")"
exit "$ok"
