#!/bin/sh
# The whole show once under AddressSanitizer and UndefinedBehaviorSanitizer: no report, exit 0.
set -u
capture="$1"; song="$2"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1:abort_on_error=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$capture" --quiet --module "$song" --fps 60 2>"$log"
code=$?
cat "$log"
if [ "$code" -ne 0 ] || grep -q -E "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"; then
    echo "FAILED: the show under the sanitizers (exit $code)"
    exit 1
fi
echo "ok: the whole show ran clean under the sanitizers"
