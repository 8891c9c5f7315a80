#include "ui/MeterPanel.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"

namespace ui
{
MeterPanel::MeterPanel (VelkProcessor& processorToUse)
    : processor (&processorToUse),
      inputKnob ("Eingang", "Pegel vor dem Kanalzug"),
      outputKnob ("Ausgang", "Pegel nach dem Kanalzug (setzt auch der Mix-Assistent)")
{
    inputKnob.attach (processor->parameters, "in_gain");
    outputKnob.attach (processor->parameters, "out_gain");
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (outputKnob);
}

MeterPanel::~MeterPanel() = default;

void MeterPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0x8c061430));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
    g.setColour (juce::Colour (0xff1d3b66));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.0f);
    ui::heading (g, "SPUR", { 14.0f, 8.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);
}

void MeterPanel::resized()
{
    const int w = getWidth(), half = w / 2;
    inputKnob.setBounds (8, 84, half - 8, 94);
    outputKnob.setBounds (half, 84, half - 8, 94);
    levelArea = { 14.0f, 214.0f, (float) (w - 28), 206.0f };
    loudArea = { 14.0f, 448.0f, (float) (w - 28), 80.0f };
}
} // namespace ui
