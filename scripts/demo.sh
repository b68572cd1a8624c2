#!/bin/sh
# Sets up the machine with the demo's packages alone, builds the demo and its song and runs it from
# the build's run folder, with the options given (scripts/demo.sh --window). The build folder is
# build-demo, its own: its options (no tests, no benchmarks) stay out of the folder "build" that the
# README builds by hand.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh --demo
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target quell-ostrin quell_soundtrack
cd build-demo/run
exec ./quell-ostrin "$@"
