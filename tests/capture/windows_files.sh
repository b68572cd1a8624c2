#!/bin/sh
# The Windows tools' file names under wine: paths in CJK and emoji, paths over 260 characters, the
# names Windows keeps for devices, and outputs that are an input; for the Windows CI stage.
# usage: windows_files.sh WINE WINDOWS_BUILD WORKDIR
set -u
wine="$1"
build="$(cd "$2" && pwd)"
work="$3/files"
qhuff="$build/tools/qhuff/qhuff.exe"
capture="$build/quell-capture.exe"
rm -rf "$work"
mkdir -p "$work/歌 😀" && cd "$work" || exit 1
failures=0
check() {  # check DESCRIPTION COMMAND...: the command must succeed
    what="$1"; shift
    if "$@"; then echo "windows files: ok: $what" >&2; else
        echo "windows files: FAILED: $what" >&2; failures=$((failures + 1)); fi
}

long="$(printf '%0120d' 0 | tr 0 d)"
deep="$long/$long/$long"  # 362 characters
mkdir -p "$deep"
cp "$build/run/question.xm" "歌 😀/曲.xm"
cp "$build/run/question.xm" "$deep/song.xm"
cp "$build/run/question.xm" 曲.xm
printf 'abracadabra\r\n\032' > "数据 😀.txt"
cp "数据 😀.txt" 数据.txt
cp "数据 😀.txt" data.txt

"$wine" "$qhuff" encode "数据 😀.txt" "歌 😀/数据.qh" >/dev/null 2>err.txt &&
    "$wine" "$qhuff" decode "歌 😀/数据.qh" "$deep/out 😀.txt" 2>>err.txt
check "qhuff: a CJK and emoji path and a long one round-trip" cmp -s "数据 😀.txt" "$deep/out 😀.txt"
for module in "歌 😀/曲.xm" "$deep/song.xm"; do
    hashes="${module%/*}/h 😀.txt"
    "$wine" "$capture" --quiet --module "$module" --frames 3 --hashes "$hashes" 2>err.txt
    got=$?
    check "quell-capture, a song at ${#module} characters: exit 0 (got $got)" [ "$got" -eq 0 ]
    check "quell-capture, a song at ${#module} characters: it loads" sh -c '! grep -q "Module not found" err.txt'
    check "quell-capture, a song at ${#module} characters: 3 hash lines" [ "$(wc -l <"$hashes")" -eq 3 ]
done

# Device names and outputs that are an input: exit 2 and the message, before anything is written.
while IFS='|' read -r tool message args; do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    "$wine" "$build/$tool" $args >/dev/null 2>err.txt
    got=$?
    check "$tool $args: exit 2 (got $got)" [ "$got" -eq 2 ]
    check "$tool $args: says \"$message\"" grep -qF -- "$message" err.txt
done <<'TABLE'
tools/qhuff/qhuff.exe|'aux.qh' is a device name of Windows|encode 数据.txt aux.qh
tools/qhuff/qhuff.exe|'NUL' is a device name of Windows|encode 数据.txt NUL
tools/qhuff/qhuff.exe|'com1.txt' is a device name of Windows|encode 数据.txt com1.txt
quell-capture.exe|--wav: 'CON' is a device name of Windows|--quiet --module 曲.xm --frames 2 --wav CON
tools/qhuff/qhuff.exe|OUT 'DATA.TXT' is the same file as IN 'data.txt'|encode data.txt DATA.TXT
quell-capture.exe|--hashes '.\曲.xm' is the same file as --module '曲.xm'|--quiet --module 曲.xm --frames 2 --hashes .\曲.xm
TABLE
check "no temporary file stays" [ -z "$(ls -A . "歌 😀" "$deep" | grep -e '\.qhuff-' -e '\.quell-capture-')" ]
cmp -s "$build/run/question.xm" 曲.xm
check "the song is as it was" [ $? -eq 0 ]

[ "$failures" -eq 0 ] || { echo "windows files: $failures failure(s)" >&2; exit 1; }
