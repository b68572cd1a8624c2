#!/bin/sh
# The golden recipe's check and bless (scripts/lib-golden.sh) over a stand-in capture tool: what
# each returns, what it says, and that a golden file changes only by a bless whose run succeeded.
set -u
. "$(dirname "$0")/../../scripts/lib-golden.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quell-golden-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in writes $lines to the file after --hashes (or nothing when $lines is "-"), then exits
# with $code; it leaves a mark that it ran.
cat >"$work/capture.sh" <<'END'
while [ "$#" -gt 0 ]; do
    [ "$1" = --hashes ] && out="$2"
    shift
done
touch "$work/ran"
[ "$lines" = - ] || printf '%b' "$lines" >"$out"
exit "$code"
END

# case NAME MODE GOLDEN-BEFORE LINES CODE STATUS GOLDEN-AFTER SAID: GOLDEN-BEFORE "-" means no
# golden file; SAID is a fixed string the messages must hold ("" for none).
case_() {
    name="$1"; mode="$2"; before="$3"; lines="$4"; code="$5"; want="$6"; after="$7"; said="$8"
    golden="$work/show-hashes-target.txt"
    rm -f "$golden" "$work/ran"
    [ "$before" = - ] || printf '%b' "$before" >"$golden"
    export lines code work
    golden_check "$mode" "$golden" song.xm sh "$work/capture.sh" >"$work/said" 2>&1
    status=$?
    now="-"
    [ -f "$golden" ] && now="$(cat "$golden")"
    problem=""
    [ "$status" -eq "$want" ] || problem="exit status $status, not $want"
    [ "$now" = "$(printf '%b' "$after")" ] || problem="$problem; the golden file holds '$now'"
    [ -z "$said" ] || grep -qF -- "$said" "$work/said" || problem="$problem; it did not say '$said'"
    if [ -n "$problem" ]; then
        echo "FAILED: $name: ${problem#; }"
        sed 's/^/    /' "$work/said"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

#     name                                 mode   golden before  lines        code status golden after  said
case_ "check, the same lines"              check  'a 1\nb 2\n'   'a 1\nb 2\n' 0    0      'a 1\nb 2'    "ok: 2 hash lines match"
case_ "check, a line differs"              check  'a 1\nb 2\n'   'a 1\nb 3\n' 0    1      'a 1\nb 2'    "bless-golden.sh target"
case_ "check shows the first difference"   check  'a 1\nb 2\n'   'a 1\nb 3\n' 0    1      'a 1\nb 2'    "> b 3"
case_ "check, no golden file"              check  -              'a 1\n'      0    1      -             "is missing"
case_ "check, the capture fails"           check  'a 1\n'        'a 1\n'      3    1      'a 1'         "exited 3"
case_ "bless, a line differs"              bless  'a 1\nb 2\n'   'a 1\nb 3\n' 0    0      'a 1\nb 3'    "1 of them new"
case_ "bless, no golden file yet"          bless  -              'a 1\n'      0    0      'a 1'         "blessed"
case_ "bless, the same lines"              bless  'a 1\n'        'a 1\n'      0    0      'a 1'         "unchanged"
case_ "bless, the capture fails midway"    bless  'a 1\nb 2\n'   'a 9\n'      3    1      'a 1\nb 2'    "exited 3"
case_ "bless, the capture writes nothing"  bless  'a 1\n'        -            0    1      'a 1'         "wrote no hash lines"
case_ "an unknown mode runs nothing"       blesss 'a 1\n'        'a 2\n'      0    1      'a 1'         "unknown mode"
[ -e "$work/ran" ] && { echo "FAILED: the capture ran for an unknown mode"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
