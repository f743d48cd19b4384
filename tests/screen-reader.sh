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
# The X server picks a display no other server holds (-displayfd), so that suites run side by
# side never share one or race for the same number. It never resets (-noreset): by default it
# resets when its last client leaves, and a client that connects in that instant is refused.
# The accessibility library looks at the display and leaves just as the window connects, and
# on a busy machine the window then said it had no display.
command -v Xvfb >/dev/null 2>&1 || { echo "Skipped: no Xvfb (./run-tests installs xvfb)." >&2; exit 77; }
ready=$(mktemp)
said=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$ready" 2>"$said" &
server=$!
# Waited for to its end, so that a server still going away holds no socket of the display
# number that the next suite's server is given.
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$ready" "$said"' EXIT
waited=0
while [ ! -s "$ready" ] && [ $waited -lt 300 ]; do
    kill -0 $server 2>/dev/null || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
    waited=$((waited + 1))
done
[ -s "$ready" ] || { echo "FAIL: Xvfb gave no display within 30 s" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$ready")"
export DISPLAY
status=0
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_reading.py" "$@" || status=$?
if [ $status -ne 0 ]; then
    # The server's own words, for a client it refused.
    echo "Xvfb on $DISPLAY said:" >&2
    sed 's/^/    /' "$said" >&2
fi
exit $status
