#!/bin/sh
# Installs what the web build needs: the setup's Debian packages (emscripten and chromium among
# them), and SDL2 and libopenmpt built for WebAssembly from Debian's source packages into a cache;
# a second run finds them and does nothing.
#
# The libraries go to ${XDG_CACHE_HOME:-$HOME/.cache}/quell-ostrin/web/prefix (QUELL_WEB_CACHE moves
# the whole cache); each one is rebuilt only when its version or its build options change.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib-debsrc.sh

sdlVersion="2.26.5+dfsg-1"    # Debian source package libsdl2
openmptVersion="0.6.9-1"      # Debian source package libopenmpt
cache="${QUELL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quell-ostrin/web}"
prefix="$cache/prefix"
jobs="$(nproc)"

# ---- Debian packages ----
# emscripten and chromium are among the setup's packages; dpkg-dev (apt-get source) comes with build-essential.
./scripts/setup.sh

# Debian's emscripten finds acorn (its JavaScript optimiser's parser) through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

# ---- Libraries built for WebAssembly ----
# Exceptions are on in libopenmpt: it reports a file it cannot load by throwing inside its C
# interface, which must be caught there rather than end the program.
sdlOptions="-DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
-DSDL_VIDEO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF"
openmptOptions="--host=wasm32 --enable-static --disable-shared --disable-openmpt123 --disable-examples
--disable-tests --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis
--without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile
--without-flac --without-sdl2"
openmptFlags="-O2 -fexceptions"

# built NAME STAMP-TEXT: true when NAME was installed into the prefix with exactly this stamp text.
built() { [ -f "$prefix/.$1.stamp" ] && [ "$(cat "$prefix/.$1.stamp")" = "$2" ]; }

sdlStamp="libsdl2 $sdlVersion $sdlOptions"
openmptStamp="libopenmpt $openmptVersion $openmptOptions $openmptFlags"
if built sdl2 "$sdlStamp" && built libopenmpt "$openmptStamp"; then
    exit 0
fi
debsrcEnable
mkdir -p "$cache/src" "$prefix"

if ! built sdl2 "$sdlStamp"; then
    source="$(debsrcFetch libsdl2 "$sdlVersion" "$cache/src")"
    echo "setup-web: building SDL2 for WebAssembly (the configure checks take a few minutes)" >&2
    rm -rf "$cache/build-sdl2"
    # shellcheck disable=SC2086
    emcmake cmake -S "$source" -B "$cache/build-sdl2" -DCMAKE_INSTALL_PREFIX="$prefix" $sdlOptions \
        > "$cache/build-sdl2.log" 2>&1 &&
        cmake --build "$cache/build-sdl2" -j"$jobs" >> "$cache/build-sdl2.log" 2>&1 &&
        cmake --install "$cache/build-sdl2" >> "$cache/build-sdl2.log" 2>&1 || {
        tail -n 40 "$cache/build-sdl2.log" >&2
        echo "setup-web: SDL2 failed to build; the whole log is $cache/build-sdl2.log" >&2
        exit 1
    }
    printf '%s' "$sdlStamp" > "$prefix/.sdl2.stamp"
    rm -rf "$cache/build-sdl2"
fi

if ! built libopenmpt "$openmptStamp"; then
    source="$(debsrcFetch libopenmpt "$openmptVersion" "$cache/src")"
    echo "setup-web: building libopenmpt for WebAssembly" >&2
    rm -rf "$cache/build-libopenmpt"
    mkdir -p "$cache/build-libopenmpt"
    # shellcheck disable=SC2086
    (cd "$cache/build-libopenmpt" &&
        emconfigure "$source/configure" --prefix="$prefix" $openmptOptions \
            CFLAGS="$openmptFlags" CXXFLAGS="$openmptFlags" LDFLAGS="-fexceptions" &&
        emmake make -j"$jobs" && make install) > "$cache/build-libopenmpt.log" 2>&1 || {
        tail -n 40 "$cache/build-libopenmpt.log" >&2
        echo "setup-web: libopenmpt failed to build; the whole log is $cache/build-libopenmpt.log" >&2
        exit 1
    }
    printf '%s' "$openmptStamp" > "$prefix/.libopenmpt.stamp"
    rm -rf "$cache/build-libopenmpt"
fi
echo "setup-web: SDL2 and libopenmpt for WebAssembly are in $prefix" >&2
