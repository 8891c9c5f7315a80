#include "ui/ModuleStrip.h"

#include "engine/VelkProcessor.h"
#include "ui/Theme.h"

namespace ui
{
ModuleStrip::ModuleStrip (VelkProcessor& processorToUse) : processor (&processorToUse) {}
ModuleStrip::~ModuleStrip() = default;

juce::String ModuleStrip::activity (int) const { return {}; }

void ModuleStrip::mouseDown (const juce::MouseEvent& e)
{
    const float tileW = ((float) getWidth() - 56.0f) / 8.0f;
    const float mx = e.position.x;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (float) i * (tileW + 8.0f);
        if (mx >= x && mx < x + tileW)
        {
            selected = i;
            repaint();
            if (onSelect)
                onSelect (i);
            return;
        }
    }
}

void ModuleStrip::paint (juce::Graphics& g)
{
    const float h = (float) getHeight(), tileW = ((float) getWidth() - 56.0f) / 8.0f;
    g.setFont (oskel::font (13.0f, 1));
    for (int i = 0; i < 8; ++i)
    {
        const juce::Rectangle<float> tile ((float) i * (tileW + 8.0f), 0.0f, juce::jmax (tileW, 0.0f), h);
        g.setColour (juce::Colour (i == selected ? 0xff395986 : 0xff12386e));
        g.fillRoundedRectangle (tile, 9.0f);
        g.setColour (juce::Colours::white);
        g.drawText (moduleName (i), tile.reduced (12.0f, 0.0f), juce::Justification::centredLeft, true);
    }
}
} // namespace ui
