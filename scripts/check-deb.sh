#!/bin/sh
# Checks a built .deb as Debian would: lintian (an error or a warning fails), the programs' hardening
# (hardening-check), each manual page against its program's --help, and the version the changelog
# and the manual pages name.
#   scripts/check-deb.sh build-package/quell-ostrin_1.0.0_amd64.deb
# Installs lintian and devscripts (hardening-check) when they are missing, as root or through sudo.
set -eu
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    echo "usage: scripts/check-deb.sh PACKAGE.deb" >&2
    exit 2
fi
deb="$1"

fail() {
    echo "check-deb: FAIL: $*" >&2
    exit 1
}

. "$(dirname "$0")/lib-apt.sh"
apt_install_missing check-deb lintian devscripts >/dev/null

tree="$(mktemp -d "${TMPDIR:-/tmp}/check-deb.XXXXXX")"
trap 'rm -rf "$tree"' EXIT

# lintian: every tag is printed, the informational ones too; errors and warnings fail. Root's
# own warning about running as root is not the package's.
lintian_failed=0
lintian --display-info --fail-on error,warning "$deb" >"$tree/lintian.txt" 2>&1 || lintian_failed=1
grep -v "running with root privileges" "$tree/lintian.txt" || true
[ "$lintian_failed" = 0 ] || fail "lintian reports errors or warnings in $deb"

dpkg-deb -x "$deb" "$tree/root"

# Debian 12's hardening (dpkg-buildflags with hardening=+all): PIE, the stack protector, fortified
# functions, full RELRO and immediate binding. Control-flow protection is not among its defaults on
# amd64, so it is not asked for; stack clash protection is only reported (it cannot fail here).
for program in quell-ostrin quell-capture qhuff; do
    hardening-check --nocfprotection "$tree/root/usr/bin/$program" ||
        fail "$program is not built with Debian's hardening"
done

# Each manual page names every option of its program's --help, and every command of its usage.
for page in quell-ostrin.6 quell-capture.1 qhuff.1; do
    program="${page%.*}"
    file="$tree/root/usr/share/man/man${page##*.}/$page.gz"
    [ -f "$file" ] || fail "the package has no manual page $page"
    help="$("$tree/root/usr/bin/$program" --help 2>&1 || true)"
    text="$(man -l "$file" 2>/dev/null)"
    words="$( (echo "$help" | grep -o -- '--[a-z][a-z-]*' || true
        echo "$help" | grep -o "$program [a-z][a-z]*" | sed 's/.* //') | sort -u)"
    [ -n "$words" ] || fail "$program --help names no option or command"
    for word in $words; do
        echo "$text" | grep -q -F -- "$word" || fail "the manual page $page does not describe $word of $program --help"
    done
done

# The changelog's latest entry and the manual pages' headings name this package's version.
version="$(dpkg-deb -f "$deb" Version)"
changelog="$tree/root/usr/share/doc/quell-ostrin/changelog.gz"
[ -f "$changelog" ] || fail "the package has no changelog"
logged="$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)"
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the package's version $version"
for file in "$tree"/root/usr/share/man/man*/*.gz; do
    zcat "$file" | grep -q "^\.TH .*\"Quell Ostrin $version\"" ||
        fail "the manual page $(basename "$file" .gz) does not name version $version in its .TH line"
done
echo "check-deb: $(basename "$deb"): lintian clean, hardened, manual pages hold --help, changelog and manual pages at $version"
