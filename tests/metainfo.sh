#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream metainfo pass the validators that distributions and
# software centres use, with no network (the screenshot's address is not fetched).
# appstream-util's strict mode also wants translations of the name, summary and description;
# the program has none (its window speaks English only), so those and nothing else may fail.
# Usage: metainfo.sh ASSETS-FOLDER. Exit status 77 (skipped) when the validators are missing.
set -u
assets=$1
for tool in appstreamcli appstream-util desktop-file-validate; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "Skipped: $tool is missing (packages appstream, appstream-util, desktop-file-utils;" >&2
        echo "./run-tests installs them)." >&2
        exit 77
    fi
done
status=0
desktop-file-validate "$assets/org.example.varmeno.desktop" || status=1
appstreamcli validate --pedantic --no-net "$assets/org.example.varmeno.metainfo.xml" || status=1
strict=$(appstream-util validate-strict --nonet "$assets/org.example.varmeno.metainfo.xml" 2>&1)
echo "$strict"
if echo "$strict" | grep '^•' | grep -v '^• translations-required' | grep -q .; then
    status=1
fi
exit $status
