#pragma once

// A host's audio thread for one hosted instance, as the on-screen editor tests run it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace hosttest
{
/** A host's audio thread: blocks of 512 at about real-time pace, silent unless told otherwise
    (some hosts, JUCE's LV2 host among them, hand the editor's changes to the plugin only with
    the next block). */
class AudioThread
{
public:
    using Fill = std::function<void (juce::AudioBuffer<float>&)>;

    AudioThread (juce::AudioPluginInstance& instanceToRun, Fill fillToUse = {})
        : instance (instanceToRun), fill (std::move (fillToUse)), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    int blocks() const noexcept { return count.load(); }
    bool sawBadOutput() const noexcept { return bad.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            if (fill)
                fill (buffer);
            instance.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        bad = true;
            ++count;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioPluginInstance& instance;
    Fill fill;
    std::atomic<bool> running { true }, bad { false };
    std::atomic<int> count { 0 };
    std::thread thread;
};
} // namespace hosttest
