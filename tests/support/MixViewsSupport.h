#pragma once

// Several real instances in one process, each with its own editor on the mix page, fed with
// music-like signals through processBlock as a host would.

#include "engine/VelkProcessor.h"
#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"
#include "tests/support/Signals.h"
#include "tests/support/SharedChoices.h"
#include "ui/VelkEditor.h"
#include "ui/assistants/MixPanel.h"
#include "ui/assistants/MixPanelRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace mixtest
{
using params::raw;
using params::snapshot;

/** One instance, its source and, where a case needs one, its editor on the mix page. */
struct Track
{
    std::unique_ptr<VelkProcessor> proc;
    std::unique_ptr<VelkEditor> editor;
    Source source;

    Track (const char* hostName, Sound sound, float amplitude, juce::uint32 colour = 0)
        : proc (std::make_unique<VelkProcessor>())
    {
        rig::prepare (*proc, kRate, kBlock);
        proc->updateTrackProperties ({ juce::String::fromUTF8 (hostName), juce::Colour (colour) });
        source.sound = sound;
        source.amplitude = amplitude;
    }

    VelkEditor& open()
    {
        editor = std::make_unique<VelkEditor> (*proc);
        editor->selectModule (modules::mix);
        return *editor;
    }

    MixPanel& panel() { return dynamic_cast<MixPanel&> (editor->getPanel (modules::mix)); }
};

/** Plays every track for a while; every editor that is open polls once per `blocksPerTick` blocks. */
inline void play (const std::vector<Track*>& tracks, double seconds, int blocksPerTick = 3)
{
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * kRate / kBlock);
    for (int b = 0; b < blocks; ++b)
    {
        for (auto* t : tracks)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const float s = t->source.next();
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            t->proc->processBlock (buffer, midi);
        }
        if (blocksPerTick > 0 && b % blocksPerTick == 0)
            for (auto* t : tracks)
                if (t->editor != nullptr)
                    t->editor->tick();
    }
}

/** Enough editor ticks for every slow part of the mix page (rows and status at a sixth of the rate). */
inline void settle (VelkEditor& editor)
{
    for (int i = 0; i < 6; ++i)
        editor.tick();
}

inline MixPanel::Row& rowOf (MixPanel& panel, const VelkProcessor& p)
{
    for (auto& row : panel.rowList->rows)
        if (row->processor == &p)
            return *row;
    ADD_FAILURE() << "no row for the instance";
    return *panel.rowList->rows.front();
}

/** One address in which instances are built and destroyed in turn: a new instance in the
    same place as a destroyed one, as an allocator may hand out between two ticks. */
class SameAddress
{
public:
    SameAddress() : memory (::operator new (sizeof (VelkProcessor), std::align_val_t (alignof (VelkProcessor)))) {}
    ~SameAddress()
    {
        destroy();
        ::operator delete (memory, std::align_val_t (alignof (VelkProcessor)));
    }

    VelkProcessor& build (const char* hostName)
    {
        destroy();
        current = new (memory) VelkProcessor();
        rig::prepare (*current, kRate, kBlock);
        current->updateTrackProperties ({ juce::String::fromUTF8 (hostName), juce::Colour() });
        return *current;
    }

    void destroy()
    {
        if (current != nullptr)
            current->~VelkProcessor();
        current = nullptr;
    }

    VelkProcessor* get() const noexcept { return current; }

private:
    void* memory;
    VelkProcessor* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SameAddress)
};

/** Every test starts with no instance in the registry and leaves the shared choices as it found them. */
class MixViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (mix::Registry::get().instanceCount(), 0) << "an earlier test left an instance behind";
    }

    SharedChoices keptChoices;
};
} // namespace mixtest
