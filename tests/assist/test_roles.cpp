#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "engine/assist/Roles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>
#include <limits>

namespace
{
using text::utf8;

struct NameCase
{
    const char* name; // UTF-8
    int role;
};

// Band centre of third-octave band i, written out from its definition.
double centre (int i) { return 1000.0 * std::pow (2.0, (i - 17) / 3.0); }

/** What a mix listening period measured, with every band silent unless set. */
struct Measured
{
    MixAnalysis::Values v;

    Measured (float seconds, float lufs, float peak, float rms)
    {
        v.integratedLufs = lufs;
        v.gatedSeconds = seconds;
        v.peakDb = peak;
        v.rmsDb = rms;
        for (auto& b : v.bandDb)
            b = -200.0f;
    }

    Measured& allBands (float db)
    {
        for (auto& b : v.bandDb)
            b = db;
        return *this;
    }

    Measured& band (int i, float db)
    {
        v.bandDb[i] = db;
        return *this;
    }
};

/** Sets the role as a host does, from a normalised position. */
void setRolePosition (VelkProcessor& p, float position) { p.parameters.getParameter ("role")->setValueNotifyingHost (position); }

void setName (VelkProcessor& p, const char* name) { p.updateTrackProperties ({ utf8 (name), juce::Colour() }); }

/** Plays a stereo sine through the processor during a mix listening period. */
void listenToSine (VelkProcessor& p, double freq, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    rig::prepare (p, rate, block);
    mix::Registry::get().startListening();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double step = juce::MathConstants<double>::twoPi * freq / rate;
    for (int n = 0; n < (int) (seconds * rate); n += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto x = (float) (0.25 * std::sin (step * (double) (n + i)));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
    }
    mix::Registry::get().stopListening();
}
} // namespace

TEST (RolesFromName, KeywordsRuleOrderAndWordSplitting)
{
    const NameCase cases[] = {
        // Plain keywords, any case.
        { "Kick", mix::kick }, { "KICK IN", mix::kick }, { "Snare Top", mix::snare }, { "HH", mix::hiHat },
        { "Floor Tom", mix::toms }, { "OH L", mix::overheads },
        { "Room Mics", mix::room }, { "Shaker", mix::percussion }, { "Drumloop", mix::drumBus },
        { "Bass DI", mix::bass }, { "Lead Vocal", mix::leadVocal },
        { "Rhodes", mix::keys }, { "E-Piano", mix::keys }, { "Acoustic Gtr", mix::acousticGuitar },
        { "Gitarre 2", mix::electricGuitar }, { "Violins", mix::stringsBrass },
        { "Lead Synth", mix::synthLead }, { "Synth Pad", mix::pad }, { "FX Riser", mix::effects },
        { "fx", mix::effects }, { "Main", mix::leadVocal }, { "Haupt", mix::leadVocal },

        // Trailing digits: the word and its twin without the digits both take part.
        { "Kick 2", mix::kick }, { "BV1", mix::backingVocal }, { "bd01", mix::kick }, { "sn12", mix::snare },
        { "ohs2", mix::overheads }, { "808", mix::bass }, { "Kit3", mix::drumBus },
        { "123", mix::automatic },

        // Order of the rules decides between several matches.
        { "Bassdrum", mix::kick },                 // "bassdrum" (kick) before "bass"
        { "Bass Drum", mix::drumBus },             // "drum" (drum sum) before "bass"
        { "Subbass", mix::bass },                  // contains "bass"
        { "Sub", mix::bass },                      // equals "sub"
        { "Kontrabass", mix::bass },               // "bass" comes before the strings rule
        { "Chorus Gtr", mix::backingVocal },       // backing vocals before every instrument
        { "Harmony Kick", mix::backingVocal },     // ... even before the kick
        { "Snare Room", mix::snare },              // single drums before the room
        { "Konzertgitarre", mix::acousticGuitar }, // acoustic guitar before "gitar"
        { "Leadgitarre", mix::electricGuitar },    // a guitar before the late "lead"
        { "Lead Syn", mix::synthLead },            // "lead" beside "syn..."
        { "Pad Lead", mix::pad },                  // "pad" before the late "lead"
        { "Kirchenorgel", mix::keys },             // contains "orgel"

        // Words inside longer words: "contains" matches, "equals" and "starts with" do not.
        { "chat", mix::hiHat }, { "What", mix::hiHat }, { "Primary", mix::automatic },
        { "Subway", mix::automatic }, { "Atom", mix::automatic }, { "Stripe", mix::automatic },
        { "Harmonica", mix::backingVocal }, { "Tambourine", mix::percussion }, { "My Tom", mix::toms },

        // Separators: any non-alphanumeric code point ends a word.
        { "kick_in", mix::kick }, { "Bass\xe2\x80\x93Gitarre", mix::bass }, { "(bv)", mix::backingVocal },

        // Spelled-out twins of the umlaut keywords work in every locale.
        { "Saenger", mix::leadVocal }, { "Fluegel", mix::keys }, { "Blaeser", mix::stringsBrass },
        { "Floete", mix::stringsBrass }, { "Flaeche", mix::pad },

        // Nothing to go by.
        { "", mix::automatic }, { "---", mix::automatic }, { " ", mix::automatic },
        { "Audio 1", mix::automatic }, { "Track", mix::automatic },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mix::roleFromName (utf8 (c.name)), c.role) << c.name;
}

TEST (RolesFromName, UmlautsFollowTheRuntimeClassification)
{
    // The process's locale decides whether U+00E4 and U+00FC are letters; the tests set none.
    const bool umlautsAreLetters = std::iswalnum (0xe4) != 0 && std::iswalnum (0xfc) != 0;

    // As letters they make the whole keyword; otherwise they split the word ("s", "nger").
    EXPECT_EQ (mix::roleFromName (utf8 ("S\xc3\xa4nger")), umlautsAreLetters ? mix::leadVocal : mix::automatic);
    EXPECT_EQ (mix::roleFromName (utf8 ("Fl\xc3\xbcgel")), umlautsAreLetters ? mix::keys : mix::automatic);

    // Upper-case umlauts match only when the runtime also lower-cases them.
    const bool upperFolds = umlautsAreLetters && std::iswalnum (0xc4) != 0 && std::towlower (0xc4) == 0xe4;
    EXPECT_EQ (mix::roleFromName (utf8 ("S\xc3\x84NGER")), upperFolds ? mix::leadVocal : mix::automatic);

    // Whatever the classification, the ASCII word beside an umlaut still decides.
    EXPECT_EQ (mix::roleFromName (utf8 ("Kick \xc3\xa4")), mix::kick);
}

TEST (RolesFromMeasurement, ThresholdsOfLevelCentroidAndCrest)
{
    // Two neighbouring bands with a level difference put the centroid between their centres:
    // log2 c = log2 f(a) + (share of the upper band) / 3, share = r / (1 + r), r = 10^(diff / 10).
    auto between = [] (int lower, float lowerDb, float upperDb) {
        const double r = std::pow (10.0, (double) (upperDb - lowerDb) / 10.0);
        return centre (lower) * std::pow (2.0, r / (1.0 + r) / 3.0);
    };

    // Checks of the hand figures used below.
    EXPECT_NEAR (between (9, 0.0f, 0.5f), 177.9, 0.1);   // just under 180 Hz
    EXPECT_NEAR (between (9, 0.0f, 1.5f), 180.3, 0.1);   // just over
    EXPECT_NEAR (between (23, 0.0f, 12.0f), 4971, 1.0);  // just under 5000 Hz
    EXPECT_NEAR (between (23, 0.0f, 16.0f), 5011, 1.0);  // just over

    struct Case
    {
        const char* what;
        Measured m;
        int role;
    };

    const Case cases[] = {
        { "nothing measured yet", Measured (0.0f, -120.0f, -120.0f, -120.0f).band (5, -10.0f), mix::other },
        { "0.9 s of signal", Measured (0.9f, -20.0f, -3.0f, -10.0f).band (5, -10.0f), mix::other },
        { "1 s of signal", Measured (1.0f, -20.0f, -3.0f, -10.0f).band (5, -10.0f), mix::bass },
        { "-70 LUFS", Measured (5.0f, -70.0f, -3.0f, -10.0f).band (5, -10.0f), mix::other },
        { "-69.9 LUFS", Measured (5.0f, -69.9f, -3.0f, -10.0f).band (5, -10.0f), mix::bass },

        { "low, crest 16 dB", Measured (5.0f, -20.0f, -3.0f, -19.0f).band (5, -10.0f), mix::bass },
        { "low, crest 16.5 dB", Measured (5.0f, -20.0f, -3.0f, -19.5f).band (5, -10.0f), mix::kick },
       
       
       

       
       
       
        { "1 kHz", Measured (5.0f, -20.0f, -3.0f, -30.0f).band (17, -10.0f), mix::other },

        // Damaged values say nothing about the sound.
        { "NaN loudness", Measured (5.0f, std::nanf (""), -3.0f, -19.5f).band (5, -10.0f), mix::other },
        { "NaN seconds", Measured (std::nanf (""), -20.0f, -3.0f, -19.5f).band (5, -10.0f), mix::other },
        { "NaN peak", Measured (5.0f, -20.0f, std::nanf (""), -19.5f).band (5, -10.0f), mix::other },
       
       
       
    };

    for (const auto& c : cases)
    {
        const auto& m = c.m;
        EXPECT_EQ (mix::roleFromAnalysis (m.v), c.role) << c.what;
        // A name without a keyword leaves the recognition to the sound.
        EXPECT_EQ (mix::recogniseRole ("Audio 3", m.v), c.role) << c.what << " (recognised)";
    }
}

// The processor recognises from what it measured itself in the last mix listening period.
TEST (RolesFromMeasurement, TheProcessorsOwnMeasurementDecides)
{
    struct Case
    {
        double freq;
        int role; // a steady sine has a crest of 3 dB: low is bass, high is overheads
    };
    for (const auto& c : { Case { 60.0, mix::bass }, Case { 8000.0, mix::overheads }, Case { 1000.0, mix::other } })
    {
        SCOPED_TRACE (c.freq);
        VelkProcessor p;
        setName (p, "Audio 3");
        EXPECT_EQ (p.getRecognisedRole(), mix::other) << "nothing heard yet";
        listenToSine (p, c.freq, 2.0);
        ASSERT_GE (p.getMixAnalysis().gatedSeconds.load(), 1.0f);
        EXPECT_EQ (p.getRecognisedRole(), c.role);
        EXPECT_EQ (p.getEffectiveRole(), c.role);
        EXPECT_EQ (mix::recogniseRole ("Audio 3", p.getMixAnalysis().load()), c.role);

        // A name with a keyword comes first; a chosen role is effective, the recognised one stays.
        setName (p, "Kick");
        EXPECT_EQ (p.getRecognisedRole(), mix::kick);
        p.setParam ("role", (float) mix::keys);
        EXPECT_EQ (p.getEffectiveRole(), mix::keys);
        EXPECT_EQ (p.getRecognisedRole(), mix::kick);
    }
}

TEST (RolesEffective, ParameterThenNameThenMeasurement)
{
    VelkProcessor p;

    // A fresh processor: no role, no name, no measurement.
    EXPECT_EQ (p.getEffectiveRole(), mix::other);
    EXPECT_EQ (p.getRecognisedRole(), mix::other);

    // The parameter wins over the name.
    setName (p, "Kick");
    for (int r = mix::kick; r <= mix::other; ++r)
    {
        p.setParam ("role", (float) r);
        EXPECT_EQ (p.getEffectiveRole(), r);
        EXPECT_EQ (p.getRecognisedRole(), mix::kick);
    }

    // "Automatisch": the name, then the measurement.
    p.setParam ("role", (float) mix::automatic);
    EXPECT_EQ (p.getEffectiveRole(), mix::kick);

    EXPECT_EQ (mix::recogniseRole ("Kick", Measured (5.0f, -20.0f, -3.0f, -10.0f).band (5, -10.0f).v), mix::kick);
    EXPECT_EQ (mix::recogniseRole ("Audio 3", Measured (5.0f, -20.0f, -3.0f, -19.5f).band (5, -10.0f).v), mix::kick);
    EXPECT_EQ (mix::recogniseRole ("Audio 3", Measured (5.0f, -20.0f, -3.0f, -10.0f).band (5, -10.0f).v), mix::bass);
}

TEST (RolesEffective, DamagedRoleValueIsClampedToTheTable)
{
    // Whatever position a host sends, the role read is one of the table's; below "Kick" (NaN
    // included) means "recognise".
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float position;
        int withName;    // expected with the name "Snare"
        int withoutName; // expected with a name that says nothing and no measurement
    };

    const Case cases[] = {
        { std::nanf (""), mix::snare, mix::other }, { -1.0f, mix::snare, mix::other },
        { -1.0e9f, mix::snare, mix::other },        { -inf, mix::snare, mix::other },
        { 0.4f / 19.0f, mix::snare, mix::other },   { 0.6f / 19.0f, mix::kick, mix::kick },
        { 1.0f / 19.0f, mix::kick, mix::kick },     { 18.6f / 19.0f, mix::other, mix::other },
        { 1.0f, mix::other, mix::other },           { 1.5f, mix::other, mix::other },
        { 1.0e9f, mix::other, mix::other },         { inf, mix::other, mix::other },
    };

    VelkProcessor p;
    for (const auto& c : cases)
    {
        setRolePosition (p, c.position);
        setName (p, "Snare");
        EXPECT_EQ (p.getEffectiveRole(), c.withName) << c.position;
        setName (p, "Audio 7");
        EXPECT_EQ (p.getEffectiveRole(), c.withoutName) << c.position;
    }

    // A damaged saved state: out of range, between the steps, or not a number at all.
    struct Saved
    {
        const char* value;
        int role;
    };
    for (const auto& c : { Saved { "25", mix::other }, Saved { "-3", mix::other }, Saved { "1.7", mix::snare },
                           Saved { "1.2", mix::kick }, Saved { "nan", mix::other }, Saved { "inf", mix::other } })
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("id") == "role")
                e->setAttribute ("value", c.value);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (p.getEffectiveRole(), c.role) << c.value;
    }
}

TEST (RolesEffective, AlwaysOneToNineteen)
{
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    const float positions[] = { 0.0f, 0.49f / 19.0f, 3.0f / 19.0f, 18.99f / 19.0f, -0.5f, -7.0f, 1.5f, 300.0f, nan, inf, -inf };
    const char* names[] = { "Audio 1", "Kick", "Lead", "S\xc3\xa4nger", "!!!" };

    const Measured measurements[] = {
        Measured (0.0f, -120.0f, -120.0f, -120.0f),
        Measured (5.0f, -20.0f, -3.0f, -30.0f).band (30, 0.0f),
        Measured (5.0f, -20.0f, -3.0f, -10.0f).band (0, 0.0f),
        Measured (nan, nan, nan, nan).band (3, nan),
        Measured (inf, inf, inf, -inf).band (3, inf),
        Measured (1e30f, 1e30f, 1e30f, -1e30f).band (10, 1e30f),
    };

    // The recognition alone, for every name and measurement, including none.
    for (const char* name : { "", "Audio 1", "Kick", "Lead", "S\xc3\xa4nger", "!!!" })
        for (const auto& m : measurements)
        {
            const int r = mix::recogniseRole (utf8 (name), m.v);
            EXPECT_GE (r, mix::kick) << name;
            EXPECT_LE (r, mix::other) << name;
        }

    // And the processor for every position and name.
    VelkProcessor p;
    for (const float position : positions)
        for (const char* name : names)
        {
            setRolePosition (p, position);
            setName (p, name);
            for (const int r : { p.getEffectiveRole(), p.getRecognisedRole() })
            {
                EXPECT_GE (r, mix::kick) << position << " " << name;
                EXPECT_LE (r, mix::other) << position << " " << name;
            }
        }
}
