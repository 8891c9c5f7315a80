#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"
#include "engine/VelkProcessor.h"
#include "tests/support/SharedChoices.h"
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

// Real instances in one process, fed through processBlock. Loudness reference (ITU-R BS.1770): a 1 kHz sine of peak A on both channels of a
// stereo pair reads 20 log10 (A) LUFS, since the K-weighting gain at 1 kHz makes up the -0.691 dB
// constant. All three tracks play 1 kHz, so their loudness differences are exactly the amplitude ratios.

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct Channel
{
    const char* hostName;
    int expectedRole;
    float amplitude;
    std::unique_ptr<VelkProcessor> proc;
    double phase = 0.0;
};

/** Plays every channel for a while; returns the output peak of each channel's last block. */
std::vector<float> play (std::vector<Channel*>& channels, double seconds)
{
    std::vector<float> peaks (channels.size(), 0.0f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    const double step = juce::MathConstants<double>::twoPi * 1000.0 / kRate;
    const int blocks = (int) std::ceil (seconds * kRate / kBlock);
    for (int b = 0; b < blocks; ++b)
    {
        for (size_t n = 0; n < channels.size(); ++n)
        {
            auto* c = channels[n];
            for (int i = 0; i < kBlock; ++i)
            {
                const auto s = (float) ((double) c->amplitude * std::sin (c->phase));
                c->phase += step;
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            c->proc->processBlock (buffer, midi);
            peaks[n] = buffer.getMagnitude (0, 0, kBlock);
        }
    }
    return peaks;
}

using params::raw;

using params::snapshot;
} // namespace

TEST (MixEndToEnd, HostNameGivesRole)
{
    VelkProcessor p;
    ASSERT_EQ (raw (p, "role"), (float) mix::automatic);
    p.updateTrackProperties ({ "  Kick 2 ", juce::Colour() });
    EXPECT_EQ (p.getTrackName(), "Kick 2");
    EXPECT_EQ (p.getEffectiveRole(), mix::kick);
    p.updateTrackProperties ({ "   ", juce::Colour() }); // a blank name keeps the old one, and its role
    EXPECT_EQ (p.getEffectiveRole(), mix::kick);
    p.setParam ("role", (float) mix::bass); // a chosen role wins over the name
    EXPECT_EQ (p.getEffectiveRole(), mix::bass);
    EXPECT_EQ (p.getRecognisedRole(), mix::kick) << "what the name says, whatever was chosen";
}

TEST (MixEndToEnd, ListenProposeApplyAndUndoAcrossInstances)
{
    auto& reg = mix::Registry::get();
    const SharedChoices choices (0, 0); // Pop, the anchor keeps its level

    Channel vox { " Lead Vox ", mix::leadVocal, 0.1f, std::make_unique<VelkProcessor>() };
    Channel kick { "Kick 2", mix::kick, 0.05f, std::make_unique<VelkProcessor>() };
    Channel bass { "Bass DI", mix::bass, 0.02f, std::make_unique<VelkProcessor>() };
    std::vector<Channel*> channels { &vox, &kick, &bass };
    for (auto* c : channels)
    {
        rig::prepare (*c->proc, kRate, kBlock);
        c->proc->updateTrackProperties ({ c->hostName, juce::Colour() });
        c->proc->setParam ("role", (float) c->expectedRole);
    }

    play (channels, 0.25); // music before the listening period does not count
    reg.startListening();
    EXPECT_TRUE (reg.listening.load());
    const auto peaksBefore = play (channels, 3.0);
    reg.stopListening(); // computes the proposal
    EXPECT_FALSE (reg.listening.load());

    for (auto* c : channels)
    {
        SCOPED_TRACE (c->hostName);
        const auto& measured = c->proc->getMixAnalysis();
        EXPECT_NEAR (measured.integratedLufs.load(), 20.0f * std::log10 (c->amplitude), 0.1f);
        // gated 400 ms blocks on a 100 ms hop, published every 0.25 s: between 2.4 and 2.7 s of 3 s
        EXPECT_GE (measured.gatedSeconds.load(), 2.4f);
        EXPECT_LE (measured.gatedSeconds.load(), 2.7f);
    }

    // Lead vocal anchors: kick aims 1 dB, bass 3 dB below it (Pop).
    // kick: -1 + 20 log10 (0.1 / 0.05) = 5.02; bass: -3 + 20 log10 (0.1 / 0.02) = 10.98. The meter's
    // integrated loudness sits on its 0.1 LU gating bins, so each proposal may land one step either side.
    mix::TrackResult v, k, b;
    ASSERT_TRUE (reg.getProposalFor (vox.proc.get(), v));
    ASSERT_TRUE (reg.getProposalFor (kick.proc.get(), k));
    ASSERT_TRUE (reg.getProposalFor (bass.proc.get(), b));
    EXPECT_NEAR (v.gainDb, 0.0f, 1.0e-4f);
    EXPECT_FALSE (v.changed);
    EXPECT_TRUE (v.note.endsWith (juce::String::fromUTF8 ("\u00b7 Anker")));
    EXPECT_NEAR (k.gainDb, 5.02f, 0.15f);
    EXPECT_NEAR (b.gainDb, 10.98f, 0.15f);
    EXPECT_TRUE (k.changed && b.changed);
    EXPECT_TRUE (reg.getNotes().contains ("Anker: Lead Vox (Lead-Gesang)"));

    reg.applyLevels();
    EXPECT_NEAR (raw (*kick.proc, "out_gain"), k.gainDb, 1.0e-4f);
    EXPECT_NEAR (raw (*bass.proc, "out_gain"), b.gainDb, 1.0e-4f);

    // The output follows once the 30 ms gain ramp has settled: kick and bass by their new out_gain,
    // the vocal as it was.
    const auto peaksAfter = play (channels, 0.1);
    const float expectedRise[] = { 0.0f, k.gainDb, b.gainDb };
    for (size_t n = 0; n < channels.size(); ++n)
        EXPECT_NEAR (20.0f * std::log10 (peaksAfter[n] / peaksBefore[n]), expectedRise[n], 0.05f) << channels[n]->hostName;

    // One instance goes away between apply and undo; undo restores the others and skips it.
    bass.proc.reset();
    channels.pop_back();
    reg.undoLast();
    EXPECT_NEAR (raw (*kick.proc, "out_gain"), 0.0f, 1.0e-4f);
    EXPECT_NEAR (raw (*vox.proc, "out_gain"), 0.0f, 1.0e-4f);
}

TEST (MixEndToEnd, BatchOfTrackSuggestionsFromOneListening)
{
    auto& reg = mix::Registry::get();
    const SharedChoices choices (0, 0);

    // Roles from the host's names (the role parameter stays on "Automatisch").
    Channel vox { " Lead Vox ", mix::leadVocal, 0.1f, std::make_unique<VelkProcessor>() };
    Channel kick { "Kick 2", mix::kick, 0.05f, std::make_unique<VelkProcessor>() };
    std::vector<Channel*> channels { &vox, &kick };
    for (auto* c : channels)
    {
        rig::prepare (*c->proc, kRate, kBlock);
        c->proc->updateTrackProperties ({ c->hostName, juce::Colour() });
        EXPECT_EQ (c->proc->getEffectiveRole(), c->expectedRole) << c->hostName;
    }

    // A mix listening period also feeds every instance's track analysis.
    reg.startListening();
    play (channels, 3.5);
    reg.stopListening();
    reg.applyLevels();
    const float kickLevel = raw (*kick.proc, "out_gain");

    // The batch sets the strips, empties the proposal and becomes what undo takes back; a second
    // batch from the same analysis changes nothing and keeps that undo.
    const auto voxBefore = snapshot (*vox.proc), kickBefore = snapshot (*kick.proc);
    const int changed = reg.applyTrackSuggestionsToAll();
    EXPECT_GE (changed, 1);
    EXPECT_FALSE (reg.hasProposal()) << "the batch empties the proposal";
    EXPECT_TRUE (reg.getNotes().isEmpty());
    EXPECT_TRUE (reg.canUndo());
    EXPECT_EQ (reg.applyTrackSuggestionsToAll(), 0);
    EXPECT_TRUE (reg.canUndo());

    reg.undoLast(); // the strips, not the levels
    const auto voxAfter = snapshot (*vox.proc), kickAfter = snapshot (*kick.proc);
    for (const auto& [id, value] : voxBefore)
        EXPECT_EQ (voxAfter.at (id), value) << id;
    for (const auto& [id, value] : kickBefore)
        EXPECT_EQ (kickAfter.at (id), value) << id;
    EXPECT_EQ (raw (*kick.proc, "out_gain"), kickLevel);

    // With the batch taken back, undo falls back to the levels.
    EXPECT_TRUE (reg.canUndo());
    reg.undoLast();
    EXPECT_NEAR (raw (*kick.proc, "out_gain"), 0.0f, 1.0e-4f);
    EXPECT_FALSE (reg.canUndo());
}
