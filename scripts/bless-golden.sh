#!/bin/sh
# Re-records a target's golden frame hashes after an intended change to the show's pictures or song:
#   bless-golden.sh [linux|windows|web]   (linux when none is named)
# Each target is blessed by the code path its CI check takes, with `bless` for `check` (see
# scripts/lib-golden.sh). Commit the golden file together with the change; its diff shows which
# frames moved.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib-golden.sh
target="${1:-linux}"
case "$target" in
linux)
    cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUELL_ASSERTS=ON >/dev/null
    cmake --build build-test -j"$(nproc)" --target quell-capture quell_soundtrack
    sh tests/show/show_golden.sh build-test/quell-capture build-test/run/question.xm "$(golden_file linux)" bless
    ;;
windows)
    . scripts/windows-lib.sh
    ./scripts/setup-windows.sh
    windows_build_programs
    wine_setup
    windows_golden bless
    "$wineserver" -w
    ;;
web)
    sh scripts/test-extra-web.sh --bless
    ;;
*)
    echo "bless-golden: unknown target '$target' (linux, windows or web)" >&2
    exit 2
    ;;
esac
