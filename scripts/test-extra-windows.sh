#!/bin/sh
# CI stage: the Windows programs, built with MinGW-w64 and run under wine64 on a private Xvfb
# display with openbox and no sound card:
#   (a) the demo with its song: its window, the "INIT NOT OK!" box of the missing sound card
#       dismissed, frames on the screen, a key ends it with exit code 0;
#   (b) the demo without its song: the boxes "INIT NOT OK!", "Module not found." and "Playing
#       problem", each found by its caption and owned by the show's window, then a key, exit 0;
#   (c) the whole show's golden hash lines against tests/golden/show-hashes-windows.txt;
#   (d) quell-capture.exe --video without ffmpeg on the PATH says so and exits 1;
#   (e) qhuff.exe round-trips bytes that a text-mode stream would change (CR LF, ^Z) through stdin;
#   (f) both tools' file names: CJK and emoji, over 260 characters, device names (tests/capture/windows_files.sh).
# Prints the time of each part. (The README's Windows figures come from scripts/windows-figures.sh.)
set -u
cd "$(dirname "$0")/.."
. scripts/windows-lib.sh
. scripts/lib-x11.sh
x11_work="$(mktemp -d "${TMPDIR:-/tmp}/quell-windows.XXXXXX")"
x11_who="windows"
x11_limit=120 # seconds allowed for each thing awaited; generous, wine starts slowly on a loaded machine
demo_pid=""
title="Quell Ostrin" # the show's window

cleanup() {
    x11_stop "$demo_pid"
    # Wine's own helpers (its desktop, services) end with the wine server of our private prefix;
    # should one hang, that server ends them.
    if [ -n "${WINEPREFIX:-}" ] && [ -x "$wineserver" ]; then
        timeout 60 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null
    fi
    x11_stop_display
    rm -rf "$x11_work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

part() { # part NAME COMMAND...: runs one part and prints its time
    name="$1"; shift
    t0=$(date +%s)
    "$@" || x11_fail "$name"
    echo "windows: part $name took $(( $(date +%s) - t0 )) s" >&2
}

start_display() {
    x11_need
    x11_start_display
}

# run_demo with-song|without-song
run_demo() {
    mode="$1"
    rm -rf "$x11_work/run"
    mkdir "$x11_work/run"
    if [ "$mode" = with-song ]; then
        cp "$windows_build/run/question.xm" "$x11_work/run/" || return 1
    fi
    demo="$PWD/$windows_build/run/quell-ostrin.exe"
    (cd "$x11_work/run" && exec "$wine" "$demo") >"$x11_work/demo-$mode.log" 2>&1 &
    demo_pid=$!
    x11_await "window \"$title\"" x11_find_window "$title"
    x11_dismiss_box "INIT NOT OK!" "$title" >&2
    if [ "$mode" = without-song ]; then
        x11_dismiss_box "Module not found." "$title" >&2
        x11_dismiss_box "Playing problem" "$title" >&2
    fi
    x11_await "the show's window over the whole screen" x11_show_window "$title" "$x11_screen"
    x11_await "a picture on the screen" x11_screen_not_black
    sleep 2
    x11_demo_running || x11_fail "the demo ended before a key was pressed"
    echo "windows ($mode): the show runs" >&2
    x11_press_key "$title" "$x11_screen"
    deadline=$(($(date +%s) + x11_limit))
    while x11_demo_running; do
        [ "$(date +%s)" -lt "$deadline" ] || x11_fail "the demo did not end within $x11_limit s of the key"
        sleep 0.25
    done
    wait "$demo_pid"
    status=$?
    demo_pid=""
    [ "$status" -eq 0 ] || x11_fail "the demo ended with exit code $status"
    echo "windows ($mode): the key ended the show with exit code 0" >&2
}

video_without_ffmpeg() {
    PATH="/usr/bin:/bin" "$wine" "$windows_build/quell-capture.exe" --quiet --module "$windows_build/run/question.xm" \
        --frames 2 --video "$x11_work/v.mp4" >"$x11_work/video.log" 2>&1
    code=$?
    [ "$code" -eq 1 ] || x11_fail "--video without ffmpeg exited $code, not 1"
    grep -q "needs ffmpeg, which is not on the PATH" "$x11_work/video.log" || x11_fail "--video without ffmpeg did not say why"
    echo "windows: --video without ffmpeg: $(tail -n 1 "$x11_work/video.log")" >&2
}

qhuff_round_trip() {
    qhuff="$windows_build/tools/qhuff/qhuff.exe"
    # Every byte value, CR LF pairs and a ^Z (0x1a), which ends text-mode reads on Windows.
    awk 'BEGIN { for (r = 0; r < 8; r++) for (i = 0; i < 256; i++) printf "%c", i; printf "\r\n\032\r\n" }' \
        >"$x11_work/bytes.bin"
    "$wine" "$qhuff" encode - "$x11_work/bytes.qh" <"$x11_work/bytes.bin" >"$x11_work/qhuff.log" 2>&1 ||
        x11_fail "qhuff.exe encode exited $?"
    "$wine" "$qhuff" decode "$x11_work/bytes.qh" "$x11_work/bytes.out" >>"$x11_work/qhuff.log" 2>&1 ||
        x11_fail "qhuff.exe decode exited $?"
    cmp -s "$x11_work/bytes.bin" "$x11_work/bytes.out" || x11_fail "qhuff.exe did not give back the bytes it was given"
    echo "windows: qhuff.exe round-tripped $(wc -c <"$x11_work/bytes.bin") bytes through standard input" >&2
}

part setup ./scripts/setup-windows.sh
part build windows_build_programs
part static-check windows_check_static
part wine-setup wine_setup
part display start_display
part demo-with-song run_demo with-song
part demo-without-song run_demo without-song
part show-hashes windows_golden check
part video-without-ffmpeg video_without_ffmpeg
part qhuff qhuff_round_trip
part files sh tests/capture/windows_files.sh "$wine" "$windows_build" "$x11_work/files"
