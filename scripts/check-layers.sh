#!/bin/sh
# Checks every quoted #include of the show's folders against the layers (CONVENTIONS.md) and every
# angled one against the rule that the show takes no SDL, libopenmpt or operating-system header.
# Usage: check-layers.sh [source root]; prints each offending line and exits 1 when there is one.
set -eu
root="${1:-$(dirname "$0")/..}"
cd "$root"

# folder: the include prefixes it may use besides its own folder. A prefix ending in / allows a
# whole folder; "platform/clock.h" allows one seam; "platform/*.h" every seam header.
allowed() {
    case "$1" in
    core) echo "" ;;
    assets) echo "core/" ;;
    engine3d) echo "core/" ;;
    effects) echo "core/ assets/ engine3d/" ;;
    timeline) echo "core/ assets/ engine3d/ effects/ platform/clock.h" ;;
    shell) echo "core/ assets/ engine3d/ effects/ timeline/ platform/*.h" ;;
    huffman) echo "core/" ;;
    platform) echo "core/" ;;
    platform/common) echo "core/ platform/*.h" ;;
    platform/sdl | platform/offline | platform/web) echo "core/ platform/*.h platform/common/" ;;
    main) echo "core/ shell/ platform/sdl/settings.h" ;;
    esac
}

# The show's own folders may not take these system headers: the platform layer stands for them.
system_pattern='^#include <(SDL|libopenmpt|windows\.h|unistd\.h|sys/|pthread|X11/|emscripten)'

status=0
for folder in core assets engine3d effects timeline shell huffman platform platform/common platform/sdl platform/offline platform/web main; do
    [ -d "$folder" ] || continue
    rules="$(allowed "$folder")"
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        grep -n '^#include "' "$file" | while IFS= read -r line; do
            target="$(echo "$line" | sed 's/^[0-9]*:#include "\([^"]*\)".*/\1/')"
            dir="${target%/*}"
            ok=0
            [ "$dir" = "$folder" ] && ok=1
            for rule in $rules; do
                case "$rule" in
                */) [ "$dir" = "${rule%/}" ] && ok=1 ;;
                "platform/*.h") [ "$dir" = platform ] && ok=1 ;;
                *) [ "$target" = "$rule" ] && ok=1 ;;
                esac
            done
            if [ "$ok" = 0 ]; then
                echo "$file:${line%%:*}: $folder may not include \"$target\""
                echo x >>"${TMPDIR:-/tmp}/quell-layers.$$"
            fi
        done
        case "$folder" in
        platform/*) ;;
        *)
            grep -nE "$system_pattern" "$file" | while IFS= read -r line; do
                echo "$file:${line%%:*}: the show's folders take no platform headers: ${line#*:}"
                echo x >>"${TMPDIR:-/tmp}/quell-layers.$$"
            done
            ;;
        esac
    done
done
if [ -e "${TMPDIR:-/tmp}/quell-layers.$$" ]; then
    rm -f "${TMPDIR:-/tmp}/quell-layers.$$"
    status=1
fi
exit $status
