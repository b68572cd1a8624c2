#!/bin/sh
# quell-capture: usage errors, the missing-song paths, module paths that are no files, deterministic hashes and the output files.
set -u
capture="$1"
song="$2"
sanitized="${3:-no}"  # yes: a sanitizer build, which needs its address space unlimited
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
    what="$1"; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
expect_exit() {  # expect_exit CODE DESCRIPTION ARGS...
    code="$1"; what="$2"; shift 2
    "$capture" --quiet "$@" >"$work/out" 2>"$work/err"
    got=$?
    if [ "$got" -eq "$code" ]; then echo "ok: $what"; else
        echo "FAILED: $what (exit $got, wanted $code)"; cat "$work/err"; failures=$((failures + 1)); fi
}

expect_exit 0 "--help" --help
grep -q -- "--until POS:ROW" "$work/out" || { echo "FAILED: help text"; failures=$((failures + 1)); }
expect_exit 2 "unknown option" --colour
expect_exit 2 "scale out of range" --scale 4
expect_exit 2 "bad --until" --until 12
expect_exit 2 "bad --frames" --frames many

# No song: the show's own messages, then the opening scene for the frames asked for.
mkdir "$work/empty"
( cd "$work/empty" && "$capture" --quiet --frames 30 --hashes h.txt ) 2>"$work/err"
check "missing song with --frames exits 0" [ $? -eq 0 ]
check "missing song: 'Module not found.' box on stderr" grep -q "^Module not found.: MIDAS ERROR!$" "$work/err"
check "missing song: 'Playing problem' box on stderr" grep -q "^Playing problem: MIDAS ERROR!$" "$work/err"
check "missing song: 30 hash lines" [ "$(wc -l < "$work/empty/h.txt")" -eq 30 ]
check "missing song: the opening entry only" [ -z "$(awk '$3 != 0' "$work/empty/h.txt")" ]
( cd "$work/empty" && "$capture" --quiet ) 2>"$work/err"
check "missing song without a limit exits 2" [ $? -eq 2 ]
check "missing song without a limit says why" grep -q "would never end" "$work/err"

# Module paths that are not regular files take the show's own missing-song path, at once. The
# memory limit keeps a tool that reads a device to its end from taking the machine with it.
limit_memory() { [ "$sanitized" = yes ] || ulimit -v 4000000; }
mkdir "$work/folder.xm" "$work/here" "$work/here/question.xm"
mkfifo "$work/fifo.xm"
for module in "$work/folder.xm" "$work/fifo.xm" /dev/zero default; do
    if [ "$module" = default ]; then  # a folder named question.xm where the tool starts
        ( cd "$work/here" && limit_memory && exec timeout 60 "$capture" --quiet --frames 5 ) 2>"$work/err"
    else
        ( limit_memory && exec timeout 60 "$capture" --quiet --module "$module" --frames 5 ) 2>"$work/err"
    fi
    got=$?
    check "--module $module: exit 0 (got $got)" [ "$got" -eq 0 ]
    check "--module $module: 'Module not found.' box on stderr" grep -q "^Module not found.: MIDAS ERROR!$" "$work/err"
done

# The real song: two runs give the same hashes; the files are there and well-formed.
"$capture" --quiet --module "$song" --frames 90 --hashes "$work/a.txt" --wav "$work/a.wav" \
    --png "$work/png" --sheet "$work/sheet.png" 2>"$work/err"
check "short capture exits 0" [ $? -eq 0 ]
"$capture" --quiet --module "$song" --frames 90 --hashes "$work/b.txt" 2>/dev/null
check "hashes are the same on every run" cmp -s "$work/a.txt" "$work/b.txt"
check "90 hash lines" [ "$(wc -l < "$work/a.txt")" -eq 90 ]
check "90 PNG frames" [ "$(ls "$work/png" | wc -l)" -eq 90 ]
check "frames are PNG" sh -c "head -c 8 '$work/png/frame000000.png' | od -An -tx1 | grep -q '89 50 4e 47'"
check "sheet is a PNG" sh -c "head -c 8 '$work/sheet.png' | od -An -tx1 | grep -q '89 50 4e 47'"
# 90 frames at 60 fps: 1.5 s of 48 kHz stereo 16-bit audio, give or take one tick of rendering.
bytes=$(wc -c < "$work/a.wav")
check "WAV holds about 1.5 s of audio ($bytes bytes)" [ "$bytes" -gt 270000 -a "$bytes" -lt 300000 ]
check "WAV header" sh -c "head -c 4 '$work/a.wav' | grep -q RIFF"
"$capture" --quiet --module "$song" --fps 30 --frames 15 --scale 2 --png "$work/png2" 2>/dev/null
check "scaled PNG is 1280 x 960" sh -c "od -An -tx1 -j16 -N8 '$work/png2/frame000000.png' | grep -q '00 00 05 00 00 00 03 c0'"
"$capture" --quiet --module "$song" --until 0:16 --hashes "$work/u.txt" 2>/dev/null
check "--until stops at the row asked for" [ "$(tail -1 "$work/u.txt" | cut -d' ' -f2)" = "0010" ]

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
