#!/bin/sh
# Installs the Debian 12 packages that building, running and testing the show need.
set -eu
packages="build-essential cmake pkg-config git
libsdl2-dev libx11-dev libopenmpt-dev libxmp-dev zlib1g-dev libpng-dev libfreetype-dev fonts-dejavu-core
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool openbox x11-utils wmctrl desktop-file-utils
ffmpeg sox clang clang-format libclang-rt-14-dev valgrind linux-perf
g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu qemu-user
emscripten chromium"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "setup: installing$missing" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
