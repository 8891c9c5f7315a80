// Where threads meet: audio threads processing while the message thread works the registry, loads
// states, links instances through Unmask and ticks an editor, and while a host calls in from a
// thread of its own. These run in the normal suite, and under ThreadSanitizer with
// `scripts/test --tsan`, which is where a race shows.

#include "engine/VelkProcessor.h"
#include "tests/support/Messages.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
mix::Registry& reg() { return mix::Registry::get(); }

/** A host's audio thread for one instance: noise through processBlock, in blocks of changing
    length, until stopped. */
class AudioThread
{
public:
    explicit AudioThread (VelkProcessor& p, int seed = 1) : processor (p)
    {
        processor.prepareToPlay (48000.0, 512);
        thread = std::thread ([this, seed] { run (seed); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    /** Waits until this many more blocks went through (the audio thread is really running). */
    void waitBlocks (int count) const
    {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    }

    int count() const { return blocks.load(); }

private:
    void run (int seed)
    {
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        juce::Random random (seed);
        const int lengths[] = { 512, 64, 1024, 1, 300 };
        int k = 0;
        while (running.load())
        {
            const int n = lengths[k++ % 5];
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    }

    VelkProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

/** Every module on, with settings that make each of them work. */
void everythingOn (VelkProcessor& p)
{
    for (const char* id : { "gate_on", "eq_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        p.setParam (id, 1.0f);
    p.setParam ("gate_thresh", -30.0f);
    p.setParam ("comp_thresh", -30.0f);
    p.setParam ("comp_sc", 120.0f);
    p.setParam ("trans_attack", 60.0f);
    p.setParam ("sat_drive", 12.0f);
    p.setParam ("unmask_amount", 100.0f);
    for (int b = 0; b < 3; ++b)
    {
        p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
        p.setParam (VelkProcessor::bandId (b, "range"), -6.0f);
    }
}

/** A host thread: names and colours arrive on it, and it reads what any thread may read. */
class HostThread
{
public:
    explicit HostThread (std::vector<VelkProcessor*> list) : processors (std::move (list))
    {
        thread = std::thread ([this] {
            int n = 0;
            while (running.load())
            {
                for (auto* p : processors)
                {
                    juce::AudioProcessor::TrackProperties t;
                    t.name = (n % 2 == 0) ? "Bass DI" : "Lead Vox";
                    t.colour = juce::Colour ((juce::uint32) (0xff000000 | (unsigned) n));
                    p->updateTrackProperties (t);
                    reads += p->getTrackName().length() + (int) (p->getTrackColour() & 1) + (int) (p->getInstanceId() & 1)
                             + p->getTargetSlot() + p->getTargetGeneration() + p->getOwnSlot()
                             + (int) p->getMixAnalysis().integratedLufs.load();
                }
                ++n;
                std::this_thread::yield();
            }
        });
    }

    ~HostThread()
    {
        running.store (false);
        thread.join();
    }

private:
    std::vector<VelkProcessor*> processors;
    std::atomic<bool> running { true };
    std::thread thread;
    long reads = 0;
};
} // namespace

TEST (Threads, RegistryServicesAndUnmaskLinksBesideAudio)
{
    // Three instances in an Unmask ring, each on its own audio thread; a fourth comes and goes as
    // a target while the others keep reading its slot; the message thread meanwhile runs every
    // registry service and the track assistant, and a host thread renames the tracks.
    VelkProcessor a, b, c;
    for (auto* p : { &a, &b, &c })
        everythingOn (*p);
    a.setUnmaskTarget (b.getInstanceId());
    b.setUnmaskTarget (c.getInstanceId());
    c.setUnmaskTarget (a.getInstanceId());

    AudioThread audioA (a, 1), audioB (b, 2), audioC (c, 3);
    HostThread host ({ &a, &b, &c });

    for (int round = 0; round < 12; ++round)
    {
        auto d = std::make_unique<VelkProcessor>();
        everythingOn (*d);
        d->setUnmaskTarget (a.getInstanceId());
        auto audioD = std::make_unique<AudioThread> (*d, 10 + round);
        a.setUnmaskTarget (d->getInstanceId());
        b.setParam ("role", (float) (round % 19 + 1));

        reg().startListening();
        a.startTrackListening();
        audioD->waitBlocks (40);
        audioA.waitBlocks (40);

        reg().forEach ([] (VelkProcessor& p) { p.setParam ("mix_include", 1.0f); });
        reg().withInstance (d.get(), d->getInstanceId(), [] (VelkProcessor& p) { p.setParam ("pan", -20.0f); });
        reg().setFocus (round % 2 == 0 ? d.get() : &b);
        (void) a.getTrackActiveSeconds();

        a.stopTrackListening();
        a.applyTrackSuggestion (a.makeTrackSuggestion());
        a.undoTrackSuggestion();
        reg().stopListening();

        mix::TrackResult r;
        (void) reg().getProposalFor (&b, r);
        reg().applyLevels();
        reg().undoLast();
        (void) reg().applyTrackSuggestionsToAll();
        reg().undoLast();

        for (auto* p : { &a, &b, &c })
        {
            (void) p->meters.inPeakHold.exchange (kFloorDb);
            (void) p->meters.unmaskGainDb[3].load();
            (void) p->isModuleOn (round % 8);
            (void) p->getEffectiveRole();
        }

        // The target goes away first from its own audio thread, then from the registry, while
        // its followers keep processing.
        audioD.reset();
        d.reset();
        audioA.waitBlocks (5);
        a.setUnmaskTarget (b.getInstanceId());
        reg().resolveUnmaskTargets();
    }

    audioA.stop();
    audioB.stop();
    audioC.stop();
    EXPECT_GT (audioA.count(), 0);
    EXPECT_GT (audioB.count(), 0);
    EXPECT_GT (audioC.count(), 0);
}

TEST (Threads, InstancesBuiltAndDestroyedOnSeveralThreads)
{
    // Some hosts build and destroy instances on threads of their own, while the message thread
    // works with the registry and other instances play.
    // Each restores a state that follows the playing instance and carries one saved id.
    VelkProcessor playing;
    everythingOn (playing);
    juce::MemoryBlock state;
    {
        VelkProcessor saved;
        saved.setUnmaskTarget (playing.getInstanceId());
        saved.getStateInformation (state);
    }
    AudioThread audio (playing, 4);

    std::atomic<bool> done { false };
    std::atomic<int> ready { 0 };
    auto builder = [&] (int seed) {
        juce::Random random (seed);
        ready.fetch_add (1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < 40; ++i)
        {
            auto p = std::make_unique<VelkProcessor>();
            p->setStateInformation (state.getData(), (int) state.getSize());
            if (random.nextBool())
                p->prepareToPlay (44100.0, 256);
        }
    };
    std::thread one (builder, 1), two (builder, 2);
    std::thread watcher ([&] {
        while (! done.load())
        {
            reg().resolveUnmaskTargets();
            (void) reg().instanceCount();
            reg().forEach ([] (VelkProcessor& p) { (void) p.getTrackName(); });
        }
    });

    one.join();
    two.join();
    done.store (true);
    watcher.join();
    audio.stop();
    EXPECT_GT (audio.count(), 0);
}

TEST (Threads, StateLoadsBesideAudio)
{
    // The message thread saves and loads states (with and without an Unmask target, every module
    // switched either way) while both the loading instance and its target play.
    VelkProcessor target, source, p;
    everythingOn (source);
    source.setUnmaskTarget (target.getInstanceId());
    juce::MemoryBlock busy, plain;
    source.getStateInformation (busy);
    VelkProcessor defaults;
    defaults.getStateInformation (plain);

    AudioThread audioTarget (target, 5), audio (p, 6);
    for (int round = 0; round < 40; ++round)
    {
        const auto& block = round % 2 == 0 ? busy : plain;
        p.setStateInformation (block.getData(), (int) block.getSize());
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        audio.waitBlocks (3);
        if (round % 10 == 0)
            messages::pump (5); // the parameter tree's own timer
    }
    audio.stop();
    audioTarget.stop();
    EXPECT_GT (audio.count(), 0);
}

TEST (Threads, EditorTicksBesideAudio)
{
    // An editor on the message thread, its timer's steps run by hand and through the message
    // loop, on every page and with the overlay open, while its processor and its Unmask target
    // play and listen for both assistants.
    VelkProcessor target, p;
    everythingOn (p);
    p.setUnmaskTarget (target.getInstanceId());
    AudioThread audioTarget (target, 7), audio (p, 8);

    for (int round = 0; round < 6; ++round)
    {
        std::unique_ptr<VelkEditor> editor (dynamic_cast<VelkEditor*> (p.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setBounds (0, 0, 1100, 760);
        reg().startListening();
        p.startTrackListening();
        for (int page = 0; page <= modules::count; ++page) // and one past the last, which shows the last
        {
            editor->selectModule (page);
            for (int t = 0; t < 3; ++t)
            {
                audio.waitBlocks (2);
                editor->tick();
            }
            if (page % 3 == round % 3)
                editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
        }
        messages::pump (40);
        p.stopTrackListening();
        reg().stopListening();
        for (int t = 0; t < 3; ++t)
            editor->tick();
    }

    audio.stop();
    audioTarget.stop();
    EXPECT_GT (audio.count(), 0);
}
