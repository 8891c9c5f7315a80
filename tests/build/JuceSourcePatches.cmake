# Run as a script by CTest (JuceSourcePatches.StopOnAnyOtherText):
#   cmake -DZARNHOLT_ROOT=<source> -DJUCE_MODULES=<JUCE's modules> -DBUILD_DIR=<build> -DWORK=<scratch> -P JuceSourcePatches.cmake
# Each patch of JUCE's wrappers, applied to Debian's file, gives the file the build compiles; applied
# to that file changed by one byte, or with a patch whose context no longer matches, it stops.
cmake_minimum_required(VERSION 3.22)
include("${ZARNHOLT_ROOT}/cmake/PatchJuceSource.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# JUCE file, its SHA-256 (as the build's patch files name it), patch, the build's patched file.
set(patches
    "juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp|vst3-wrapper.patch|juce_vst3_wrapper/juce_VST3_Wrapper.cpp"
    "juce_audio_processors/format_types/juce_VST3Common.h|vst3-common.patch|juce_vst3_wrapper/juce_VST3Common.h"
    "juce_audio_plugin_client/LV2/juce_LV2_Client.cpp|lv2-wrapper.patch|juce_lv2_wrapper/juce_LV2_Client.cpp")

# The expected hashes are read from the build's own calls, so that this checks what the build does.
file(READ "${ZARNHOLT_ROOT}/cmake/PatchVst3Wrapper.cmake" calls)
file(READ "${ZARNHOLT_ROOT}/cmake/PatchLv2Wrapper.cmake" more)
string(APPEND calls "${more}")

set(failures "")
function(apply_in_child input sha patch output result)
    file(WRITE "${WORK}/apply.cmake"
        "include(\"${ZARNHOLT_ROOT}/cmake/PatchJuceSource.cmake\")\n"
        "zarnholt_patch_juce_source(\"${input}\" ${sha} \"${patch}\" \"${output}\")\n")
    execute_process(COMMAND "${CMAKE_COMMAND}" -P "${WORK}/apply.cmake" RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
    set(${result} ${code} PARENT_SCOPE)
endfunction()

foreach(entry IN LISTS patches)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 patch)
    list(GET entry 2 built)
    get_filename_component(name "${file}" NAME)
    string(REGEX MATCH "/${file}\"[ \t\r\n]+([0-9a-f]+)[ \t\r\n]+\"[^\"]*/${patch}\"" call "${calls}")
    set(sha "${CMAKE_MATCH_1}")
    if(NOT sha)
        string(APPEND failures "\n  the build applies ${patch} to ${file} in no form this test reads")
        continue()
    endif()

    # Debian's file: the build's patched file.
    apply_in_child("${JUCE_MODULES}/${file}" ${sha} "${ZARNHOLT_ROOT}/cmake/${patch}" "${WORK}/ok/${name}" code)
    if(NOT code EQUAL 0)
        string(APPEND failures "\n  ${patch} refused Debian's ${file}")
    else()
        file(SHA256 "${WORK}/ok/${name}" got)
        file(SHA256 "${BUILD_DIR}/${built}" want)
        if(NOT got STREQUAL want)
            string(APPEND failures "\n  ${patch} on Debian's ${file} is not the file the build compiles")
        endif()
    endif()

    # One byte more at the end, away from every hunk: the patch would apply, the hash differs,
    # and nothing may be written.
    file(MAKE_DIRECTORY "${WORK}/changed")
    file(COPY_FILE "${JUCE_MODULES}/${file}" "${WORK}/changed/${name}")
    file(APPEND "${WORK}/changed/${name}" "\n")
    execute_process(COMMAND patch --dry-run --quiet --fuzz=0 -o /dev/null "${WORK}/changed/${name}" "${ZARNHOLT_ROOT}/cmake/${patch}"
        RESULT_VARIABLE applies OUTPUT_QUIET ERROR_QUIET)
    if(NOT applies EQUAL 0)
        string(APPEND failures "\n  ${patch} does not apply to ${file} with a byte added at its end; the case shows nothing")
    endif()
    apply_in_child("${WORK}/changed/${name}" ${sha} "${ZARNHOLT_ROOT}/cmake/${patch}" "${WORK}/bad/${name}" code)
    if(code EQUAL 0 OR EXISTS "${WORK}/bad/${name}")
        string(APPEND failures "\n  ${patch} was applied to a ${file} that differs from Debian's")
    endif()

    # A patch whose context no longer matches stops too, even where the hash is the one expected:
    # the first context line of each hunk changed, which a patch allowed any fuzz would pass over.
    # (sed, not CMake's string commands, which would drop the files' carriage returns.)
    file(MAKE_DIRECTORY "${WORK}/stale")
    execute_process(COMMAND sed "/^@@/{n;s/\\(\r\\)\\{0,1\\}$/ changed\\1/;}"
        INPUT_FILE "${ZARNHOLT_ROOT}/cmake/${patch}" OUTPUT_FILE "${WORK}/stale/${patch}")
    apply_in_child("${JUCE_MODULES}/${file}" ${sha} "${WORK}/stale/${patch}" "${WORK}/stale-out/${name}" code)
    if(code EQUAL 0 OR EXISTS "${WORK}/stale-out/${name}")
        string(APPEND failures "\n  a ${patch} with changed context was applied to ${file}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "The patches of JUCE's wrappers do not hold:${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
