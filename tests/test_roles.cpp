#include "engine/VelkProcessor.h"
#include "engine/assist/Roles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>
#include <limits>

namespace
{
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

struct NameCase
{
    const char* name; // UTF-8
    int role;
};

// Band centre of third-octave band i, written out from its definition.
double centre (int i) { return 1000.0 * std::pow (2.0, (i - 17) / 3.0); }

/** The 35 measurement values of a mix listening period with every band silent. */
struct Measured
{
    float v[35];

    Measured (float seconds, float lufs, float peak, float rms)
    {
        v[0] = lufs;
        v[1] = seconds;
        v[2] = peak;
        v[3] = rms;
        for (int i = 4; i < 35; ++i)
            v[i] = -200.0f;
    }

    Measured& allBands (float db)
    {
        for (int i = 4; i < 35; ++i)
            v[i] = db;
        return *this;
    }

    Measured& band (int i, float db)
    {
        v[4 + i] = db;
        return *this;
    }

    void storeInto (VelkProcessor& p) const
    {
        for (int i = 0; i < 35; ++i)
            p.mixAnalysis[i].store (v[i]);
    }
};

void setRole (VelkProcessor& p, float raw) { p.parameters.getRawParameterValue ("role")->store (raw); }

void setName (VelkProcessor& p, const juce::String& name)
{
    const juce::ScopedLock sl (p.nameLock);
    p.trackName = name;
}
} // namespace

TEST (RolesFromName, KeywordsRuleOrderAndWordSplitting)
{
    const NameCase cases[] = {
        // Plain keywords, any case.
        { "Kick", 1 }, { "KICK IN", 1 }, { "Snare Top", 2 }, { "HH", 3 }, { "Floor Tom", 4 }, { "OH L", 5 },
        { "Room Mics", 6 }, { "Shaker", 7 }, { "Drumloop", 8 }, { "Bass DI", 9 }, { "Lead Vocal", 16 },
        { "Rhodes", 12 }, { "E-Piano", 12 }, { "Acoustic Gtr", 11 }, { "Gitarre 2", 10 }, { "Violins", 15 },
        { "Lead Synth", 14 }, { "Synth Pad", 13 }, { "FX Riser", 18 }, { "fx", 18 }, { "Main", 16 }, { "Haupt", 16 },

        // Trailing digits: the word and its twin without the digits both take part.
        { "Kick 2", 1 }, { "BV1", 17 }, { "bd01", 1 }, { "sn12", 2 }, { "ohs2", 5 }, { "808", 9 }, { "Kit3", 8 },
        { "123", 0 },

        // Order of the rules decides between several matches.
        { "Bassdrum", 1 },        // "bassdrum" (kick) before "bass"
        { "Bass Drum", 8 },       // "drum" (drum sum) before "bass"
        { "Subbass", 9 },         // contains "bass"
        { "Sub", 9 },             // equals "sub"
        { "Kontrabass", 9 },      // "bass" comes before the strings rule
        { "Chorus Gtr", 17 },     // backing vocals before every instrument
        { "Harmony Kick", 17 },   // ... even before the kick
        { "Snare Room", 2 },      // single drums before the room
        { "Konzertgitarre", 11 }, // acoustic guitar before "gitar"
        { "Leadgitarre", 10 },    // a guitar before the late "lead"
        { "Lead Syn", 14 },       // "lead" beside "syn..."
        { "Pad Lead", 13 },       // "pad" before the late "lead"
        { "Kirchenorgel", 12 },   // contains "orgel"

        // Words inside longer words: "contains" matches, "equals" and "starts with" do not.
        { "chat", 3 }, { "What", 3 }, { "Primary", 0 }, { "Subway", 0 }, { "Atom", 0 }, { "Stripe", 0 },
        { "Harmonica", 17 }, { "Tambourine", 7 }, { "My Tom", 4 },

        // Separators: any non-alphanumeric code point ends a word.
        { "kick_in", 1 }, { "Bass\xe2\x80\x93Gitarre", 9 }, { "(bv)", 17 },

        // Spelled-out twins of the umlaut keywords work in every locale.
        { "Saenger", 16 }, { "Fluegel", 12 }, { "Blaeser", 15 }, { "Floete", 15 }, { "Flaeche", 13 },

        // Nothing to go by.
        { "", 0 }, { "---", 0 }, { " ", 0 }, { "Audio 1", 0 }, { "Track", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mix::roleFromName (utf8 (c.name)), c.role) << c.name;
}

TEST (RolesFromName, UmlautsFollowTheRuntimeClassification)
{
    // The process's locale decides whether U+00E4 and U+00FC are letters; the tests set none.
    const bool umlautsAreLetters = std::iswalnum (0xe4) != 0 && std::iswalnum (0xfc) != 0;

    // As letters they make the whole keyword; otherwise they split the word ("s", "nger").
    EXPECT_EQ (mix::roleFromName (utf8 ("S\xc3\xa4nger")), umlautsAreLetters ? 16 : 0);
    EXPECT_EQ (mix::roleFromName (utf8 ("Fl\xc3\xbcgel")), umlautsAreLetters ? 12 : 0);

    // Upper-case umlauts match only when the runtime also lower-cases them.
    const bool upperFolds = umlautsAreLetters && std::iswalnum (0xc4) != 0 && std::towlower (0xc4) == 0xe4;
    EXPECT_EQ (mix::roleFromName (utf8 ("S\xc3\x84NGER")), upperFolds ? 16 : 0);

    // Whatever the classification, the ASCII word beside an umlaut still decides.
    EXPECT_EQ (mix::roleFromName (utf8 ("Kick \xc3\xa4")), 1);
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
        { "nothing measured yet", Measured (0.0f, -120.0f, -120.0f, -120.0f).band (5, -10.0f), 19 },
        { "0.9 s of signal", Measured (0.9f, -20.0f, -3.0f, -10.0f).band (5, -10.0f), 19 },
        { "1 s of signal", Measured (1.0f, -20.0f, -3.0f, -10.0f).band (5, -10.0f), 9 },
        { "-70 LUFS", Measured (5.0f, -70.0f, -3.0f, -10.0f).band (5, -10.0f), 19 },
        { "-69.9 LUFS", Measured (5.0f, -69.9f, -3.0f, -10.0f).band (5, -10.0f), 9 },

        { "low, crest 16 dB", Measured (5.0f, -20.0f, -3.0f, -19.0f).band (5, -10.0f), 9 },
        { "low, crest 16.5 dB", Measured (5.0f, -20.0f, -3.0f, -19.5f).band (5, -10.0f), 1 },
        { "177.9 Hz, spiky", Measured (5.0f, -20.0f, -3.0f, -30.0f).band (9, 0.0f).band (10, 0.5f), 1 },
        { "180.3 Hz, spiky", Measured (5.0f, -20.0f, -3.0f, -30.0f).band (9, 0.0f).band (10, 1.5f), 19 },
        { "177.9 Hz, even", Measured (5.0f, -20.0f, -3.0f, -10.0f).band (9, 0.0f).band (10, 0.5f), 9 },

        { "4971 Hz, spiky", Measured (5.0f, -20.0f, -3.0f, -30.0f).band (23, 0.0f).band (24, 12.0f), 19 },
        { "5011 Hz, crest 15 dB", Measured (5.0f, -20.0f, -3.0f, -18.0f).band (23, 0.0f).band (24, 16.0f), 3 },
        { "5011 Hz, crest 14 dB", Measured (5.0f, -20.0f, -3.0f, -17.0f).band (23, 0.0f).band (24, 16.0f), 5 },
        { "1 kHz", Measured (5.0f, -20.0f, -3.0f, -30.0f).band (17, -10.0f), 19 },

        // Damaged values say nothing about the sound.
        { "NaN loudness", Measured (5.0f, std::nanf (""), -3.0f, -19.5f).band (5, -10.0f), 19 },
        { "NaN seconds", Measured (std::nanf (""), -20.0f, -3.0f, -19.5f).band (5, -10.0f), 19 },
        { "NaN peak", Measured (5.0f, -20.0f, std::nanf (""), -19.5f).band (5, -10.0f), 19 },
        { "NaN band", Measured (5.0f, -20.0f, -3.0f, -19.5f).band (5, -10.0f).band (20, std::nanf ("")), 19 },
        { "infinite band", Measured (5.0f, -20.0f, -3.0f, -19.5f).band (20, std::numeric_limits<float>::infinity()), 19 },
        { "all bands -inf", Measured (5.0f, -20.0f, -3.0f, -19.5f).allBands (-std::numeric_limits<float>::infinity()), 19 },
    };

    VelkProcessor p;
    setRole (p, 0.0f);
    setName (p, {});

    for (const auto& c : cases)
    {
        const auto& m = c.m;
        EXPECT_EQ (mix::roleFromAnalysis (m.v), c.role) << c.what;

        m.storeInto (p);
        EXPECT_EQ (p.getEffectiveRole(), c.role) << c.what << " (through the processor)";
    }
}

TEST (RolesEffective, ParameterThenNameThenMeasurement)
{
    VelkProcessor p;

    // A fresh processor: no role, no name, no measurement.
    EXPECT_EQ (p.getEffectiveRole(), 19);

    // The parameter wins over the name.
    setName (p, "Kick");
    for (int r = 1; r <= 19; ++r)
    {
        p.setParam ("role", (float) r);
        EXPECT_EQ (p.getEffectiveRole(), r);
    }

    // "Automatisch": the name, then the measurement.
    p.setParam ("role", 0.0f);
    EXPECT_EQ (p.getEffectiveRole(), 1);

    setName (p, "Audio 3");
    Measured (5.0f, -20.0f, -3.0f, -19.5f).band (5, -10.0f).storeInto (p);
    EXPECT_EQ (p.getEffectiveRole(), 1);
    Measured (5.0f, -20.0f, -3.0f, -10.0f).band (5, -10.0f).storeInto (p);
    EXPECT_EQ (p.getEffectiveRole(), 9);
}

TEST (RolesEffective, DamagedRoleValueIsClampedToTheTable)
{
    // A saved state can leave any float in the role's raw value; NaN means "recognise".
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float raw;
        int withName;    // expected with the name "Snare"
        int withoutName; // expected with no name and no measurement
    };

    const Case cases[] = {
        { std::nanf (""), 2, 19 }, { -1.0f, 2, 19 }, { -1.0e9f, 2, 19 }, { -inf, 2, 19 }, { 0.9f, 2, 19 },
        { 1.7f, 1, 1 },            { 19.9f, 19, 19 }, { 20.0f, 19, 19 }, { 25.0f, 19, 19 }, { 1.0e9f, 19, 19 },
        { inf, 19, 19 },
    };

    VelkProcessor p;
    for (const auto& c : cases)
    {
        setRole (p, c.raw);
        setName (p, "Snare");
        EXPECT_EQ (p.getEffectiveRole(), c.withName) << c.raw;
        setName (p, {});
        EXPECT_EQ (p.getEffectiveRole(), c.withoutName) << c.raw;
    }
}

TEST (RolesEffective, AlwaysOneToNineteen)
{
    const float nan = std::nanf (""), inf = std::numeric_limits<float>::infinity();
    const float raws[] = { 0.0f, 0.49f, 3.0f, 18.99f, -0.5f, -7.0f, 20.5f, 300.0f, nan, inf, -inf };
    const char* names[] = { "", "Kick", "Lead", "Audio 1", "S\xc3\xa4nger", "!!!" };

    const Measured measurements[] = {
        Measured (0.0f, -120.0f, -120.0f, -120.0f),
        Measured (5.0f, -20.0f, -3.0f, -30.0f).band (30, 0.0f),
        Measured (5.0f, -20.0f, -3.0f, -10.0f).band (0, 0.0f),
        Measured (nan, nan, nan, nan).band (3, nan),
        Measured (inf, inf, inf, -inf).band (3, inf),
        Measured (1e30f, 1e30f, 1e30f, -1e30f).band (10, 1e30f),
    };

    VelkProcessor p;
    for (const float raw : raws)
        for (const char* name : names)
            for (const auto& m : measurements)
            {
                setRole (p, raw);
                setName (p, utf8 (name));
                m.storeInto (p);
                const int r = p.getEffectiveRole();
                EXPECT_GE (r, 1) << raw << " " << name;
                EXPECT_LE (r, 19) << raw << " " << name;
            }
}
