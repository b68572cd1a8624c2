#!/bin/sh
# Prints what --video costs: the wall time of `quell-capture --quiet` over the whole show without a
# video, with the default `--video` (an MP4) and with `--video-quality archive` (lossless Matroska),
# each until ffmpeg has finished the file, measured in turn in this one run, with each video's size
# and its time as a ratio to the capture without; the lowest of RUNS runs of each (default 3) with
# their median.
# Usage: scripts/capture-speed.sh   (build folder: BUILD, default build; SCALE, default 2, the
# videos' own; CORES=list pins the runs and the encoders to those cores, as taskset -c takes them,
# e.g. CORES=10-13)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
runs="${RUNS:-3}"
scale="${SCALE:-2}"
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
    timed video --scale "$scale" --video "$work/show.mp4"
    timed archive --scale "$scale" --video-quality archive --video "$work/show.mkv"
    i=$((i + 1))
done
frames="$(sed -n 's/^quell-capture: \([0-9]*\) frames,.*/\1/p' "$work/log.txt")"
python3 - "$work" "$runs" "$frames" "$scale" "$(wc -c <"$work/show.mp4")" "$(wc -c <"$work/show.mkv")" <<'PY'
import statistics, sys

work, runs, frames, scale = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
sizes = {"video": int(sys.argv[5]), "archive": int(sys.argv[6])}
def walls(name):
    with open(f"{work}/{name}.txt") as f:
        return [float(end) - float(start) for start, end in (line.split() for line in f)]
plain = walls("plain")
minutes = frames / 60 / 60
print(f"whole show: {frames} frames, videos at scale {scale} ({640 * scale} x {480 * scale})")
print(f"without --video:  {min(plain):.2f} s ({statistics.median(plain):.2f} s)")
for name, label in (("video", "--video (MP4):   "), ("archive", "--video archive: ")):
    w = walls(name)
    print(f"{label} {min(w):.2f} s ({statistics.median(w):.2f} s), ratio {min(w) / min(plain):.2f}"
          f" ({statistics.median(w) / statistics.median(plain):.2f}); {sizes[name] / 1e6:.1f} MB,"
          f" {sizes[name] / 1e6 / minutes:.1f} MB a minute")
print(f"lowest of {runs} runs each (median)")
PY
