#!/bin/sh
# Sets up the 64-bit ARM build: the cross compiler, qemu's user-mode emulator, and a sysroot of
# Debian's arm64 -dev packages unpacked into a folder cached outside the checkout.
#   scripts/setup-arm64.sh                  installs what is missing (a second run does nothing)
#   scripts/setup-arm64.sh --print-sysroot  prints the sysroot the arm64 build takes them from
#   scripts/setup-arm64.sh --print-apt-config  prints the private apt configuration (APT_CONFIG) that
#                                           answers for Debian's arm64 packages (apt-get -s)
# The machine's own apt state is left alone: a private apt configuration with its own state,
# cache and arm64 sources downloads the packages (with everything they depend on, as on an empty
# arm64 machine), and a private dpkg database beside the sysroot records what was unpacked, for
# dpkg-shlibdeps.
set -eu
cd "$(dirname "$0")/.."

# The sysroot's name carries the recipe: a change below that changes what is unpacked bumps it.
recipe=3
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quell-ostrin"
root="$cache/arm64-sysroot-$recipe"
sysroot="$root/sysroot"
# What the programs, tools and tests link, and the C and C++ runtimes they are built over.
packages="libc6-dev libstdc++-12-dev libsdl2-dev libx11-dev libopenmpt-dev libxmp-dev libpng-dev
libfreetype-dev zlib1g-dev libgtest-dev libgmock-dev"
case "${1:-}" in
--print-sysroot) echo "$sysroot"; exit 0 ;;
--print-apt-config) echo "$root/apt/apt.conf"; exit 0 ;;
esac
[ $# -eq 0 ] || { echo "usage: scripts/setup-arm64.sh [--print-sysroot | --print-apt-config]" >&2; exit 2; }

export DEBIAN_FRONTEND=noninteractive

./scripts/setup.sh
# Beyond the Linux build: the cross compiler, the emulator, and dpkg-shlibdeps for the package.
. ./scripts/lib-apt.sh
apt_install_missing setup-arm64 g++-aarch64-linux-gnu qemu-user dpkg-dev

if [ -f "$root/complete" ]; then
    echo "setup-arm64: the arm64 sysroot is $sysroot" >&2
    exit 0
fi

# ---- A private apt for arm64 ----
# Its sources are the machine's Debian entries ("Types: deb" stanzas of debian.sources) for arm64.
machine_sources=/etc/apt/sources.list.d/debian.sources
[ -r "$machine_sources" ] || {
    echo "setup-arm64: $machine_sources is missing: no Debian archive to take the arm64 packages from" >&2
    exit 1
}
# Kept beside the sysroot (without the downloaded packages), so that later runs can ask it.
mkdir -p "$cache"
rm -rf "$root"
work="$(mktemp -d "$cache/arm64.XXXXXX")"
trap 'rm -rf "$work"; [ -f "$root/complete" ] || rm -rf "$root"' EXIT
trap 'exit 1' INT TERM
apt="$root/apt"
mkdir -p "$apt/etc/sources.list.d" "$apt/etc/preferences.d" "$apt/state/lists/partial" \
    "$apt/cache/archives/partial" "$apt/dpkg"
: >"$apt/dpkg/status"
awk '
    function flush() { if (isDeb && body != "") printf "%s%sArchitectures: arm64\n", (n++ ? "\n" : ""), body; body = ""; isDeb = 0 }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]*#/ { next }
    /^Types:/ { isDeb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/); body = body "Types: deb\n"; next }
    /^Architectures:/ { next }
    { body = body $0 "\n" }
    END { flush() }' "$machine_sources" >"$apt/etc/sources.list.d/debian.sources"
[ -s "$apt/etc/sources.list.d/debian.sources" ] || {
    echo "setup-arm64: no deb entry in $machine_sources to take for arm64" >&2
    exit 1
}
# The machine's apt.conf.d still applies (its network settings); everything apt keeps is ours.
cat >"$apt/apt.conf" <<EOF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
APT::Install-Recommends "false";
Acquire::Languages "none";
Dir::State "$apt/state";
Dir::State::status "$apt/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/etc/sources.list";
Dir::Etc::SourceParts "$apt/etc/sources.list.d";
Dir::Etc::Preferences "$apt/etc/preferences";
Dir::Etc::PreferencesParts "$apt/etc/preferences.d";
EOF
export APT_CONFIG="$apt/apt.conf"
t0=$(date +%s)
apt-get update -q >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; echo "setup-arm64: apt-get update failed" >&2; exit 1; }
# shellcheck disable=SC2086
apt-get install -y -q --download-only $packages >>"$work/apt.log" 2>&1 || {
    tail -n 40 "$work/apt.log" >&2
    echo "setup-arm64: downloading the arm64 packages failed" >&2
    exit 1
}
unset APT_CONFIG
debs="$(find "$apt/cache/archives" -maxdepth 1 -name '*.deb' | sort)"
echo "setup-arm64: $(echo "$debs" | wc -l) arm64 packages downloaded in $(( $(date +%s) - t0 )) s" >&2

# ---- The sysroot ----
# Laid out as an installed Debian 12 is (/lib, /bin and /sbin are links into /usr), so that the
# packages' /lib files land where their /usr links and linker scripts look for them.
mkdir -p "$sysroot/usr/lib" "$sysroot/usr/bin" "$sysroot/usr/sbin" "$root/dpkg/info" "$root/dpkg/updates"
ln -s usr/lib "$sysroot/lib"
ln -s usr/bin "$sysroot/bin"
ln -s usr/sbin "$sysroot/sbin"
: >"$root/dpkg/status"
echo 1 >"$root/dpkg/info/format"
for deb in $debs; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x --keep-directory-symlink -C "$sysroot" || {
        echo "setup-arm64: unpacking $deb failed" >&2
        exit 1
    }
    # The private dpkg database: the package's status stanza, its shlibs and symbols files, and
    # its files as they lie on this machine (under the sysroot), which is where dpkg-shlibdeps
    # finds the libraries the programs link.
    # Named as dpkg names them: with the architecture for packages that are Multi-Arch: same.
    package="$(dpkg-deb -f "$deb" Package)"
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && package="$package:arm64"
    { dpkg-deb -f "$deb"; echo "Status: install ok installed"; echo; } >>"$root/dpkg/status"
    dpkg-deb -e "$deb" "$work/control"
    for part in shlibs symbols; do
        if [ -f "$work/control/$part" ]; then cp "$work/control/$part" "$root/dpkg/info/$package.$part"; fi
    done
    rm -rf "$work/control"
    dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' |
        sed -e "s|^/lib/|/usr/lib/|" -e "s|^/bin/|/usr/bin/|" -e "s|^/sbin/|/usr/sbin/|" -e "s|^|$sysroot|" \
            >"$root/dpkg/info/$package.list"
done

rm -f $debs

# Absolute links point into the sysroot instead of the machine (libm.so -> /lib/.../libm.so.6).
find "$sysroot" -type l | while read -r link; do
    target="$(readlink "$link")"
    case "$target" in
    /*) ln -sfn "$(realpath -s -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link" ;;
    esac
done

# The versions unpacked, for the record.
sed -n 's/^Package: //p; s/^Version: //p' "$root/dpkg/status" | paste - - | sort >"$root/versions.txt"
touch "$root/complete"
# Sysroots of earlier recipes are not used any more.
find "$cache" -mindepth 1 -maxdepth 1 -type d -name 'arm64-sysroot-*' ! -name "arm64-sysroot-$recipe" \
    -exec rm -rf {} +
echo "setup-arm64: the arm64 sysroot is $sysroot ($(wc -l <"$root/versions.txt") packages, $(du -sh "$sysroot" | cut -f1)), made in $(( $(date +%s) - t0 )) s" >&2
