#!/bin/sh
# Builds the Huffman codec's libFuzzer targets with clang (QUELL_FUZZ) into build-fuzz and runs each for a bounded
# time; any crash, hang, leak or sanitizer report fails the stage.
set -eu
cd "$(dirname "$0")/.."
out=build-fuzz
seconds="${QUELL_FUZZ_SECONDS:-25}"  # run time of each target
mkdir -p "$out/seeds-decode" "$out/seeds-roundtrip" "$out/corpus-decode" "$out/corpus-roundtrip"

# A clang build of its own: the codec, qhuff and the two targets, under the sanitizers.
CC=clang CXX=clang++ cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELL_FUZZ=ON -DQUELL_ASSERTS=ON >/dev/null
cmake --build "$out" -j"$(nproc)"
cp "$out/tools/qhuff/qhuff" "$out/qhuff"
cp "$out/fuzz/fuzz-decode" "$out/fuzz/fuzz-roundtrip" "$out/"

# Seeds: a few inputs of different kinds, and their encoded blocks for the decoder.
seeds="$out/seeds-roundtrip"
printf 'abracadabra' > "$seeds/abracadabra"
printf 'aab' > "$seeds/aab"
printf 'xxxxxxxxx' > "$seeds/lone"
# 14 values with Fibonacci counts: codes of up to 13 bits, decoded through the tree.
awk 'BEGIN { a = 1; b = 1; for (i = 0; i < 14; i++) { for (j = 0; j < a; j++) printf "%c", 65 + i; t = a + b; a = b; b = t } }' \
    > "$seeds/fibonacci"
head -c 1000 huffman/huffman.h > "$seeds/text"
head -c 1000 "$out/qhuff" > "$seeds/binary"
for seed in "$seeds"/*; do
    "$out/qhuff" encode "$seed" "$out/seeds-decode/$(basename "$seed").qh" > /dev/null
done

# run TARGET MAX-LEN: inputs up to MAX-LEN bytes (the decoder's include the 1,284-byte block header)
run() {
    target="$1"
    echo "fuzz-$target: $seconds s" >&2
    "$out/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$2" \
        -print_final_stats=1 -artifact_prefix="$out/crash-$target-" \
        "$out/corpus-$target" "$out/seeds-$target" 2> "$out/fuzz-$target.log" || {
        tail -n 60 "$out/fuzz-$target.log" >&2
        echo "fuzz-$target failed; the input is in $out/crash-$target-*" >&2
        exit 1
    }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$out/fuzz-$target.log" >&2
}
run decode 4096
run roundtrip 1024
