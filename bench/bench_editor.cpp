// The editor's cost to the host: the whole window painted once into an image at its design
// size, per module page, with the heap allocations one paint makes. Format 0 is RGB, as the
// backing image of an opaque window on Linux is; 1 is ARGB.

#include "bench/Allocations.h"
#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <benchmark/benchmark.h>

namespace
{
void paintEditor (benchmark::State& state)
{
    // The editor needs JUCE's GUI side, whichever main runs the benchmarks.
    juce::ScopedJuceInitialiser_GUI gui;
    VelkProcessor processor;
    processor.currentModule = (int) state.range (0);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VelkEditor*> (created.get());
    if (editor == nullptr)
    {
        state.SkipWithError ("no editor");
        return;
    }
    editor->tick();

    const auto format = state.range (1) == 0 ? juce::Image::RGB : juce::Image::ARGB;
    juce::Image image (format, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics warm (image); // fonts and glyph caches are filled once, as in a running host
        editor->paintEntireComponent (warm, true);
    }

    long paints = 0;
    const long before = benchalloc::count();
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
        ++paints;
    }
    state.counters["allocs/paint"] = (double) (benchalloc::count() - before) / (double) juce::jmax (paints, 1L);
}
} // namespace

BENCHMARK (paintEditor)
    ->Name ("editor/paint_1100x760")
    ->ArgNames ({ "page", "argb" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
