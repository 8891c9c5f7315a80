#include "engine/VelkProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkProcessor();
}
