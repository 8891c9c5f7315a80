# JUCE 7.0.5's VST3 wrapper on Linux keeps the host run loops of all open editors in one multiset
# and, when an editor closes, erases its run loop by value: every entry of that loop goes. Hosts
# that give all their plug frames the same run loop (JUCE's own host among them) then lose the
# plugin's event handling for every other editor still open: its timers stop, it takes no more
# clicks and is never repainted. Later JUCE releases erase a single entry; this build compiles
# a copy of the wrapper with that change (and the one below), everything else as Debian ships it.
set(_juce_client "/usr/share/juce/modules/juce_audio_plugin_client")
set(_wrapper_in "${_juce_client}/VST3/juce_VST3_Wrapper.cpp")
set(_wrapper_dir "${CMAKE_BINARY_DIR}/juce_vst3_wrapper")
set(_wrapper_out "${_wrapper_dir}/juce_VST3_Wrapper.cpp")

file(READ "${_wrapper_in}" _wrapper)
set(_erase_all "refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });")
set(_erase_one "refreshAttachedEventLoop ([this, runLoop] { const auto it = hostRunLoops.find (runLoop); if (it != hostRunLoops.end()) hostRunLoops.erase (it); });")
string(FIND "${_wrapper}" "${_erase_all}" _at)
if(_at EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper in ${_wrapper_in} is not the one this patch was made for")
endif()
string(REPLACE "${_erase_all}" "${_erase_one}" _wrapper "${_wrapper}")

# The wrapper's buffer mapping (juce_VST3Common.h) copies each input bus's channel mapping, a
# std::vector, in every process call: an allocation and a free on the audio thread per block.
# Later JUCE releases bind it by reference; the wrapper includes a copy of the header with that
# one change.
set(_common_in "/usr/share/juce/modules/juce_audio_processors/format_types/juce_VST3Common.h")
set(_common_include "#include <juce_audio_processors/format_types/juce_VST3Common.h>")
file(READ "${_common_in}" _common)
set(_mapping_copy "const auto mapping = map[busIndex];")
string(FIND "${_common}" "${_mapping_copy}" _at_mapping)
string(FIND "${_wrapper}" "${_common_include}" _at_include)
if(_at_mapping EQUAL -1 OR _at_include EQUAL -1)
    message(FATAL_ERROR "The VST3 wrapper's ${_common_in} is not the one this patch was made for")
endif()
string(REPLACE "${_mapping_copy}" "const auto& mapping = map[busIndex];" _common "${_common}")
file(CONFIGURE OUTPUT "${_wrapper_dir}/juce_VST3Common.h" CONTENT "${_common}" @ONLY)
string(REPLACE "${_common_include}" "#include \"juce_VST3Common.h\"" _wrapper "${_wrapper}")
file(CONFIGURE OUTPUT "${_wrapper_out}" CONTENT "${_wrapper}" @ONLY)
set_source_files_properties("${_wrapper_out}" PROPERTIES
    # Its includes of "../utility/..." resolve next to the original.
    INCLUDE_DIRECTORIES "${_juce_client}/VST3")

get_target_property(_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER _vst3_sources EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(APPEND _vst3_sources "${_wrapper_out}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${_vst3_sources}")
