#!/bin/sh
# Builds the show for the browser into build-web/site/: index.html, the page's script and style,
# quell-ostrin.js/.wasm (the show), quell-frames.js/.wasm (the capture mode) and question.xm.
# Serve that folder with any static server, e.g. `cd build-web/site && python3 -m http.server`.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"
./scripts/setup-web.sh
cache="${QUELL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quell-ostrin/web}"
export NODE_PATH=/usr/share/nodejs

# The art's blobs and the song come from a native build of the same sources: the programs that
# draw and compose them run on this machine.
host=build-web/host
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF > /dev/null
cmake --build "$host" -j"$jobs" --target quell_assets quell_soundtrack

emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF -DQUELL_BENCH=OFF \
    -DQUELL_WEB_PREFIX="$cache/prefix" -DQUELL_HOST_ASSET_DIR="$PWD/$host/assets" \
    -DQUELL_HOST_SONG="$PWD/$host/run/question.xm" -DQUELL_SITE_DIR="$PWD/build-web/site" > /dev/null
cmake --build build-web/wasm -j"$jobs"
echo "build-web: the site is in build-web/site ($(wc -c < build-web/site/quell-ostrin.wasm) bytes of show .wasm)" >&2
