# The demo on a private X display (sourced, POSIX sh): Xvfb, openbox, the show's window, its boxes.
# It also presses keys and looks at the screen. Used by tests/e2e/run_e2e.sh (the SDL build, and
# through its `installed` mode the package stage) and by scripts/test-extra-windows.sh (the Windows
# build under wine64).
#
# The caller sets, before it calls anything here:
#   x11_work   a scratch folder of its own: logs (*.log, shown when a step fails), grabs, answers
#   x11_who    what its messages start with ("e2e (window)", "windows")
#   x11_limit  seconds allowed for each thing awaited
#   demo_pid   the running demo's process id, or empty: a wait gives up early once the demo ended
# and calls x11_stop_display from its own clean-up.
#
# Windows are found by their title in the tree of the root window: the boxes' titles are UTF-8
# properties, which xdotool's search does not match. The show's window is the one that is mapped
# and has the size asked for: SDL makes a first window and then makes it again for its renderer,
# both with the show's title, so the first one found may be gone a moment later (on a slow machine
# a key sent to it is lost).

x11_screen=1024x768 # the size of the private screen, and so of a full-screen window
x11_xvfb_pid=""     # the X server, while it runs
x11_wm_pid=""       # the window manager, while it runs

# ---- processes ----

# A process of ours, a child of this shell, that has not ended (a zombie has ended). The number of
# one that has ended may already be another's: process numbers come round again within a minute
# on a busy machine, and a test that stopped a number no longer its own could stop another test's
# X server.
x11_alive() {
    [ -n "$1" ] || return 1
    # shellcheck disable=SC2046  # the state and the parent, split on purpose
    set -- $(ps -o stat=,ppid= -p "$1" 2>/dev/null)
    [ "$#" -eq 2 ] && [ "${1#Z}" = "$1" ] && [ "$2" = "$$" ]
}

# Ends one of our processes and its children: asked first, forced after a few seconds (a modal box
# ignores the request). A number that is no longer ours is left alone.
x11_stop() {
    [ -n "$1" ] || return 0
    x11_alive "$1" || { wait "$1" 2>/dev/null; return 0; }
    for _x11_child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        kill "$_x11_child" 2>/dev/null
    done
    kill "$1" 2>/dev/null
    _x11_n=0
    while x11_alive "$1" && [ "$_x11_n" -lt 12 ]; do
        sleep 0.25
        _x11_n=$((_x11_n + 1))
    done
    x11_alive "$1" && kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

x11_demo_running() { [ -n "$demo_pid" ] && x11_alive "$demo_pid"; }

# Says what failed, the named windows there are now and the ends of the logs; ends the script.
x11_fail() {
    echo "$x11_who: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "named windows now:" >&2
        xwininfo -root -tree 2>/dev/null | grep -E '^ *0x[0-9a-f]+ "' | sed 's/^ */    /' >&2
    fi
    for _x11_log in "$x11_work"/*.log; do
        [ -s "$_x11_log" ] && { echo "--- $(basename "$_x11_log")" >&2; tail -n 20 "$_x11_log" >&2; }
    done
    exit 1
}

# x11_await WHAT COMMAND...: waits up to $x11_limit seconds for COMMAND to succeed; its output is
# left in $x11_work/out.
x11_await() {
    _x11_what="$1"; shift
    _x11_deadline=$(($(date +%s) + x11_limit))
    while ! "$@" >"$x11_work/out" 2>/dev/null; do
        if [ -n "$demo_pid" ] && ! x11_demo_running; then
            x11_fail "the demo ended while waiting for $_x11_what"
        fi
        [ "$(date +%s)" -lt "$_x11_deadline" ] || x11_fail "no $_x11_what after $x11_limit s"
        sleep 0.25
    done
}

# ---- the display ----

# The tools these steps call, and any the caller names.
x11_need() {
    for _x11_tool in Xvfb openbox xdotool xprop xwininfo ffmpeg cmp "$@"; do
        command -v "$_x11_tool" >/dev/null 2>&1 || x11_fail "$_x11_tool is not installed (scripts/setup.sh installs it)"
    done
}

# The X server on a display number of its own; its root is black (-br), so only frames of the show
# make the screen non-black. Then openbox, once it manages the screen.
# The number is tried, not asked for with -displayfd: while an X server looks for a free number it
# takes the socket files of the numbers it passes over, and tests that start servers side by side
# lost their displays that way. Asked for one number, the server takes its lock file first and
# ends at once when another holds it; the display is ours when the lock names our server's process.
x11_start_display() {
    _x11_display=$(($$ % 400 + 100))
    _x11_tries=0
    while :; do
        Xvfb ":$_x11_display" -screen 0 "${x11_screen}x24" -br -noreset -nolisten tcp >"$x11_work/xvfb.log" 2>&1 &
        x11_xvfb_pid=$!
        DISPLAY=":$_x11_display"
        export DISPLAY
        _x11_n=0
        while x11_alive "$x11_xvfb_pid" && ! x11_display_ours && [ "$_x11_n" -lt $((x11_limit * 4)) ]; do
            sleep 0.25
            _x11_n=$((_x11_n + 1))
        done
        x11_display_ours && break
        x11_stop "$x11_xvfb_pid"
        _x11_tries=$((_x11_tries + 1))
        [ "$_x11_tries" -lt 100 ] || x11_fail "no free X display after 100 numbers tried"
        _x11_display=$((_x11_display >= 499 ? 100 : _x11_display + 1))
    done
    # On a loaded machine openbox has been seen to fail to open a display that answers; one that
    # ends before it manages the screen is started again, five times at most.
    _x11_tries=0
    while :; do
        openbox --sm-disable >"$x11_work/openbox.log" 2>&1 &
        x11_wm_pid=$!
        _x11_n=0
        while x11_alive "$x11_wm_pid" && ! x11_wm_manages && [ "$_x11_n" -lt $((x11_limit * 4)) ]; do
            sleep 0.25
            _x11_n=$((_x11_n + 1))
        done
        x11_wm_manages && break
        x11_alive "$x11_wm_pid" && x11_fail "no window manager after $x11_limit s"
        wait "$x11_wm_pid" 2>/dev/null
        _x11_tries=$((_x11_tries + 1))
        [ "$_x11_tries" -lt 5 ] || x11_fail "the window manager ended five times before it managed the screen"
        echo "$x11_who: openbox ended before it managed the screen; starting it again" >&2
    done
}

x11_wm_manages() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# The display in $DISPLAY is our X server's, and it answers.
x11_display_ours() {
    [ "$(tr -d ' \n' <"/tmp/.X${DISPLAY#:}-lock" 2>/dev/null)" = "$x11_xvfb_pid" ] && xprop -root >/dev/null 2>&1
}

x11_stop_display() {
    x11_stop "$x11_wm_pid"
    x11_wm_pid=""
    x11_stop "$x11_xvfb_pid"
    x11_xvfb_pid=""
}

# ---- windows ----

# The ids of the windows whose title is exactly $1, one a line; fails when there is none.
x11_windows_titled() {
    xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{ print $1 }' | grep .
}

# The first window whose title is exactly $1 (a box: it has no double).
x11_find_window() {
    x11_windows_titled "$1" | head -n 1 | grep .
}

# The size of window $1 without its frame, as WIDTHxHEIGHT.
x11_window_size() {
    xwininfo -id "$1" 2>/dev/null | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'
}

# x11_show_window TITLE [WIDTHxHEIGHT]: the id of the mapped window of that title (and that size).
x11_show_window() {
    for _x11_id in $(x11_windows_titled "$1"); do
        xwininfo -id "$_x11_id" 2>/dev/null | grep -q "Map State: IsViewable" || continue
        [ -z "${2:-}" ] || [ "$(x11_window_size "$_x11_id")" = "$2" ] || continue
        echo "$_x11_id"
        return 0
    done
    return 1
}

x11_focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]; }

# The title of the window that window $1 is transient for (its owner).
x11_owner_title() {
    _x11_owner="$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# \(0x[0-9a-fA-F]*\)$/\1/p')"
    [ -n "$_x11_owner" ] && xprop -id "$_x11_owner" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z0-9_]*) = "\(.*\)"$/\1/p'
}

# Window $1 is transient for a window titled $2.
x11_owned_by() { [ "$(x11_owner_title "$1")" = "$2" ]; }

# x11_press_key TITLE [WIDTHxHEIGHT]: a typed key (XTEST, as a keyboard sends it) into the show's
# window, found anew on every try and holding the keyboard before the key goes: the demo's system
# hands a typed key to the focused window. Leaves the window's id in $x11_window.
x11_press_key() {
    _x11_deadline=$(($(date +%s) + x11_limit))
    while :; do
        if x11_window="$(x11_show_window "$@")"; then
            x11_focused_is "$x11_window" && break
            timeout 10 xdotool windowactivate --sync "$x11_window" >/dev/null 2>&1 ||
                xdotool windowfocus "$x11_window" >/dev/null 2>&1
            x11_focused_is "$x11_window" && break
        fi
        x11_demo_running || x11_fail "the demo ended before the key"
        [ "$(date +%s)" -lt "$_x11_deadline" ] || x11_fail "the show's window \"$1\" ${2:-} never took the keyboard"
        sleep 0.25
    done
    xdotool key --clearmodifiers space
}

# x11_dismiss_box CAPTION OWNER: finds a message box by its caption, waits until it is transient for
# a window titled OWNER (the show owns it), and dismisses it with Return. The Return is typed only
# while the box holds the keyboard, and else sent to the box alone: a Return that reached the show
# would end it. The next box may come back under the same window id, so the box counts as gone once
# that id no longer carries this caption.
x11_dismiss_box() {
    _x11_caption="$1"
    x11_await "box \"$_x11_caption\"" x11_find_window "$_x11_caption"
    _x11_box="$(cat "$x11_work/out")"
    x11_await "box \"$_x11_caption\" owned by a window \"$2\"" x11_owned_by "$_x11_box" "$2"
    _x11_tries=0
    while [ "$(xdotool getwindowname "$_x11_box" 2>/dev/null)" = "$_x11_caption" ]; do
        [ "$_x11_tries" -lt 20 ] || x11_fail "box \"$_x11_caption\" would not close"
        timeout 10 xdotool windowactivate --sync "$_x11_box" >/dev/null 2>&1
        if x11_focused_is "$_x11_box"; then
            xdotool key Return
        else
            xdotool key --window "$_x11_box" Return
        fi
        sleep 1
        _x11_tries=$((_x11_tries + 1))
    done
    echo "$x11_who: box \"$_x11_caption\" shown, owned by the show's window \"$2\", and dismissed"
}

# ---- the screen ----

# x11_grab NAME WIDTH HEIGHT X Y: that part of the screen into $x11_work/NAME.raw, one grey byte
# per pixel.
x11_grab() {
    ffmpeg -loglevel error -f x11grab -video_size "$2x$3" -i "$DISPLAY+$4,$5" -frames:v 1 \
        -f rawvideo -pix_fmt gray -y "$x11_work/$1.raw" && [ -s "$x11_work/$1.raw" ]
}

x11_all_black() { cmp -s -n "$(wc -c <"$x11_work/$1.raw")" "$x11_work/$1.raw" /dev/zero; }

# The screen is not all black: the show has presented frames (the corner marks show in every one).
x11_screen_not_black() {
    x11_grab screen "${x11_screen%x*}" "${x11_screen#*x}" 0 0 && ! x11_all_black screen
}
