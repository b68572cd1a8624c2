#!/bin/sh
# Sets up the machine, builds the demo and runs it from the build's run folder.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
exec ./quell-ostrin
