// How much of one core an open editor costs: the built VST3 hosted through JUCE, music-like noise
// played through it at real-time pace on an audio thread, and the process's CPU time over a
// stretch with the editor closed and with it open on a page. A measurement run by hand in a
// Release build under xvfb-run, not a test:
//
//   cmake --build build/rel --target zarnholt_editor_cpu
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/rel/tests/zarnholt_editor_cpu_artefacts/Release/zarnholt_editor_cpu [seconds]
//
// Printed per case: the process's CPU time over wall time (100 % = one core), the same for the
// X server (it draws what the editor sends), and the open editor's share above the closed one.

#include "engine/Modules.h"
#include "tests/host/HostedParameters.h"
#include "tests/host/PluginHost.h"
#include "tests/host/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

using namespace hosttest;

namespace
{
/** A file under /proc read whole (they report a size of 0, so JUCE's loaders read nothing). */
std::string readProcFile (const std::string& path)
{
    std::string text;
    if (auto* f = std::fopen (path.c_str(), "rb"))
    {
        char chunk[4096];
        for (size_t got; (got = std::fread (chunk, 1, sizeof (chunk), f)) > 0;)
            text.append (chunk, got);
        std::fclose (f);
    }
    return text;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
         + (double) usage.ru_stime.tv_usec * 1e-6;
}

/** The X server of this display (Xvfb started by xvfb-run), found by its display argument. */
int findXServer()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).upToFirstOccurrenceOf (".", false, false);
    for (const auto& dir : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! dir.getFileName().containsOnly ("0123456789"))
            continue;
        const auto path = dir.getFullPathName().toStdString();
        if (juce::String (readProcFile (path + "/comm")).trim() != "Xvfb")
            continue;
        auto cmd = readProcFile (path + "/cmdline");
        std::replace (cmd.begin(), cmd.end(), '\0', ' ');
        const auto args = juce::StringArray::fromTokens (juce::String (cmd), " ", {});
        if (args.contains (display))
            return dir.getFileName().getIntValue();
    }
    return -1;
}

double otherCpuSeconds (int pid)
{
    if (pid <= 0)
        return 0.0;
    const juce::String stat (readProcFile ("/proc/" + std::to_string (pid) + "/stat"));
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    if (fields.size() < 13)
        return 0.0;
    // After the name: state is field 3, utime 14 and stime 15 (1-based in the whole line).
    return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
}

/** Music-like noise: pink-ish noise under a beat (a low thump on every quarter at 120 BPM, a
    brighter hit on the off-beats), different per track. */
class Music
{
public:
    explicit Music (int seed) : rng (seed) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const int quarter = 24000; // 120 BPM at 48 kHz
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++pos)
        {
            const float white = rng.nextFloat() * 2.0f - 1.0f;
            low = 0.97f * low + 0.03f * white;
            const int inBeat = (int) (pos % quarter);
            const float thump = inBeat < 6000 ? std::exp (-(float) inBeat / 1500.0f) * std::sin ((float) inBeat * 0.0079f) : 0.0f;
            const int offBeat = (int) ((pos + quarter / 2) % quarter);
            const float hit = offBeat < 3000 ? std::exp (-(float) offBeat / 600.0f) * white : 0.0f;
            const float x = 0.25f * (2.0f * low + 0.15f * white) + 0.5f * thump + 0.2f * hit;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, x);
        }
    }

private:
    juce::Random rng;
    float low = 0.0f;
    juce::int64 pos = 0;
};

/** One audio thread for all instances, at real-time pace: a block of 512 every 10.67 ms. */
class Player
{
public:
    explicit Player (std::vector<juce::AudioPluginInstance*> toPlay) : instances (std::move (toPlay))
    {
        for (size_t k = 0; k < instances.size(); ++k)
            music.emplace_back ((int) k + 1);
        thread = std::thread ([this] { run(); });
    }

    ~Player()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds (512 * 1000000 / 48000);
        while (running.load())
        {
            for (size_t k = 0; k < instances.size(); ++k)
            {
                music[k].fill (buffer);
                instances[k]->processBlock (buffer, midi);
            }
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    std::vector<juce::AudioPluginInstance*> instances;
    std::vector<Music> music;
    std::atomic<bool> running { true };
    std::thread thread;
};

struct Measured
{
    double process = 0, xServer = 0; // share of one core
};

Measured measure (double seconds, int xServer)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500); // settle: first paints, caches
    const double c0 = processCpuSeconds(), x0 = otherCpuSeconds (xServer);
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) * 0.001;
    return { (processCpuSeconds() - c0) / wall, (otherCpuSeconds (xServer) - x0) / wall };
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    editor->setTopLeftPosition (10, 10);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    pumpUntil ([] { return false; }, 500);
    return editor;
}

void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor->setVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    deliverPendingMessages();
    editor.reset();
}

void report (const char* what, Measured m, const Measured* closed)
{
    std::printf ("%-44s process %6.2f %%   X server %6.2f %%", what, 100.0 * m.process, 100.0 * m.xServer);
    if (closed != nullptr)
        std::printf ("   editor: +%5.2f %% (+%5.2f %% with the X server)", 100.0 * (m.process - closed->process),
                     100.0 * (m.process + m.xServer - closed->process - closed->xServer));
    std::printf ("\n");
    std::fflush (stdout);
}

int run (double seconds)
{
    XScreen screen;
    if (! screen.isUsable())
    {
        std::fprintf (stderr, "needs an X server with XTest: run it under xvfb-run\n");
        return 1;
    }
    const int xServer = findXServer();
    std::printf ("%g s per case, blocks of 512 at 48 kHz; X server %s\n", seconds, xServer > 0 ? "found" : "not found (its share reads 0)");

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> owned;
    std::vector<juce::AudioPluginInstance*> all;
    for (int k = 0; k < 8; ++k)
    {
        owned.push_back (PluginHost::get().create (Format::vst3));
        if (owned.back() == nullptr)
            return 1;
        prepare (*owned.back());
        all.push_back (owned.back().get());
    }
    auto& first = *owned.front();
    auto byId = parametersById (Format::vst3, first);
    const auto setChoice = [&] (const char* id, int index, int count)
    {
        auto* p = byId.at (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost ((float) index / (float) (count - 1));
        p->endChangeGesture();
    };
    // The equaliser with four bands, so that there are curves to draw.
    const float bandFreqs[] = { 0.25f, 0.45f, 0.6f, 0.8f };
    for (int band = 1; band <= 4; ++band)
    {
        const auto id = "eq_b" + std::to_string (band) + "_";
        byId.at (id + "used")->setValueNotifyingHost (1.0f);
        byId.at (id + "freq")->setValueNotifyingHost (bandFreqs[band - 1]);
        byId.at (id + "gain")->setValueNotifyingHost (band % 2 == 0 ? 0.4f : 0.6f);
    }

    Measured closedOne, closedEight;
    {
        Player player ({ &first });
        closedOne = measure (seconds, xServer);
        report ("1 instance, editor closed", closedOne, nullptr);

        setChoice ("analyzer", 3, 4);
        auto editor = openEditor (first);
        const auto map = ScreenMapping::of (*editor);
        screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));

        const struct
        {
            const char* name;
            int tile;
            int analyser;
        } pages[] = {
            { "1 instance, equaliser page, analyser Beide", 1, 3 },
            { "1 instance, equaliser page, analyser Aus", 1, 0 },
            { "1 instance, gate page, analyser Beide", 0, 3 },
            { "1 instance, compressor page, analyser Beide", 2, 3 },
            { "1 instance, unmask page, analyser Beide", 5, 3 },
            { "1 instance, output page, analyser Beide", 6, 3 },
        };
        for (const auto& page : pages)
        {
            setChoice ("analyzer", page.analyser, 4);
            screen.click (map.toScreen (design::tileBody (page.tile)));
            screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));
            report (page.name, measure (seconds, xServer), &closedOne);
        }
        setChoice ("analyzer", 3, 4);
        closeEditor (editor);
    }

    {
        Player player (all);
        closedEight = measure (seconds, xServer);
        report ("8 instances, editors closed", closedEight, nullptr);

        auto editor = openEditor (first);
        const auto map = ScreenMapping::of (*editor);
        screen.click (map.toScreen (design::tileBody (modules::mix)));
        screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));
        report ("8 instances, one editor on the mix list", measure (seconds, xServer), &closedEight);
        screen.click (map.toScreen (design::centreOf (design::mixStageButton)));
        screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));
        report ("8 instances, one editor on the mix stage", measure (seconds, xServer), &closedEight);
        screen.click (map.toScreen (design::tileBody (modules::eq)));
        screen.moveTo (screen.screenSize().getBottomRight() - juce::Point<int> (2, 2));
        report ("8 instances, one editor on the equaliser", measure (seconds, xServer), &closedEight);
        closeEditor (editor);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const auto home = juce::File::createTempFile ("zarnholt-cpu-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (seconds > 0.0 ? seconds : 20.0);
        PluginHost::release();
    }
    home.deleteRecursively();
    return result;
}
