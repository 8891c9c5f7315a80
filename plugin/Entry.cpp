#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

// Where the plugin is put together: the engine knows nothing of the editor, so the processor's
// editor is made here, beside the factory that hosts and the standalone app call.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkProcessor();
}

juce::AudioProcessorEditor* VelkProcessor::createEditor()
{
    return new VelkEditor (*this);
}

bool VelkProcessor::hasEditor() const
{
    return true;
}
