#!/bin/sh
# Prints the whole show's speed: the wall time per frame of `quell-capture --quiet` over the whole
# show, in units of the fastest BM_memcpy256000 (one memcpy of the 256,000-byte picture), both on
# one core of this machine and measured in this one run; the lowest of RUNS captures (default 5)
# with their median. Each capture is preceded by a run of the copy benchmark, so that the copies
# see the same stretches of the machine's load as the captures.
# Usage: scripts/show-speed.sh   (build folder: BUILD, default build; CORE=n pins both to core n)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
runs="${RUNS:-5}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${JOBS:-8}" --target quell-capture quell-bench quell_soundtrack >/dev/null
pin=""
[ -n "${CORE:-}" ] && pin="taskset -c $CORE"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
i=1
while [ "$i" -le "$runs" ]; do
    $pin "$build/quell-bench" --benchmark_filter='^BM_memcpy256000$' --benchmark_repetitions=5 \
        --benchmark_format=json --benchmark_out="$work/copy$i.json" --benchmark_out_format=json >/dev/null
    $pin "$build/quell-capture" --module "$build/run/question.xm" --quiet 2>"$work/capture$i.txt"
    i=$((i + 1))
done
python3 - "$work" "$runs" <<'EOF'
import glob, json, re, statistics, sys

work, runs = sys.argv[1], int(sys.argv[2])
copies = []
for path in glob.glob(f"{work}/copy*.json"):
    with open(path) as f:
        report = json.load(f)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    copies += [b["real_time"] * scale[b["time_unit"]] for b in report["benchmarks"]
               if b.get("run_type") == "iteration"]
copy = min(copies)
perFrame = []
for i in range(1, runs + 1):
    text = open(f"{work}/capture{i}.txt").read()
    m = re.search(r"(\d+) frames, [\d.]+ s of show in ([\d.]+) s wall time", text)
    if not m:
        sys.exit(f"show-speed: capture {i} printed no summary:\n{text}")
    frames, wall = int(m.group(1)), float(m.group(2))
    perFrame.append(wall / frames)
low, median = min(perFrame), statistics.median(perFrame)
print(f"whole show: {frames} frames; fastest BM_memcpy256000 {copy * 1e6:.1f} us")
print(f"wall time per frame: {low * 1e6:.0f} us ({median * 1e6:.0f} us), "
      f"{low / copy:.1f} x memcpy ({median / copy:.1f}); lowest of {runs} captures (median)")
EOF
