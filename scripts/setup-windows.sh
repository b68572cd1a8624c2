#!/bin/sh
# Sets up the Windows build: wine64, and static MinGW-w64 builds of SDL2, libopenmpt, libpng and
# FreeType made from Debian's own source packages into a prefix cached outside the checkout.
#   scripts/setup-windows.sh                 installs what is missing (a second run does nothing)
#   scripts/setup-windows.sh --print-prefix  prints the prefix the Windows build takes them from
set -eu
cd "$(dirname "$0")/.."

# The prefix's name carries the recipe: a change below that changes what is built bumps it.
recipe=3
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quell-ostrin"
prefix="$cache/mingw-w64-deps-$recipe"
host=x86_64-w64-mingw32
sources="libsdl2 libopenmpt libpng1.6 freetype"  # Debian source packages, in build order
if [ "${1:-}" = "--print-prefix" ]; then
    echo "$prefix"
    exit 0
fi
[ $# -eq 0 ] || { echo "usage: scripts/setup-windows.sh [--print-prefix]" >&2; exit 2; }

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

./scripts/setup.sh
# Beyond the Linux build: wine to run the programs, Windows zlib for libpng, apt-get source's
# unpacker, and the build tools of the libraries.
. ./scripts/lib-apt.sh
apt_install_missing setup-windows wine64 libz-mingw-w64-dev dpkg-dev xz-utils make ninja-build

if [ -f "$prefix/complete" ]; then
    echo "setup-windows: the Windows libraries are in $prefix" >&2
    exit 0
fi

# ---- The source packages ----
# A deb-src twin of the machine's Debian entries (scripts/lib-debsrc.sh), shared with the web setup.
. ./scripts/lib-debsrc.sh
debsrcEnable
if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then
    $sudo apt-get update -q
fi

mkdir -p "$cache"
work="$(mktemp -d "$cache/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
mkdir "$work/src"
# apt-get source verifies every file against the signed release index before it is unpacked.
for s in $sources; do
    debsrcFetchNewest "$s" "$work/src" >/dev/null || {
        echo "setup-windows: fetching the source of $s failed" >&2
        exit 1
    }
done
srcdir() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

# ---- The builds ----
# Three lines of work side by side (SDL2; libopenmpt; libpng then FreeType), each with every core:
# their configure steps run one check at a time, so together they keep the cores busy.
jobs="$(nproc)"
# Installed in place (pkg-config files name their prefix); "complete" marks a whole one.
rm -rf "$prefix"
mkdir -p "$prefix/lib/pkgconfig"
toolchain="$PWD/scripts/mingw-w64.cmake"
built() { echo "setup-windows: $1 built in $(( $(date +%s) - $2 )) s" >&2; }

cmake_lib() {  # cmake_lib NAME SOURCE-DIR ARGS...: configure, build and install one CMake project
    name="$1"; dir="$2"; shift 2
    t0=$(date +%s)
    cmake -S "$dir" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
        cmake --build "$work/build-$name" -j"$jobs" && cmake --install "$work/build-$name" || return 1
    built "$name" "$t0"
}

# SDL2: what the demo uses (video with its renderers and message boxes, audio, events, timers,
# threads, and the file system part: SDL_GetBasePath gives the program's own folder, where the
# song beside it is found whatever the current folder); no joysticks, haptics, sensors, OpenGL or Vulkan, no tests. No SDL2main either: the
# demo's main() is the program's entry.
build_sdl2() {
    cmake_lib sdl2 "$(srcdir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_TEST=OFF \
        -DSDL_TESTS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF \
        -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_XINPUT=OFF \
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DISKAUDIO=OFF -DSDL_OFFSCREEN=OFF \
        -DSDL_CCACHE=OFF
}

# libopenmpt: the library alone, none of its optional codecs. Every source file starts with
# stdafx.h, about half of each file's compile time; it is precompiled once, with the very
# command line make uses for the sources (GCC takes the .gch beside the header).
build_libopenmpt() {
    t0=$(date +%s)
    dir="$(srcdir libopenmpt)"
    mkdir "$work/build-libopenmpt"
    cd "$work/build-libopenmpt" || return 1
    "$dir/configure" --host=$host CC=$host-gcc-posix CXX=$host-g++-posix \
        CFLAGS=-O2 CXXFLAGS="-O2 -Winvalid-pch" --prefix="$prefix" --enable-static --disable-shared \
        --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
        --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
        --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
        --without-sndfile --without-flac || return 1
    printf '%s\n' 'quell-pch:' \
        '	$(CXX) $(DEFS) $(DEFAULT_INCLUDES) $(INCLUDES) $(libopenmpt_la_CPPFLAGS) $(CPPFLAGS) $(libopenmpt_la_CXXFLAGS) $(CXXFLAGS) -x c++-header $(srcdir)/common/stdafx.h -o $(srcdir)/common/stdafx.h.gch' \
        >quell-pch.mk
    make -f Makefile -f quell-pch.mk quell-pch && make -j"$jobs" && make install || return 1
    built libopenmpt "$t0"
}

# libpng, and FreeType with no optional library but zlib (its own copy of zlib would clash with
# the real one), both over Debian's static Windows zlib: what quell-capture's PNG frames and
# contact sheet need.
zlib="-DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include"
build_png_freetype() {
    # shellcheck disable=SC2086
    cmake_lib libpng "$(srcdir libpng1.6)" $zlib -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF &&
        cmake_lib freetype "$(srcdir freetype)" $zlib -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
            -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

pids=""
for line in sdl2 libopenmpt png_freetype; do
    (build_$line) >"$work/$line.log" 2>&1 &
    pids="$pids $!:$line"
done
failed=""
for entry in $pids; do
    wait "${entry%%:*}" || failed="$failed ${entry#*:}"
done
for line in sdl2 libopenmpt png_freetype; do
    grep '^setup-windows:' "$work/$line.log" >&2 || true
done
for line in $failed; do
    tail -n 40 "$work/$line.log" >&2
    echo "setup-windows: building $line failed (its log is above)" >&2
done
[ -z "$failed" ] || exit 1
if grep -q 'stdafx.h.gch: not used because' "$work/libopenmpt.log"; then
    echo "setup-windows: note: libopenmpt's precompiled header was not used (slower, same library)" >&2
fi

# libpng's and FreeType's pkg-config files require zlib's, which Debian's Windows zlib does not
# ship. Its static library is linked into the prefix: CMake looks there first for "-lz", and
# beside the original lies the import library of a zlib DLL, which it would take instead.
zlib_version="$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev | sed 's/[+-].*//')"
ln -sf "/usr/$host/lib/libz.a" "$prefix/lib/libz.a"
cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
Name: zlib
Description: Debian's zlib for MinGW-w64 (libz-mingw-w64-dev)
Version: $zlib_version
Libs: -L\${prefix}/lib -lz
Cflags: -I/usr/$host/include
EOF

# The versions built, for the record.
for s in $sources; do
    echo "$s $(basename "$(srcdir "$s")" | sed "s/^${s}-//")"
done >"$prefix/versions.txt"
touch "$prefix/complete"
# Prefixes of earlier recipes are not used any more.
find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'mingw-w64-deps-*' ! -name "mingw-w64-deps-$recipe" \
    -exec rm -rf {} +
echo "setup-windows: the Windows libraries are in $prefix:" >&2
sed 's/^/    /' "$prefix/versions.txt" >&2
