// The editor's message-thread cost: one tick of its 30 Hz timer (with both spectra, the
// analyser off for comparison) and the frame that tick makes the toolkit paint. Everything runs
// on the benchmark's one thread; the audio thread's share (the rings) is fed between ticks,
// outside the timing.
//
// Counters: "allocs" is heap allocations per iteration.

#include "bench/Allocations.h"
#include "engine/VelkProcessor.h"
#include "ui/Analyzer.h"
#include "ui/EqDisplay.h"
#include "ui/VelkEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int kSamplesPerTick = 1600; // 48 kHz / 30 Hz

/** A prepared processor with its editor open on the equaliser page, the analyser in a mode,
    and a second of noise behind it. */
struct OpenEditor
{
    explicit OpenEditor (int analyserMode, float scale = 1.0f)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.setParam ("analyzer", (float) analyserMode);
        processor.setParam ("comp_on", 1.0f);
        base.reset (processor.createEditorIfNeeded());
        editor().setSize (juce::roundToInt (1100 * scale), juce::roundToInt (760 * scale));
        editor().selectModule (modules::eq);

        juce::Random random (3);
        noise.resize ((size_t) kSamplesPerTick * 30);
        for (auto& s : noise)
            s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
        for (int t = 0; t < 30; ++t)
        {
            feed();
            editor().tick();
        }
    }

    VelkEditor& editor() { return dynamic_cast<VelkEditor&> (*base); }

    /** What the audio thread leaves in the rings and the peak holds between two ticks. */
    void feed()
    {
        const float* block = noise.data() + (size_t) (position++ % 30) * kSamplesPerTick;
        processor.inputScope.push (block, block, kSamplesPerTick);
        processor.outputScope.push (block, block, kSamplesPerTick);
        processor.meters.inPeakHold.store (-6.0f - (float) (position % 7));
        processor.meters.outPeakHold.store (-9.0f - (float) (position % 5));
    }

    VelkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base;
    std::vector<float> noise;
    int position = 0;
};

void tick (benchmark::State& state, int analyserMode)
{
    OpenEditor open (analyserMode);
    long allocs = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        open.feed();
        state.ResumeTiming();
        const long before = benchalloc::count();
        open.editor().tick();
        allocs += benchalloc::count() - before;
    }
    state.counters["allocs"] = benchmark::Counter ((double) allocs, benchmark::Counter::kAvgIterations);
}

/** Takes what a component asks to repaint, as the window would, and paints it as it is. */
struct RepaintCapture : juce::CachedComponentImage
{
    explicit RepaintCapture (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { return areas.add (component.getLocalBounds()), true; }
    bool invalidate (const juce::Rectangle<int>& area) override { return areas.add (area), true; }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** What the toolkit paints after a tick into the window's backing image (ARGB on Linux), with
    everything under it: what the meter panel asks for in the tick, what the equaliser page's
    display asks for on its own timer (where the spectra moved), and the strip when a status
    changed. */
struct Frame
{
    Frame (OpenEditor& o, float scale)
        : open (o), image (juce::Image::ARGB, juce::roundToInt (1100 * scale), juce::roundToInt (760 * scale), true)
    {
        auto& panel = open.editor().getMeters();
        capture = new RepaintCapture (panel);
        panel.setCachedComponentImage (capture); // the panel owns it
        eqDisplay = find<EqDisplay> (open.editor());
        // The whole window once, as when it opens.
        juce::Graphics g (image);
        open.editor().paintEntireComponent (g, true);
        if (eqDisplay != nullptr)
            eqDisplay->areaToRepaint();
        capture->areas.clear();
    }

    template <typename Type>
    static Type* find (juce::Component& c)
    {
        if (auto* found = dynamic_cast<Type*> (&c))
            return found;
        for (auto* child : c.getChildren())
            if (auto* found = find<Type> (*child))
                return found;
        return nullptr;
    }

    enum Parts { meters = 1, display = 2, strip = 4, wholeDisplay = 8 };

    void paint (int parts)
    {
        auto& editor = open.editor();
        auto& panel = editor.getMeters();
        juce::RectangleList<int> dirty;
        auto add = [&] (juce::Component& from, juce::Rectangle<int> r)
        { dirty.add (editor.getLocalArea (&from, r.toFloat()).getSmallestIntegerContainer()); };
        if ((parts & meters) != 0)
            for (auto r : capture->areas)
                add (panel, r);
        capture->areas.clear();
        if ((parts & display) != 0 && eqDisplay != nullptr)
            for (auto r : eqDisplay->areaToRepaint())
                add (*eqDisplay, r);
        if ((parts & wholeDisplay) != 0 && eqDisplay != nullptr)
            add (*eqDisplay, eqDisplay->getLocalBounds());
        if ((parts & strip) != 0)
            dirty.add ((juce::Rectangle<float> (16.0f, 110.0f, 1068.0f, 50.0f) * ((float) editor.getWidth() / 1100.0f))
                           .getSmallestIntegerContainer());
        if (dirty.isEmpty())
            return;
        for (auto r : dirty)
            image.clear (r);
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        editor.paintEntireComponent (g, true);
    }

    OpenEditor& open;
    juce::Image image;
    RepaintCapture* capture = nullptr;
    EqDisplay* eqDisplay = nullptr;
};

void frame (benchmark::State& state, float scale, int parts, int analyserMode)
{
    OpenEditor open (analyserMode, scale);
    Frame f (open, scale);
    for (auto _ : state)
    {
        state.PauseTiming();
        open.feed();
        open.editor().tick();
        state.ResumeTiming();
        f.paint (parts);
    }
}

/** Tick and frame together, as the message thread spends them 30 times a second. */
void tickAndFrame (benchmark::State& state, float scale)
{
    OpenEditor open (3, scale);
    Frame f (open, scale);
    for (auto _ : state)
    {
        state.PauseTiming();
        open.feed();
        state.ResumeTiming();
        open.editor().tick();
        f.paint (Frame::meters | Frame::display);
    }
    // The share of one core at 30 ticks a second: 30 x the seconds per iteration.
    state.counters["core_share"] = benchmark::Counter ((double) state.iterations() / 30.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void computeOneSpectrum (benchmark::State& state)
{
    OpenEditor open (0);
    auto& data = open.editor().getAnalyzerData();
    long allocs = 0;
    for (auto _ : state)
    {
        const long before = benchalloc::count();
        data.compute (data.outputWindow, data.outputSpectrum);
        allocs += benchalloc::count() - before;
        benchmark::DoNotOptimize (data.outputSpectrum.data());
    }
    state.counters["allocs"] = benchmark::Counter ((double) allocs, benchmark::Counter::kAvgIterations);
}

/** One spectrum, fill and line, over the equaliser display's plot area. */
void drawOneSpectrum (benchmark::State& state)
{
    OpenEditor open (3);
    juce::Image image (juce::Image::ARGB, 856, 360, true);
    const ui::FreqMap map { 14.0f, 14.0f, 828.0f, 314.0f, 20.0, 20000.0 };
    for (auto _ : state)
    {
        juce::Graphics g (image);
        ui::drawSpectrum (g, map, open.editor().getAnalyzerData(), true, juce::Colour (0x502aa7ff), juce::Colour (0xff2aa7ff));
    }
}

void wholeEditor (benchmark::State& state)
{
    OpenEditor open (3);
    juce::Image image (juce::Image::ARGB, 1100, 760, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor().paintEntireComponent (g, true);
    }
}
/** With repetitions, the fastest one: on a shared machine the closest to the code's own cost. */
double fastest (const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element (v.begin(), v.end()); }
} // namespace

BENCHMARK_CAPTURE (tick, both_spectra, analyzerMode::both)->Name ("editor/tick/both_spectra")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (tick, analyser_off, analyzerMode::off)->Name ("editor/tick/analyser_off")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK (computeOneSpectrum)->Name ("editor/analyser/compute_one_spectrum")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK (drawOneSpectrum)->Name ("editor/analyser/draw_one_spectrum_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (frame, meters_x1, 1.0f, Frame::meters, analyzerMode::both)->Name ("editor/frame/meter_readings_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (frame, strip_x1, 1.0f, Frame::strip, analyzerMode::both)->Name ("editor/frame/strip_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (frame, display_x1, 1.0f, Frame::wholeDisplay, analyzerMode::off)->Name ("editor/frame/page_display_without_spectra_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (frame, eq_x1, 1.0f, Frame::meters | Frame::display, analyzerMode::both)->Name ("editor/frame/eq_page_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (frame, eq_x2, 2.0f, Frame::meters | Frame::display, analyzerMode::both)->Name ("editor/frame/eq_page_x2")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (tickAndFrame, x1, 1.0f)->Name ("editor/tick_and_frame/eq_page_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK_CAPTURE (tickAndFrame, x2, 2.0f)->Name ("editor/tick_and_frame/eq_page_x2")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK (wholeEditor)->Name ("editor/whole_editor_paint_x1")->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
