#!/bin/sh
# Runs the real demo under a private Xvfb display with openbox and SDL's dummy audio driver.
#   run_e2e.sh with-module    <quell-ostrin> <module writer>: it renders, a key ends it with exit code 0
#   run_e2e.sh without-module <quell-ostrin> <module writer>: "Module not found." then "Playing problem",
#                                                              dismissed with Return; the show runs until a key
set -u
mode="$1"
demo="$2"
writer="$3"
limit=60  # seconds allowed for each thing awaited; generous, this is no timing test

work="$(mktemp -d "${TMPDIR:-/tmp}/quell-e2e.XXXXXX")"
xvfb_pid=""
wm_pid=""
demo_pid=""

cleanup() {
    for pid in $demo_pid $wm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "e2e ($mode): FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "windows now:" >&2
        xdotool search --name '.' getwindowname %@ 2>/dev/null | sed 's/^/    /' >&2
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

for tool in Xvfb openbox xdotool xprop ffmpeg cmp; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
done

# Waits up to $limit seconds for a command to succeed; its last output is left in $work/out.
await() {
    what="$1"; shift
    t=0
    while [ "$t" -lt $((limit * 4)) ]; do
        if "$@" >"$work/out" 2>/dev/null; then
            return 0
        fi
        if [ -n "$demo_pid" ] && ! kill -0 "$demo_pid" 2>/dev/null; then
            fail "the demo ended while waiting for $what"
        fi
        sleep 0.25
        t=$((t + 1))
    done
    fail "no $what after $limit s"
}

demo_running() { [ -n "$demo_pid" ] && kill -0 "$demo_pid" 2>/dev/null; }

# The X server picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
await "display number from Xvfb" test -s "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
await "window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

mkdir "$work/run"
cd "$work/run" || fail "no run folder"
if [ "$mode" = with-module ]; then
    "$writer" question.xm || fail "could not write the module"
fi

SDL_AUDIODRIVER=dummy "$demo" >"$work/demo.log" 2>&1 &
demo_pid=$!

find_window() { xdotool search --name "$1" | head -n 1 | grep .; }

# Focuses a window and types a key into it (XTEST, as a keyboard would).
press() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1
    xdotool key --clearmodifiers "$2"
}

# Finds a message box by its caption and dismisses it with Return, sent to the box itself (the box
# takes keys delivered to its window; typed keys alone do not always reach it). Again, should one get lost.
dismiss_box() {
    caption="$1"
    await "box \"$caption\"" find_window "^$caption\$"
    box="$(cat "$work/out")"
    tries=0
    while xdotool getwindowname "$box" >/dev/null 2>&1; do
        [ "$tries" -lt 20 ] || fail "box \"$caption\" would not close"
        xdotool windowfocus "$box" >/dev/null 2>&1
        xdotool key --window "$box" Return
        sleep 1
        tries=$((tries + 1))
    done
    echo "e2e ($mode): box \"$caption\" shown and dismissed"
}

# The screen is not all black: the show has presented frames (the corner marks show in every one).
screen_not_black() {
    ffmpeg -loglevel error -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 \
        -f rawvideo -pix_fmt gray -y "$work/screen.raw" || return 1
    [ -s "$work/screen.raw" ] && ! cmp -s -n "$(wc -c <"$work/screen.raw")" "$work/screen.raw" /dev/zero
}

if [ "$mode" = without-module ]; then
    dismiss_box 'Module not found\.'
    dismiss_box 'Playing problem'
fi

await "window \"Quell Ostrin\"" find_window '^Quell Ostrin$'
window="$(cat "$work/out")"
await "a picture on the screen" screen_not_black
sleep 2
demo_running || fail "the demo ended before a key was pressed"
echo "e2e ($mode): the show runs"

press "$window" space
t=0
while demo_running; do
    [ "$t" -lt $((limit * 4)) ] || fail "the demo did not end within $limit s of the key"
    sleep 0.25
    t=$((t + 1))
done
wait "$demo_pid"
status=$?
demo_pid=""
[ "$status" -eq 0 ] || fail "the demo ended with exit code $status"
if grep -q "MIDAS ERROR!" "$work/demo.log"; then
    fail "a music box went to standard error instead of the screen"
fi
echo "e2e ($mode): the key ended the show with exit code 0"
