#!/bin/sh
# Shows that executables of the engine link none of the editor's objects.
#   engine_alone.sh EDITOR_LIB ENGINE_LIB WITH_EDITOR_EXE ENGINE_EXE...
# An object of a static library is linked whole once anything in it is needed, so an executable
# holds one of the editor's objects exactly when it defines one of the functions that object
# defines. The functions compared are the libraries' own (global text symbols); JUCE's templates
# and the inline functions of shared headers are weak and not counted. WITH_EDITOR_EXE links the
# editor and must be found to: otherwise the reading sees nothing and proves nothing.
set -eu
editor_lib=$1 engine_lib=$2 with_editor=$3
shift 3
[ $# -gt 0 ] || { echo "no executable of the engine given"; exit 2; }

export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

functions() { nm --defined-only "$1" | awk '$2 == "T" { print $3 }' | sort -u; }

functions "$editor_lib" > "$work/editor"
functions "$engine_lib" > "$work/engine"
for list in editor engine; do
    [ -s "$work/$list" ] || { echo "no function read from the $list library"; exit 2; }
done

# $1: the executable, $2: editor | engine. Prints how many of the library's functions it holds.
held() { functions "$1" | comm -12 - "$work/$2" | tee "$work/held" | wc -l; }

if [ "$(held "$with_editor" editor)" -eq 0 ] || [ "$(held "$with_editor" engine)" -eq 0 ]; then
    echo "$with_editor links the editor and the engine, yet neither is seen in it: the check reads nothing"
    exit 2
fi

status=0
for exe in "$@"; do
    if [ "$(held "$exe" engine)" -eq 0 ]; then
        echo "$exe: none of the engine's functions; not an executable of the engine"
        status=1
    fi
    n=$(held "$exe" editor)
    if [ "$n" -ne 0 ]; then
        echo "$exe links $n functions of the editor, e.g.:"
        head -5 "$work/held" | c++filt | sed 's/^/    /'
        status=1
    else
        echo "$exe: the engine without the editor"
    fi
done
exit $status
