#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the window as a screen reader does (atspi_reading.py), in an X server and a D-Bus
# session of its own, so that nothing on the desktop it runs from can answer for it.
# Usage: screen-reader.sh PROGRAM. Exit status 77 (skipped) when the tools are missing.
missing=""
command -v xvfb-run >/dev/null 2>&1 || missing="$missing xvfb"
command -v dbus-run-session >/dev/null 2>&1 || missing="$missing dbus"
[ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi2-core"
/usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1 || missing="$missing python3-pyatspi"
if [ -n "$missing" ]; then
    echo "Skipped: the accessibility bus cannot be read without these packages:$missing" >&2
    echo "(./run-tests installs them.)" >&2
    exit 77
fi
# Displays are numbered from one this process picks, so that suites run side by side rarely
# try the same one.
exec xvfb-run -a -n $((100 + $$ % 5000)) -s "-screen 0 1024x768x24" \
    dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_reading.py" "$@"
