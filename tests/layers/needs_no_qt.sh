#!/usr/bin/env bash
# Fails when one of the given binaries needs a Qt library, directly or through a library of the build that
# sits beside it (bin/libqdplatform.so, for one). With --gui only the Qt libraries of Gui and
# Widgets count (libQt6Gui, libQt6Widgets, libQt6OpenGLWidgets, ...), so Qt Core passes.
# Usage: needs_no_qt.sh [--gui] <binary>...
set -euo pipefail

status=0
declare -A seen
forbidden='libQt*'
if [[ ${1:-} == --gui ]]; then
    forbidden='libQt*@(Gui|Widgets)*'
    shift
fi
shopt -s extglob

# check <file> <binary it serves>
check() {
    local file=$1 binary=$2 needed lib
    [[ -n ${seen[$file]:-} ]] && return
    seen[$file]=1
    if ! needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); then
        echo "$file: not an ELF file" >&2
        status=1
        return
    fi
    for lib in $needed; do
        if [[ $lib == $forbidden ]]; then
            if [[ $file == "$binary" ]]; then
                echo "$(basename "$binary") needs $lib" >&2
            else
                echo "$(basename "$binary") needs $lib through $(basename "$file")" >&2
            fi
            status=1
        elif [[ -f $(dirname "$file")/$lib ]]; then
            check "$(dirname "$file")/$lib" "$binary"
        fi
    done
}

(($# > 0)) || { echo "usage: $0 [--gui] <binary>..." >&2; exit 2; }
for binary; do
    seen=()
    if [[ ! -f $binary ]]; then
        echo "$binary: missing" >&2
        status=1
        continue
    fi
    check "$binary" "$binary"
done
exit $status
