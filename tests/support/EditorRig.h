#pragma once

// A processor with its editor open as a host has them, audio fed through processBlock between the
// editor's timer ticks, driven by hand: the one rig of the tests that need the two together.

#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "ui/VelkEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <memory>

namespace rig
{
/** One block of the given samples on both channels through the processor. */
inline void process (VelkProcessor& p, const std::function<float (int)>& sample, int numSamples = kBlock)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (i));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline juce::AudioProcessorParameter& parameter (VelkProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    jassert (param != nullptr);
    return *param;
}

/** A prepared processor (on the host's track, when it is named) and the editor it makes. The
    editor's timer does not run by itself here: tick() does what one callback does, and play()
    feeds audio with ticks between the blocks as a host's audio and message threads would. */
struct EditorRig
{
    explicit EditorRig (const juce::AudioProcessor::TrackProperties& track = {},
                        const std::function<void (VelkProcessor&)>& beforeTheEditorOpens = nullptr)
    {
        prepare (processor);
        if (track.name.isNotEmpty())
            processor.updateTrackProperties (track);
        if (beforeTheEditorOpens)
            beforeTheEditorOpens (processor);
        created.reset (processor.createEditorIfNeeded());
    }

    /** A rig whose processor holds what `beforeTheEditorOpens` sets when its editor opens. */
    explicit EditorRig (const std::function<void (VelkProcessor&)>& beforeTheEditorOpens)
        : EditorRig ({}, beforeTheEditorOpens)
    {
    }

    VelkEditor& editor() { return dynamic_cast<VelkEditor&> (*created); }

    /** The editor's timer, n times; each tick followed by `afterTick`, where a case sets one. */
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            editor().tick();
            if (afterTick)
                afterTick();
        }
    }

    /** Plays `sample` (by its index since the rig was made, the same on both channels) for this
        long in blocks, with a tick after every `blocksPerTick` blocks (3: about every 32 ms). */
    void play (const std::function<float (juce::int64)>& sample, double seconds, int blocksPerTick = 3)
    {
        playBlocks (sample, (int) std::ceil (seconds * kRate / kBlock), blocksPerTick);
    }

    void playBlocks (const std::function<float (juce::int64)>& sample, int blocks, int blocksPerTick = 3)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const float s = sample (position + i);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            position += kBlock;
            processor.processBlock (buffer, midi);
            if (b % blocksPerTick == blocksPerTick - 1)
                tick();
        }
    }

    VelkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created;
    std::function<void()> afterTick;
    juce::int64 position = 0;
};
} // namespace rig
