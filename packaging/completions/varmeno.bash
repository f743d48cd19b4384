# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for varmeno: its options, the values they take, folders and files.
_varmeno()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    # Bash splits --option=value at the '=': the option is the word before it.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
        fi
    done
    case $prev in
        --list)
            mapfile -t COMPREPLY < <(compgen -W 'names paths folders' -- "$cur")
            return ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'text csv jsonl lines' -- "$cur")
            return ;;
        --max-depth)
            mapfile -t COMPREPLY < <(compgen -W '0 1 2 3 4 5 6 7 8 9' -- "$cur")
            return ;;
        --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return ;;
        --pattern | --exclude | -style | -platform | -session)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--list --tree --pattern --exclude --max-depth --no-follow -x
            --one-file-system --format -0 --null --output --help -h --version --' -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _varmeno varmeno
