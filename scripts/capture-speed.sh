#!/bin/sh
# Prints what --video costs: the wall time of `quell-capture --quiet` over the whole show with
# `--video` (scale 1, until ffmpeg has finished the MP4) and without it, measured in turn in this
# one run, and their ratio; the lowest of RUNS runs of each (default 3) with their median.
# Usage: scripts/capture-speed.sh   (build folder: BUILD, default build; CORES=list pins both
# runs and the encoder to those cores, as taskset -c takes them, e.g. CORES=10-13)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
runs="${RUNS:-3}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target quell-capture quell_soundtrack >/dev/null
pin=""
[ -n "${CORES:-}" ] && pin="taskset -c $CORES"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
timed() {  # timed NAME ARGS...: one capture, its wall time appended to $work/NAME.txt
    name="$1"
    shift
    start="$(now)"
    if ! $pin "$build/quell-capture" --module "$build/run/question.xm" --quiet "$@" 2>"$work/log.txt"; then
        cat "$work/log.txt" >&2
        exit 1
    fi
    echo "$start $(now)" >>"$work/$name.txt"
}
i=1
while [ "$i" -le "$runs" ]; do
    timed plain
    timed video --video "$work/show.mp4"
    i=$((i + 1))
done
frames="$(sed -n 's/^quell-capture: \([0-9]*\) frames,.*/\1/p' "$work/log.txt")"
python3 - "$work" "$runs" "$frames" "$(wc -c <"$work/show.mp4")" <<'EOF'
import statistics, sys

work, runs, frames, size = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
def walls(name):
    with open(f"{work}/{name}.txt") as f:
        return [float(end) - float(start) for start, end in (line.split() for line in f)]
plain, video = walls("plain"), walls("video")
low = [min(plain), min(video)]
mid = [statistics.median(plain), statistics.median(video)]
print(f"whole show: {frames} frames at scale 1; the MP4 is {size / 1e6:.1f} MB")
print(f"without --video: {low[0]:.2f} s ({mid[0]:.2f} s)")
print(f"with --video:    {low[1]:.2f} s ({mid[1]:.2f} s)")
print(f"ratio: {low[1] / low[0]:.2f} ({mid[1] / mid[0]:.2f}); lowest of {runs} runs each (median)")
EOF
