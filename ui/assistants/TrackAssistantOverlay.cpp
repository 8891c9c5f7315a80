#include "ui/assistants/TrackAssistantOverlay.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"

TrackAssistantOverlay::TrackAssistantOverlay (VelkProcessor& processorToUse) : processor (processorToUse)
{
    recompute();
    updateButtons();
}

TrackAssistantOverlay::~TrackAssistantOverlay() = default;

void TrackAssistantOverlay::recompute()
{
    lastRole = processor.getEffectiveRole();
    lastIntensity = processor.params().taIntensity->getIndex();
    repaint();
}

void TrackAssistantOverlay::updateButtons() {}

void TrackAssistantOverlay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0a2147), 0.0f, 0.0f, juce::Colour (0xff061430), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
    g.setColour (juce::Colour (0xccff7a2a));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.2f);
    ui::heading (g, "SPUR-ASSISTENT", { 16.0f, 10.0f, 300.0f, 16.0f }, juce::Justification::centredLeft);
}
