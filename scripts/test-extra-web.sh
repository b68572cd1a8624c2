#!/bin/sh
# Builds the site (scripts/build-web.sh) and tests it in headless Chromium against a server on
# 127.0.0.1: the playing page, a site without its song, and the capture mode over the whole show
# against tests/golden/show-hashes-web.txt (scripts/lib-golden.sh compares). Then prints the frame
# time of the capture in the browser beside the native build's. `--bless` records the web golden
# file again instead (scripts/bless-golden.sh web).
set -eu
cd "$(dirname "$0")/.."
. scripts/lib-golden.sh
golden_mode=check
if [ "${1:-}" = "--bless" ]; then golden_mode=bless; fi
./scripts/build-web.sh

out=build-web/test
rm -rf "$out"
mkdir -p "$out/root/nosong"
# One server root: site/ is the site, nosong/ the same files but the song.
ln -s "$PWD/build-web/site" "$out/root/site"
for file in build-web/site/*; do
    [ "$(basename "$file")" = question.xm ] || ln -s "$PWD/$file" "$out/root/nosong/"
done

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$out/root" > "$out/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT INT TERM
port=""
tries=0
while [ -z "$port" ] && [ "$tries" -lt 100 ]; do
    port="$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$out/server.log" | head -n 1)"
    [ -n "$port" ] || { tries=$((tries + 1)); sleep 0.1; }
done
if [ -z "$port" ]; then
    cat "$out/server.log" >&2
    echo "test-extra-web: the static server did not start" >&2
    exit 1
fi

node tests/web/browser_test.mjs "http://127.0.0.1:$port" "$out"
golden_compare "$golden_mode" "$(golden_file web)" "$out/show-hashes-web.txt"

# The same whole show natively, by the same recipe.
cmake --build build-web/host -j"$(nproc)" --target quell-capture > /dev/null
golden_record "$out/show-hashes-native.txt" build-web/host/run/question.xm build-web/host/quell-capture 2> "$out/native.log"
frames="$(sed -n 's/^quell-capture: \([0-9]*\) frames,.* in \([0-9.]*\) s wall time.*/\1 \2/p' "$out/native.log")"
echo "$frames" | awk '{ printf "native: %d frames in %.0f ms: %.3f ms per frame\n", $1, $2 * 1000, $2 * 1000 / $1 }'
golden_same_lines web
echo "wasm: $(wc -c < build-web/site/quell-ostrin.wasm) bytes (show), $(wc -c < build-web/site/quell-frames.wasm) bytes (capture)"
