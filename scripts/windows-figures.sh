#!/bin/sh
# The README's Windows figures in one run: the whole-show real-time factor of quell-capture
# --quiet, the Linux build beside the Windows build under wine64, each the best of a few runs
# taken in turn on this machine; and how the Windows golden hash lines compare with Linux's.
set -eu
cd "$(dirname "$0")/.."
. scripts/windows-lib.sh
linux="${QUELL_LINUX_BUILD:-build}"  # a Release build of the Linux programs
runs="${QUELL_FIGURE_RUNS:-3}"        # runs of each build

./scripts/setup.sh
./scripts/setup-windows.sh
cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF >/dev/null
cmake --build "$linux" -j"$(nproc)" --target quell-capture quell_soundtrack
windows_build_programs
wine_setup

factor() {  # the real-time factor of the run whose messages are in $1
    sed -n 's/.*real-time factor \([0-9.]*\)$/\1/p' "$1" | tail -n 1
}
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
best_linux=0
best_windows=0
i=0
while [ "$i" -lt "$runs" ]; do
    "$linux/quell-capture" --quiet --module "$linux/run/question.xm" --fps 60 2>"$log"
    f="$(factor "$log")"
    echo "linux run $((i + 1)): $f" >&2
    best_linux="$(echo "$f $best_linux" | awk '{ print ($1 > $2 ? $1 : $2) }')"
    "$wine" "$windows_build/quell-capture.exe" --quiet --module "$windows_build/run/question.xm" --fps 60 2>"$log"
    f="$(factor "$log")"
    echo "windows run $((i + 1)): $f" >&2
    best_windows="$(echo "$f $best_windows" | awk '{ print ($1 > $2 ? $1 : $2) }')"
    i=$((i + 1))
done
"$wineserver" -w

echo "whole show, quell-capture --quiet --fps 60, best of $runs:"
echo "  Linux build:              real-time factor $best_linux"
echo "  Windows build under wine: real-time factor $best_windows"
golden_same_lines windows
