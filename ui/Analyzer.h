#pragma once

#include "ui/Drawing.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

class VelkProcessor;

namespace ui
{
/** The analyser's windows and smoothed spectra, owned by the editor and lent to every page.
    Stand-in: the windows and buffers have their sizes, the spectra stay empty. */
struct AnalyzerData
{
    explicit AnalyzerData (VelkProcessor& processorToUse);

    /** Moves the spectrum one step towards the analysis of the window (not yet). */
    void compute (std::vector<float>& sampleWindow, std::vector<float>& spectrum);

    VelkProcessor& processor;
    juce::dsp::FFT fft { 12 };
    std::vector<float> inputWindow, outputWindow, fftData, window, inputSpectrum, outputSpectrum;

    JUCE_DECLARE_NON_COPYABLE (AnalyzerData)
};

/** Draws a spectrum over a frequency map (not yet). */
void drawSpectrum (juce::Graphics& g, const FreqMap& map, const AnalyzerData& data, bool output,
                   juce::Colour fill, juce::Colour line);
} // namespace ui
