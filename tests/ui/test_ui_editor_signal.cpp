// The editor with signal running: a few ticks after noise through processBlock, the strip shows
// its statuses, the meters their bars (a red mark when driven over full scale) and the spectra
// rise with the tilt. The render tool draws the same scenes as pictures.

#include "tests/support/EditorRig.h"
#include "tests/support/Pixels.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

namespace
{
/** Noise with a drum-like pulse, three blocks (about a thirtieth of a second) before each tick. */
void runWithSignal (rig::EditorRig& r, int ticks)
{
    juce::Random random (11);
    int t = 0;
    for (int tick = 0; tick < ticks; ++tick)
    {
        for (int b = 0; b < 3; ++b, t += 512)
            rig::process (r.processor, [&] (int i)
            {
                const float envelope = std::exp (-(float) ((t + i) % 12000) / 2500.0f);
                return (0.05f + 0.6f * envelope) * (random.nextFloat() * 2.0f - 1.0f);
            });
        r.tick();
    }
}
} // namespace

TEST (EditorWithSignal, StripMetersAndSpectra)
{
    juce::AudioProcessor::TrackProperties track;
    track.name = "Snare Top";
    track.colour = juce::Colour (0xffe0533d);
    rig::EditorRig r (track);
    VelkProcessor target;
    auto& p = r.processor;
    for (const char* id : { "gate_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        p.setParam (id, 1.0f);
    p.setParam ("gate_thresh", -30.0f);
    p.setParam ("comp_thresh", -24.0f);
    p.setParam ("sat_drive", 12.5f);
    p.setParam ("out_gain", -1.5f);
    p.setParam (VelkProcessor::bandId (0, "used"), 1.0f);
    p.setParam (VelkProcessor::bandId (1, "used"), 1.0f);
    p.setParam ("analyzer", (float) analyzerMode::both);

    auto& editor = r.editor();
    runWithSignal (r, 12);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());

    // Both meters show a bar well above the floor (the panel sits at 880, 170).
    auto& meters = editor.getMeters();
    EXPECT_GT (meters.levelIn, 0.05f);
    EXPECT_GT (meters.levelOut, 0.01f);
    EXPECT_GT (meters.lufs, -69.9f);
    const int barBottom = 170 + 420 - 4;
    for (int x : { 880 + 57 + 15, 880 + 117 + 15 })
        EXPECT_FALSE (pixels::nearWithAlpha (image.getPixelAt (x, barBottom), juce::Colour (0xff061430), 20)) << x;

    // The strip's statuses, as the timer compared them.
    EXPECT_TRUE (editor.getStrip().shownStatus.shown().line().contains ("|1+12.5 dB|"));
    EXPECT_TRUE (editor.getStrip().shownStatus.shown().line().contains ("kein Ziel"));
    EXPECT_TRUE (editor.getStrip().shownStatus.shown().line().contains ("2 Spuren"));

    // The spectra as the equaliser page draws them, over its display.
    juce::Image spectra (juce::Image::ARGB, 856, 360, true);
    {
        juce::Graphics g (spectra);
        ui::displayBackground (g, { 0.0f, 0.0f, 856.0f, 360.0f });
        const ui::FreqMap map { 14.0f, 14.0f, 828.0f, 314.0f, 20.0, 20000.0 };
        ui::drawFreqGrid (g, map);
        ui::drawSpectrum (g, map, editor.getAnalyzerData(), false, juce::Colour (0x40a9bbd6), juce::Colour (0x90a9bbd6));
        ui::drawSpectrum (g, map, editor.getAnalyzerData(), true, juce::Colour (0x502aa7ff), juce::Colour (0xff2aa7ff));
    }
    // White-ish noise with the tilt rises towards the highs: the line sits higher at 10 kHz than at 100 Hz.
    auto lineRow = [&spectra] (int x)
    {
        for (int y = 14; y < 328; ++y)
            if (spectra.getPixelAt (x, y).getBlue() > 200 && spectra.getPixelAt (x, y).getRed() < 120)
                return y;
        return 360;
    };
    const ui::FreqMap map { 14.0f, 14.0f, 828.0f, 314.0f, 20.0, 20000.0 };
    EXPECT_LT (lineRow ((int) map.xOf (10000.0)), lineRow ((int) map.xOf (100.0)));

    // Hot: the input driven over full scale, the gate switched off.
    p.setParam ("in_gain", 12.0f);
    p.setParam ("gate_on", 0.0f);
    runWithSignal (r, 8);
    const auto hot = editor.createComponentSnapshot (editor.getLocalBounds());
    ASSERT_GT (meters.peakIn, 1.0f);
    const int markRow = 170 + (int) std::round (meters.levelY (meters.peakIn)) - 1;
    EXPECT_TRUE (pixels::nearWithAlpha (hot.getPixelAt (880 + 57 + 15, markRow), juce::Colour (0xffff4a3a), 12));
    EXPECT_TRUE (editor.getStrip().shownStatus.shown().line().startsWith ("0|"));
}
