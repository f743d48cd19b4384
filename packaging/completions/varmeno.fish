# SPDX-License-Identifier: GPL-3.0-or-later
# Fish completion for varmeno: its options, the values they take, folders and files.
complete -c varmeno -f -a '(__fish_complete_directories (commandline -ct))'
complete -c varmeno -l list -x -a 'names paths folders' -d 'Write a listing with no window'
complete -c varmeno -l tree -d 'List FOLDER and every folder below it'
complete -c varmeno -l pattern -x -d 'The file type, as in the window'
complete -c varmeno -l exclude -x -d 'Leave out names that match, with all that is in them'
complete -c varmeno -l max-depth -x -a '0 1 2 3 4 5 6 7 8 9' -d 'With --tree, levels of folders to go down at most'
complete -c varmeno -l format -x -a 'text csv jsonl lines' -d 'What to write'
complete -c varmeno -s 0 -l null -d 'End lines with NUL instead of LF'
complete -c varmeno -l output -r -F -d 'Append to FILE instead of standard output'
complete -c varmeno -s h -l help -d 'Show the usage text and exit'
complete -c varmeno -l version -d 'Show the version and exit'
