#!/bin/sh
# Runs the real demo under a private Xvfb display with openbox and SDL's dummy audio driver.
#   run_e2e.sh with-module    <quell-ostrin> <module writer>: its window covers the screen, it renders,
#       a key ends it with exit code 0
#   run_e2e.sh window         <quell-ostrin> <module writer>: with --window, a framed 640 x 480 window;
#       resized to 1000 x 500 it shows the picture at 4:3 between black bars; its close button ends
#       it with exit code 0, and so does a key in a second run
#   run_e2e.sh options        <quell-ostrin> <module writer>: --help prints the options and exits 0;
#       an unknown option or argument, or a bad value of --scaling or --display, prints the usage and
#       exits 2; neither opens a window
#   run_e2e.sh scaling        <quell-ostrin> <module writer> <picture checker>: on a 1920 x 1080
#       screen, --scaling integer shows every source pixel as exactly 2 x 2 screen pixels between black
#       bars, and the default (sharp) shows every source pixel's interior in one colour, on the largest
#       4:3 area, with blended edges
#   run_e2e.sh keys           <quell-ostrin> <module writer>: Shift, Alt, Super, Print, the volume and
#       media keys and Alt+Tab end nothing; Alt+Enter makes the full-screen show a framed window and
#       F11 makes it full screen again, in the same run; in a window the show goes on drawing while
#       another window has the keyboard; --display 7 names a monitor that is not there (exit 1) and
#       --help lists the screen's one monitor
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
checker="${4:-}" # the picture checker, for the scaling mode
run="${QUELL_RUN:-}" # what starts the build's programs: an emulator (arm64 under qemu), or nothing
guard=30 # seconds allowed for the demo to end once its display is gone or missing
. "$(dirname "$0")/../../scripts/lib-x11.sh"
x11_work="$(mktemp -d "${TMPDIR:-/tmp}/quell-e2e.XXXXXX")"
x11_who="e2e ($mode)"
x11_limit=60 # seconds allowed for each thing awaited; generous, this is no timing test
demo_pid=""
title="Quell Ostrin" # the show's window
[ "$mode" = scaling ] && x11_screen=1920x1080
full="$x11_screen"   # the size of the show's window over the whole screen

cleanup() {
    x11_stop "$demo_pid"
    x11_stop_display
    rm -rf "$x11_work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
x11_need wmctrl

# Waits up to $1 seconds for the demo to end ($2 says after what) and leaves its exit code in $status.
await_end() {
    deadline=$(($(date +%s) + $1))
    while x11_demo_running; do
        [ "$(date +%s)" -lt "$deadline" ] || x11_fail "the demo did not end within $1 s $2"
        sleep 0.25
    done
    wait "$demo_pid"
    status=$?
    demo_pid=""
}

# The demo's standard error names the display as the reason it stopped.
said_display() {
    grep "^Quell Ostrin: .*display" "$x11_work/demo-stderr.log" >"$x11_work/said" ||
        x11_fail "no word of the display on standard error"
    echo "e2e ($mode): it said: $(head -n 1 "$x11_work/said")"
}

# Runs the demo with the options given and no display: one that let the show start would end with
# exit code 1 for want of a display instead of the code expected ($1).
run_with_options() {
    expected="$1"; shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        timeout "$guard" $run "$demo" "$@" >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log"
    status=$?
    [ "$status" -eq "$expected" ] || x11_fail "with options '$*' the demo ended with exit code $status, not $expected"
}

if [ "$mode" = options ]; then
    for help in "--help" "--window --help" "--help --window"; do
        # shellcheck disable=SC2086
        run_with_options 0 $help
        grep -q "^Usage: quell-ostrin" "$x11_work/demo-stdout.log" || x11_fail "'$help' printed no usage"
        grep -q -- "--window" "$x11_work/demo-stdout.log" || x11_fail "'$help' does not name --window"
        [ -s "$x11_work/demo-stderr.log" ] && x11_fail "'$help' wrote to standard error"
    done
    for bad in "--bogus" "-w" "--help --bogus" "--window extra" "--Window" "--window=1" "-"; do
        # shellcheck disable=SC2086
        run_with_options 2 $bad
        grep -q "^quell-ostrin: unknown option" "$x11_work/demo-stderr.log" || x11_fail "'$bad' did not name the unknown option"
        grep -q "^Usage: quell-ostrin" "$x11_work/demo-stderr.log" || x11_fail "'$bad' printed no usage on standard error"
        [ -s "$x11_work/demo-stdout.log" ] && x11_fail "'$bad' wrote to standard output"
    done
    run_with_options 2 ""
    for bad in "--scaling" "--scaling linear" "--scaling Sharp" "--display" "--display -1" "--display x" \
        "--display 1x" "--window --display"; do
        # shellcheck disable=SC2086
        run_with_options 2 $bad
        grep -q "^quell-ostrin: --" "$x11_work/demo-stderr.log" || x11_fail "'$bad' did not name the option's values"
    done
    run_with_options 0 --scaling integer --display 0 --help
    grep -q "^Monitors: none answers" "$x11_work/demo-stdout.log" || x11_fail "--help without a display lists monitors"
    # Values out of range or malformed: exit 2, the option named, before a window opens.
    while IFS='|' read -r message args; do
        # shellcheck disable=SC2086  # the arguments are split on purpose
        run_with_options 2 $args
        grep -qF "quell-ostrin: $message" "$x11_work/demo-stderr.log" || x11_fail "'$args' did not say \"$message\""
    done <<'EOF'
--volume wants decibels from -40 to +6, not '6.5'|--volume 6.5
--volume wants decibels from -40 to +6, not '-41'|--window --volume -41
--volume wants decibels from -40 to +6, not 'loud'|--volume loud
--volume wants a value|--volume
--from wants POS:ROW, each from 0 to 255, not '6'|--from 6
--from wants POS:ROW, each from 0 to 255, not '6:256'|--from 6:256
--from wants POS:ROW, each from 0 to 255, not '1:2:3'|--from 1:2:3
--from wants a value|--viewer --from
EOF
    echo "e2e ($mode): --help exits 0 with the options; unknown options and bad values exit 2 with the usage"
    exit 0
fi

if [ "$mode" = no-display ]; then
    mkdir "$x11_work/run"
    cd "$x11_work/run" || x11_fail "no run folder"
    $run "$writer" question.xm || x11_fail "could not write the module"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
        $run "$demo" >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log" &
    demo_pid=$!
    await_end "$guard" "with no display"
    [ "$status" -eq 1 ] || x11_fail "with no display the demo ended with exit code $status"
    said_display
    # Asked for by name, a driver that shows nothing is the user's choice. SDL turns SIGTERM into a
    # close request, so the show takes its ordinary way out.
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        $run "$demo" >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log" &
    demo_pid=$!
    sleep 3
    x11_demo_running || x11_fail "with SDL_VIDEODRIVER=offscreen the demo ended on its own"
    kill -TERM "$demo_pid"
    await_end "$x11_limit" "of SIGTERM"
    [ "$status" -eq 0 ] || x11_fail "with SDL_VIDEODRIVER=offscreen the demo ended with exit code $status"
    echo "e2e ($mode): no display: exit code 1; off-screen asked for: it runs, SIGTERM ends it with 0"
    exit 0
fi

x11_start_display

# The installed demo starts from /, where no song lies; the others from a folder of their own.
if [ "$mode" = installed ]; then
    cd / || x11_fail "no root folder"
else
    mkdir "$x11_work/run"
    cd "$x11_work/run" || x11_fail "no run folder"
    case "$mode" in
    without-module)
        mkdir "$x11_work/bin" && cp "$demo" "$x11_work/bin/" || x11_fail "could not copy the demo"
        demo="$x11_work/bin/$(basename "$demo")"
        ;;
    song-search)
        # An installed tree: the program in bin, its song in share/quell-ostrin; here a damaged song.
        mkdir -p "$x11_work/tree/bin" "$x11_work/tree/share/quell-ostrin" && cp "$demo" "$x11_work/tree/bin/" ||
            x11_fail "could not lay out the tree"
        demo="$x11_work/tree/bin/$(basename "$demo")"
        $run "$writer" "$x11_work/tree/share/quell-ostrin/question.xm" || x11_fail "could not write the module"
        printf 'no module at all\n' >question.xm
        ;;
    *)
        $run "$writer" question.xm || x11_fail "could not write the module"
        ;;
    esac
fi
options=""
size="$full" # the size of the show's window
if [ "$mode" = window ]; then
    options="--window"
    size=640x480
fi

# Starts the demo and waits for its window: the show's own, mapped and $size large, whose id is
# left in $window.
start_demo() {
    # shellcheck disable=SC2086
    SDL_AUDIODRIVER=dummy $run "$demo" $options >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log" &
    demo_pid=$!
    x11_await "window \"$title\"" x11_find_window "$title"
    if [ "$mode" = without-module ]; then
        # The boxes come once the renderer is made and hold the show until dismissed.
        x11_dismiss_box "Module not found." "$title"
        x11_dismiss_box "Playing problem" "$title"
    fi
    x11_await "the show's window of $size" x11_show_window "$title" "$size"
    window="$(cat "$x11_work/out")"
}

# The 1000 x 500 window shows the picture 4:3 in its middle (667 x 500 from x = 167) and black to
# either side: a stretched picture would put the corner marks into the right-hand strip.
picture_between_bars() {
    x="$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { print $4 }')"
    y="$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ { print $4 }')"
    x11_grab left 150 500 "$x" "$y" && x11_grab right 150 500 "$((x + 850))" "$y" &&
        x11_grab middle 600 500 "$((x + 200))" "$y" || return 1
    x11_all_black left && x11_all_black right && ! x11_all_black middle
}

# Waits for frames on the screen; the show then runs on.
await_frames() {
    x11_await "a picture on the screen" x11_screen_not_black
    sleep 2
    x11_demo_running || x11_fail "the demo ended before a key was pressed"
}

# A typed key into the show's window ends the show with exit code 0.
end_with_key() {
    x11_press_key "$title" "$size"
    await_end "$x11_limit" "of the key"
    [ "$status" -eq 0 ] || x11_fail "the demo ended with exit code $status"
}

# A key or a chord (xdotool's name: Shift_L, alt+Tab) typed into the show's window, which goes on.
press_and_go_on() {
    x11_window="$(x11_show_window "$title")" || x11_fail "no window of the show to type $1 into"
    timeout 10 xdotool windowactivate --sync "$x11_window" >/dev/null 2>&1 || xdotool windowfocus "$x11_window"
    xdotool key "$1"
    sleep 0.7
    x11_demo_running || x11_fail "$1 ended the show"
}

# The show's window is full screen ($1 yes) or a framed window (no), of the size $2.
await_state() {
    x11_await "the show's window of $2" x11_show_window "$title" "$2"
    window="$(cat "$x11_work/out")"
    if xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN; then state=yes; else state=no; fi
    [ "$state" = "$1" ] || x11_fail "the show's window of $2 is full screen: $state, not $1"
}

# The picture in the show's window moves on ($1 says while what): two grabs a second apart differ.
picture_moves() {
    x="$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { print $4 }')"
    y="$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ { print $4 }')"
    x11_grab before 640 480 "$x" "$y" || x11_fail "no grab of the window"
    sleep 1
    x11_grab after 640 480 "$x" "$y" || x11_fail "no grab of the window"
    cmp -s "$x11_work/before.raw" "$x11_work/after.raw" && x11_fail "the picture stood still $1"
    return 0
}

# None of the music boxes is on the screen ($1 says where the demo was started).
no_box() {
    for caption in "Module not found." "Playing problem" "INIT NOT OK!"; do
        x11_find_window "$caption" >/dev/null && x11_fail "started from $1, the demo showed the box \"$caption\""
    done
    echo "e2e ($mode): started from $1, no box"
}

if [ "$mode" = scaling ]; then
    for scaling in integer sharp; do
        options="--scaling $scaling"
        [ "$scaling" = integer ] && rect="320 60 1280 960" || rect="240 0 1440 1080"
        start_demo
        await_frames
        # A grab taken while a frame is put on the screen may show parts of two: a few tries.
        tries=0
        while :; do
            ffmpeg -loglevel error -f x11grab -video_size "$x11_screen" -i "$DISPLAY+0,0" -frames:v 1 \
                -f rawvideo -pix_fmt rgb24 -y "$x11_work/screen.rgb" || x11_fail "no grab of the screen"
            # shellcheck disable=SC2086
            $run "$checker" "$scaling" "$x11_work/screen.rgb" 1920 1080 $rect 2 >"$x11_work/check.log" && break
            tries=$((tries + 1))
            [ "$tries" -lt 3 ] || x11_fail "--scaling $scaling: $(tail -n 1 "$x11_work/check.log")"
            sleep 1
        done
        echo "e2e ($mode): --scaling $scaling: $(tail -n 2 "$x11_work/check.log" | head -n 1)"
        end_with_key
    done
    exit 0
fi

if [ "$mode" = keys ]; then
    # No monitor 7 on a screen of one: a clear word and exit code 1, before any window.
    SDL_AUDIODRIVER=dummy timeout "$guard" $run "$demo" --display 7 >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log"
    status=$?
    [ "$status" -eq 1 ] || x11_fail "--display 7 ended with exit code $status, not 1"
    grep -q "no monitor 7" "$x11_work/demo-stderr.log" || x11_fail "--display 7 did not say there is no monitor 7"
    SDL_AUDIODRIVER=dummy timeout "$guard" $run "$demo" --help >"$x11_work/demo-stdout.log" 2>&1 ||
        x11_fail "--help failed on a display"
    grep -q "^  0  .*, $(echo "$x11_screen" | sed 's/x/ x /') at 0,0" "$x11_work/demo-stdout.log" ||
        x11_fail "--help does not list the screen's monitor"
    echo "e2e ($mode): --display 7 is refused with exit code 1; --help lists monitor 0"
    start_demo
    await_frames
    for key in Shift_L Control_R Alt_L Super_L Print XF86AudioRaiseVolume XF86AudioLowerVolume XF86AudioMute \
        XF86AudioPlay XF86AudioNext alt+Tab ctrl+alt+Left; do
        press_and_go_on "$key"
    done
    echo "e2e ($mode): modifier, Print, volume and media keys and chords end nothing"
    pid="$demo_pid"
    press_and_go_on alt+Return
    await_state no 640x480
    echo "e2e ($mode): Alt+Enter made the show a framed window"
    # Another window takes the keyboard; the show's window stays in sight and goes on.
    xmessage -geometry +700+10 "another window" >"$x11_work/xmessage.log" 2>&1 &
    other=$!
    x11_await "another window with the keyboard" sh -c 'xdotool search --sync --limit 1 --class Xmessage windowactivate --sync'
    picture_moves "while another window had the keyboard"
    x11_stop "$other"
    echo "e2e ($mode): the window goes on while another window has the keyboard"
    press_and_go_on F11
    await_state yes "$full"
    [ "$demo_pid" = "$pid" ] || x11_fail "the show started again"
    echo "e2e ($mode): F11 made it full screen again, in the same run"
    end_with_key
    echo "e2e ($mode): the key ended the show with exit code 0"
    exit 0
fi

start_demo
if [ "$mode" = window ]; then
    xprop -id "$window" _NET_WM_STATE | grep -q FULLSCREEN && x11_fail "--window gave a full-screen window"
    xprop -id "$window" _NET_FRAME_EXTENTS | grep -qE '= 0, 0, 0, 0$|not found' && x11_fail "--window gave no frame"
    echo "e2e ($mode): a framed window of 640 x 480"
fi
await_frames
echo "e2e ($mode): the show runs"

if [ "$mode" = installed ]; then
    no_box /
fi

if [ "$mode" = song-search ]; then
    no_box "a folder with a damaged song"
    end_with_key
    # Now the song lies beside the program only.
    mv "$x11_work/tree/share/quell-ostrin/question.xm" "$x11_work/tree/bin/" && rm -r "$x11_work/tree/share" ||
        x11_fail "could not move the song"
    cd / || x11_fail "no root folder"
    start_demo
    await_frames
    no_box /
fi

if [ "$mode" = window ]; then
    # Frames on the screen: the renderer is made, so the window found now stays the show's.
    x11_await "the show's window of $size" x11_show_window "$title" "$size"
    window="$(cat "$x11_work/out")"
    xdotool windowsize "$window" 1000 500
    x11_await "a 1000 x 500 window" x11_show_window "$title" 1000x500
    window="$(cat "$x11_work/out")"
    x11_await "the picture at 4:3 between black bars" picture_between_bars
    echo "e2e ($mode): resized to 1000 x 500, the picture keeps 4:3 between black bars"
    # What the frame's close button does: the window manager asks the window to close.
    wmctrl -i -c "$window"
    await_end "$x11_limit" "of its close button"
    [ "$status" -eq 0 ] || x11_fail "the demo ended with exit code $status after its close button"
    echo "e2e ($mode): its close button ended the show with exit code 0"
    start_demo
    await_frames
fi

if [ "$mode" = lost-display ]; then
    x11_stop "$x11_xvfb_pid"
    x11_xvfb_pid=""
    await_end "$guard" "of losing its X server"
    [ "$status" -eq 1 ] || x11_fail "the demo ended with exit code $status when its X server went away"
    said_display
    echo "e2e ($mode): the lost display ended the show with exit code 1"
    exit 0
fi

end_with_key
if grep -q "MIDAS ERROR!" "$x11_work/demo-stderr.log"; then
    x11_fail "a music box went to standard error instead of the screen"
fi
echo "e2e ($mode): the key ended the show with exit code 0"
