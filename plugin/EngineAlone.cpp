#include "engine/VelkProcessor.h"

// The processor without an editor, for executables that run the engine alone (the engine's own
// tests, the state fuzzer): they link none of the editor, and say so to whoever asks. The plugin
// and every executable with the editor link plugin/Entry.cpp instead; an executable linking both
// fails to link, since each defines the processor's editor.

juce::AudioProcessorEditor* VelkProcessor::createEditor()
{
    return nullptr;
}

bool VelkProcessor::hasEditor() const
{
    return false;
}
