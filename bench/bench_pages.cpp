// A module page repainted while audio runs, with the editor's look: `part:0` the whole page
// (graph, card, knobs, its own controls) at its size in the editor, as when it is shown or the
// window is resized; `part:1` its graph alone, which is what the editor's 30 Hz timer repaints.
// `knob:1` turns the graph's main knob between two values before every paint, as while the
// user drags it (the curves are built anew then); `knob:0` is a running page whose knobs stand
// still (its curves come from the cache).

#include "engine/Params.h"
#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The parameter each page's graph is drawn from, by page.
const char* const graphParameter[] = { pid::gateThresh, nullptr, pid::compThresh, pid::transAttack, pid::satDrive, pid::unmaskLow, pid::pan };

void paintPage (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const int page = (int) state.range (0);
    const bool turning = state.range (1) != 0;
    const bool graphOnly = state.range (2) != 0;

    VelkProcessor processor, target;
    processor.prepareToPlay (48000.0, 512);
    target.prepareToPlay (48000.0, 512);
    for (const char* on : { "gate_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        processor.setParam (on, 1.0f);
    processor.setParam ("trans_attack", 50.0f);
    processor.setUnmaskTarget (target.getInstanceId());

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VelkEditor*> (created.get());
    if (editor == nullptr)
    {
        state.SkipWithError ("no editor");
        return;
    }
    editor->selectModule (page);

    // Audio through both instances, so that every meter and the Unmask bands are live.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (3);
    double phase = 0.0;
    for (int b = 0; b < 60; ++b)
    {
        for (auto* p : { &target, &processor })
        {
            for (int i = 0; i < 512; ++i)
            {
                const float tone = 0.3f * (float) std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
                buffer.setSample (0, i, tone + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
                buffer.setSample (1, i, tone + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            }
            p->processBlock (buffer, midi);
        }
        editor->tick();
    }

    auto& panel = editor->getPanel (page);
    juce::Component& painted = graphOnly ? static_cast<juce::Component&> (dynamic_cast<KnobPanel&> (panel).graph) : panel;
    // Scaled as the editor is at another width than its design size: the page at its place in
    // the editor (16, 170), which at most scales lies between device pixels.
    const float scale = (float) state.range (3) / 100.0f;
    const auto transform = juce::AffineTransform::translation (16.0f, 170.0f)
                               .scaled (scale)
                               .translated (-std::floor (16.0f * scale), -std::floor (170.0f * scale));
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) painted.getWidth() * scale) + 1,
                       juce::roundToInt ((float) painted.getHeight() * scale) + 1, true);
    {
        juce::Graphics warm (image); // fonts and glyph caches filled once, as in a running host
        warm.addTransform (transform);
        painted.paintEntireComponent (warm, true);
    }

    // Set as a host's automation sets it, without the notifications a drag would queue.
    auto* knob = processor.parameters.getParameter (graphParameter[page]);
    const float values[] = { 0.3f, 0.6f };
    long paints = 0;
    for (auto _ : state)
    {
        if (turning)
        {
            knob->setValue (values[paints & 1]);
            panel.refresh();
        }
        juce::Graphics g (image);
        g.addTransform (transform);
        painted.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
        ++paints;
    }
}
} // namespace

BENCHMARK (paintPage)
    ->Name ("pages/paint_856x574")
    ->ArgNames ({ "page", "knob", "part", "scale%" })
    ->ArgsProduct ({ { 0, 2, 3, 4, 5, 6 }, { 0, 1 }, { 0, 1 }, { 100, 80 } })
    ->Unit (benchmark::kMicrosecond);
