#!/bin/sh
# Re-records a target's golden frame hashes after an intended change to the show's pictures or song:
#   bless-golden.sh [linux|windows|web|arm64]   (linux when none is named)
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
arm64)
    . scripts/arm64-lib.sh
    ./scripts/setup-arm64.sh
    arm64_configure
    cmake --build "$arm64_build" -j"$(nproc)" --target quell-capture quell_soundtrack
    QUELL_RUN="qemu-aarch64 -L $(./scripts/setup-arm64.sh --print-sysroot)" sh tests/show/show_golden.sh "$arm64_build/quell-capture" \
        "$arm64_build/run/question.xm" "$(golden_file arm64)" bless
    ;;
*)
    echo "bless-golden: unknown target '$target' (linux, windows, web or arm64)" >&2
    exit 2
    ;;
esac
