# Run as a script: cmake -DZARNHOLT_ROOT=<source folder> -P CheckEngineIncludes.cmake
# The editor is built on top of the engine; an engine file that includes the editor would tie the
# engine to every view and make it unbuildable alone. This fails the build at such a file.
if(NOT ZARNHOLT_ROOT)
    message(FATAL_ERROR "ZARNHOLT_ROOT is not set")
endif()
file(GLOB_RECURSE files "${ZARNHOLT_ROOT}/engine/*.h" "${ZARNHOLT_ROOT}/engine/*.hpp"
    "${ZARNHOLT_ROOT}/engine/*.cpp" "${ZARNHOLT_ROOT}/engine/*.inl")
set(offenders "")
foreach(f IN LISTS files)
    # "ui/...", <ui/...>, "../ui/...", "./ui/..." and so on, with any spaces around the #.
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\.?/)*ui/")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH rel "${ZARNHOLT_ROOT}" "${f}")
        string(STRIP "${line}" line)
        string(APPEND offenders "\n  ${rel}: ${line}")
    endforeach()
endforeach()
if(offenders)
    message(FATAL_ERROR "The engine includes the editor; the editor builds on the engine, never the other way round:${offenders}")
endif()
