#include "engine/VelkProcessor.h"

void VelkProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    copyXmlToBinary (*xml, destination);
}

void VelkProcessor::setStateInformation (const void*, int) {}
