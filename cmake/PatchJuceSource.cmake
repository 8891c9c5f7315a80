# Every edit of JUCE's own text is made one way: the file Debian ships is first compared with the
# SHA-256 of the one the edit was made for, then a patch is applied to it without fuzz and the
# result compiled in its place. A JUCE file that differs in any byte, or a patch that does not
# apply exactly, stops the configuration; an edit is never made to a text it was not written for.
#
#   zarnholt_patch_juce_source(<JUCE file> <its SHA-256> <patch file> <output file>)
function(zarnholt_patch_juce_source input sha256 patch output)
    file(SHA256 "${input}" actual)
    if(NOT actual STREQUAL sha256)
        message(FATAL_ERROR "${input} is not the file ${patch} was made for (SHA-256 ${actual}, expected ${sha256})")
    endif()
    find_program(ZARNHOLT_PATCH patch REQUIRED)
    get_filename_component(dir "${output}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    execute_process(
        COMMAND "${ZARNHOLT_PATCH}" --quiet --fuzz=0 -o "${output}.new" "${input}" "${patch}"
        RESULT_VARIABLE patched)
    if(NOT patched EQUAL 0)
        file(REMOVE "${output}.new" "${output}.new.rej" "${output}.new.orig")
        message(FATAL_ERROR "${patch} does not apply to ${input}")
    endif()
    # Rewritten only when it changed, so that configuring again recompiles nothing.
    file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
    file(REMOVE "${output}.new")
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}" "${patch}")
    endif()
endfunction()

# Compiles <replacement> in place of the one source of JUCE's <target> whose path ends in <name>;
# stops the configuration when the target lists that source not exactly once.
#
#   zarnholt_replace_juce_source(<JUCE module target> <file name> <replacement>)
function(zarnholt_replace_juce_source target name replacement)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    set(kept "${sources}")
    string(REPLACE "." "\\." name_regex "${name}")
    list(FILTER kept EXCLUDE REGEX "/${name_regex}$")
    list(LENGTH sources before)
    list(LENGTH kept after)
    math(EXPR removed "${before} - ${after}")
    if(NOT removed EQUAL 1)
        message(FATAL_ERROR "${target} lists ${name} ${removed} times, not once as JUCE 7.0.5 does; ${replacement} cannot take its place")
    endif()
    list(APPEND kept "${replacement}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${kept}")
endfunction()
