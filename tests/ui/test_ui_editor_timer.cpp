// The editor's timer, driven tick by tick beside a real processor: the meter ballistics, the
// analyser's rings, when the strip and the buttons are repainted, the assistant captions and the
// track assistant's status while it listens.

#include "tests/support/EditorRig.h"
#include "tests/support/Pixels.h"

#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <cmath>

namespace
{
using text::utf8;

/** The editor open on its prepared processor, as a host would have them. */
struct Open : rig::EditorRig
{
    ui::MeterPanel& meters() { return editor().getMeters(); }

    /** One block whose only sample is a full-scale click, then a tick. */
    void clickThenTick()
    {
        rig::process (processor, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
        editor().tick();
    }
};

/** Float meters against double references, to within float rounding over many ticks. */
bool closeTo (float actual, double expected)
{
    return std::abs ((double) actual - expected) <= 1e-4 * std::max (1.0, std::abs (expected));
}
} // namespace

TEST (EditorTimer, MeterBallisticsAfterOneFullScalePeak)
{
    Open o;
    o.clickThenTick();
    auto& m = o.meters();
    ASSERT_FLOAT_EQ (m.levelIn, 1.0f);
    ASSERT_FLOAT_EQ (m.peakIn, 1.0f);
    const float firstOut = m.levelOut;
    ASSERT_GT (firstOut, 0.5f);

    // The level falls by 0.86 per tick; the mark stays 50 ticks, then falls by 0.93 per tick.
    for (int n = 1; n <= 60; ++n)
    {
        o.editor().tick();
        EXPECT_TRUE (closeTo (m.levelIn, std::pow (0.86, n))) << "tick " << n << ": " << m.levelIn;
        EXPECT_TRUE (closeTo (m.levelOut, (double) firstOut * std::pow (0.86, n))) << "tick " << n;
        const double mark = n <= 50 ? 1.0 : std::pow (0.93, n - 50);
        EXPECT_TRUE (closeTo (m.peakIn, mark)) << "tick " << n << ": " << m.peakIn;
    }
    EXPECT_NEAR (m.levelIn, 0.0, 1e-3);
}

TEST (EditorTimer, AnEqualPeakRestartsTheHoldAndAFallingPeakDoesNotStopTheFall)
{
    Open o;
    auto& m = o.meters();
    o.clickThenTick();
    for (int n = 0; n < 10; ++n)
        o.editor().tick();

    o.clickThenTick(); // equal to the held mark: the level jumps back, the hold starts again
    EXPECT_FLOAT_EQ (m.levelIn, 1.0f);
    for (int n = 1; n <= 50; ++n)
    {
        o.editor().tick();
        ASSERT_FLOAT_EQ (m.peakIn, 1.0f) << "tick " << n;
    }
    o.editor().tick();
    EXPECT_TRUE (closeTo (m.peakIn, 0.93));

    // A new peak between the fallen level and the level before does not hold the level up.
    m.levelIn = 0.5f;
    o.processor.meters.inPeakHold = 20.0f * std::log10 (0.45f);
    o.editor().tick();
    EXPECT_TRUE (closeTo (m.levelIn, 0.43));

    // -100 dB and the floor show as nothing; just above -100 dB shows.
    for (float db : { -100.0f, -120.0f, -99.9f })
    {
        m.levelIn = m.peakIn = 0.0f;
        m.holdIn = 0;
        o.processor.meters.inPeakHold = db;
        o.editor().tick();
        EXPECT_EQ (m.levelIn > 0.0f, db > -100.0f) << db;
    }

    // The peaks are taken: the next tick finds the floor.
    o.processor.meters.inPeakHold = -3.0f;
    o.processor.meters.outPeakHold = -3.0f;
    o.editor().tick();
    EXPECT_EQ (o.processor.meters.inPeakHold.load(), -120.0f);
    EXPECT_EQ (o.processor.meters.outPeakHold.load(), -120.0f);
}

TEST (EditorTimer, RingsAreDrainedInEveryAnalyserMode)
{
    Open o;
    auto& data = o.editor().getAnalyzerData();
    auto ramp = [] (int i) { return (float) i / 1024.0f - 0.25f; };

    struct Mode
    {
        int mode;
        bool input, output;
    };
    namespace a = analyzerMode;
    for (const auto& mode : { Mode { a::off, false, false }, Mode { a::both, true, true }, Mode { a::input, true, false },
                              Mode { a::output, false, true }, Mode { a::off, false, false } })
    {
        o.processor.setParam ("analyzer", (float) mode.mode);
        rig::process (o.processor, ramp, 512);
        rig::process (o.processor, [&] (int i) { return ramp (512 + i); }, 512);
        ASSERT_EQ (o.processor.inputScope.getNumReady(), 1024);
        o.editor().tick();

        EXPECT_EQ (o.processor.inputScope.getNumReady(), 0) << mode.mode;
        EXPECT_EQ (o.processor.outputScope.getNumReady(), 0) << mode.mode;
        EXPECT_EQ (data.inputSpectrum.size(), mode.input ? 2048u : 0u) << mode.mode;
        EXPECT_EQ (data.outputSpectrum.size(), mode.output ? 2048u : 0u) << mode.mode;
        // The newest samples sit at the window's end.
        for (int j = 0; j < 1024; j += 97)
            ASSERT_FLOAT_EQ (data.inputWindow[(size_t) (4096 - 1024 + j)], ramp (j)) << mode.mode;
    }
}

TEST (EditorTimer, TheStripIsRepaintedOnlyWhenAStatusChanges)
{
    Open o;
    auto& strip = o.editor().getStrip();
    int& stripRepaints = pixels::RepaintCounter::attach (strip);

    o.editor().tick();
    EXPECT_EQ (strip.shownStatus.shown().line(), utf8 ("0|10 B\u00e4nder|0|0|0|0|10.0 dB|11 Spur|"));
    EXPECT_EQ (stripRepaints, 1);
    for (int n = 0; n < 5; ++n)
        o.editor().tick();
    EXPECT_EQ (stripRepaints, 1);

    o.processor.setParam ("eq_on", 0.0f); // a flag
    o.editor().tick();
    o.editor().tick();
    EXPECT_EQ (strip.shownStatus.shown().line(), "0|0|0|0|0|0|10.0 dB|11 Spur|");
    EXPECT_EQ (stripRepaints, 2);

    o.processor.setParam ("out_gain", -2.0f); // a status text
    o.editor().tick();
    o.editor().tick();
    EXPECT_EQ (strip.shownStatus.shown().line(), "0|0|0|0|0|0|1-2.0 dB|11 Spur|");
    EXPECT_EQ (stripRepaints, 3);

    {
        VelkProcessor another; // the mix tile counts instances
        o.editor().tick();
        EXPECT_EQ (strip.shownStatus.shown().line(), "0|0|0|0|0|0|1-2.0 dB|12 Spuren|");
        EXPECT_EQ (stripRepaints, 4);
    }
    o.editor().tick();
    EXPECT_EQ (stripRepaints, 5);
    strip.setCachedComponentImage (nullptr);
}

TEST (EditorTimer, MeterReadingsAreRepaintedWhenTheyChangeAndTheKnobsAreNot)
{
    Open o;
    auto& meters = o.meters();
    int& knobRepaints = pixels::RepaintCounter::attach (meters.inputKnob); // first: it repaints its parent
    int& repaints = pixels::RepaintCounter::attach (meters);
    auto& areas = pixels::RepaintCounter::areasOf (meters);

    // Track colour, name and role; both columns with a mark one pixel beyond either end; the
    // loudness value. Not the knobs, nor the headings.
    const juce::Rectangle<int> track (14, 28, 178, 42), columns (56, 213, 92, 208), loudness (14, 464, 176, 34);
    o.editor().tick();
    for (auto r : { track, columns, loudness })
        EXPECT_TRUE (areas.containsRectangle (r)) << r.toString();
    for (auto p : { juce::Point<int> (50, 120), juce::Point<int> (150, 150), juce::Point<int> (20, 12) })
        EXPECT_FALSE (areas.containsPoint (p)) << p.toString();

    // Nothing changed: no frame.
    const int afterFirst = repaints;
    for (int n = 0; n < 5; ++n)
        o.editor().tick();
    EXPECT_EQ (repaints, afterFirst);

    // Each reading on its own when what it shows changed; of the columns only the rows where
    // the mark moved (from the scale's foot to -6 dB, 420 - 206 * 42 / 51 = 250.4).
    struct Change
    {
        const char* name;
        std::function<void()> make;
        juce::Rectangle<int> area, shown;
    };
    const juce::Rectangle<int> mark (116, 249, 32, 3);
    const Change changes[] = {
        { "the loudness", [&] { o.processor.meters.outShortTerm.store (-14.0f); }, loudness, loudness },
        { "the track name", [&]
          {
              juce::AudioProcessor::TrackProperties properties;
              properties.name = "Bass";
              o.processor.updateTrackProperties (properties);
          },
          track, track },
        // Last: the columns fall for many ticks after it.
        { "a peak", [&] { o.processor.meters.outPeakHold.store (-6.0f); }, columns, mark },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        areas.clear();
        change.make();
        o.editor().tick();
        EXPECT_TRUE (areas.containsRectangle (change.shown));
        EXPECT_TRUE (change.area.contains (areas.getBounds())) << areas.getBounds().toString();
        for (auto other : { track, columns, loudness })
        {
            if (other != change.area)
            {
                EXPECT_FALSE (areas.intersects (other)) << other.toString();
            }
        }
    }
    EXPECT_EQ (knobRepaints, 0);
    meters.setCachedComponentImage (nullptr);
    meters.inputKnob.setCachedComponentImage (nullptr);
}

TEST (EditorTimer, AssistantCaptionsWhileListeningAndAfter)
{
    Open o;
    auto& mixButton = o.editor().getMixButton();
    auto& trackButton = o.editor().getTrackButton();
    int& mixRepaints = pixels::RepaintCounter::attach (mixButton);
    int& trackRepaints = pixels::RepaintCounter::attach (trackButton);
    const auto zeroSeconds = utf8 ("H\u00f6rt zu \u2026 0 s");

    // Nobody listens: no caption is set, no button repainted.
    for (int n = 0; n < 3; ++n)
        o.editor().tick();
    EXPECT_EQ (mixRepaints + trackRepaints, 0);

    o.processor.startTrackListening();
    o.editor().tick();
    o.editor().tick();
    EXPECT_EQ (trackButton.getButtonText(), zeroSeconds);
    EXPECT_EQ (mixButton.getButtonText(), "Mix-Assistent");
    EXPECT_EQ (trackRepaints, 1); // set once, the second tick found it unchanged
    EXPECT_EQ (mixRepaints, 0);
    o.processor.stopTrackListening();
    o.editor().tick();
    EXPECT_EQ (trackButton.getButtonText(), "Spur-Assistent");

    auto& registry = mix::Registry::get();
    registry.startListening();
    o.editor().tick();
    EXPECT_EQ (mixButton.getButtonText(), zeroSeconds);
    EXPECT_EQ (trackButton.getButtonText(), "Spur-Assistent");
    registry.stopListening();
    o.editor().tick();
    EXPECT_EQ (mixButton.getButtonText(), "Mix-Assistent");
    mixButton.setCachedComponentImage (nullptr);
    trackButton.setCachedComponentImage (nullptr);
}

TEST (EditorTimer, ListenedSecondsAreWholeAndNeverNegative)
{
    struct Case
    {
        bool listening;
        double now, start, stop;
        int seconds;
    };
    const Case cases[] = {
        { true, 1000.0, 1000.0, 0.0, 0 },     { true, 2999.9, 1000.0, 0.0, 1 },
        { true, 3000.0, 1000.0, 0.0, 2 },     { true, 500.0, 1000.0, 0.0, 0 },  // a clock before the start
        { false, 99999.0, 1000.0, 4500.0, 3 }, { false, 99999.0, 1000.0, 900.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VelkEditor::listenedSeconds (c.listening, c.now, c.start, c.stop), c.seconds)
            << c.listening << " " << c.now << " " << c.start << " " << c.stop;
}

TEST (EditorTimer, TrackAssistantStatusWhileListeningOnlyWhenShown)
{
    Open o;
    auto& overlay = o.editor().getOverlay();

    const auto howTo = overlay.statusText;
    o.processor.startTrackListening();
    o.editor().tick();
    EXPECT_EQ (overlay.statusText, howTo); // hidden: left alone

    overlay.setVisible (true);
    o.editor().tick();
    EXPECT_EQ (overlay.statusText, utf8 ("H\u00f6rt zu \u2026 0 s, davon 0.0 s mit Signal. Mindestens 3 Sekunden Signal."));

    // Some seconds of noise: the status names the seconds with signal and asks for no more.
    juce::Random random (7);
    for (int block = 0; block < 400; ++block)
        rig::process (o.processor, [&] (int) { return 0.3f * (random.nextFloat() * 2.0f - 1.0f); });
    const float active = o.processor.getTrackActiveSeconds();
    ASSERT_GE (active, 3.0f);
    o.editor().tick();
    // The measurement counts 10 ms blocks; the status shows whole tenths of them, cut.
    const int blocks = (int) std::lround (active * 100.0f);
    const auto shown = juce::String (blocks / 100) + "." + juce::String ((blocks / 10) % 10);
    EXPECT_TRUE (overlay.statusText.endsWith (" s, davon " + shown
                                              + " s mit Signal. Mehr ist genauer: der ganze Song oder sein lautester Teil."))
        << overlay.statusText;
    o.processor.stopTrackListening();
}

TEST (EditorTimer, ShownSecondsWithSignalNeverRoundUpToTheThreshold)
{
    const auto more = juce::String ("Mehr ist genauer: der ganze Song oder sein lautester Teil.");
    const auto atLeast = juce::String ("Mindestens 3 Sekunden Signal.");
    struct Case
    {
        float active;
        const char* shown;
        bool enough;
    };
    const Case cases[] = {
        { 0.0f, "0.0", false },   { 0.05f, "0.0", false }, { 0.7f, "0.7", false },  { 2.94f, "2.9", false },
        { 2.95f, "2.9", false },  { 2.96f, "2.9", false }, { 2.99f, "2.9", false }, { std::nextafter (3.0f, 0.0f), "2.9", false },
        { 3.0f, "3.0", true },    { 3.04f, "3.0", true },  { 3.09f, "3.0", true },  { 3.1f, "3.1", true },
        { 12.345f, "12.3", true }, { 599.99f, "599.9", true },
        // Nothing readable counts as nothing.
        { std::numeric_limits<float>::quiet_NaN(), "0.0", false }, { -1.0f, "0.0", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.active);
        EXPECT_EQ (VelkEditor::listeningStatus (4, c.active),
                   utf8 ("H\u00f6rt zu \u2026 4 s, davon ") + c.shown + " s mit Signal. " + (c.enough ? more : atLeast));
    }

    // Every count of 10 ms blocks as the measurement makes it: the shown tenths are the blocks
    // divided by ten, and "3.0" or more appears exactly where the proposal is allowed.
    for (int blocks = 0; blocks <= 2000; ++blocks)
    {
        const float active = (float) ((double) blocks * 0.01);
        const auto text = VelkEditor::listeningStatus (0, active);
        const auto shown = juce::String (blocks / 100) + "." + juce::String ((blocks / 10) % 10);
        ASSERT_TRUE (text.contains (" davon " + shown + " s mit Signal. ")) << blocks << ": " << text;
        ASSERT_EQ (text.endsWith (more), blocks >= 300) << blocks;
    }
}

TEST (EditorTimer, TrackStatusJustBeforeThreeSecondsShowsLessThanThree)
{
    // 296 of 301 blocks of 10 ms with signal: 2.96 s, which rounded would read "3.0". (The
    // measurement publishes after its first block and then every quarter second, so the 301st
    // block's end is a publication.)
    Open o;
    auto& overlay = o.editor().getOverlay();
    overlay.setVisible (true);
    o.processor.startTrackListening();
    long long n = 0;
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 301; ++block)
    {
        const float level = block < 5 ? 0.0f : 0.25f;
        for (int i = 0; i < 480; ++i, ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, level * (float) std::sin (0.05 * (double) n));
        o.processor.processBlock (buffer, midi);
    }
    ASSERT_NEAR (o.processor.getTrackActiveSeconds(), 2.96f, 1.0e-6f);
    o.editor().tick();
    EXPECT_TRUE (overlay.statusText.endsWith (", davon 2.9 s mit Signal. Mindestens 3 Sekunden Signal.")) << overlay.statusText;
    o.processor.stopTrackListening();
}

TEST (EditorTimer, RoleOrIntensityChangesRecomputeOnlyWhileTheOverlayIsShown)
{
    Open o;
    auto& overlay = o.editor().getOverlay();

    o.processor.setParam ("role", 9.0f);
    o.editor().tick();
    EXPECT_NE (overlay.lastRole, 9); // hidden

    overlay.setVisible (true);
    o.editor().tick();
    EXPECT_EQ (overlay.lastRole, 9);
    o.processor.setParam ("ta_intensity", 2.0f);
    o.editor().tick();
    EXPECT_EQ (overlay.lastIntensity, 2);

    // Not while listening.
    o.processor.startTrackListening();
    o.processor.setParam ("role", 3.0f);
    o.editor().tick();
    EXPECT_EQ (overlay.lastRole, 9);
    o.processor.stopTrackListening();
    o.editor().tick();
    EXPECT_EQ (overlay.lastRole, 3);
}

TEST (EditorTimer, TheShownPageIsRefreshedOnEveryTickAlsoUnderTheOverlay)
{
    Open o;
    o.editor().selectModule (modules::gate);
    auto& gatePage = dynamic_cast<KnobPanel&> (o.editor().getPanel (modules::gate));
    auto& compPage = dynamic_cast<KnobPanel&> (o.editor().getPanel (modules::comp));
    int& shown = pixels::RepaintCounter::attach (gatePage.graph);
    int& hidden = pixels::RepaintCounter::attach (compPage.graph);

    o.editor().tick();
    o.editor().getOverlay().setVisible (true);
    o.editor().tick();
    EXPECT_EQ (shown, 2);
    EXPECT_EQ (hidden, 0);
    gatePage.graph.setCachedComponentImage (nullptr);
    compPage.graph.setCachedComponentImage (nullptr);
}
