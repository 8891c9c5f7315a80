# Run as a script by CTest (EngineIncludes.StopTheBuild):
#   cmake -DZARNHOLT_ROOT=<source> -DWORK=<scratch folder> -DCXX=<compiler> -P EngineIncludesStopTheBuild.cmake
# The project's own build, configured from a copy of the source whose engine folder holds one more
# file, is asked for one engine object. Its compiler refuses to compile and notes that it was asked,
# so nothing is really compiled and the run takes seconds. A file that includes the editor, in any
# spelling, must stop that build before the compiler is called (a non-zero exit and no note); a
# clean engine folder must get as far as the compiler. A check that only warns, or one that the
# engine no longer waits for, lets the compiler be called and fails here.
cmake_minimum_required(VERSION 3.22)
foreach(var ZARNHOLT_ROOT WORK CXX)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(src "${WORK}/source")
set(bin "${WORK}/build")
set(note "${WORK}/compiler-called")
set(refuse "${WORK}/refuse-to-compile.sh")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${src}")

# Everything but the engine is the source itself; the engine is a copy that the cases add to.
file(GLOB entries RELATIVE "${ZARNHOLT_ROOT}" "${ZARNHOLT_ROOT}/*")
foreach(entry IN LISTS entries)
    if(entry STREQUAL "engine")
        file(COPY "${ZARNHOLT_ROOT}/engine" DESTINATION "${src}")
    elseif(NOT entry MATCHES "^(build|\\.git)$")
        file(CREATE_LINK "${ZARNHOLT_ROOT}/${entry}" "${src}/${entry}" SYMBOLIC)
    endif()
endforeach()

file(WRITE "${refuse}" "#!/bin/sh\necho \"$*\" >> '${note}'\nexit 1\n")
file(CHMOD "${refuse}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${src}" -B "${bin}" -G Ninja -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_CXX_COMPILER_LAUNCHER=${refuse}
            -DZARNHOLT_TESTS=OFF -DZARNHOLT_BENCH=OFF
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the copy did not configure:\n${out}")
endif()

# One object of the engine library, whichever its sources are.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${bin}" -- -t targets all
    OUTPUT_VARIABLE targets RESULT_VARIABLE listed)
string(REGEX MATCH "[^\n:]*zarnholt_engine\\.dir/[^\n:]*\\.o" object "${targets}")
if(NOT listed EQUAL 0 OR NOT object)
    message(FATAL_ERROR "no object of zarnholt_engine among the build's targets")
endif()

# Builds the object and reports whether the build stopped before the compiler was called.
function(build_engine_object result)
    file(REMOVE "${note}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${bin}" --target "${object}" -j 1
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(code EQUAL 0)
        message(FATAL_ERROR "the build of ${object} succeeded although its compiler refuses every file:\n${out}")
    endif()
    if(EXISTS "${note}")
        set(${result} compiled PARENT_SCOPE)
    else()
        set(${result} stopped PARENT_SCOPE)
    endif()
    set(build_output "${out}" PARENT_SCOPE)
endfunction()

set(failures "")

# An engine that only names the editor in a comment or a string is clean, and so is one that
# includes a folder of its own whose name ends in "ui".
file(WRITE "${src}/engine/NamesTheEditor.h"
    "#pragma once\n// #include \"ui/VelkEditor.h\" stays a comment.\n"
    "inline const char* editorHeader() { return \"#include <ui/Theme.h>\"; }\n")
build_engine_object(clean)
if(NOT clean STREQUAL "compiled")
    string(APPEND failures "\n  a clean engine folder stopped the build:\n${build_output}")
endif()

# Every spelling an engine file can include the editor by, from the top folder and from below.
# (A source file is added only where the build's own source lists do not look, so that the copy
# is not configured again for each case.)
set(cases
    "engine/Tied.h|#include \"ui/Theme.h\""
    "engine/Tied.h|#include <ui/Theme.h>"
    "engine/Tied.h|#include \"../ui/Theme.h\""
    "engine/Tied.h|#include <../ui/Theme.h>"
    "engine/Tied.hpp|#  include \"ui/VelkEditor.h\""
    "engine/later/Tied.cpp|\t#\tinclude\t<ui/eqdisplay/EqDisplay.h>"
    "engine/dsp/Tied.h|# include \"../../ui/Theme.h\""
    "engine/dsp/Tied.h|#include <./ui/Theme.h>"
    "engine/assist/Tied.inl|  #include \"ui/assistants/MixPanel.h\"")
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" c "${c}")
    list(GET c 0 file)
    list(GET c 1 line)
    file(WRITE "${src}/${file}" "#pragma once\n${line}\n")
    build_engine_object(outcome)
    file(REMOVE "${src}/${file}")
    if(NOT outcome STREQUAL "stopped")
        string(APPEND failures "\n  ${file} with `${line}` did not stop the build before the compiler")
    elseif(NOT build_output MATCHES "${file}")
        string(APPEND failures "\n  ${file} with `${line}` stopped the build without naming the file:\n${build_output}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "The engine's include check does not guard the build:${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
