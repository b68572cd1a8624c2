#!/bin/sh
# Sets up the machine, builds every configuration and runs every test; prints the time of each stage.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"
start_all=$(date +%s)

stage() {
    name="$1"; shift
    echo "=== stage: $name" >&2
    t0=$(date +%s)
    "$@"
    echo "=== stage: $name took $(( $(date +%s) - t0 )) s" >&2
}

# Every C++ file of the checkout (tracked or new, not ignored) against .clang-format, with Debian's
# clang-format 14: another version lays out some constructs differently.
check_format() {
    clang-format --version | grep -q ' version 14\.' || { echo "format: clang-format 14 is needed" >&2; return 1; }
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror ||
        { echo "format: the files above differ from .clang-format (clang-format -i FILE mends them)" >&2; return 1; }
}
configure_release() { cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUELL_ASSERTS=ON >/dev/null; }
build_release() { cmake --build build-test -j"$jobs"; }
test_release() { ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 1200; }
configure_asan() { cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELL_ASSERTS=ON -DQUELL_SANITIZE=ON -DQUELL_BENCH=OFF >/dev/null; }
build_asan() { cmake --build build-asan -j"$jobs"; }
test_asan() { ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 2400 -LE no-sanitizer; }
cross_windows() {
    cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=scripts/mingw-w64.cmake -DQUELL_LIBRARY_ONLY=ON >/dev/null
    cmake --build build-mingw -j"$jobs" --target quell_shell quell_huffman
}
# The effects library for 64-bit ARM, compile only: its lane helpers take no x86 header there,
# and any warning fails the stage.
cross_arm64_effects() {
    cmake -S . -B build-arm64-effects -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-linux-gnu.cmake \
        -DCMAKE_CXX_FLAGS=-Werror -DQUELL_LIBRARY_ONLY=ON >/dev/null
    cmake --build build-arm64-effects -j"$jobs" --target quell_effects
}

stage setup ./scripts/setup.sh
stage format check_format
stage configure-release configure_release
stage build-release build_release
stage test-release test_release
stage configure-sanitizer configure_asan
stage build-sanitizer build_asan
stage test-sanitizer test_asan
stage cross-windows cross_windows
stage cross-arm64-effects cross_arm64_effects
for extra in scripts/test-extra-*.sh; do
    [ -e "$extra" ] && stage "$(basename "$extra" .sh)" sh "$extra"
done
echo "=== all stages took $(( $(date +%s) - start_all )) s" >&2
