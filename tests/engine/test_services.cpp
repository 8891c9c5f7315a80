#include "tests/support/Parameters.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Gestures.h"
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using params::raw;

using params::snapshot;

track::Suggestion suggestion (std::vector<track::Setting> settings)
{
    track::Suggestion s;
    s.settings = std::move (settings);
    return s;
}

int version() { return mix::Registry::get().version.load(); }

// Floats (linear and skewed ranges), a bool and choices; comp_thresh is set twice.
track::Suggestion first()
{
    return suggestion ({ { "comp_on", 1.0f },
                         { "comp_thresh", -30.0f },
                         { "comp_ratio", 5.5f },
                         { "comp_attack", 3.3f },
                         { "sat_mode", 2.0f },
                         { VelkProcessor::bandId (2, "gain"), -4.25f },
                         { VelkProcessor::bandId (2, "freq"), 347.0f },
                         { "comp_thresh", -27.5f } });
}

// Overlaps the first on comp_ratio and the band gain, adds others.
track::Suggestion second()
{
    return suggestion ({ { "comp_ratio", 2.2f },
                         { VelkProcessor::bandId (2, "gain"), 3.0f },
                         { "gate_on", 1.0f },
                         { "gate_thresh", -41.3f },
                         { "trans_sustain", -20.0f } });
}
} // namespace

TEST (MixServices, ApplyUndoRestoresExactlyWithOneGesturePerSetting)
{
    VelkProcessor p;
    p.setParam ("comp_ratio", 3.7f); // a user setting on a skewed range, off the default
    const auto original = snapshot (p);
    gesture::Ledger gestures (p);

    EXPECT_FALSE (p.canUndoTrackSuggestion());
    int v = version();
    const auto s = first();
    p.applyTrackSuggestion (s);
    EXPECT_TRUE (p.canUndoTrackSuggestion());
    EXPECT_EQ (version(), v + 1);
    EXPECT_EQ (gestures.totalBegins(), (int) s.settings.size());
    EXPECT_EQ (gestures.totalEnds(), (int) s.settings.size());
    EXPECT_EQ (raw (p, "comp_on"), 1.0f);
    EXPECT_NEAR (raw (p, "comp_thresh"), -27.5f, 1.0e-4f); // the later setting of the same ID wins
    EXPECT_NEAR (raw (p, "comp_ratio"), 5.5f, 1.0e-4f);
    EXPECT_EQ (raw (p, "sat_mode"), 2.0f);
    EXPECT_NEAR (raw (p, VelkProcessor::bandId (2, "gain")), -4.25f, 1.0e-4f);
    EXPECT_TRUE (gestures.oneAtATime()); // each complete before the next

    gestures.reset();
    v = version();
    p.undoTrackSuggestion();
    EXPECT_EQ (version(), v + 1);
    EXPECT_EQ (gestures.totalBegins(), (int) s.settings.size());
    EXPECT_EQ (gestures.totalEnds(), (int) s.settings.size());
    EXPECT_TRUE (gestures.oneAtATime());
    EXPECT_FALSE (p.canUndoTrackSuggestion());

    const auto after = snapshot (p);
    for (const auto& [id, value] : original)
        EXPECT_EQ (after.at (id), value) << id; // bit for bit, also on skewed ranges
}

TEST (MixServices, SecondSuggestionUndoesToTheFirst)
{
    VelkProcessor p;
    p.applyTrackSuggestion (first());
    const auto afterFirst = snapshot (p);

    p.applyTrackSuggestion (second());
    EXPECT_NEAR (raw (p, "comp_ratio"), 2.2f, 1.0e-4f);
    EXPECT_EQ (raw (p, "gate_on"), 1.0f);

    p.undoTrackSuggestion();
    const auto after = snapshot (p);
    for (const auto& [id, value] : afterFirst)
        EXPECT_EQ (after.at (id), value) << id;

    // One level of undo: a further undo changes nothing but still counts as a change.
    const int v = version();
    p.undoTrackSuggestion();
    EXPECT_EQ (version(), v + 1);
    const auto again = snapshot (p);
    for (const auto& [id, value] : afterFirst)
        EXPECT_EQ (again.at (id), value) << id;
}

TEST (MixServices, ApplyThatChangesNothingKeepsTheUndo)
{
    // Cases: an empty suggestion; the same suggestion again (a second press, or the mix assistant's
    // batch after the overlay's apply); a suggestion of values the parameters already have.
    struct Case
    {
        const char* what;
        track::Suggestion again;
    };
    const Case cases[] = {
        { "empty suggestion", suggestion ({}) },
        { "same suggestion twice", first() },
        { "values already in place", suggestion ({ { "comp_on", 1.0f }, { "sat_mode", 2.0f } }) },
        { "unknown IDs only", suggestion ({ { "no_such_param", 3.0f } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VelkProcessor p;
        p.setParam ("comp_ratio", 3.7f);
        p.setParam ("sat_mode", 1.0f);
        const auto original = snapshot (p);

        p.applyTrackSuggestion (first());
        const auto applied = snapshot (p);

        gesture::Ledger gestures (p);
        const int v = version();
        p.applyTrackSuggestion (c.again);
        EXPECT_EQ (version(), v); // nothing changed, nothing to report
        EXPECT_EQ (gestures.totalBegins(), 0);
        EXPECT_TRUE (p.canUndoTrackSuggestion());
        const auto now = snapshot (p);
        for (const auto& [id, value] : applied)
            EXPECT_EQ (now.at (id), value) << id;

        p.undoTrackSuggestion();
        const auto after = snapshot (p);
        for (const auto& [id, value] : original)
            EXPECT_EQ (after.at (id), value) << id;
        EXPECT_TRUE (gestures.oneAtATime()); // each complete before the next
    }
}

TEST (MixServices, UnmaskTargetIsStoredAsTextAndResolved)
{
    VelkProcessor a, b;
    ASSERT_GE (b.getOwnSlot(), 0); // with a full registry a fresh instance has no slot

    struct Case
    {
        juce::int64 id;
        const char* text;
        bool resolves;
    };
    const Case cases[] = {
        { b.getInstanceId(), nullptr, true },
        { 0, "0", false },
        { -42, "-42", false },
        { 9007199254740993LL, "9007199254740993", false }, // above 2^53: exact decimal text, no double on the way
    };

    for (const auto& c : cases)
    {
        const int v = version();
        a.setUnmaskTarget (c.id);
        EXPECT_EQ (version(), v + 1);
        EXPECT_EQ (a.getUnmaskTargetId(), c.id);
        const auto text = a.parameters.state.getProperty ("unmask_target").toString();
        EXPECT_EQ (text, c.text != nullptr ? juce::String (c.text) : juce::String (c.id));
        EXPECT_EQ (a.getTargetSlot(), c.resolves ? b.getOwnSlot() : -1) << text;
        EXPECT_EQ (a.getTargetGeneration(),
                   c.resolves ? mix::Registry::get().getSlot (b.getOwnSlot()).generation.load() : 0);
    }
}

TEST (MixServices, UnmaskTargetNotifiesTheStateOnlyOnChange)
{
    struct Count : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
        {
            if (id == juce::Identifier ("unmask_target"))
                ++n;
        }
        int n = 0;
    } count;

    VelkProcessor a;
    a.parameters.state.addListener (&count);
    a.setUnmaskTarget (77);
    a.setUnmaskTarget (77);
    a.setUnmaskTarget (0);
    a.parameters.state.removeListener (&count);
    EXPECT_EQ (count.n, 2);
}

TEST (MixServices, TrackPropertiesFromTheHost)
{
    VelkProcessor p;
    const auto initial = p.getTrackName();
    EXPECT_TRUE (initial.startsWith ("Kanal "));

    // Applied in order to one instance: each row gives what the host sends and what must hold after.
    struct Step
    {
        const char* name;
        juce::uint32 colour; // 0: transparent black, "no colour"
        const char* expectName; // nullptr: the initial name
        juce::uint32 expectColour;
    };
    const Step steps[] = {
        { "", 0, nullptr, 0 },
        { "   ", 0xff102030, nullptr, 0xff102030 },
        { "  Kick 2 ", 0, "Kick 2", 0xff102030 },
        { "\t\n ", 0, "Kick 2", 0xff102030 },
        { "", 0x80ffeedd, "Kick 2", 0x80ffeedd },
        { "Bass\t", 0xff000000, "Bass", 0xff000000 }, // opaque black is a colour
        { "", 0, "Bass", 0xff000000 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String ("name '") + s.name + "'");
        const int v = version();
        p.updateTrackProperties ({ s.name, juce::Colour (s.colour) });
        EXPECT_EQ (version(), v + 1);
        EXPECT_EQ (p.getTrackName(), s.expectName != nullptr ? juce::String (s.expectName) : initial);
        EXPECT_EQ (p.getTrackColour(), s.expectColour);
    }

    // Non-ASCII names survive unchanged.
    p.updateTrackProperties ({ juce::String::fromUTF8 (" Fl\u00e4che "), juce::Colour() });
    EXPECT_EQ (p.getTrackName(), juce::String::fromUTF8 ("Fl\u00e4che"));
}

// The overlay's listening buttons: the start raises the counter and notes the time; a stop notes
// its time only when the assistant really was listening, and says whether it was.
TEST (MixServices, TrackListeningStartAndStop)
{
    VelkProcessor p;
    EXPECT_FALSE (p.isTrackListening());
    EXPECT_FALSE (p.stopTrackListening());
    EXPECT_EQ (p.getTrackListenStopMs(), 0.0);

    const double t0 = juce::Time::getMillisecondCounterHiRes();
    p.startTrackListening();
    const double t1 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (p.isTrackListening());
    EXPECT_GE (p.getTrackListenStartMs(), t0);
    EXPECT_LE (p.getTrackListenStartMs(), t1);

    EXPECT_TRUE (p.stopTrackListening());
    const double t2 = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (p.isTrackListening());
    const double stop = p.getTrackListenStopMs();
    EXPECT_GE (stop, t1);
    EXPECT_LE (stop, t2);

    juce::Thread::sleep (2);
    EXPECT_FALSE (p.stopTrackListening());
    EXPECT_EQ (p.getTrackListenStopMs(), stop);
}
