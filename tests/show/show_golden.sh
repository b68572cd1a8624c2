#!/bin/sh
# The whole show against the committed golden frame hashes (scripts/lib-golden.sh's recipe):
#   show_golden.sh CAPTURE SONG GOLDEN [check|bless]
# CTest checks; scripts/bless-golden.sh runs the same script to bless.
set -u
. "$(dirname "$0")/../../scripts/lib-golden.sh"
# QUELL_RUN: what starts the build's programs (an emulator for arm64 under qemu), or nothing.
# shellcheck disable=SC2086
golden_check "${4:-check}" "$3" "$2" ${QUELL_RUN:-} "$1"
