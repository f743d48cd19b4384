#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry, installed alone, does not make Varmeno what opens folders (the default
# for inode/directory that xdg-open follows): with no file manager there is none, and with one
# it is the file manager (one whose entry sorts after it, as Thunar does). The file managers'
# actions offer it for folders instead.
# Usage: desktop-entry.sh ASSETS-FOLDER. Exit status 77 (skipped) when the tools are missing.
set -u
assets=$1
if ! command -v xdg-mime >/dev/null 2>&1 || ! command -v update-desktop-database >/dev/null 2>&1; then
    echo "Skipped: xdg-mime or update-desktop-database is missing (xdg-utils, desktop-file-utils)." >&2
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data/applications" "$scratch/home" "$scratch/config"
cp "$assets/org.example.varmeno.desktop" "$scratch/data/applications/"
# A user and a system with nothing else installed, and no desktop of their own.
defaultFor() {
    env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CONFIG_DIRS="$scratch/config" \
        XDG_DATA_HOME="$scratch/home/share" XDG_DATA_DIRS="$scratch/data" xdg-mime query default "$1"
}
status=0
update-desktop-database "$scratch/data/applications"
got=$(defaultFor inode/directory)
if [ -n "$got" ]; then
    echo "With no file manager, folders open with $got: the desktop entry claims inode/directory" >&2
    status=1
fi
cat >"$scratch/data/applications/thunar.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Thunar
Exec=thunar %U
MimeType=inode/directory;
ENTRY
update-desktop-database "$scratch/data/applications"
got=$(defaultFor inode/directory)
if [ "$got" != thunar.desktop ]; then
    echo "With a file manager, folders open with '$got', not the file manager" >&2
    status=1
fi
for action in file-manager-action.desktop kde-service-menu.desktop; do
    for wanted in 'inode/directory;' 'Exec=varmeno %f'; do
        if ! grep -qF "$wanted" "$assets/$action"; then
            echo "$action does not offer Varmeno for folders ($wanted)" >&2
            status=1
        fi
    done
done
exit $status
