#!/bin/sh
# CI stage: 64-bit ARM Linux, cross-built with Debian's aarch64-linux-gnu GCC over a sysroot of
# Debian's arm64 packages and run under qemu's user-mode emulator:
#   (a) the programs, tools and tests built for arm64 (the song and the art by their host builds);
#   (b) every test under the emulator but the SDL display runs (labelled e2e), among them the whole
#       show against tests/golden/show-hashes-arm64.txt; the note says how many of its lines equal
#       the Linux file's;
#   (c) the arm64 .deb: its architecture and the libraries it depends on, read from the programs
#       against the sysroot, resolved by apt-get -s against Debian's arm64 archive on an empty
#       arm64 machine; its own programs run from the unpacked package under the emulator.
# Prints the time of each part.
set -u
cd "$(dirname "$0")/.."
. scripts/arm64-lib.sh
jobs="$(nproc)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quell-arm64.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

fail() {
    echo "arm64: FAIL: $*" >&2
    exit 1
}

part() {  # part NAME COMMAND...: runs one part and prints its time
    name="$1"; shift
    t0=$(date +%s)
    "$@" || fail "$name"
    echo "arm64: part $name took $(( $(date +%s) - t0 )) s" >&2
}

build() { arm64_configure && cmake --build "$arm64_build" -j"$jobs"; }

# The programs are the target's: AArch64 executables.
check_arch() {
    for program in "$arm64_build/run/quell-ostrin" "$arm64_build/quell-capture" "$arm64_build/tools/qhuff/qhuff"; do
        machine="$(LC_ALL=C readelf -h "$program" 2>/dev/null | sed -n 's/^ *Machine: *//p')"
        [ "$machine" = AArch64 ] || { echo "arm64: $program is for '$machine', not AArch64" >&2; return 1; }
    done
}

run_tests() {
    ctest --test-dir "$arm64_build" --output-on-failure -j"$jobs" --timeout 1200 -LE e2e || return 1
    (. scripts/lib-golden.sh && echo "arm64: note: $(golden_same_lines arm64)" >&2)
}

package() {
    sh scripts/package.sh --deb-arm64 || return 1
    set -- build-package/quell-ostrin_*_arm64.deb
    [ "$#" -eq 1 ] && [ -f "$1" ] || { echo "arm64: expected one arm64 .deb in build-package, found: $*" >&2; return 1; }
    deb="$1"
    dpkg-deb -I "$deb" >"$work/info" || { echo "arm64: dpkg-deb -I cannot read $deb" >&2; return 1; }
    [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || { echo "arm64: $deb is not for arm64" >&2; return 1; }
    depends="$(dpkg-deb -f "$deb" Depends)"
    for library in libc6 libstdc++6 libsdl2-2.0-0 libopenmpt0 libpng16-16 libfreetype6; do
        echo "$depends" | grep -q "\\b$library\\b" || { echo "arm64: the package does not depend on $library: $depends" >&2; return 1; }
    done
    echo "arm64: $(basename "$deb") depends on: $depends" >&2
    # Installing it on an arm64 machine with nothing installed: every dependency must resolve.
    APT_CONFIG="$(./scripts/setup-arm64.sh --print-apt-config)" apt-get -s -q install "./$deb" >"$work/apt-s" 2>&1 ||
        { cat "$work/apt-s" >&2; echo "arm64: apt-get -s cannot install $deb on arm64" >&2; return 1; }
    grep -q '^Conf quell-ostrin .*\[arm64\]' "$work/apt-s" ||
        { cat "$work/apt-s" >&2; echo "arm64: apt-get -s did not configure quell-ostrin for arm64" >&2; return 1; }
    echo "arm64: apt-get -s installs it with $(grep -c '^Inst ' "$work/apt-s") arm64 packages on an empty arm64 machine" >&2
    # The packed programs (stripped, no project assert) show the show's first frames and keep the codec's bytes.
    dpkg-deb -x "$deb" "$work/root" || return 1
    bin="$work/root/usr/bin"
    (. scripts/lib-golden.sh && golden_pin && arm64_run "$bin/quell-capture" --quiet --module "$work/root/usr/share/quell-ostrin/question.xm" \
        --frames 91 --hash-every 30 --hashes "$work/hashes.txt") || { echo "arm64: the packed quell-capture failed" >&2; return 1; }
    head -n 4 tests/golden/show-hashes-arm64.txt | cmp -s - "$work/hashes.txt" ||
        { echo "arm64: the packed quell-capture's first frames differ from the golden file" >&2; return 1; }
    arm64_run "$bin/qhuff" encode "$bin/qhuff" "$work/qhuff.qh" >/dev/null &&
        arm64_run "$bin/qhuff" decode "$work/qhuff.qh" "$work/qhuff.out" && cmp -s "$bin/qhuff" "$work/qhuff.out" ||
        { echo "arm64: the packed qhuff does not round-trip its own binary" >&2; return 1; }
    echo "arm64: the packed quell-capture and qhuff run under the emulator" >&2
}

part setup ./scripts/setup-arm64.sh
part build build
part architecture check_arch
part tests run_tests
part package package
