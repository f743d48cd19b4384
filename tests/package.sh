#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package made from this build, as ./package makes it: its dependencies are those
# dpkg-shlibdeps finds from the libraries the program links, besides the platform plugin, and
# lintian (where it is installed) finds nothing to warn of.
# Usage: package.sh CPACK BUILD-FOLDER. Exit status 77 (skipped) when the tools are missing.
set -eu
cpack=$1
build=$2
for tool in dpkg-shlibdeps dpkg-deb file; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "Skipped: $tool is missing (packages dpkg-dev, file; ./run-tests installs them)." >&2
        exit 77
    fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(echo "$out"/varmeno_*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
status=0
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 qt6-qpa-plugins; do
    if ! echo ", $depends," | grep -q ", $needed[ ,]"; then
        echo "The package does not depend on $needed"
        status=1
    fi
done
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || status=1
else
    echo "lintian is not installed: the package was not checked by it"
fi
exit $status
