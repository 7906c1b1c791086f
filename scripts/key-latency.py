#!/usr/bin/env python3
"""The time from a key to the desktop game's frame that handles it, under X.

    key-latency.py FRAME-LOG WINDOW [KEYS]

Sends KEYS arrow keys (default 40; Right and Left in turn, so that each moves the board's
focus) to the X window WINDOW through one xdotool process reading its commands as they come,
each 250 to 267 ms after the last so that the keys fall at every point of a 60 Hz frame. The
game writes its frame log (ROMIKA_FRAME_LOG): one steady-clock time in microseconds per frame,
where the wait before the frame ended. A key's latency is the first of those times after the
moment the key was handed to xdotool: the start of the frame that handles it (its drawing,
the same in every build, is left out). Both times are CLOCK_MONOTONIC.

Prints one line: the median and the 90th percentile in milliseconds, and the number of keys.
"""
import random
import subprocess
import sys
import time


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    log, window = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 40
    xdo = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)
    assert xdo.stdin is not None
    xdo.stdin.write(f"windowfocus --sync {window}\n")
    xdo.stdin.flush()
    time.sleep(0.5)
    sent = []
    for i in range(count):
        key = "Right" if i % 2 == 0 else "Left"
        sent.append(time.monotonic_ns() // 1000)
        xdo.stdin.write(f"key {key}\n")
        xdo.stdin.flush()
        time.sleep(0.250 + random.random() * 0.017)
    time.sleep(0.5)
    xdo.stdin.close()
    xdo.wait(timeout=10)
    with open(log, encoding="ascii") as f:
        stamps = sorted(int(line) for line in f if line.strip())
    latencies = []
    j = 0
    for t in sent:
        while j < len(stamps) and stamps[j] <= t:
            j += 1
        if j < len(stamps):
            latencies.append((stamps[j] - t) / 1000)
    if len(latencies) < count * 0.9:
        print(f"key-latency: only {len(latencies)} of {count} keys were followed by a frame",
              file=sys.stderr)
        return 2
    latencies.sort()
    n = len(latencies)
    median = latencies[n // 2] if n % 2 else (latencies[n // 2 - 1] + latencies[n // 2]) / 2
    p90 = latencies[min(n - 1, int(0.9 * n))]
    print(f"{median:.3f} {p90:.3f} {n}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
