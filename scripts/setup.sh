#!/bin/sh
# Installs the Debian 12 packages that building, running and testing the show need:
#   scripts/setup.sh          everything: the demo, its tools and tests, the Windows and web builds
#   scripts/setup.sh --demo   only what configuring, building and running the desktop demo needs
set -eu
# The demo's: the compiler and CMake, SDL2 and libopenmpt, the art's FreeType, libpng and fonts, and
# libxmp, which configuring the song's checker asks for.
demo_packages="build-essential cmake pkg-config
libsdl2-dev libx11-dev libopenmpt-dev libxmp-dev zlib1g-dev libpng-dev libfreetype-dev fonts-dejavu-core"
packages="$demo_packages git
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool openbox x11-utils wmctrl desktop-file-utils
ffmpeg sox clang clang-format libclang-rt-14-dev valgrind linux-perf
g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu qemu-user
emscripten chromium"
case "${1:-}" in
"") ;;
--demo) packages="$demo_packages" ;;
*)
    echo "usage: scripts/setup.sh [--demo]" >&2
    exit 2
    ;;
esac
. "$(dirname "$0")/lib-apt.sh"
# shellcheck disable=SC2086
apt_install_missing setup $packages
