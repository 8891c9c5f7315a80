#include "ui/Analyzer.h"

namespace ui
{
AnalyzerData::AnalyzerData (VelkProcessor& processorToUse)
    : processor (processorToUse),
      inputWindow (4096, 0.0f),
      outputWindow (4096, 0.0f),
      fftData (8192, 0.0f),
      window (4096, 0.0f)
{
}

void AnalyzerData::compute (std::vector<float>&, std::vector<float>&) {}

void drawSpectrum (juce::Graphics&, const FreqMap&, const AnalyzerData&, bool, juce::Colour, juce::Colour) {}
} // namespace ui
