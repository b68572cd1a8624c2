#!/bin/sh
# CI stage: the Windows programs, built with MinGW-w64 and run under wine64 on a private Xvfb
# display with openbox and no sound card:
#   (a) the demo with its song: its window, the "INIT NOT OK!" box of the missing sound card
#       dismissed, frames on the screen, a key ends it with exit code 0;
#   (b) the demo without its song: the boxes "INIT NOT OK!", "Module not found." and "Playing
#       problem", each found by its caption and owned by the show's window, then a key, exit 0;
#   (c) quell-capture.exe --hashes over the whole show against tests/golden/show-hashes-windows.txt;
#   (d) quell-capture.exe --video without ffmpeg on the PATH says so and exits 1;
#   (e) qhuff.exe round-trips bytes that a text-mode stream would change (CR LF, ^Z) through stdin;
#   (f) both tools' file names: CJK and emoji, over 260 characters, device names (tests/capture/windows_files.sh).
# Prints the time of each part. (The README's Windows figures come from scripts/windows-figures.sh.)
set -u
cd "$(dirname "$0")/.."
. scripts/windows-lib.sh
limit=120  # seconds allowed for each thing awaited; generous, wine starts slowly on a loaded machine

work="$(mktemp -d "${TMPDIR:-/tmp}/quell-windows.XXXXXX")"
xvfb_pid=""
wm_pid=""
demo_pid=""

alive() {  # a process of ours that has not ended (a zombie has ended)
    state="$(ps -o stat= -p "$1" 2>/dev/null)"
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

stop() {  # ends one of our processes: asked first, forced after a few seconds
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    n=0
    while alive "$1" && [ "$n" -lt 12 ]; do
        sleep 0.25
        n=$((n + 1))
    done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

cleanup() {
    stop "$demo_pid"
    # Wine's own helpers (its desktop, services) end with the wine server of our private prefix;
    # should one hang, that server ends them.
    if [ -n "${WINEPREFIX:-}" ] && [ -x "$wineserver" ]; then
        timeout 60 "$wineserver" -w 2>/dev/null || "$wineserver" -k 2>/dev/null
    fi
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "windows: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "named windows now:" >&2
        xwininfo -root -tree 2>/dev/null | grep -E '^ *0x[0-9a-f]+ "' | sed 's/^ */    /' >&2
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

part() {  # part NAME COMMAND...: runs one part and prints its time
    name="$1"; shift
    t0=$(date +%s)
    "$@" || fail "$name"
    echo "windows: part $name took $(( $(date +%s) - t0 )) s" >&2
}

demo_running() { [ -n "$demo_pid" ] && alive "$demo_pid"; }

# Waits up to $limit seconds for a command to succeed; its output is left in $work/out.
await() {
    what="$1"; shift
    deadline=$(($(date +%s) + limit))
    while ! "$@" >"$work/out" 2>/dev/null; do
        if [ -n "$demo_pid" ] && ! demo_running; then
            fail "the demo ended while waiting for $what"
        fi
        [ "$(date +%s)" -lt "$deadline" ] || fail "no $what after $limit s"
        sleep 0.25
    done
}

# The id of the window whose title is exactly $1.
find_window() {
    xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{ print $1; exit }' | grep .
}

focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]; }

# Finds a box by its caption, checks that the show's window owns it, gives it the keyboard and
# dismisses it with Return. Wine hands a typed key to the focused window, so the key waits for the
# box to hold the focus: a Return that reached the show would end it.
dismiss_box() {
    caption="$1"
    await "box \"$caption\"" find_window "$caption"
    box="$(cat "$work/out")"
    owner_tries=0
    until xprop -id "$box" WM_TRANSIENT_FOR | grep -qi "# $window\$"; do
        owner_tries=$((owner_tries + 1))
        [ "$owner_tries" -lt 40 ] || fail "box \"$caption\" is not owned by the show's window $window"
        sleep 0.25
    done
    tries=0
    while [ "$(xdotool getwindowname "$box" 2>/dev/null)" = "$caption" ]; do
        [ "$tries" -lt 20 ] || fail "box \"$caption\" would not close"
        timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1
        if focused_is "$box"; then
            xdotool key Return
        fi
        sleep 1
        tries=$((tries + 1))
    done
    echo "windows: box \"$caption\" shown, owned by the show's window, and dismissed" >&2
}

screen_not_black() {  # the show has presented frames (the corner marks show in every one)
    ffmpeg -loglevel error -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 \
        -f rawvideo -pix_fmt gray -y "$work/screen.raw" || return 1
    [ -s "$work/screen.raw" ] && ! cmp -s -n "$(wc -c <"$work/screen.raw")" "$work/screen.raw" /dev/zero
}

start_display() {
    for tool in Xvfb openbox xdotool xprop xwininfo ffmpeg cmp; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
    Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    await "display number from Xvfb" test -s "$work/display"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    await "window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# run_demo with-song|without-song
run_demo() {
    mode="$1"
    rm -rf "$work/run"
    mkdir "$work/run"
    if [ "$mode" = with-song ]; then
        cp "$windows_build/run/question.xm" "$work/run/" || return 1
    fi
    demo="$PWD/$windows_build/run/quell-ostrin.exe"
    (cd "$work/run" && exec "$wine" "$demo") >"$work/demo-$mode.log" 2>&1 &
    demo_pid=$!
    await "window \"Quell Ostrin\"" find_window "Quell Ostrin"
    window="$(cat "$work/out")"
    dismiss_box "INIT NOT OK!"
    if [ "$mode" = without-song ]; then
        dismiss_box "Module not found."
        dismiss_box "Playing problem"
    fi
    await "a picture on the screen" screen_not_black
    sleep 2
    demo_running || fail "the demo ended before a key was pressed"
    echo "windows ($mode): the show runs" >&2
    deadline=$(($(date +%s) + limit))
    until focused_is "$window"; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the show's window never took the keyboard"
        timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1
        sleep 0.25
    done
    xdotool key --clearmodifiers space
    while demo_running; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the demo did not end within $limit s of the key"
        sleep 0.25
    done
    wait "$demo_pid"
    status=$?
    demo_pid=""
    [ "$status" -eq 0 ] || fail "the demo ended with exit code $status"
    echo "windows ($mode): the key ended the show with exit code 0" >&2
}

show_hashes() {
    golden=tests/golden/show-hashes-windows.txt
    windows_show_hashes "$work/hashes.txt" 2>"$work/capture.log" || fail "quell-capture.exe exited $?"
    if cmp -s "$work/hashes.txt" "$golden"; then
        echo "windows: $(wc -l <"$golden") hash lines match $golden" >&2
        return 0
    fi
    echo "windows: the show's frames differ from $golden" >&2
    echo "first difference (frame songKey entry paletteState hash), golden then now:" >&2
    diff "$golden" "$work/hashes.txt" | grep '^[<>]' | head -2 >&2
    echo "(after an intended change: scripts/bless-golden-windows.sh, and commit the golden file's diff)" >&2
    return 1
}

video_without_ffmpeg() {
    PATH="/usr/bin:/bin" "$wine" "$windows_build/quell-capture.exe" --quiet --module "$windows_build/run/question.xm" \
        --frames 2 --video "$work/v.mp4" >"$work/video.log" 2>&1
    code=$?
    [ "$code" -eq 1 ] || fail "--video without ffmpeg exited $code, not 1"
    grep -q "needs ffmpeg, which is not on the PATH" "$work/video.log" || fail "--video without ffmpeg did not say why"
    echo "windows: --video without ffmpeg: $(tail -n 1 "$work/video.log")" >&2
}

qhuff_round_trip() {
    qhuff="$windows_build/tools/qhuff/qhuff.exe"
    # Every byte value, CR LF pairs and a ^Z (0x1a), which ends text-mode reads on Windows.
    awk 'BEGIN { for (r = 0; r < 8; r++) for (i = 0; i < 256; i++) printf "%c", i; printf "\r\n\032\r\n" }' \
        >"$work/bytes.bin"
    "$wine" "$qhuff" encode - "$work/bytes.qh" <"$work/bytes.bin" >"$work/qhuff.log" 2>&1 ||
        fail "qhuff.exe encode exited $?"
    "$wine" "$qhuff" decode "$work/bytes.qh" "$work/bytes.out" >>"$work/qhuff.log" 2>&1 ||
        fail "qhuff.exe decode exited $?"
    cmp -s "$work/bytes.bin" "$work/bytes.out" || fail "qhuff.exe did not give back the bytes it was given"
    echo "windows: qhuff.exe round-tripped $(wc -c <"$work/bytes.bin") bytes through standard input" >&2
}

part setup ./scripts/setup-windows.sh
part build windows_build_programs
part static-check windows_check_static
part wine-setup wine_setup
part display start_display
part demo-with-song run_demo with-song
part demo-without-song run_demo without-song
part show-hashes show_hashes
part video-without-ffmpeg video_without_ffmpeg
part qhuff qhuff_round_trip
part files sh tests/capture/windows_files.sh "$wine" "$windows_build" "$work"
