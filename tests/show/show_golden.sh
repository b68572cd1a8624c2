#!/bin/sh
# The whole show at 60 fps: every 30th frame's hash line must match the committed golden file.
set -u
capture="$1"; song="$2"; golden="$3"
. "$(dirname "$0")/pinned.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
${QUELL_RUN:-} "$capture" --quiet --module "$song" --fps 60 --hash-every 30 --hashes "$work/hashes.txt" || {
    echo "FAILED: quell-capture exited $?"; exit 1; }
if cmp -s "$work/hashes.txt" "$golden"; then
    echo "ok: $(wc -l < "$golden") hash lines match $golden"
    exit 0
fi
echo "FAILED: the show's frames differ from $golden"
echo "first difference (frame songKey entry paletteState hash), golden then now:"
diff "$golden" "$work/hashes.txt" | grep '^[<>]' | head -2
echo "(after an intended change: scripts/bless-golden.sh, and commit the golden file's diff)"
exit 1
