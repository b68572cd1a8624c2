# A full disk for the tools' tests (sourced, POSIX sh).
# COMMAND with the folder DIR full at 64 KiB (a file system of its own, in a user and mount
# namespace where the system allows one; else a file-size limit of 64 KiB); the names it leaves
# in DIR go to the file LEFT.
full_disk() {  # full_disk DIR LEFT COMMAND...
    if unshare -rm true 2>/dev/null; then
        # shellcheck disable=SC2016  # expanded by the inner shell
        unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" || exit 99; dir="$1" left="$2"; shift 2
            "$@"; code=$?; ls -A "$dir" >"$left"; exit $code' sh "$@"
    else
        (dir="$1" left="$2"; shift 2; ulimit -f 128; "$@"; code=$?; ls -A "$dir" >"$left"; exit $code)
    fi
}
