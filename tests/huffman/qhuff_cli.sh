#!/bin/sh
# Checks qhuff from outside: round trips through files and standard input, info, failures and usage.
# usage: qhuff_cli.sh QHUFF WORKDIR
set -u
. "$(dirname "$0")/../support/full_disk.sh"
tool="$1" # the qhuff binary
work="$2"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
# What the cases start: the binary, or where QUELL_RUN names an emulator (arm64 under qemu) a script
# that starts it through the emulator, so that every case, timeout and pipe below takes it alike.
qhuff="$tool"
if [ -n "${QUELL_RUN:-}" ]; then
    qhuff="$work/qhuff-run"
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$QUELL_RUN" "$tool" > "$qhuff" && chmod +x "$qhuff"
fi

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
    "$@" > out.txt 2> err.txt < "$input"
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
"$qhuff" encode "$tool" tool.qh > /dev/null || fail "encode of the tool's binary"
"$qhuff" decode tool.qh tool.out || fail "decode of tool.qh"
cmp -s "$tool" tool.out || fail "the tool's binary does not round-trip"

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

# Outputs: OUT takes its place only when the run succeeded, and only a regular file (or nothing)
# is replaced. Each case starts from a good old.qh beside abra; the refused ones exit 2 before
# anything is read, the failed ones exit 1 with the reason; either way old.qh is as it was and no
# temporary file stays.
printf 'old block' > old.qh
ln old.qh hardlink.qh
ln -s old.qh symlink.qh
mkfifo fifo.qh
mkdir folder.qh
# A device of our own where we may make one, so that a tool that renames over devices harms none of
# the system's; elsewhere /dev/null, which such a tool could not replace.
dev=/dev/null
mknod null c 1 3 2>/dev/null && dev=null
dead_pid() { sh -c 'echo $$'; }  # a process that has ended
: > ".abra.out.qhuff-$(dead_pid).tmp"  # left by a run that was killed
: > ".abra.out.qhuff-1.tmp"            # process 1 still runs: not ours to remove
mkdir small
LC_ALL=C awk 'BEGIN { for (r = 0; r < 800; r++) for (i = 0; i < 256; i++) printf "%c", i }' > big  # 204,800 bytes
while IFS='|' read -r code err args; do
    input=/dev/null
    args="$(echo "$args" | sed "s|DEV|$dev|")"
    err="$(echo "$err" | sed "s|DEV|$dev|")"
    case "$args" in *"<"*) input="${args#*< }"; args="${args%% <*}" ;; esac
    # shellcheck disable=SC2086  # the arguments are split on purpose
    expect "$code" "" "$err" -- timeout 20 "$qhuff" $args
    [ "$(cat old.qh)" = "old block" ] || fail "$args: old.qh changed"
    printf 'old block' > old.qh
done <<'EOF2'
2|qhuff: OUT 'old.qh' is the same file as IN 'old.qh'|encode old.qh old.qh
2|qhuff: OUT 'hardlink.qh' is the same file as IN 'old.qh'|encode old.qh hardlink.qh
2|qhuff: OUT './old.qh' is the same file as IN '-'|encode - ./old.qh < old.qh
2|qhuff: 'symlink.qh' is a symbolic link|encode abra symlink.qh
2|qhuff: 'fifo.qh' is a FIFO, not a regular file|encode abra fifo.qh
2|qhuff: 'DEV' is a device, not a regular file|encode abra DEV
2|qhuff: 'folder.qh' is a folder|decode abra.qh folder.qh
2|qhuff: cannot write 'no/such/dir': the folder 'no/such/' does not exist|encode abra no/such/dir
EOF2
expect 2 "" "qhuff: OUT is an empty file name" -- "$qhuff" encode abra ""
expect 1 "Different characters found : 256" "qhuff: cannot write 'small/out.qh': " -- \
    full_disk small left.txt "$qhuff" encode big small/out.qh
grep -q -e "No space left on device" -e "File too large" err.txt || fail "a full disk's message gives no reason: $(cat err.txt)"
[ -e left.txt ] && [ ! -s left.txt ] || fail "a full disk kept a file: $(cat left.txt)"
expect 0 "" "" -- "$qhuff" decode abra.qh abra.out
[ -e ".abra.out.qhuff-1.tmp" ] || fail "the temporary file of a running process was removed"
[ "$(ls -A | grep -c '\.qhuff-')" -eq 1 ] || fail "temporary files stay: $(ls -A | grep '\.qhuff-')"
# A stop while the input is still coming leaves the old OUT and no temporary file.
for signal in INT TERM; do
    yes | "$qhuff" encode - old.qh > /dev/null 2>&1 &
    sleep 0.2
    kill -"$signal" $!
    wait $!
    [ "$(cat old.qh)" = "old block" ] || fail "SIG$signal during the input changed old.qh"
done
[ "$(ls -A | grep -c '\.qhuff-')" -eq 1 ] || fail "a stopped run left its temporary file"

# Inputs with no end, or over 256 MiB, are refused with the limit, never an abort.
truncate -s 300M sparse.bin
{ printf '\000\243\341\021'; head -c 1024 /dev/zero; printf '\001'; head -c 255 /dev/zero; } > claims.qh
truncate -s 40M claims.qh  # 300,000,000 one-bit codes of byte 0 fit in its stream
over="more than 268435456 bytes (256 MiB), the most qhuff handles"
while IFS='|' read -r err args; do
    input=/dev/null
    case "$args" in yes*) input=endless; args="${args#yes }" ;; esac
    # shellcheck disable=SC2086
    if [ "$input" = endless ]; then
        yes | timeout 60 "$qhuff" $args > out.txt 2> err.txt; got=$?
    else
        timeout 60 "$qhuff" $args > out.txt 2> err.txt < /dev/null; got=$?
    fi
    [ "$got" -eq 1 ] || fail "$args: exit code $got, wanted 1"
    [ "$(cat err.txt)" = "qhuff: $err $over" ] || fail "$args: standard error '$(cat err.txt)'"
    [ -e x.qh ] && fail "$args: left x.qh"
done <<'EOF2'
'/dev/zero' holds|encode /dev/zero x.qh
standard input holds|yes encode - x.qh
'sparse.bin' holds|info sparse.bin
'claims.qh' would decode to|decode claims.qh x.qh
EOF2
# Byte counts that follow the Fibonacci numbers over 34 values (14.9 MB) need a 33-bit code.
awk 'BEGIN { a = 1; b = 1; for (i = 0; i < 34; i++) { s = sprintf("%c", 65 + i); n = a; o = "";
    while (n > 0) { if (n % 2) o = o s; s = s s; n = int(n / 2) } printf "%s", o; t = a + b; a = b; b = t } }' > skewed
expect 1 "Different characters found : 34
BIT overflow!33" "qhuff: 'skewed' cannot be encoded: its byte counts are so uneven that a code would need more than 32 bits" \
    -- "$qhuff" encode skewed x.qh
expect 1 "" "qhuff: cannot write the description to standard output: No space left on device" -- sh -c '"$1" info abra.qh > /dev/full' sh "$qhuff"

# Usage: exit code 2.
expect 2 "" "usage: qhuff" -- "$qhuff"
"$qhuff" --help > out.txt 2> err.txt || fail "--help: exit code $?, wanted 0"
grep -q "^usage: qhuff" out.txt && [ ! -s err.txt ] || fail "--help: no usage on standard output alone"
"$qhuff" --version > out.txt 2> err.txt || fail "--version: exit code $?, wanted 0"
grep -qx "qhuff [0-9]*\.[0-9]*\.[0-9]*" out.txt || fail "--version: '$(cat out.txt)' names no version"
expect 2 "" "usage: qhuff" -- "$qhuff" frob abra x
expect 2 "" "usage: qhuff" -- "$qhuff" encode abra
expect 2 "" "usage: qhuff" -- "$qhuff" info abra.qh extra
expect 2 "" "qhuff: OUT must be a file, not '-'" -- "$qhuff" decode abra.qh -

[ "$failures" -eq 0 ] || { echo "$failures qhuff check(s) failed" >&2; exit 1; }
echo "qhuff: all checks passed"
