# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by ./run-tests --windows: what the Windows build needs, and Wine set up to run it.
# xz-utils unpacks Qt; a minimal system has none.
varmeno_windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth xdotool unzip procps xz-utils)

# Qt for Windows (../shared/windows/README.md): VARMENO_QT_WINDOWS names the archive; otherwise
# the shared folder beside this checkout.
varmeno_qt_windows_archive() {
    local candidate
    for candidate in "${VARMENO_QT_WINDOWS:-}" "$PWD/../shared/windows/qt6-mingw-6.4.2-x86_64.tar.xz"; do
        if [ -n "$candidate" ] && [ -f "$candidate" ]; then
            echo "$candidate"
            return 0
        fi
    done
    return 1
}

# Unpacks Qt into the build folder once; sets the variables Wine and Qt need to run the build.
varmeno_windows_setup() { # BUILD_FOLDER ARCHIVE
    local dir=$1 archive=$2
    if [ ! -f "$dir/qt6-mingw/lib/cmake/Qt6/Qt6Config.cmake" ]; then
        mkdir -p "$dir"
        tar -xJf "$archive" -C "$dir"
    fi
    local qt gcc pthread
    qt=$(winepath_of "$PWD/$dir/qt6-mingw/bin")
    gcc=$(winepath_of /usr/lib/gcc/x86_64-w64-mingw32/12-posix)
    pthread=$(winepath_of /usr/x86_64-w64-mingw32/lib)
    export WINEPATH="$qt;$gcc;$pthread"
    export QT_PLUGIN_PATH
    QT_PLUGIN_PATH=$(winepath_of "$PWD/$dir/qt6-mingw/plugins")
    export WINEDEBUG=-all
    # Wine takes its code pages from the locale: with none set (a minimal system has no LANG)
    # it cannot hold the names the tests make.
    if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
        export LC_ALL=C.UTF-8
    fi
    export WINEPREFIX
    WINEPREFIX=$(mktemp -d /tmp/varmeno-wine.XXXXXX)
}

# Wine shows the Unix file system as drive Z:.
winepath_of() {
    echo "Z:${1//\//\\}"
}
