#!/bin/sh
# Builds the benchmarks and prints the performance tables of docs/performance.md: every figure the
# lowest of RUNS repetitions (default 9) with their median, all measured in this one run.
# Usage: scripts/bench.sh [benchmark filter regex]   (build folder: BUILD, default build)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
runs="${RUNS:-9}"
filter="${1:-.}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target quell-bench >/dev/null
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
"$build/quell-bench" --benchmark_filter="$filter" --benchmark_repetitions="$runs" \
    --benchmark_format=json --benchmark_out="$report" --benchmark_out_format=json >/dev/null
python3 scripts/bench_tables.py "$report"
