# Debian source packages for the cross builds: enables deb-src entries and fetches a source package.
# Sourced by the setup scripts (POSIX sh); each function prints what it does to standard error.

# The machine's own Debian archive entries, as deb-src: every "Types: deb" stanza of
# /etc/apt/sources.list.d/debian.sources is copied with its URIs, suites, components and key into
# /etc/apt/sources.list.d/quell-ostrin-src.sources. Nothing happens when the machine already has
# source entries. Updates apt's lists when it wrote the file. Needs root (or sudo).
debsrcEnable() {
    sources=/etc/apt/sources.list.d/debian.sources
    target=/etc/apt/sources.list.d/quell-ostrin-src.sources
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    if grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
        return 0
    fi
    if [ ! -r "$sources" ]; then
        echo "debsrc: $sources is missing; add a deb-src entry for Debian's archive by hand" >&2
        return 1
    fi
    # Stanzas are separated by blank lines; only binary ("deb") stanzas are copied, comments dropped.
    stanzas="$(awk '
        function flush() { if (isDeb && body != "") printf "%s%s", (n++ ? "\n" : ""), body; body = ""; isDeb = 0 }
        /^[[:space:]]*$/ { flush(); next }
        /^[[:space:]]*#/ { next }
        /^Types:/ { isDeb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/); body = body "Types: deb-src\n"; next }
        { body = body $0 "\n" }
        END { flush() }' "$sources")"
    if [ -z "$stanzas" ]; then
        echo "debsrc: no deb entry in $sources to copy" >&2
        return 1
    fi
    echo "debsrc: enabling Debian source packages in $target" >&2
    printf '# Written by quell-ostrin setup: the deb entries of debian.sources, for source packages.\n%s\n' \
        "$stanzas" | $sudo tee "$target" > /dev/null
    $sudo apt-get update -q >&2
}

# debsrcFetch PACKAGE VERSION DIR: the unpacked source of PACKAGE at VERSION (Debian version, as
# apt-cache showsrc prints it) in DIR/PACKAGE-VERSION, fetched once; prints that folder.
debsrcFetch() {
    package="$1"; version="$2"; dir="$3"
    tree="$dir/$package-$version"
    if [ -f "$tree/.quell-fetched" ]; then
        echo "$tree"
        return 0
    fi
    if [ -z "$(apt-cache showsrc "$package" 2>/dev/null)" ]; then
        # Source entries whose lists were never fetched (written by hand, or by an earlier run cut short).
        if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
        $sudo apt-get update -q >&2
    fi
    mkdir -p "$dir/download"
    rm -rf "$tree" "$dir/download"/*
    echo "debsrc: fetching the source of $package $version" >&2
    # --download-only and our own unpack: the tree then has a name of ours, whatever the upstream folder is.
    (cd "$dir/download" && apt-get source -q --download-only "$package=$version" >&2) || {
        echo "debsrc: apt-get source $package=$version failed (is the version still in the archive?)" >&2
        return 1
    }
    dsc="$(ls "$dir/download"/*.dsc)"
    dpkg-source --no-check --no-copy -x "$dsc" "$tree" >&2 || return 1
    rm -rf "$dir/download"
    touch "$tree/.quell-fetched"
    echo "$tree"
}
