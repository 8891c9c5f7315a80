# JUCE 7.0.5's LV2 wrapper publishes the parameters as patch properties but tells a host their
# values only as patch:Set messages for parameters that changed since the last block: never the
# starting values, nor those a loaded state left as they were, and it ignores patch:Get. Every
# parameter is also described as a float, so hosts offer switches and choices as sliders. This
# build compiles the wrapper with lv2-wrapper.patch applied, everything else as Debian ships it,
# and stops the configuration if Debian's wrapper is not the one the patch was made for.
set(_juce_client "/usr/share/juce/modules/juce_audio_plugin_client")
set(_lv2_in "${_juce_client}/LV2/juce_LV2_Client.cpp")
set(_lv2_patch "${CMAKE_CURRENT_LIST_DIR}/lv2-wrapper.patch")
set(_lv2_dir "${CMAKE_BINARY_DIR}/juce_lv2_wrapper")
set(_lv2_out "${_lv2_dir}/juce_LV2_Client.cpp")

file(SHA256 "${_lv2_in}" _lv2_hash)
if(NOT _lv2_hash STREQUAL "7cbca4accdbd9401b686ef063ce8cf7ef3315d8de2d948a4071ad03ef85e64d0")
    message(FATAL_ERROR "The LV2 wrapper in ${_lv2_in} is not the one ${_lv2_patch} was made for")
endif()
find_program(ZARNHOLT_PATCH patch REQUIRED)
file(MAKE_DIRECTORY "${_lv2_dir}")
execute_process(
    COMMAND "${ZARNHOLT_PATCH}" --quiet --fuzz=0 -o "${_lv2_out}.new" "${_lv2_in}" "${_lv2_patch}"
    RESULT_VARIABLE _lv2_patched)
if(NOT _lv2_patched EQUAL 0)
    message(FATAL_ERROR "${_lv2_patch} does not apply to ${_lv2_in}")
endif()
# Rewritten only when it changed, so that configuring again recompiles nothing.
file(COPY_FILE "${_lv2_out}.new" "${_lv2_out}" ONLY_IF_DIFFERENT)
file(REMOVE "${_lv2_out}.new")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lv2_in}" "${_lv2_patch}")

get_target_property(_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FILTER _lv2_sources EXCLUDE REGEX "/juce_audio_plugin_client_LV2\\.cpp$")
list(APPEND _lv2_sources "${_lv2_out}")
set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${_lv2_sources}")
