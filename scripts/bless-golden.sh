#!/bin/sh
# Re-records tests/golden/show-hashes.txt after an intended change to the show's pictures or song.
# Commit the golden file together with the change; its diff shows which frames moved.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUELL_ASSERTS=ON >/dev/null
cmake --build build-test -j"$(nproc)" --target quell-capture quell-songgen
. tests/show/pinned.sh
build-test/quell-capture --module build-test/run/question.xm --fps 60 --hash-every 30 \
    --hashes tests/golden/show-hashes.txt
echo "blessed: tests/golden/show-hashes.txt ($(wc -l < tests/golden/show-hashes.txt) lines)"
