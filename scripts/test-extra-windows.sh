#!/bin/sh
# CI stage: the Windows programs, built with MinGW-w64 and run under wine64 on a private Xvfb
# display with openbox and no sound card:
#   (a) the demo with its song: its window, the "INIT NOT OK!" box of the missing sound card
#       dismissed, frames on the screen, a key ends it with exit code 0;
#   (b) the demo without its song: the boxes "INIT NOT OK!", "Module not found." and "Playing
#       problem", each found by its caption, owned by the show's window and showing its text and
#       its button, then a key, exit 0;
#   (b1) the same with wine's common controls switched off, so that SDL draws the boxes as it does
#       on Windows (a dialog of its own, not the task dialog);
#   (b2) the zip's demo started from another folder finds the song beside it: no "Module not found.";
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

# box_shows_text CAPTION: the box's inside (without the window manager's frame) has dark ink both
# in its upper part right of the icon (the text; the icon is blue, lighter than the ink) and in its
# lower part (the button's label and edges). A box drawn with its caption alone is light grey there.
box_shows_text() {
    _box="$(x11_find_window "$1")" || return 1
    geometry="$(xwininfo -id "$_box" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h, x, y }')"
    # shellcheck disable=SC2086
    set -- $geometry
    [ "${1:-0}" -gt 0 ] && [ "${2:-0}" -gt 0 ] || return 1
    box_size="$1x$2"
    # Without the pointer, which the screen's middle (where the box is) may hold.
    ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "$1x$2" -i "$DISPLAY+$3,$4" -frames:v 1 \
        -f rawvideo -pix_fmt gray -y "$x11_work/box.raw" || return 1
    od -An -v -tu1 -w"$1" "$x11_work/box.raw" | awk -v w="$1" -v h="$2" '
        { for (x = 1; x <= w; x++) if ($x < 80) { if (NR <= h / 2 && x > 64) text++; else if (NR > h / 2) button++ } }
        END { exit !(text >= 20 && button >= 10) }'
}

# dismiss_readable_box CAPTION: waits until the box shows its text and button, then dismisses it.
dismiss_readable_box() {
    x11_await "box \"$1\" showing its text and button" box_shows_text "$1"
    echo "$x11_who: box \"$1\" ($box_size) shows its text and its button" >&2
    x11_dismiss_box "$1" "$title" >&2
}

# A picture on the screen, or the box of a missing song, which holds the show before its first frame.
picture_unless_module_box() {
    x11_find_window "Module not found." >/dev/null || x11_screen_not_black
}

# The zip, unpacked into $x11_work/zip: the folder the user starts the demo from is not its own.
unpack_zip() {
    rm -rf "$x11_work/zip" "$x11_work/cpack"
    (cd "$windows_build" && cpack -G ZIP -B "$x11_work/cpack" >"$x11_work/cpack.log" 2>&1) || return 1
    mkdir "$x11_work/zip" && cmake -E chdir "$x11_work/zip" cmake -E tar xf "$x11_work"/cpack/quell-ostrin-*-windows-x86_64.zip || return 1
    zip_demo="$(find "$x11_work/zip" -name quell-ostrin.exe | head -n 1)"
    [ -n "$zip_demo" ] && [ -f "$(dirname "$zip_demo")/question.xm" ] || { echo "windows: the zip lacks the demo or its song" >&2; return 1; }
}

# run_demo with-song|without-song|zip-elsewhere [DLL-OVERRIDES]: DLL-OVERRIDES are added to wine's
# for this run.
run_demo() {
    mode="$1"
    overrides="$WINEDLLOVERRIDES${2:+;$2}"
    rm -rf "$x11_work/run"
    mkdir "$x11_work/run"
    demo="$PWD/$windows_build/run/quell-ostrin.exe"
    case "$mode" in
    with-song) cp "$windows_build/run/question.xm" "$x11_work/run/" || return 1 ;;
    without-song) # a copy of the program alone: the build's song lies beside the built one
        cp "$demo" "$x11_work/run/" && demo="$x11_work/run/quell-ostrin.exe" || return 1 ;;
    zip-elsewhere) demo="$zip_demo" ;; # the song lies beside the program, not in the current folder
    esac
    (cd "$x11_work/run" && WINEDLLOVERRIDES="$overrides" exec "$wine" "$demo") >"$x11_work/demo-$mode.log" 2>&1 &
    demo_pid=$!
    x11_await "window \"$title\"" x11_find_window "$title"
    dismiss_readable_box "INIT NOT OK!"
    if [ "$mode" = without-song ]; then
        dismiss_readable_box "Module not found."
        dismiss_readable_box "Playing problem"
    fi
    x11_await "the show's window over the whole screen" x11_show_window "$title" "$x11_screen"
    x11_await "a picture on the screen" picture_unless_module_box
    if x11_find_window "Module not found." >/dev/null; then
        x11_fail "the demo ($mode) did not find its song: \"Module not found.\""
    fi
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
# Windows' own comctl32, without a manifest asking for version 6, has no task dialog, and SDL then
# builds its boxes as a dialog of its own; wine's has one in every version. With wine's switched
# off, the boxes take the way they take on Windows.
part demo-without-song-windows-boxes run_demo without-song comctl32=d
part zip unpack_zip
part demo-from-another-folder run_demo zip-elsewhere
part show-hashes windows_golden check
part video-without-ffmpeg video_without_ffmpeg
part qhuff qhuff_round_trip
part files sh tests/capture/windows_files.sh "$wine" "$windows_build" "$x11_work/files"
