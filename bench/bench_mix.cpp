// The mix page's cost with many instances in the process: it polls every instance from the
// editor's timer (rows and status at 5 Hz, the stage at 15 Hz, everything at 30 Hz while the mix
// assistant listens), so one refresh and one repaint must stay far below a frame.
// Argument: the number of instances, the page's own one included. Every instance heard a tone
// of its own level, so each row and blob has a measurement and a proposal.

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"
#include "ui/assistants/MixPanel.h"
#include "ui/assistants/MixPanelRows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
struct MixScene
{
    explicit MixScene (int instances)
    {
        for (int i = 0; i < instances; ++i)
        {
            auto p = std::make_unique<VelkProcessor>();
            p->prepareToPlay (48000.0, 512);
            const auto role = mix::roleName (1 + i % 19);
            p->updateTrackProperties ({ role + " " + juce::String (i + 1), juce::Colour::fromHSV ((float) i / (float) instances, 0.6f, 0.9f, 1.0f) });
            p->setParam ("pan", (float) ((i * 37) % 201 - 100));
            p->setParam ("width", (float) ((i * 53) % 201));
            p->setParam ("out_gain", (float) (i % 13) - 6.0f);
            processors.push_back (std::move (p));
        }

        auto& registry = mix::Registry::get();
        registry.startListening();
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 120; ++b) // 1.3 s
            for (size_t i = 0; i < processors.size(); ++i)
            {
                const float amplitude = 0.02f + 0.3f * (float) ((i * 7) % 10) / 10.0f;
                for (int k = 0; k < 512; ++k)
                {
                    const float v = amplitude * (float) std::sin (0.1309 * (double) (b * 512 + k));
                    buffer.setSample (0, k, v);
                    buffer.setSample (1, k, v);
                }
                processors[i]->processBlock (buffer, midi);
            }
        registry.stopListening();

        editor = std::make_unique<VelkEditor> (*processors.front());
        editor->selectModule (modules::mix);
        panel = dynamic_cast<MixPanel*> (&editor->getPanel (modules::mix));
        for (int i = 0; i < 6; ++i)
            editor->tick();
    }

    ~MixScene()
    {
        editor.reset();
        processors.clear();
    }

    std::vector<std::unique_ptr<VelkProcessor>> processors;
    std::unique_ptr<VelkEditor> editor;
    MixPanel* panel = nullptr;
};

/** One refresh that updates every row and the status line, as the timer's every sixth tick does. */
void listRowsRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MixScene scene ((int) state.range (0));
    for (auto _ : state)
    {
        scene.panel->tick = 5;
        scene.panel->refresh();
        benchmark::DoNotOptimize (scene.panel->rowList->rows.back()->proposalText.length());
    }
}

/** The rows made anew, as when an instance comes or goes. */
void listRebuild (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MixScene scene ((int) state.range (0));
    for (auto _ : state)
    {
        scene.panel->shown.clear();
        scene.panel->rebuildRows();
        benchmark::DoNotOptimize (scene.panel->rowList->rows.size());
    }
}

void paintPanel (benchmark::State& state, bool onStage)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MixScene scene ((int) state.range (0));
    scene.panel->showStage (onStage);
    scene.panel->refresh();
    juce::Image image (juce::Image::RGB, scene.panel->getWidth(), scene.panel->getHeight(), true);
    {
        juce::Graphics warm (image);
        scene.panel->paintEntireComponent (warm, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        scene.panel->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

void listPaint (benchmark::State& state) { paintPanel (state, false); }

/** The blobs gathered from every instance, as on every second tick while the stage is shown. */
void stageRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MixScene scene ((int) state.range (0));
    scene.panel->showStage (true);
    for (auto _ : state)
    {
        scene.panel->stage.refresh();
        benchmark::DoNotOptimize (scene.panel->stage.blobs.size());
    }
}

/** The stage alone painted into an image of its size. */
void stagePaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MixScene scene ((int) state.range (0));
    scene.panel->showStage (true);
    auto& stage = scene.panel->stage;
    stage.hover = 0;
    juce::Image image (juce::Image::RGB, stage.getWidth(), stage.getHeight(), true);
    {
        juce::Graphics warm (image);
        stage.paintEntireComponent (warm, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        stage.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

/** The whole page with the stage shown: header card, status line and stage. */
void stagePagePaint (benchmark::State& state) { paintPanel (state, true); }
} // namespace

BENCHMARK (listRowsRefresh)->Name ("mix/list_rows_refresh")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (listRebuild)->Name ("mix/list_rebuild")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (listPaint)->Name ("mix/list_page_paint")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (stageRefresh)->Name ("mix/stage_refresh")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (stagePaint)->Name ("mix/stage_paint")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
BENCHMARK (stagePagePaint)->Name ("mix/stage_page_paint")->ArgName ("instances")->Arg (8)->Arg (64)->Unit (benchmark::kMicrosecond);
