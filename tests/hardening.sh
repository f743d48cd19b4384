#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program is built as hardened as distributions build theirs, with the two protections
# hardening-check cannot see on Debian 12 checked here directly:
# - control-flow protection: glibc's start files (Scrt1.o, crti.o) carry no IBT/SHSTK note,
#   so no program linked with them can carry one; every object of ours must;
# - stack-clash probes: hardening-check knows only the loop made for variable-sized frames,
#   and the program has none; the probes of its large fixed frames are looked for instead.
# Usage: hardening.sh [--nofortify] PROGRAM... -- OBJECT-OR-ARCHIVE... (debug builds are not
# fortified)
set -eu
options=--nocfprotection
if [ "$1" = --nofortify ]; then
    options="$options --nofortify"
    shift
fi
status=0
while [ "$1" != -- ]; do
    program=$1
    shift
    if command -v hardening-check >/dev/null 2>&1; then
        hardening-check $options "$program" || status=1
    fi
    if ! objdump -d --no-show-raw-insn "$program" | grep -q 'or[q]* *\$0x0,(%rsp)'; then
        echo "No stack-clash probe in $program: built without -fstack-clash-protection?"
        status=1
    fi
done
shift
command -v hardening-check >/dev/null 2>&1 ||
    echo "hardening-check (devscripts) is not installed: PIE, stack protector, fortify and RELRO not checked"
unmarked=$(readelf -n "$@" | awk '
    /^File: / { if (name != "" && !marked) print name; name = $2; marked = 0 }
    /x86 feature: IBT, SHSTK/ { marked = 1 }
    END { if (name != "" && !marked) print name }')
if [ -n "$unmarked" ]; then
    echo "Built without -fcf-protection (no IBT, SHSTK note):"
    echo "$unmarked"
    status=1
fi
[ $status -eq 0 ] && echo "Hardened: control-flow protection in every object, stack-clash probes present."
exit $status
