#!/bin/sh
# Makes the release packages: the Debian package from a Linux build, the Windows zip from a Windows build.
#   scripts/package.sh          both; fails when the Windows build is missing (the .deb is made first)
#   scripts/package.sh --deb    the Debian package only
#   scripts/package.sh --zip    the Windows zip only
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
*)
    echo "usage: scripts/package.sh [--deb | --zip]" >&2
    exit 2
    ;;
esac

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
