#!/bin/sh
# Checks qhuff from outside: round trips through files and standard input, info, failures and usage.
# usage: qhuff_cli.sh QHUFF WORKDIR
set -u
qhuff="$1"
work="$2"
run="${QUELL_RUN:-}"  # what starts the build's programs: an emulator (arm64 under qemu), or nothing
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect CODE STDOUT-TEXT STDERR-START -- COMMAND...: exit code, whole standard output, start of
# standard error; the command reads the file named by $input (no input if empty).
input=/dev/null
expect() {
    code="$1"; out="$2"; err="$3"; shift 4
    $run "$@" > out.txt 2> err.txt < "$input"
    got=$?
    [ "$got" -eq "$code" ] || fail "$*: exit code $got, wanted $code"
    [ "$(cat out.txt)" = "$out" ] || fail "$*: standard output '$(cat out.txt)', wanted '$out'"
    case "$(cat err.txt)" in
        "$err"*) ;;
        *) fail "$*: standard error '$(cat err.txt)', wanted it to start with '$err'" ;;
    esac
}

printf 'abracadabra' > abra
expect 0 "Different characters found : 5" "" -- "$qhuff" encode abra abra.qh
[ "$(wc -c < abra.qh)" -eq 1287 ] || fail "abra.qh holds $(wc -c < abra.qh) bytes, wanted 1287"
[ "$(tail -c 3 abra.qh | od -An -tx1 | tr -d ' \n')" = "9af31a" ] || fail "the stream of abra.qh is not 9A F3 1A"
[ "$(head -c 4 abra.qh | od -An -tx1 | tr -d ' \n')" = "0b000000" ] || fail "the count of abra.qh is not 11"
expect 0 "" "" -- "$qhuff" decode abra.qh abra.out
cmp -s abra abra.out || fail "decode of abra.qh differs from abra"

input=abra
expect 0 "Different characters found : 5" "" -- "$qhuff" encode - stdin.qh
cmp -s abra.qh stdin.qh || fail "encode from standard input differs from encode of the file"
input=abra.qh
expect 0 "" "" -- "$qhuff" decode - stdin.out
cmp -s abra stdin.out || fail "decode from standard input differs from abra"
input=/dev/null

# A binary input: the tool itself.
$run "$qhuff" encode "$qhuff" tool.qh > /dev/null || fail "encode of the tool's binary"
$run "$qhuff" decode tool.qh tool.out || fail "decode of tool.qh"
cmp -s "$qhuff" tool.out || fail "the tool's binary does not round-trip"

expect 0 "symbol count     : 11 bytes
distinct bytes   : 5
encoded size     : 1287 bytes (stream 3 bytes)
ratio            : 11700.00 % of the input
mean code length : 2.0909 bits per byte
entropy          : 2.0404 bits per byte" "" -- "$qhuff" info abra.qh

# Failures: the codec's messages on standard output, the tool's on standard error, exit code 1, no output file.
: > empty
expect 1 "Hmmm... no data!" "" -- "$qhuff" encode empty empty.qh
[ -e empty.qh ] && fail "a failed encode left empty.qh"
expect 1 "Block too short! 11 bytes, at least 1284" "" -- "$qhuff" decode abra bad.out
[ -e bad.out ] && fail "a failed decode left bad.out"
head -c 1285 abra.qh > cut.qh
expect 1 "Stream too short! 1 bytes cannot hold 11 symbols" "" -- "$qhuff" info cut.qh
expect 1 "" "qhuff: cannot open 'missing': " -- "$qhuff" encode missing x.qh
expect 1 "Different characters found : 5" "qhuff: cannot create 'no/such/dir': " -- "$qhuff" encode abra no/such/dir

# Usage: exit code 2.
expect 2 "" "usage: qhuff" -- "$qhuff"
expect 2 "" "usage: qhuff" -- "$qhuff" frob abra x
expect 2 "" "usage: qhuff" -- "$qhuff" encode abra
expect 2 "" "usage: qhuff" -- "$qhuff" info abra.qh extra
expect 2 "" "qhuff: OUT must be a file, not '-'" -- "$qhuff" decode abra.qh -

[ "$failures" -eq 0 ] || { echo "$failures qhuff check(s) failed" >&2; exit 1; }
echo "qhuff: all checks passed"
