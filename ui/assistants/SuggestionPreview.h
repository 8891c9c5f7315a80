#pragma once

#include "engine/assist/Track.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The picture above the track assistant's lines: the track's smoothed spectrum as heard, the
    same spectrum with the suggested equaliser, and the role's target moved onto the track's
    level, over a logarithmic axis from 20 Hz to 20 kHz. Everything comes from the suggestion;
    nothing is read from the processor. */
namespace ui
{
/** The preview's curves in pixels, over the third-octave bands that lie within 20 Hz ... 20 kHz,
    in rising order. */
struct PreviewCurves
{
    juce::Rectangle<float> plot;  // 14 px in from the area, less room for the grid's labels
    float topDb = 0.0f;           // the level at the plot's top edge; the plot shows 60 dB below it
    std::vector<float> frequencies;
    std::vector<juce::Point<float>> spectrum, equalised, target; // target empty without one
};

/** The plot rectangle inside a preview area; never of negative size. */
juce::Rectangle<float> previewPlot (juce::Rectangle<float> area);

/** The level in dB that the suggestion's equaliser adds at f: the sum of the responses of its
    used bands, each designed by the engine at 48 kHz. */
double suggestedEqDb (const track::Suggestion& s, double f);

/** The three curves of a suggestion laid out in an area. */
PreviewCurves previewCurves (const track::Suggestion& s, juce::Rectangle<float> area);

/** Draws the preview into the area; without data, only the grid and a line of help. */
void drawSuggestionPreview (juce::Graphics& g, juce::Rectangle<float> area, const track::Suggestion& s, bool hasData);
} // namespace ui
