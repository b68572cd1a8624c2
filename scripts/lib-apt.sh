# Installing Debian packages that are missing (sourced, POSIX sh): the one way every setup script does it.
#   apt_install_missing WHO PACKAGE...
# installs those of the packages that are not installed, through sudo unless root, after an
# `apt-get update`; says which on standard error under WHO's name; does nothing when all are there.
# Another install running at the same time is waited for, up to 15 minutes.

# The user's sudo, or nothing for root.
apt_sudo() {
    if [ "$(id -u)" -eq 0 ]; then echo ""; else echo "sudo"; fi
}

apt_install_missing() {
    _apt_who="$1"; shift
    _apt_missing=""
    for _apt_package in "$@"; do
        dpkg-query -W -f='${Status}' "$_apt_package" 2>/dev/null | grep -q "install ok installed" ||
            _apt_missing="$_apt_missing $_apt_package"
    done
    [ -n "$_apt_missing" ] || return 0
    echo "$_apt_who: installing$_apt_missing" >&2
    _apt_sudo="$(apt_sudo)"
    $_apt_sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -q || return 1
    # shellcheck disable=SC2086
    $_apt_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        -o DPkg::Lock::Timeout=900 $_apt_missing
}
