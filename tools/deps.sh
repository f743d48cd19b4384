# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts: installs the Debian packages the build needs, once.
# Quick when everything is already there: one dpkg query, no network. VARMENO_NO_APT=1 skips
# it for systems that bring Qt another way.
varmeno_packages=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-dejavu-extra)
# Making the Debian package: dpkg-shlibdeps (dpkg-dev) finds the libraries it depends on,
# and CPack asks file(1) which files are programs.
varmeno_package_packages=(dpkg-dev file)
# The suite also reads the window through the accessibility bus, as a screen reader does,
# validates the desktop entry and the metainfo, asks xdg-mime what opens folders, makes the
# package and runs lintian on it, and checks the manual page with mandoc and the completions
# in bash, zsh and fish.
varmeno_test_packages=(xvfb xauth dbus at-spi2-core python3-pyatspi appstream appstream-util desktop-file-utils xdg-utils
                       "${varmeno_package_packages[@]}" lintian mandoc zsh fish bash-completion)

varmeno_install_missing() {
    local wanted=("$@") missing=()
    local pkg
    [ "${VARMENO_NO_APT:-}" = 1 ] && return 0 # Qt and the tools come another way
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These packages are missing: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}), or set VARMENO_NO_APT=1" >&2
            echo "if Qt and the build tools come another way." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
