# JUCE 7.0.5's LV2 wrapper publishes the parameters as patch properties but tells a host their
# values only as patch:Set messages for parameters that changed since the last block: never the
# starting values, nor those a loaded state left as they were, and it ignores patch:Get. Every
# parameter is also described as a float, so hosts offer switches and choices as sliders. This
# build compiles the wrapper with lv2-wrapper.patch applied, everything else as Debian ships it.
include("${CMAKE_CURRENT_LIST_DIR}/PatchJuceSource.cmake")

set(_lv2_out "${CMAKE_BINARY_DIR}/juce_lv2_wrapper/juce_LV2_Client.cpp")
zarnholt_patch_juce_source("${ZARNHOLT_JUCE_MODULES}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp"
    7cbca4accdbd9401b686ef063ce8cf7ef3315d8de2d948a4071ad03ef85e64d0
    "${CMAKE_CURRENT_LIST_DIR}/lv2-wrapper.patch" "${_lv2_out}")

zarnholt_replace_juce_source(juce_audio_plugin_client_LV2 juce_audio_plugin_client_LV2.cpp "${_lv2_out}")
