#!/bin/sh
# Measures the demo's CPU use with vsync asked off (SDL_RENDER_VSYNC=0) and on, in one run, each for
# SECONDS (default 10) of the full-screen show on a private Xvfb screen with SDL's dummy audio
# (scripts/lib-x11.sh): the processor time of the process over that stretch as a share of one core.
# Without vsync the present waits for the next frame time (the refresh rate, 60 Hz where none is
# said), so both figures should be alike.
# Usage: scripts/pacing.sh [DEMO]   (DEMO: the program, default BUILD/run/quell-ostrin, BUILD=build;
#        SECONDS_EACH: the stretch measured;
#        the song is BUILD/run/question.xm)
set -eu
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
demo="${1:-$build/run/quell-ostrin}"
song="$build/run/question.xm"
seconds="${SECONDS_EACH:-10}"
[ -x "$demo" ] || { echo "pacing: no demo at $demo (build it, or name it)" >&2; exit 1; }
[ -f "$song" ] || { echo "pacing: no song at $song" >&2; exit 1; }
. scripts/lib-x11.sh
x11_work="$(mktemp -d)"
x11_who=pacing
x11_limit=60
demo_pid=""
trap 'x11_stop "$demo_pid"; x11_stop_display; rm -rf "$x11_work"' EXIT
trap 'exit 1' INT TERM
x11_need
x11_start_display
cp "$song" "$x11_work/question.xm"
demo="$(cd "$(dirname "$demo")" && pwd)/$(basename "$demo")"
ticks_per_second="$(getconf CLK_TCK)"

# Processor ticks (user and system) the process has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for vsync in 0 1; do
    (cd "$x11_work" && SDL_RENDER_VSYNC=$vsync SDL_AUDIODRIVER=dummy exec "$demo") \
        >"$x11_work/demo-stdout.log" 2>"$x11_work/demo-stderr.log" &
    demo_pid=$!
    x11_await "a picture on the screen" x11_screen_not_black
    sleep 2
    before="$(cpu_ticks "$demo_pid")"
    sleep "$seconds"
    after="$(cpu_ticks "$demo_pid")"
    x11_stop "$demo_pid" || true
    demo_pid=""
    awk -v t="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" -v v="$vsync" \
        'BEGIN { printf "pacing: SDL_RENDER_VSYNC=%s: %.0f %% of one core over %d s\n", v, 100 * t / hz / s, s }'
done
