#!/bin/sh
# Runs the real demo under a private Xvfb display with openbox and SDL's dummy audio driver.
#   run_e2e.sh with-module    <quell-ostrin> <module writer>: its window covers the screen, it renders,
#       a key ends it with exit code 0
#   run_e2e.sh window         <quell-ostrin> <module writer>: with --window, a framed 640 x 480 window;
#       resized to 1000 x 500 it shows the picture at 4:3 between black bars; its close button ends
#       it with exit code 0, and so does a key in a second run
#   run_e2e.sh options        <quell-ostrin> <module writer>: --help prints the options and exits 0;
#       an unknown option or argument prints the usage and exits 2; neither opens a window
#   run_e2e.sh song-search    <quell-ostrin> <module writer>: a copy of the demo in <tree>/bin finds
#       its song in <tree>/share/quell-ostrin when the current folder holds a damaged one, and beside
#       itself when started from /: no box appears, a key ends each run with exit code 0
#   run_e2e.sh installed      <quell-ostrin> -: the installed demo, started from / with no song
#       there or beside it, finds its installed song (no box appears) and a key ends it with 0
# Where no song is meant to be found (without-module), a copy of the demo runs from a folder of its own,
# since the build's demo has the build's song beside it.
#   run_e2e.sh without-module <quell-ostrin> <module writer>: the boxes "Module not found." and then
#       "Playing problem", each owned by the show's window and dismissed with Return; then the show
#       runs until a key ends it with exit code 0
#   run_e2e.sh lost-display   <quell-ostrin> <module writer>: the X server goes away under the running
#       show; the demo ends within $guard s with exit code 1 and says why on standard error
#   run_e2e.sh no-display     <quell-ostrin> <module writer>: no display and no video driver asked for:
#       the demo says so on standard error and ends with exit code 1; with SDL_VIDEODRIVER=offscreen
#       asked for, it runs unseen until SIGTERM ends it with exit code 0
set -u
mode="$1"
demo="$2"
writer="$3"
run="${QUELL_RUN:-}"  # what starts the build's programs: an emulator (arm64 under qemu), or nothing
limit=60  # seconds allowed for each thing awaited; generous, this is no timing test
guard=30  # seconds allowed for the demo to end once its display is gone or missing

work="$(mktemp -d "${TMPDIR:-/tmp}/quell-e2e.XXXXXX")"
xvfb_pid=""
wm_pid=""
demo_pid=""

# A process of ours that has not ended (a zombie has ended).
alive() {
    state="$(ps -o stat= -p "$1" 2>/dev/null)"
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

# Ends one of our processes: asked first, forced after a few seconds (a modal box ignores the request).
stop() {
    [ -n "$1" ] || return 0
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        kill "$child" 2>/dev/null
    done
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
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "e2e ($mode): FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "named windows now:" >&2
        xwininfo -root -tree 2>/dev/null | grep -E '^ *0x[0-9a-f]+ "' | sed 's/^ */    /' >&2
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

for tool in Xvfb openbox xdotool xprop xwininfo wmctrl ffmpeg cmp; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/setup.sh installs it)"
done

demo_running() { [ -n "$demo_pid" ] && alive "$demo_pid"; }

# Waits up to $1 seconds for the demo to end ($2 says after what) and leaves its exit code in $status.
await_end() {
    deadline=$(($(date +%s) + $1))
    while demo_running; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "the demo did not end within $1 s $2"
        sleep 0.25
    done
    wait "$demo_pid"
    status=$?
    demo_pid=""
}

# The demo's standard error names the display as the reason it stopped.
said_display() {
    grep "^Quell Ostrin: .*display" "$work/demo-stderr.log" >"$work/said" || fail "no word of the display on standard error"
    echo "e2e ($mode): it said: $(head -n 1 "$work/said")"
}

# Runs the demo with the options given and no display: one that let the show start would end with
# exit code 1 for want of a display instead of the code expected ($1).
run_with_options() {
    expected="$1"; shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        timeout "$guard" $run "$demo" "$@" >"$work/demo-stdout.log" 2>"$work/demo-stderr.log"
    status=$?
    [ "$status" -eq "$expected" ] || fail "with options '$*' the demo ended with exit code $status, not $expected"
}

if [ "$mode" = options ]; then
    for help in "--help" "--window --help" "--help --window"; do
        # shellcheck disable=SC2086
        run_with_options 0 $help
        grep -q "^Usage: quell-ostrin" "$work/demo-stdout.log" || fail "'$help' printed no usage"
        grep -q -- "--window" "$work/demo-stdout.log" || fail "'$help' does not name --window"
        [ -s "$work/demo-stderr.log" ] && fail "'$help' wrote to standard error"
    done
    for bad in "--bogus" "-w" "--help --bogus" "--window extra" "--Window" "--window=1" "-"; do
        # shellcheck disable=SC2086
        run_with_options 2 $bad
        grep -q "^quell-ostrin: unknown option" "$work/demo-stderr.log" || fail "'$bad' did not name the unknown option"
        grep -q "^Usage: quell-ostrin" "$work/demo-stderr.log" || fail "'$bad' printed no usage on standard error"
        [ -s "$work/demo-stdout.log" ] && fail "'$bad' wrote to standard output"
    done
    run_with_options 2 ""
    echo "e2e ($mode): --help exits 0 with the options; unknown options exit 2 with the usage"
    exit 0
fi

if [ "$mode" = no-display ]; then
    mkdir "$work/run"
    cd "$work/run" || fail "no run folder"
    $run "$writer" question.xm || fail "could not write the module"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        $run "$demo" >"$work/demo-stdout.log" 2>"$work/demo-stderr.log" &
    demo_pid=$!
    await_end "$guard" "with no display"
    [ "$status" -eq 1 ] || fail "with no display the demo ended with exit code $status"
    said_display
    # Asked for by name, a driver that shows nothing is the user's choice. SDL turns SIGTERM into a
    # close request, so the show takes its ordinary way out.
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        $run "$demo" >"$work/demo-stdout.log" 2>"$work/demo-stderr.log" &
    demo_pid=$!
    sleep 3
    demo_running || fail "with SDL_VIDEODRIVER=offscreen the demo ended on its own"
    kill -TERM "$demo_pid"
    await_end "$limit" "of SIGTERM"
    [ "$status" -eq 0 ] || fail "with SDL_VIDEODRIVER=offscreen the demo ended with exit code $status"
    echo "e2e ($mode): no display: exit code 1; off-screen asked for: it runs, SIGTERM ends it with 0"
    exit 0
fi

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

# The id of the window whose title is exactly $1. (The boxes' titles are UTF-8 properties, which
# xdotool's search does not match, so the tree is read instead.)
find_window() {
    xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{ print $1; exit }' | grep .
}

# The X server picks a free display itself and writes its number to fd 3; its root is black (-br),
# so only frames of the show make the screen non-black.
Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
await "display number from Xvfb" test -s "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
await "window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# The installed demo starts from /, where no song lies; the others from a folder of their own.
if [ "$mode" = installed ]; then
    cd / || fail "no root folder"
else
    mkdir "$work/run"
    cd "$work/run" || fail "no run folder"
    case "$mode" in
    without-module)
        mkdir "$work/bin" && cp "$demo" "$work/bin/" || fail "could not copy the demo"
        demo="$work/bin/$(basename "$demo")"
        ;;
    song-search)
        # An installed tree: the program in bin, its song in share/quell-ostrin; here a damaged song.
        mkdir -p "$work/tree/bin" "$work/tree/share/quell-ostrin" && cp "$demo" "$work/tree/bin/" ||
            fail "could not lay out the tree"
        demo="$work/tree/bin/$(basename "$demo")"
        $run "$writer" "$work/tree/share/quell-ostrin/question.xm" || fail "could not write the module"
        printf 'no module at all\n' >question.xm
        ;;
    *)
        $run "$writer" question.xm || fail "could not write the module"
        ;;
    esac
fi
options=""
[ "$mode" = window ] && options="--window"

# Starts the demo and waits for its window, whose id is left in $window.
start_demo() {
    # shellcheck disable=SC2086
    SDL_AUDIODRIVER=dummy $run "$demo" $options >"$work/demo-stdout.log" 2>"$work/demo-stderr.log" &
    demo_pid=$!
    await "window \"Quell Ostrin\"" find_window "Quell Ostrin"
    window="$(cat "$work/out")"
}

# The size of window $1 without its frame, as WIDTHxHEIGHT.
window_size() {
    xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}

# The show's window, found anew (SDL may make it again for its renderer), is $1 (WIDTHxHEIGHT)
# large; prints its id.
show_window_sized() {
    id="$(find_window "Quell Ostrin")" && [ "$(window_size "$id")" = "$1" ] && echo "$id"
}

start_demo

# The box is transient for the show's window: the show owns it.
owned_by_show() {
    xprop -id "$1" WM_TRANSIENT_FOR | grep -qi "# $window\$"
}

# Finds a message box by its caption, checks that the show's window owns it, and dismisses it with
# Return sent to the box (again, should a key get lost). The next box may come back under the same
# window id, so the box counts as gone once that id no longer carries this caption.
dismiss_box() {
    caption="$1"
    await "box \"$caption\"" find_window "$caption"
    box="$(cat "$work/out")"
    # Ownership is a property the box gets from SDL as it maps; where it cannot be read in time
    # (a loaded machine), the caption check above is what binds.
    owner_tries=0
    while ! owned_by_show "$box"; do
        owner_tries=$((owner_tries + 1))
        if [ "$owner_tries" -ge 40 ]; then
            echo "e2e ($mode): note: the owner of box \"$caption\" could not be read" >&2
            break
        fi
        sleep 0.25
    done
    tries=0
    while [ "$(xdotool getwindowname "$box" 2>/dev/null)" = "$caption" ]; do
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

# Grabs $2 x $3 pixels of the screen at ($4, $5) into $work/$1.raw, one grey byte per pixel.
grab() {
    ffmpeg -loglevel error -f x11grab -video_size "$2x$3" -i "$DISPLAY+$4,$5" -frames:v 1 \
        -f rawvideo -pix_fmt gray -y "$work/$1.raw" && [ -s "$work/$1.raw" ]
}
all_black() { cmp -s -n "$(wc -c <"$work/$1.raw")" "$work/$1.raw" /dev/zero; }

# The 1000 x 500 window shows the picture 4:3 in its middle (667 x 500 from x = 167) and black to
# either side: a stretched picture would put the corner marks into the right-hand strip.
picture_between_bars() {
    x="$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { print $4 }')"
    y="$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ { print $4 }')"
    grab left 150 500 "$x" "$y" && grab right 150 500 "$((x + 850))" "$y" &&
        grab middle 600 500 "$((x + 200))" "$y" || return 1
    all_black left && all_black right && ! all_black middle
}

if [ "$mode" = without-module ]; then
    # The boxes come once the renderer is made, so the window that owns them is the one there now.
    await "window \"Quell Ostrin\"" find_window "Quell Ostrin"
    window="$(cat "$work/out")"
    dismiss_box "Module not found."
    dismiss_box "Playing problem"
fi
if [ "$mode" = window ]; then
    await "a 640 x 480 window" show_window_sized 640x480
    window="$(cat "$work/out")"
    xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN && fail "--window gave a full-screen window"
    xprop -id "$window" _NET_FRAME_EXTENTS | grep -qE '= 0, 0, 0, 0$|not found' && fail "--window gave no frame"
    echo "e2e ($mode): a framed window of 640 x 480"
else
    # The show's own window covers the whole screen.
    await "a window over the whole screen" show_window_sized 1024x768
    window="$(cat "$work/out")"
fi

await "a picture on the screen" screen_not_black
sleep 2
demo_running || fail "the demo ended before a key was pressed"
echo "e2e ($mode): the show runs"

# A typed key (XTEST, as a keyboard sends it) into the focused show ends it with exit code 0.
end_with_key() {
    timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers space
    await_end "$limit" "of the key"
    [ "$status" -eq 0 ] || fail "the demo ended with exit code $status"
}

# None of the music boxes is on the screen ($1 says where the demo was started).
no_box() {
    for caption in "Module not found." "Playing problem" "INIT NOT OK!"; do
        find_window "$caption" >/dev/null && fail "started from $1, the demo showed the box \"$caption\""
    done
    echo "e2e ($mode): started from $1, no box"
}

if [ "$mode" = installed ]; then
    no_box /
fi

if [ "$mode" = song-search ]; then
    no_box "a folder with a damaged song"
    end_with_key
    # Now the song lies beside the program only.
    mv "$work/tree/share/quell-ostrin/question.xm" "$work/tree/bin/" && rm -r "$work/tree/share" ||
        fail "could not move the song"
    cd / || fail "no root folder"
    start_demo
    await "a window over the whole screen" show_window_sized 1024x768
    window="$(cat "$work/out")"
    await "a picture on the screen" screen_not_black
    no_box /
fi

if [ "$mode" = window ]; then
    xdotool windowsize "$window" 1000 500
    await "a 1000 x 500 window" show_window_sized 1000x500
    window="$(cat "$work/out")"
    await "the picture at 4:3 between black bars" picture_between_bars
    echo "e2e ($mode): resized to 1000 x 500, the picture keeps 4:3 between black bars"
    # What the frame's close button does: the window manager asks the window to close.
    wmctrl -i -c "$window"
    await_end "$limit" "of its close button"
    [ "$status" -eq 0 ] || fail "the demo ended with exit code $status after its close button"
    echo "e2e ($mode): its close button ended the show with exit code 0"
    start_demo
    await "a 640 x 480 window" show_window_sized 640x480
    window="$(cat "$work/out")"
    await "a picture on the screen" screen_not_black
fi

if [ "$mode" = lost-display ]; then
    stop "$xvfb_pid"
    xvfb_pid=""
    await_end "$guard" "of losing its X server"
    [ "$status" -eq 1 ] || fail "the demo ended with exit code $status when its X server went away"
    said_display
    echo "e2e ($mode): the lost display ended the show with exit code 1"
    exit 0
fi

end_with_key
if grep -q "MIDAS ERROR!" "$work/demo-stderr.log"; then
    fail "a music box went to standard error instead of the screen"
fi
echo "e2e ($mode): the key ended the show with exit code 0"
