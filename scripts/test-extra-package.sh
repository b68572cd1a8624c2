#!/bin/sh
# Builds the Debian package, installs it with apt-get, checks what it holds, runs the installed demo
# from / under Xvfb (openbox, SDL's dummy audio driver) until a key ends it, and removes the package.
set -eu
cd "$(dirname "$0")/.."
source_root="$(pwd)"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
apt_get() { $sudo apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }

fail() {
    echo "test-extra-package: FAIL: $*" >&2
    exit 1
}

installed() { dpkg-query -W -f='${Status}' quell-ostrin 2>/dev/null | grep -q "install ok installed"; }
# The stage installs and removes its own package: one installed by hand is left alone.
installed && fail "quell-ostrin is installed on this machine; remove it (apt-get remove quell-ostrin) first"

sh scripts/package.sh --deb
set -- build-package/quell-ostrin_*_amd64.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || fail "expected one .deb in build-package, found: $*"
deb="$1"
sh scripts/check-deb.sh "$deb" || fail "$deb does not pass scripts/check-deb.sh"

# Declared: the runtime libraries of SDL2 and libopenmpt.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libsdl2-2.0-0 libopenmpt0; do
    echo "$depends" | grep -q "\\b$library\\b" || fail "the package does not depend on $library: $depends"
done

removed=0
remove() {
    [ "$removed" = 1 ] && return 0
    removed=1
    apt_get remove --purge quell-ostrin >/dev/null || echo "test-extra-package: could not remove quell-ostrin" >&2
}
trap remove EXIT
trap 'exit 1' INT TERM
apt_get install --no-install-recommends "./$deb" >/dev/null
installed || fail "apt-get did not install the package"

for file in /usr/bin/quell-ostrin /usr/bin/quell-capture /usr/bin/qhuff /usr/share/quell-ostrin/question.xm \
    /usr/share/applications/quell-ostrin.desktop /usr/share/doc/quell-ostrin/README.md \
    /usr/share/doc/quell-ostrin/copyright; do
    [ -f "$file" ] || fail "the package did not install $file"
done
cmp -s /usr/share/quell-ostrin/question.xm build-package/run/question.xm || fail "the installed song is not the build's"
desktop-file-validate /usr/share/applications/quell-ostrin.desktop || fail "the desktop entry is not valid"

# The menu starts what the desktop entry's Exec line names, through the PATH.
program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/quell-ostrin.desktop | head -n 1)"
[ "$(command -v "$program")" = /usr/bin/quell-ostrin ] || fail "the desktop entry starts '$program', not the installed demo"

# The tools run from anywhere too.
work="$(mktemp -d "${TMPDIR:-/tmp}/quell-package.XXXXXX")"
trap 'remove; rm -rf "$work"' EXIT
(cd / && quell-capture --help >/dev/null) || fail "the installed quell-capture --help failed"
printf 'the installed codec, once there and back\n' >"$work/text"
(cd / && qhuff encode "$work/text" "$work/text.qh" >/dev/null && qhuff decode "$work/text.qh" "$work/back" >/dev/null) ||
    fail "the installed qhuff failed"
cmp -s "$work/text" "$work/back" || fail "the installed qhuff did not give the text back"

sh "$source_root/tests/e2e/run_e2e.sh" installed "$(command -v "$program")" -

remove
installed && fail "the package is still installed after its removal"
[ -e /usr/bin/quell-ostrin ] && fail "/usr/bin/quell-ostrin is left after the removal"
echo "test-extra-package: installed, ran from / and removed $(basename "$deb")"
