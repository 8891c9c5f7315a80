# JUCE 7.0.5's VST3 wrapper on Linux keeps the host run loops of all open editors in one multiset
# and, when an editor closes, erases its run loop by value: every entry of that loop goes. Hosts
# that give all their plug frames the same run loop (JUCE's own host among them) then lose the
# plugin's event handling for every other editor still open: its timers stop, it takes no more
# clicks and is never repainted. Later JUCE releases erase a single entry (vst3-wrapper.patch).
#
# The wrapper's buffer mapping (juce_VST3Common.h) copies each input bus's channel mapping, a
# std::vector, in every process call: an allocation and a free on the audio thread per block.
# Later JUCE releases bind it by reference (vst3-common.patch); the patched wrapper includes the
# patched copy of the header.
#
# This build compiles the wrapper with both changes, everything else as Debian ships it.
include("${CMAKE_CURRENT_LIST_DIR}/PatchJuceSource.cmake")

set(_vst3_dir "${CMAKE_BINARY_DIR}/juce_vst3_wrapper")
set(_vst3_out "${_vst3_dir}/juce_VST3_Wrapper.cpp")
zarnholt_patch_juce_source("${ZARNHOLT_JUCE_MODULES}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
    394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9
    "${CMAKE_CURRENT_LIST_DIR}/vst3-wrapper.patch" "${_vst3_out}")
zarnholt_patch_juce_source("${ZARNHOLT_JUCE_MODULES}/juce_audio_processors/format_types/juce_VST3Common.h"
    bd22209c331dda6a1bc7eab610a440a581bf24058db16fab9312563893bb80ac
    "${CMAKE_CURRENT_LIST_DIR}/vst3-common.patch" "${_vst3_dir}/juce_VST3Common.h")
set_source_files_properties("${_vst3_out}" PROPERTIES
    # Its includes of "../utility/..." resolve next to the original.
    INCLUDE_DIRECTORIES "${ZARNHOLT_JUCE_MODULES}/juce_audio_plugin_client/VST3")

zarnholt_replace_juce_source(juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp "${_vst3_out}")
