#pragma once

#include "ui/Drawing.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

class VelkProcessor;

namespace ui
{
/** The spectrum analyser's state: the newest samples of the input and output, and their smoothed
    spectra, owned by the editor and lent to every page. The editor timer fills the windows from
    the processor's rings and moves the spectra; the equaliser display draws them. A spectrum is
    off while its vector is empty and starts again from the floor when it is next computed.

    Everything here runs on the message thread; nothing allocates after construction. */
struct AnalyzerData
{
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder; // 4096 samples per analysis
    static constexpr int numBins = fftSize / 2;   // 2048 levels per spectrum
    static constexpr float floorDb = -200.0f;

    explicit AnalyzerData (VelkProcessor& processorToUse);

    /** Analyses the first 4096 samples of the window (Hann-windowed) and moves the spectrum one
        step towards the result: 70 % of the way up, at most 1.6 dB down. The levels are tilted by
        4.5 dB per octave around 1 kHz, so that a mix reads roughly flat. A spectrum that is not
        2048 values long starts from -200 dB in every bin. The window must hold 4096 samples. */
    void compute (std::vector<float>& sampleWindow, std::vector<float>& spectrum);

    /** The processor's rate, or 48 kHz before the host has given one. */
    double sampleRate() const;

    VelkProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    std::vector<float> inputWindow, outputWindow; // newest samples, oldest first
    std::vector<float> fftData;                   // the transform's work buffer, twice the size
    std::vector<float> window;                    // symmetric Hann, both ends 0
    std::vector<float> inputSpectrum, outputSpectrum;

private:
    /** The tilt of every bin, worked out again only when the sample rate changes. */
    void updateTilt (double rate);

    std::vector<float> tiltDb;
    double tiltRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (AnalyzerData)
};

/** The outline drawSpectrum draws: the screen y of the pixel columns x, x + 1, ... x + width
    (at most 65537 of them), from +6 dB at the top of the map to -90 dB at its bottom, where many
    bins share a column the loudest of them. Leaves ys empty and returns false when there is
    nothing to draw: an empty spectrum, or a map without width or height. ys keeps its storage. */
bool spectrumOutline (const FreqMap& map, const AnalyzerData& data, bool output, std::vector<float>& ys);

/** Adds to `area` the pixels (in the map's units) where the picture of the outline `after`
    can differ from that of `before`, both from spectrumOutline for this map: per stripe of
    `stripe` columns the rows from the highest to the lowest place either outline takes in a
    column where they differ, with the line's width and a pixel to spare. A spectrum that comes
    or goes changes the whole plot. */
void addSpectrumChanges (const FreqMap& map, const std::vector<float>& before, const std::vector<float>& after, int stripe,
                         juce::RectangleList<int>& area);

/** Blends the picture drawSpectrum draws for this outline straight into pixels, without a path:
    `pixels` hold the part `part` of a picture that has `scale` pixels per unit of the map.
    Each pixel column gets the area under the outline's mean height within it and the line along
    the outline's extent within it, at the coverage of each pixel, in the toolkit's own blend.
    Over pixels with alpha the coverage shrinks with their alpha. RGB and ARGB pixels. */
void blendSpectrum (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale,
                    const FreqMap& map, const std::vector<float>& outline, juce::Colour fill, juce::Colour line);

/** Draws the output spectrum (else the input spectrum) over the map as an area from the bottom
    up, faded towards the bottom, outlined by a line. +6 dB sits at the top, -90 dB at the bottom;
    where many bins share a pixel column the loudest of them is shown, so narrow peaks stay
    visible. Draws nothing for an empty spectrum or a map without width or height. */
void drawSpectrum (juce::Graphics& g, const FreqMap& map, const AnalyzerData& data, bool output,
                   juce::Colour fill, juce::Colour line);
} // namespace ui
