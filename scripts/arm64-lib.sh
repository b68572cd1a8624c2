# Shared by the arm64 scripts (sourced from the checkout's root): the cross build over the sysroot
# of scripts/setup-arm64.sh and qemu's user-mode emulator that runs its programs.

arm64_build="${QUELL_ARM64_BUILD:-build-arm64}"  # the arm64 build folder

# Configures the arm64 build of the programs, tools and tests (no benchmarks: qemu's time means
# nothing). pkg-config's answers are cached: a build made over another sysroot starts again.
arm64_configure() {
    arm64_sysroot="$(./scripts/setup-arm64.sh --print-sysroot)"
    cache="$arm64_build/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -qxF "QUELL_ARM64_SYSROOT:UNINITIALIZED=$arm64_sysroot" "$cache"; then
        rm -rf "$arm64_build/CMakeCache.txt" "$arm64_build/CMakeFiles"
    fi
    cmake -S . -B "$arm64_build" -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-linux-gnu.cmake \
        -DQUELL_ARM64_SYSROOT="$arm64_sysroot" -DCMAKE_BUILD_TYPE=Release -DQUELL_ASSERTS=ON -DQUELL_BENCH=OFF >/dev/null
}

# arm64_run PROGRAM ARGS...: one of the build's programs under the emulator.
arm64_run() { qemu-aarch64 -L "$(./scripts/setup-arm64.sh --print-sysroot)" "$@"; }
