/*
 * Works out the two spectrum outlines when their inputs change, and tracks which version the
 * window was last told to repaint. takeAsShown turns the difference between current and shown
 * outlines into repaint areas; oweWhatIsNewer puts the same difference into an area held until
 * takeOwed collects it. Blending draws the current outlines.
 */
#include "ui/eqdisplay/SpectraLayer.h"

#include "ui/Analyzer.h"
#include "ui/Theme.h"

namespace ui
{
void EqSpectra::update (const FreqMap& map, const AnalyzerData& data)
{
    if (! outlined.update ({ data.inputSpectrum, data.outputSpectrum, map }))
        return;
    ui::spectrumOutline (map, data, false, inputOutline);
    ui::spectrumOutline (map, data, true, outputOutline);
    ++outlines;
}

void EqSpectra::takeAsShown (const FreqMap& map, juce::RectangleList<int>& area)
{
    // Both areas must be added before the copies below, which erase the difference they are found
    // from.
    ui::addSpectrumChanges (map, shownInput, inputOutline, stripe, area);
    ui::addSpectrumChanges (map, shownOutput, outputOutline, stripe, area);
    shownInput = inputOutline;
    shownOutput = outputOutline;
}

void EqSpectra::oweWhatIsNewer (const FreqMap& map)
{
    if (inputOutline != shownInput || outputOutline != shownOutput)
        takeAsShown (map, owedArea);
}

juce::RectangleList<int> EqSpectra::takeOwed()
{
    // Swapping with an empty list hands out the area and clears it in one step.
    juce::RectangleList<int> area;
    area.swapWith (owedArea);
    return area;
}

void EqSpectra::blendInto (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale,
                           const FreqMap& map) const
{
    ui::blendSpectrum (pixels, part, scale, map, inputOutline, oskel::cardText.withAlpha ((juce::uint8) 0x30),
                       oskel::cardText.withAlpha ((juce::uint8) 0x40));
    ui::blendSpectrum (pixels, part, scale, map, outputOutline, oskel::softBlue.withAlpha ((juce::uint8) 0x52),
                       oskel::headingText.withAlpha ((juce::uint8) 0x8c));
}
} // namespace ui
