#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shells' completions for varmeno as each shell reads them: bash's and fish's by asking
# them to complete command lines, zsh's by its syntax check. A shell not installed is skipped.
set -u
dir=$1
failed=0

# What bash offers for the words given, the last being the one completed.
bash_offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _varmeno
    ((${#COMPREPLY[@]} == 0)) || printf '%s ' "${COMPREPLY[@]}"
}
expect() {
    local shell=$1 got=$2 wanted=$3
    if [[ $got != "$wanted" ]]; then
        echo "$shell completed '$4' to '$got', not '$wanted'" >&2
        failed=1
    fi
}

# shellcheck source=/dev/null
source "$dir/varmeno.bash"
expect bash "$(bash_offers varmeno --li)" "--list " "varmeno --li"
expect bash "$(bash_offers varmeno --list '')" "names paths folders " "varmeno --list "
expect bash "$(bash_offers varmeno --list = p)" "paths " "varmeno --list=p"
expect bash "$(bash_offers varmeno --list =)" "names paths folders " "varmeno --list="
expect bash "$(bash_offers varmeno --format l)" "lines " "varmeno --format l"
expect bash "$(bash_offers varmeno --max)" "--max-depth " "varmeno --max"
expect bash "$(bash_offers varmeno --pattern '')" "" "varmeno --pattern "
expect bash "$(bash_offers varmeno --no)" "--no-follow " "varmeno --no"
expect bash "$(bash_offers varmeno --one)" "--one-file-system " "varmeno --one"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/a folder" "$scratch/-dashed"
touch "$scratch/a file"
expect bash "$(bash_offers varmeno "$scratch/a")" "$scratch/a folder " "varmeno $scratch/a"
expect bash "$(bash_offers varmeno -- "$scratch/-")" "$scratch/-dashed " "varmeno -- $scratch/-"

if command -v fish >/dev/null; then
    fish_offers() {
        fish --no-config -c "source '$dir/varmeno.fish'; complete -C '$1'" | cut -f1 | tr '\n' ' '
    }
    expect fish "$(fish_offers 'varmeno --format ')" "csv jsonl lines text " "varmeno --format "
    expect fish "$(fish_offers 'varmeno --li')" "--list " "varmeno --li"
    expect fish "$(fish_offers 'varmeno --one')" "--one-file-system " "varmeno --one"
    expect fish "$(fish_offers 'varmeno --list=')" "--list=folders --list=names --list=paths " "varmeno --list="
else
    echo "fish is not installed: its completions are not checked" >&2
fi
if command -v zsh >/dev/null; then
    zsh -n "$dir/_varmeno" || failed=1
else
    echo "zsh is not installed: its completions are not checked" >&2
fi
exit $failed
