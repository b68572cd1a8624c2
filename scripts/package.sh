#!/bin/sh
# Makes the release packages: the Debian package from a Linux build, the Windows zip from a Windows build.
#   scripts/package.sh          both; fails when the Windows build is missing (the .deb is made first)
#   scripts/package.sh --deb    the Debian package only
#   scripts/package.sh --zip    the Windows zip only
#   scripts/package.sh --deb-arm64  the Debian package for 64-bit ARM only (see deb_arm64 below)
# The .deb: a Release build in build-package, installed under /usr, packed with its dependencies
# read from the programs. The zip: from the full MinGW-w64 build in $QUELL_WINDOWS_BUILD (default
# build-windows), a folder configured with the MinGW-w64 toolchain and the Windows SDL2 and libopenmpt
# (see the README's "Windows" section); it is built, then packed. Both land in build-package/.
set -eu
cd "$(dirname "$0")/.."
out=build-package
windows="${QUELL_WINDOWS_BUILD:-build-windows}"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
want_deb=1
want_zip=1
case "${1:-}" in
"") ;;
--deb) want_zip=0 ;;
--zip) want_deb=0 ;;
--deb-arm64) want_deb=0; want_zip=0 ;;
*)
    echo "usage: scripts/package.sh [--deb | --zip | --deb-arm64]" >&2
    exit 2
    ;;
esac

# The arm64 .deb: a Release cross build over the sysroot of scripts/setup-arm64.sh in
# build-package-arm64, packed there with its dependencies read from the programs against the
# sysroot's own libraries and the private dpkg database that records them; lands in build-package/.
deb_arm64() {
    arm64="$out-arm64"
    sysroot="$(./scripts/setup-arm64.sh --print-sysroot)"
    [ -f "$sysroot/../complete" ] || { echo "package: no arm64 sysroot in $sysroot: run scripts/setup-arm64.sh" >&2; exit 1; }
    if [ -f "$arm64/CMakeCache.txt" ] && ! grep -qxF "QUELL_ARM64_SYSROOT:UNINITIALIZED=$sysroot" "$arm64/CMakeCache.txt"; then
        rm -rf "$arm64/CMakeCache.txt" "$arm64/CMakeFiles"
    fi
    cmake -S . -B "$arm64" -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-linux-gnu.cmake -DQUELL_ARM64_SYSROOT="$sysroot" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF -DQUELL_ASSERTS=OFF \
        -DQUELL_SANITIZE=OFF >/dev/null
    cmake --build "$arm64" -j"$jobs"
    rm -f "$arm64"/quell-ostrin_*.deb
    (cd "$arm64" && DPKG_ADMINDIR="$sysroot/../dpkg" DEB_HOST_ARCH=arm64 cpack -G DEB \
        -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 \
        -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS="$sysroot/usr/lib/aarch64-linux-gnu" >/dev/null)
    mkdir -p "$out"
    for deb in "$arm64"/quell-ostrin_*_arm64.deb; do
        [ -e "$deb" ] || { echo "package: cpack made no arm64 .deb" >&2; exit 1; }
        cp "$deb" "$out/"
        echo "package: $out/$(basename "$deb")"
    done
}
if [ "${1:-}" = --deb-arm64 ]; then
    deb_arm64
fi

if [ "$want_deb" = 1 ]; then
    cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF \
        -DQUELL_ASSERTS=OFF -DQUELL_SANITIZE=OFF >/dev/null
    cmake --build "$out" -j"$jobs"
    rm -f "$out"/quell-ostrin_*.deb
    (cd "$out" && cpack -G DEB >/dev/null)
    for deb in "$out"/quell-ostrin_*.deb; do
        [ -e "$deb" ] || { echo "package: cpack made no .deb" >&2; exit 1; }
        echo "package: $deb"
    done
fi

if [ "$want_zip" = 1 ]; then
    if [ ! -f "$windows/CPackConfig.cmake" ] || ! grep -q 'CPACK_GENERATOR "ZIP"' "$windows/CPackConfig.cmake"; then
        echo "package: no Windows build in $windows: the zip needs a full MinGW-w64 build of the demo" >&2
        echo "package: configured there (or in QUELL_WINDOWS_BUILD) with the MinGW-w64 toolchain" >&2
        exit 1
    fi
    cmake --build "$windows" -j"$jobs"
    mkdir -p "$out"
    rm -f "$windows"/quell-ostrin-*-windows-x86_64.zip
    (cd "$windows" && cpack -G ZIP >/dev/null)
    for zip in "$windows"/quell-ostrin-*-windows-x86_64.zip; do
        [ -e "$zip" ] || { echo "package: cpack made no zip" >&2; exit 1; }
        # The programs and the song must all be in it.
        listing="$(cmake -E tar tf "$zip")"
        for file in quell-ostrin.exe quell-capture.exe qhuff.exe question.xm README.md LICENSE.txt; do
            echo "$listing" | grep -q "/$file\$" || { echo "package: $zip lacks $file" >&2; exit 1; }
        done
        cp "$zip" "$out/"
        echo "package: $out/$(basename "$zip")"
    done
fi
