// The equaliser page repainted as its 30 Hz timer repaints it: eight bands in use, both spectra
// shown, the whole page (display, band card, knob card) painted into an opaque image per frame,
// at the editor's design scale and at twice it. "change" says what moves between frames:
// 0 nothing, 1 one dynamic band's momentary gain (its live curve is evaluated anew each frame),
// 2 every band's gain (every curve evaluated anew, as if nothing were kept between frames).
// The curves alone are measured apart.

#include "engine/VelkProcessor.h"
#include "ui/Analyzer.h"
#include "ui/EqPanel.h"
#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void setBand (VelkProcessor& p, int b, int type, float freq, float gain, float q, int slope = 3, float range = 0.0f)
{
    p.setParam (VelkProcessor::bandId (b, "type"), (float) type);
    p.setParam (VelkProcessor::bandId (b, "freq"), freq);
    p.setParam (VelkProcessor::bandId (b, "gain"), gain);
    p.setParam (VelkProcessor::bandId (b, "q"), q);
    p.setParam (VelkProcessor::bandId (b, "slope"), (float) slope);
    p.setParam (VelkProcessor::bandId (b, "range"), range);
    p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
}

/** A spectrum shaped like a mix: falling towards the top, a few peaks, some ripple. */
void fillSpectrum (std::vector<float>& s, float offset)
{
    s.resize (2048);
    for (size_t k = 0; k < s.size(); ++k)
    {
        const float octave = std::log2 ((float) (k + 1) * 48000.0f / 4096.0f / 1000.0f);
        s[k] = offset - 30.0f - 3.0f * octave + 6.0f * std::sin ((float) k * 0.37f) + ((k % 97) == 0 ? 12.0f : 0.0f);
    }
}

void repaintEqPage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int change = (int) state.range (0);
    const float scale = (float) state.range (1);

    VelkProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    setBand (processor, 0, 3, 35.0f, 0.0f, 0.707f, 3);
    setBand (processor, 1, 1, 120.0f, 3.0f, 0.707f);
    setBand (processor, 2, 0, 300.0f, -4.0f, 1.4f);
    setBand (processor, 3, 0, 1200.0f, 2.0f, 0.9f, 3, -6.0f);
    setBand (processor, 4, 5, 3500.0f, 0.0f, 6.0f);
    setBand (processor, 5, 6, 6000.0f, 0.0f, 0.5f);
    setBand (processor, 6, 2, 10000.0f, 2.5f, 0.707f);
    setBand (processor, 7, 4, 18000.0f, 0.0f, 0.707f, 5);

    OskelLookAndFeel lookAndFeel;
    ui::AnalyzerData analyzer (processor);
    fillSpectrum (analyzer.inputSpectrum, 0.0f);
    fillSpectrum (analyzer.outputSpectrum, -3.0f);

    EqPanel panel (processor, analyzer);
    panel.setLookAndFeel (&lookAndFeel);
    panel.setSize (856, 574);
    panel.display.selected = 3;
    panel.display.onSelect (3);
    panel.refresh();

    juce::Image image (juce::Image::RGB, juce::roundToInt (856.0f * scale), juce::roundToInt (574.0f * scale), true);
    auto paint = [&]
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, true);
    };
    paint(); // fonts and glyph caches filled once, as in a running host

    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        if (change == 1)
            processor.meters.eqBandDynDb[3].store (-3.0f + 0.01f * (float) (frame % 100));
        else if (change == 2)
            for (int b = 0; b < kEqBands; ++b)
                *processor.params().bands[b].gain = 0.5f * (float) (frame % 7) + (float) b * 0.1f;
        panel.refresh();
        paint();
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
    panel.setLookAndFeel (nullptr);
}

/** The curves alone, as a frame brings them up to date: with nothing changed (kept from the last
    frame), or with every band's gain changed (all eight curves and the dynamic band's static
    curve evaluated again, as every frame would without keeping them). */
void updateCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const bool changing = state.range (0) != 0;
    VelkProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    for (int b = 0; b < kEqBands; ++b)
        setBand (processor, b, b == 0 ? 3 : 0, 40.0f * std::pow (2.0f, (float) b), 2.0f, 1.0f, 3, b == 3 ? -6.0f : 0.0f);
    processor.meters.eqBandDynDb[3].store (-2.0f);
    ui::AnalyzerData analyzer (processor);
    EqDisplay display (processor, analyzer);
    display.setSize (856, 340);
    display.updateCurves();

    int frame = 0;
    for (auto _ : state)
    {
        if (changing)
        {
            ++frame;
            for (int b = 0; b < kEqBands; ++b)
                *processor.params().bands[b].gain = 0.5f * (float) (frame % 7) + (float) b * 0.1f;
        }
        benchmark::DoNotOptimize (display.updateCurves().liveSum.data());
    }
}
} // namespace

BENCHMARK (updateCurves)->Name ("eq_page/curves_407_columns")->ArgName ("all_changed")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

BENCHMARK (repaintEqPage)
    ->Name ("eq_page/repaint_8_bands_2_spectra")
    ->ArgNames ({ "change", "scale" })
    ->ArgsProduct ({ { 0, 1, 2 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);
