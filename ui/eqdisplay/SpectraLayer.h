#pragma once

#include "ui/Drawing.h"
#include "ui/Drawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui
{
struct AnalyzerData;

/** The analyser's input and output spectra behind the curves: their outlines over the plot, and
    what of them the window shows or has been asked to show. A spectrum moves on most ticks, but
    in each column only between where it was and where it is, so a tick repaints just the
    stripes and rows it moved through. */
class EqSpectra
{
public:
    static constexpr int stripe = 16; // columns per piece of a repaint where spectra moved

    /** Brings the outlines up to date with the analyser and the plot; nothing is worked out when
        neither changed since the last call. */
    void update (const FreqMap& map, const AnalyzerData& data);
    /** Adds where the outlines moved from those shown, and takes them as shown. */
    void takeAsShown (const FreqMap& map, juce::RectangleList<int>& area);
    /** A paint shows the outlines as they are now: where that is newer than the window was asked
        to show, the rest of the window is owed that change, which the next tick asks for. */
    void oweWhatIsNewer (const FreqMap& map);
    /** What the window is owed, emptied. */
    juce::RectangleList<int> takeOwed();

    /** Blends both spectra into the part `part` of a picture with `scale` pixels per unit. */
    void blendInto (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale,
                    const FreqMap& map) const;

    /** How many times the outlines were worked out since construction. */
    int outlineCount() const noexcept { return outlines; }

private:
    /** What the outlines are worked out from: both spectra and the plot. */
    struct Outlined
    {
        std::vector<float> input, output;
        FreqMap map;
    };
    std::vector<float> inputOutline, outputOutline;     // the spectra's columns
    Drawn<Outlined> outlined;
    std::vector<float> shownInput, shownOutput;         // what the window shows or was asked to
    juce::RectangleList<int> owedArea;
    int outlines = 0;
};
} // namespace ui
