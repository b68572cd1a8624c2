#!/bin/sh
# The whole show against the committed golden frame hashes (scripts/lib-golden.sh's recipe):
#   show_golden.sh CAPTURE SONG GOLDEN [check|bless]
# CTest checks; scripts/bless-golden.sh runs the same script to bless.
set -u
. "$(dirname "$0")/../../scripts/lib-golden.sh"
golden_check "${4:-check}" "$3" "$2" "$1"
