#!/bin/sh
# Profiles the whole show and prints the frame's cost breakdown (the table in docs/performance.md):
# perf samples `quell-capture --quiet` over the whole show with call stacks, and
# scripts/show_profile.py gives every sample to the operation of the show that it ran in.
# The profile build (BUILD, default build-profile) is the Release build with symbols and without
# sibling calls, so that every operation keeps its own frame on the stack.
# Usage: scripts/show-profile.sh   (FREQ: samples per second, default 499)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build-profile}"
freq="${FREQ:-499}"
command -v perf >/dev/null || { echo "show-profile: needs perf (Debian: apt-get install linux-perf)" >&2; exit 1; }
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-g -fno-optimize-sibling-calls" \
        -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-8}" --target quell-capture quell_soundtrack >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! perf record -q -e cpu-clock -F "$freq" --call-graph dwarf,16384 -o "$work/perf.data" -- \
    "$build/quell-capture" --module "$build/run/question.xm" --quiet 2>"$work/capture.txt"; then
    cat "$work/capture.txt" >&2
    echo "show-profile: perf record failed (kernel.perf_event_paranoid may forbid it)" >&2
    exit 1
fi
perf script -i "$work/perf.data" -F ip,sym,dso 2>/dev/null >"$work/stacks.txt"
python3 scripts/show_profile.py "$work/stacks.txt" "$work/capture.txt" "$freq"
