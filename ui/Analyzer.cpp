#include "ui/Analyzer.h"

#include "engine/VelkProcessor.h"
#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace ui
{
AnalyzerData::AnalyzerData (VelkProcessor& processorToUse)
    : processor (processorToUse),
      inputWindow ((size_t) fftSize, 0.0f),
      outputWindow ((size_t) fftSize, 0.0f),
      fftData ((size_t) fftSize * 2, 0.0f),
      window ((size_t) fftSize, 0.0f),
      tiltDb ((size_t) numBins, 0.0f)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos (twoPi * (float) n / (float) (fftSize - 1));

    // A spectrum is switched off by emptying it; its storage stays, so switching it on again
    // allocates nothing.
    inputSpectrum.reserve ((size_t) numBins);
    outputSpectrum.reserve ((size_t) numBins);
}

double AnalyzerData::sampleRate() const
{
    const double sr = processor.getSampleRate();
    return sr > 0.0 ? sr : 48000.0;
}

void AnalyzerData::updateTilt (double rate)
{
    if (rate == tiltRate)
        return;
    tiltRate = rate;
    // 0 dB at 1 kHz, 4.5 dB per octave: bin k lies at k x rate / 4096.
    const double binWidth = rate / (double) fftSize;
    for (int k = 1; k < numBins; ++k)
        tiltDb[(size_t) k] = (float) (4.5 * std::log2 ((double) k * binWidth / 1000.0));
}

void AnalyzerData::compute (std::vector<float>& sampleWindow, std::vector<float>& spectrum)
{
    jassert (sampleWindow.size() >= (size_t) fftSize);
    if (spectrum.size() != (size_t) numBins)
        spectrum.assign ((size_t) numBins, floorDb);

    std::fill (fftData.begin(), fftData.end(), 0.0f);
    const size_t available = std::min (sampleWindow.size(), (size_t) fftSize);
    for (size_t i = 0; i < available; ++i)
        fftData[i] = sampleWindow[i] * window[i];

    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    updateTilt (sampleRate());

    // A full-scale sine centred on a bin reads 4096 x 0.5 (Hann) / 2 (one side) = 1024 there.
    // 20 log10 (m) as 20 log10 (2) x log2 (m), with a log2 that needs no library call.
    constexpr double dbPerOctave = 6.0205999132796239; // 20 log10 (2)
    const double floorMagnitude = 1.0e-10;              // -200 dB
    for (int k = 1; k < numBins; ++k)
    {
        const double m = (double) (fftData[(size_t) k] / 1024.0f);
        const float level = m > floorMagnitude ? (float) (dbPerOctave * fastmath::log2ToFloat (m)) : floorDb;
        const float target = level + tiltDb[(size_t) k];

        float& v = spectrum[(size_t) k];
        v = target > v ? v + 0.7f * (target - v) : std::max (v - 1.6f, target);
    }
}

void drawSpectrum (juce::Graphics& g, const FreqMap& map, const AnalyzerData& data, bool output,
                   juce::Colour fill, juce::Colour line)
{
    const auto& s = output ? data.outputSpectrum : data.inputSpectrum;
    const int n = (int) s.size();
    // Interpolation reads two neighbours above the DC bin.
    if (n < 3)
        return;
    // A collapsed page has no width: every column would be 0 / 0 and its bin index undefined.
    if (! (map.width > 0.0f && map.height > 0.0f && std::isfinite (map.x + map.y + map.width + map.height)))
        return;
    // Columns x, x + 1, ... up to x + width, counted as integers so the walk always ends.
    const int lastColumn = (int) std::min (map.width, 65536.0f);

    const double sr = data.sampleRate();
    const double nyquist = sr * 0.5;
    const double binWidth = sr / (double) AnalyzerData::fftSize;
    const int cmax = n - 2;
    const float bottom = map.y + map.height;

    auto levelBetween = [&] (double f0, double f1)
    {
        if (f0 > nyquist)
            return AnalyzerData::floorDb;

        const double b0 = f0 / binWidth, b1 = f1 / binWidth;
        if (b1 - b0 < 1.0)
        {
            const double c = juce::jlimit (1.0, (double) cmax, (b0 + b1) * 0.5);
            const int i = (int) c;
            const auto q = (float) (c - (double) i);
            return (1.0f - q) * s[(size_t) i] + q * s[(size_t) i + 1];
        }

        // Many bins share the column: the loudest of them, so a narrow peak does not vanish.
        const int lo = std::max ((int) b0, 1);
        const int hi = (int) std::min (b1, (double) cmax);
        float level = AnalyzerData::floorDb;
        for (int i = lo; i <= hi; ++i)
            level = std::max (level, s[(size_t) i]);
        return level;
    };

    juce::Path path;
    path.preallocateSpace (3 * (lastColumn + 4));
    path.startNewSubPath (map.x, bottom);
    double f0 = map.freqAt (map.x);
    for (int column = 0; column <= lastColumn; ++column)
    {
        const float px = map.x + (float) column;
        const double f1 = map.freqAt (px + 1.0f); // a column's right edge is the next one's left
        const float level = levelBetween (f0, f1);
        f0 = f1;
        const float sy = juce::jlimit (map.y, bottom, map.y + (6.0f - level) / 96.0f * map.height);
        path.lineTo (px, sy);
    }
    path.lineTo (map.x + map.width, bottom);
    path.closeSubPath();

    g.setGradientFill (juce::ColourGradient (fill, 0.0f, map.y, fill.withAlpha ((juce::uint8) 0x05), 0.0f, bottom, false));
    g.fillPath (path);
    g.setColour (line);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace ui
