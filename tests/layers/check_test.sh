#!/bin/sh
# The layer check passes on the sources and fails, naming each line, on a tree that breaks it.
set -u
check="$1"; sources="$2"; against="$3"
sh "$check" "$sources" || { echo "the sources break the layers"; exit 1; }
out="$(sh "$check" "$against")" && { echo "the check passed a tree that breaks the layers"; exit 1; }
for expected in 'effects/upward.cpp:3: effects may not include "shell/shell.h"' \
    'core/downward.h:2: core may not include "engine3d/engine3d.h"' \
    'timeline/system.cpp:2: the show'"'"'s folders take no platform headers'; do
    echo "$out" | grep -qF "$expected" || { echo "missing: $expected"; echo "$out"; exit 1; }
done
echo "layers: sources clean; all three breaks named"
