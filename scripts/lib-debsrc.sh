# Debian source packages for the cross builds: enables deb-src entries and fetches a source package.
# Sourced by the setup scripts (POSIX sh); each function prints what it does to standard error.
# Every variable the functions set starts with debsrc_, so that sourcing this leaves the caller's own alone.

# The machine's own Debian archive entries, as deb-src: every "Types: deb" stanza of
# /etc/apt/sources.list.d/debian.sources is copied with its URIs, suites, components and key into
# /etc/apt/sources.list.d/quell-ostrin-src.sources. Nothing happens when the machine already has
# source entries. Updates apt's lists when it wrote the file. Needs root (or sudo).
debsrcEnable() {
    debsrc_sources=/etc/apt/sources.list.d/debian.sources
    debsrc_target=/etc/apt/sources.list.d/quell-ostrin-src.sources
    if [ "$(id -u)" -eq 0 ]; then debsrc_sudo=""; else debsrc_sudo="sudo"; fi
    if grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
        return 0
    fi
    if [ ! -r "$debsrc_sources" ]; then
        echo "debsrc: $debsrc_sources is missing; add a deb-src entry for Debian's archive by hand" >&2
        return 1
    fi
    # Stanzas are separated by blank lines; only binary ("deb") stanzas are copied, comments dropped.
    debsrc_stanzas="$(awk '
        function flush() { if (isDeb && body != "") printf "%s%s", (n++ ? "\n" : ""), body; body = ""; isDeb = 0 }
        /^[[:space:]]*$/ { flush(); next }
        /^[[:space:]]*#/ { next }
        /^Types:/ { isDeb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/); body = body "Types: deb-src\n"; next }
        { body = body $0 "\n" }
        END { flush() }' "$debsrc_sources")"
    if [ -z "$debsrc_stanzas" ]; then
        echo "debsrc: no deb entry in $debsrc_sources to copy" >&2
        return 1
    fi
    echo "debsrc: enabling Debian source packages in $debsrc_target" >&2
    printf '# Written by quell-ostrin setup: the deb entries of debian.sources, for source packages.\n%s\n' \
        "$debsrc_stanzas" | $debsrc_sudo tee "$debsrc_target" > /dev/null
    $debsrc_sudo apt-get update -q >&2
}

# debsrcFetch PACKAGE VERSION DIR: the unpacked source of PACKAGE at VERSION (Debian version, as
# apt-cache showsrc prints it) in DIR/PACKAGE-VERSION, fetched once; prints that folder.
debsrcFetch() {
    debsrc_package="$1"; debsrc_version="$2"; debsrc_dir="$3"
    debsrc_tree="$debsrc_dir/$debsrc_package-$debsrc_version"
    if [ -f "$debsrc_tree/.quell-fetched" ]; then
        echo "$debsrc_tree"
        return 0
    fi
    if [ -z "$(apt-cache showsrc "$debsrc_package" 2>/dev/null)" ]; then
        # Source entries whose lists were never fetched (written by hand, or by an earlier run cut short).
        if [ "$(id -u)" -eq 0 ]; then debsrc_sudo=""; else debsrc_sudo="sudo"; fi
        $debsrc_sudo apt-get update -q >&2
    fi
    mkdir -p "$debsrc_dir/download"
    rm -rf "$debsrc_tree" "$debsrc_dir/download"/*
    echo "debsrc: fetching the source of $debsrc_package $debsrc_version" >&2
    # --download-only and our own unpack: the tree then has a name of ours, whatever the upstream folder is.
    (cd "$debsrc_dir/download" && apt-get source -q --download-only "$debsrc_package=$debsrc_version" >&2) || {
        echo "debsrc: apt-get source $debsrc_package=$debsrc_version failed (is the version still in the archive?)" >&2
        return 1
    }
    debsrc_dsc="$(ls "$debsrc_dir/download"/*.dsc)"
    dpkg-source --no-check --no-copy -x "$debsrc_dsc" "$debsrc_tree" >&2 || return 1
    rm -rf "$debsrc_dir/download"
    touch "$debsrc_tree/.quell-fetched"
    echo "$debsrc_tree"
}

# debsrcFetchNewest PACKAGE DIR: as debsrcFetch, at the newest version of PACKAGE in the source
# lists whose files the archive still serves (a mirror may list a security update whose files it
# does not carry yet); prints the unpacked folder.
debsrcFetchNewest() {
    debsrc_versions="$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u -r -V)"
    if [ -z "$debsrc_versions" ]; then
        if [ "$(id -u)" -eq 0 ]; then debsrc_sudo=""; else debsrc_sudo="sudo"; fi
        $debsrc_sudo apt-get update -q >&2
        debsrc_versions="$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -u -r -V)"
    fi
    for debsrc_candidate in $debsrc_versions; do
        debsrcFetch "$1" "$debsrc_candidate" "$2" && return 0
        echo "debsrc: trying the next older version of $1" >&2
    done
    echo "debsrc: no version of the source package $1 could be fetched" >&2
    return 1
}
