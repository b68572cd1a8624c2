#!/bin/sh
# Re-records tests/golden/show-hashes-arm64.txt: the arm64 build's whole show under qemu, after an
# intended change to the show's pictures or song. Commit the golden file's diff with it.
set -eu
cd "$(dirname "$0")/.."
. scripts/arm64-lib.sh
./scripts/setup-arm64.sh
arm64_configure
cmake --build "$arm64_build" -j"$(nproc)" --target quell-capture quell_soundtrack
. tests/show/pinned.sh
arm64_run "$arm64_build/quell-capture" --quiet --module "$arm64_build/run/question.xm" --fps 60 --hash-every 30 \
    --hashes tests/golden/show-hashes-arm64.txt
echo "blessed: tests/golden/show-hashes-arm64.txt ($(wc -l < tests/golden/show-hashes-arm64.txt) lines)"
