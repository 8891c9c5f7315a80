#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "engine/assist/Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace
{
using text::utf8;

// Band centre of third-octave band i, written out from its definition.
double centre (int i) { return 1000.0 * std::pow (2.0, (i - 17) / 3.0); }

/** An analysis with ten seconds of signal, a flat spectrum and an empty histogram. */
track::Analysis makeAnalysis (float bandLevel = -30.0f)
{
    track::Analysis a;
    for (auto& b : a.bandDb)
        b = bandLevel;
    a.peakDb = -6.0f;
    a.meanDb = -20.0f;
    a.activeSeconds = 10.0f;
    a.sampleRate = 48000.0;
    return a;
}

/** Bin b of the histogram holds levels from -110 + b / 2 dB; its centre is (b + 0.5) / 2 - 110. */
void fill (track::Analysis& a, std::initializer_list<std::pair<int, int>> binsAndCounts)
{
    for (auto& h : a.hist)
        h = 0;
    for (const auto& [bin, count] : binsAndCounts)
        a.hist[bin] += count;
}

bool has (const track::Suggestion& s, const juce::String& id)
{
    for (const auto& x : s.settings)
        if (x.id == id)
            return true;
    return false;
}

float value (const track::Suggestion& s, const juce::String& id)
{
    for (const auto& x : s.settings)
        if (x.id == id)
            return x.value;
    ADD_FAILURE() << "no setting " << id;
    return std::nanf ("");
}

int indexOf (const track::Suggestion& s, const juce::String& id)
{
    for (size_t i = 0; i < s.settings.size(); ++i)
        if (s.settings[i].id == id)
            return (int) i;
    return -1;
}

float band (const track::Suggestion& s, int b, const char* suffix) { return value (s, VelkProcessor::bandId (b, suffix)); }

const track::Line& line (const track::Suggestion& s, const char* label)
{
    for (const auto& l : s.lines)
        if (l.label == utf8 (label))
            return l;
    static const track::Line none;
    ADD_FAILURE() << "no line " << label;
    return none;
}

/** Bells are bands 2 to 4 in use as static bells; the de-esser is the bell with a dynamic range. */
std::vector<int> bells (const track::Suggestion& s)
{
    std::vector<int> out;
    for (int b = 1; b < kEqBands; ++b)
        if (band (s, b, "used") > 0.5f && band (s, b, "type") == (float) eq::bell && band (s, b, "range") == 0.0f)
            out.push_back (b);
    return out;
}

int deEsserBand (const track::Suggestion& s)
{
    for (int b = 0; b < kEqBands; ++b)
        if (band (s, b, "used") > 0.5f && band (s, b, "range") != 0.0f)
            return b;
    return -1;
}

// The per-role presets, typed from the rules' own tables (never read from the engine's).

/** Highest low cut (Hz) and its slope: the index into the slope list and its steepness. */
struct CutPreset
{
    int role;
    float limitHz;
    int slope;
    int dbPerOctave;
};

const CutPreset kTypedCuts[] = {
    { mix::kick, 30, 3, 24 },           { mix::snare, 80, 3, 24 },        { mix::hiHat, 250, 3, 24 },
    { mix::toms, 50, 3, 24 },           { mix::overheads, 120, 1, 12 },   { mix::room, 60, 1, 12 },
    { mix::percussion, 150, 3, 24 },    { mix::drumBus, 30, 3, 24 },      { mix::bass, 30, 3, 24 },
    { mix::electricGuitar, 80, 3, 24 }, { mix::acousticGuitar, 90, 3, 24 }, { mix::keys, 40, 1, 12 },
    { mix::pad, 100, 1, 12 },           { mix::synthLead, 100, 1, 12 },   { mix::stringsBrass, 40, 1, 12 },
    { mix::leadVocal, 80, 3, 24 },      { mix::backingVocal, 120, 3, 24 }, { mix::effects, 60, 1, 12 },
    { mix::other, 30, 1, 12 },
};

/** Compressor preset; ratio 0: the role gets none. */
struct CompPreset
{
    int role;
    float ratio, attack, release, reduction, knee, sidechain;
};

const CompPreset kTypedComps[] = {
    { mix::kick, 4, 25, 80, 4, 6, 20 },           { mix::snare, 4, 15, 120, 5, 6, 60 },
    { mix::hiHat, 0, 0, 0, 0, 0, 0 },             { mix::toms, 3, 20, 150, 4, 6, 20 },
    { mix::overheads, 2, 30, 200, 2, 8, 100 },    { mix::room, 4, 5, 100, 6, 6, 60 },
    { mix::percussion, 3, 10, 100, 3, 6, 100 },   { mix::drumBus, 3, 20, 120, 4, 6, 20 },
    { mix::bass, 4, 15, 150, 6, 6, 20 },          { mix::electricGuitar, 3, 15, 150, 3, 6, 80 },
    { mix::acousticGuitar, 3, 10, 150, 5, 6, 80 }, { mix::keys, 2.5f, 20, 200, 3, 8, 60 },
    { mix::pad, 2, 40, 300, 2, 10, 80 },          { mix::synthLead, 3, 10, 150, 4, 6, 80 },
    { mix::stringsBrass, 2, 30, 250, 2, 10, 60 }, { mix::leadVocal, 3.5f, 8, 120, 6, 6, 100 },
    { mix::backingVocal, 4, 10, 150, 6, 6, 120 }, { mix::effects, 0, 0, 0, 0, 0, 0 },
    { mix::other, 2.5f, 20, 150, 3, 6, 40 },
};

template <typename Preset, size_t n>
const Preset& presetOf (const Preset (&table)[n], int role)
{
    for (const auto& p : table)
        if (p.role == role)
            return p;
    ADD_FAILURE() << "no preset for role " << role;
    return table[0];
}
} // namespace

//==============================================================================
TEST (TrackRulesBasics, TextsOfFrequenciesAndLevels)
{
    const std::pair<float, const char*> hz[] = {
        { 999.6f, "1000 Hz" }, { 1000.0f, "1.0 kHz" }, { 12500.0f, "12.5 kHz" }, { 83.4f, "83 Hz" }, { 6300.0f, "6.3 kHz" },
    };
    for (const auto& [v, text] : hz)
        EXPECT_EQ (track::hzText (v), text) << v;

    const std::pair<float, const char*> db[] = {
        { 0.0f, "0.0 dB" }, { 0.04f, "+0.0 dB" }, { -3.0f, "-3.0 dB" }, { 2.5f, "+2.5 dB" }, { -0.04f, "-0.0 dB" },
    };
    for (const auto& [v, text] : db)
        EXPECT_EQ (track::dbText (v), text) << v;
}

TEST (TrackRulesBasics, PercentilesAreBinCentres)
{
    struct Case
    {
        std::vector<std::pair<int, int>> bins;
        float p10, p50, p90, p97;
    };

    const Case cases[] = {
        { {}, -120.0f, -120.0f, -120.0f, -120.0f },
        { { { 20, 100 } }, -99.75f, -99.75f, -99.75f, -99.75f },
        { { { 20, 10 }, { 200, 90 } }, -99.75f, -9.75f, -9.75f, -9.75f },
        { { { 20, 11 }, { 200, 89 } }, -99.75f, -9.75f, -9.75f, -9.75f },
        // Ranks ceil(0.3) = 1, ceil(1.5) = 2, ceil(2.7) = 3, ceil(2.91) = 3.
        { { { 0, 1 }, { 1, 1 }, { 2, 1 } }, -109.75f, -109.25f, -108.75f, -108.75f },
        { { { 239, 5 } }, 9.75f, 9.75f, 9.75f, 9.75f },
    };

    for (const auto& c : cases)
    {
        track::Analysis a;
        for (const auto& [bin, count] : c.bins)
            a.hist[bin] = count;
        EXPECT_FLOAT_EQ (track::percentile (a.hist, 0.10), c.p10);
        EXPECT_FLOAT_EQ (track::percentile (a.hist, 0.50), c.p50);
        EXPECT_FLOAT_EQ (track::percentile (a.hist, 0.90), c.p90);
        EXPECT_FLOAT_EQ (track::percentile (a.hist, 0.97), c.p97);
    }
}

TEST (TrackRulesBasics, SecondWriteOfAnIdReplacesTheFirstInPlace)
{
    track::Suggestion s;
    track::putSetting (s, "comp_on", 1.0f);
    track::putBandSetting (s, 0, "freq", 80.0f);
    track::putSetting (s, "comp_on", 0.0f);
    track::putSetting (s, "eq_b1_freq", 90.0f);

    ASSERT_EQ (s.settings.size(), 2u);
    EXPECT_EQ (s.settings[0].id, "comp_on");
    EXPECT_EQ (s.settings[0].value, 0.0f);
    EXPECT_EQ (s.settings[1].id, "eq_b1_freq");
    EXPECT_EQ (s.settings[1].value, 90.0f);
}

TEST (TrackRulesBasics, TooLittleSignalGivesOnlyANote)
{
    for (const float seconds : { 0.0f, 2.99f, std::nanf ("") })
    {
        auto a = makeAnalysis();
        fill (a, { { 200, 100 } });
        a.activeSeconds = seconds;

        const auto s = track::suggest (a, mix::overheads, 1);
        EXPECT_EQ (s.role, 5);
        EXPECT_EQ (s.notes.size(), 1);
        EXPECT_TRUE (s.notes[0].startsWith ("Zu wenig Signal"));
        EXPECT_TRUE (s.settings.empty());
        EXPECT_TRUE (s.lines.empty());
        EXPECT_FALSE (s.hasTarget);
        for (int i = 0; i < 31; ++i)
        {
            EXPECT_EQ (s.spectrum[i], 0.0f);
            EXPECT_EQ (s.target[i], 0.0f);
        }
    }

    auto a = makeAnalysis();
    fill (a, { { 200, 100 } });
    a.activeSeconds = 3.0f;
    const auto s = track::suggest (a, mix::overheads, 1);
    EXPECT_EQ (s.lines.size(), 5u);
    EXPECT_FALSE (s.settings.empty());
}

TEST (TrackRulesBasics, RoleAndIntensityAreClamped)
{
    auto a = makeAnalysis();
    fill (a, { { 100, 50 }, { 200, 50 } });

    auto same = [] (const track::Suggestion& x, const track::Suggestion& y) {
        EXPECT_EQ (x.role, y.role);
        ASSERT_EQ (x.settings.size(), y.settings.size());
        for (size_t i = 0; i < x.settings.size(); ++i)
        {
            EXPECT_EQ (x.settings[i].id, y.settings[i].id);
            EXPECT_EQ (x.settings[i].value, y.settings[i].value) << x.settings[i].id;
        }
        ASSERT_EQ (x.lines.size(), y.lines.size());
        for (size_t i = 0; i < x.lines.size(); ++i)
            EXPECT_EQ (x.lines[i].text, y.lines[i].text);
    };

    same (track::suggest (a, mix::automatic, -1), track::suggest (a, mix::kick, 0));
    same (track::suggest (a, 25, 7), track::suggest (a, mix::other, 2));
    same (track::suggest (a, -4, 1), track::suggest (a, mix::kick, 1));
    EXPECT_EQ (track::suggest (a, mix::automatic, 1).role, mix::kick);
    EXPECT_EQ (track::suggest (a, 25, 1).role, mix::other);
}

TEST (TrackRulesBasics, LevelNotes)
{
    const std::pair<float, const char*> cases[] = {
        { -0.5f, nullptr },        { -0.49f, "fast bis 0 dBFS" }, { 3.0f, "fast bis 0 dBFS" },
        { -40.0f, nullptr },       { -40.1f, "sehr leise" },      { -120.0f, "sehr leise" },
        { -12.0f, nullptr },
    };

    for (const auto& [peak, words] : cases)
    {
        auto a = makeAnalysis();
        fill (a, { { 150, 100 } });
        a.peakDb = peak;
        const auto s = track::suggest (a, mix::bass, 1);
        if (words == nullptr)
            EXPECT_EQ (s.notes.size(), 0) << peak;
        else
        {
            ASSERT_EQ (s.notes.size(), 1) << peak;
            EXPECT_TRUE (s.notes[0].contains (words)) << peak;
        }
    }
}

//==============================================================================
TEST (TrackRulesInvariants, EveryRoleIntensityAndAnalysisGivesAValidProposal)
{
    VelkProcessor p;
    std::map<juce::String, juce::RangedAudioParameter*> params;
    for (auto* x : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (x))
            params[r->getParameterID()] = r;
    ASSERT_EQ (params.size(), 136u);

    struct Shape
    {
        const char* name;
        std::function<void (track::Analysis&)> make;
    };

    const Shape shapes[] = {
        { "flat", [] (track::Analysis& a) { fill (a, { { 120, 30 }, { 160, 40 }, { 200, 30 } }); } },
        { "bass-heavy",
          [] (track::Analysis& a) {
              for (int i = 0; i < 31; ++i)
                  a.bandDb[i] = -10.0f - 2.0f * (float) i;
              fill (a, { { 170, 50 }, { 205, 50 } });
          } },
        { "bright",
          [] (track::Analysis& a) {
              for (int i = 0; i < 31; ++i)
                  a.bandDb[i] = -75.0f + 2.2f * (float) i;
              fill (a, { { 40, 20 }, { 190, 80 } });
          } },
        { "sibilant",
          [] (track::Analysis& a) {
              for (int i = 24; i <= 27; ++i)
                  a.bandDb[i] = -12.0f;
              fill (a, { { 10, 15 }, { 180, 85 } });
          } },
        { "very quiet",
          [] (track::Analysis& a) {
              for (auto& b : a.bandDb)
                  b = -105.0f;
              a.bandDb[12] = -85.0f;
              a.peakDb = -70.0f;
              fill (a, { { 0, 10 }, { 30, 90 } });
          } },
        { "clipped",
          [] (track::Analysis& a) {
              for (auto& b : a.bandDb)
                  b = -3.0f;
              a.peakDb = 0.0f;
              fill (a, { { 219, 40 }, { 239, 60 } });
          } },
        { "silent bands",
          [] (track::Analysis& a) {
              for (auto& b : a.bandDb)
                  b = -140.0f;
              fill (a, { { 1, 100 } });
          } },
    };

    for (const double rate : { 32000.0, 48000.0, 96000.0 })
        for (const auto& shape : shapes)
            for (int role = mix::kick; role <= mix::other; ++role)
                for (int intensity = 0; intensity <= 2; ++intensity)
                {
                    auto a = makeAnalysis();
                    a.sampleRate = rate;
                    shape.make (a);
                    // Bands the measurement cannot see at this rate read -140.
                    for (int i = 0; i < 31; ++i)
                        if (centre (i) >= 0.45 * rate)
                            a.bandDb[i] = -140.0f;

                    const auto s = track::suggest (a, role, intensity);
                    const float scale = intensity == 0 ? 0.6f : intensity == 1 ? 1.0f : 1.4f;
                    SCOPED_TRACE (juce::String (shape.name) + ", role " + juce::String (role) + ", intensity "
                                  + juce::String (intensity) + ", " + juce::String (rate) + " Hz");

                    EXPECT_EQ (s.role, role);

                    // Known IDs, each once, finite values inside their ranges.
                    std::set<juce::String> seen;
                    for (const auto& x : s.settings)
                    {
                        ASSERT_TRUE (params.count (x.id) == 1) << x.id;
                        EXPECT_TRUE (seen.insert (x.id).second) << x.id << " twice";
                        ASSERT_TRUE (std::isfinite (x.value)) << x.id;
                        const auto range = params[x.id]->getNormalisableRange();
                        EXPECT_GE (x.value, range.start) << x.id;
                        EXPECT_LE (x.value, range.end) << x.id;
                    }

                    // The band reset comes first, band by band.
                    const char* resetOrder[] = { "used", "on", "type", "gain", "q", "range", "place" };
                    ASSERT_GE (s.settings.size(), 56u);
                    for (int b = 0; b < kEqBands; ++b)
                        for (int k = 0; k < 7; ++k)
                            EXPECT_EQ (s.settings[(size_t) (b * 7 + k)].id, VelkProcessor::bandId (b, resetOrder[k]));

                    // Band 1 is always the low cut, between 20 Hz and the role's limit.
                    EXPECT_EQ (band (s, 0, "used"), 1.0f);
                    EXPECT_EQ (band (s, 0, "type"), (float) eq::lowCut);
                    const float lowCut = band (s, 0, "freq");
                    EXPECT_GE (lowCut, 20.0f);
                    EXPECT_LE (lowCut, std::max (20.0f, presetOf (kTypedCuts, role).limitHz));

                    // At most three bells, in bands 2 to 4 without gaps, never on the lowest or highest
                    // band nor at or above 0.42 of the rate; gains within the role's limits.
                    const auto b = bells (s);
                    EXPECT_LE (b.size(), 3u);
                    for (size_t k = 0; k < b.size(); ++k)
                    {
                        EXPECT_EQ (b[k], (int) k + 1);
                        const float f = band (s, b[k], "freq"), g = band (s, b[k], "gain"), q = band (s, b[k], "q");
                        EXPECT_GE (f, 1.4f * lowCut - 0.5f);
                        EXPECT_LE (f, 16000.5f);
                        EXPECT_LT (f, 0.42 * rate + 0.5);
                        EXPECT_GE (std::abs (g), 1.0f);
                        EXPECT_LE (g, 4.0f * scale + 1e-4f);
                        EXPECT_GE (g, -6.0f * scale - 1e-4f);
                        // Half decibels, unless held at a limit.
                        const bool atLimit = std::abs (g - 4.0f * scale) < 1e-4f
                                             || std::abs (g + 6.0f * scale) < 1e-4f
                                             || std::abs (g + 3.0f * scale) < 1e-4f;
                        EXPECT_TRUE (atLimit || g * 2.0f == std::round (g * 2.0f)) << g;
                        EXPECT_GE (q, 0.4f);
                        EXPECT_LE (q, 3.0f);
                    }
                    if (! s.hasTarget)
                    {
                        EXPECT_TRUE (b.empty());
                    }

                    // A de-esser only for the two vocal roles, in the band after the bells.
                    const int d = deEsserBand (s);
                    if (role != mix::leadVocal && role != mix::backingVocal)
                    {
                        EXPECT_EQ (d, -1);
                    }
                    else if (d >= 0)
                    {
                        EXPECT_EQ (d, (int) b.size() + 1);
                    }

                    // Preview lines and curves.
                    const char* labels[] = { "Equalizer", "Gate", "Kompressor", "Transienten", "S\xc3\xa4ttigung" };
                    ASSERT_EQ (s.lines.size(), 5u);
                    for (int k = 0; k < 5; ++k)
                        EXPECT_EQ (s.lines[(size_t) k].label, utf8 (labels[k]));
                    EXPECT_TRUE (s.lines[0].active);
                    EXPECT_TRUE (s.lines[0].text.startsWith ("Low Cut "));
                    for (const auto& l : s.lines)
                        EXPECT_TRUE (l.text.isNotEmpty());

                    EXPECT_EQ (s.hasTarget, role != mix::effects && role != mix::other);
                    for (int i = 0; i < 31; ++i)
                    {
                        EXPECT_TRUE (std::isfinite (s.spectrum[i]));
                        EXPECT_GE (s.spectrum[i], -200.0f);
                        EXPECT_TRUE (std::isfinite (s.target[i]));
                        if (! s.hasTarget)
                        {
                            EXPECT_EQ (s.target[i], 0.0f);
                        }
                    }

                    // Module switches in module order after the equaliser.
                    const int eqOn = indexOf (s, "eq_on"), gateOn = indexOf (s, "gate_on"),
                              compOn = indexOf (s, "comp_on"), transOn = indexOf (s, "trans_on"),
                              satOn = indexOf (s, "sat_on");
                    EXPECT_EQ (value (s, "eq_on"), 1.0f);
                    EXPECT_LT (eqOn, gateOn);
                    EXPECT_LT (gateOn, compOn);
                    EXPECT_LT (compOn, transOn);
                    EXPECT_LT (transOn, satOn);
                    EXPECT_LE (s.notes.size(), 1);
                }
}

//==============================================================================
TEST (TrackRulesEq, LowCutBelowTheFirstTwoPercentOfPower)
{
    // Power from band `from` upward, -140 below. The first band holding more than 2 % of the
    // power is `from` itself whenever at least two bands carry power.
    struct Case
    {
        int role, from;
        float freq;
        const char* text;
    };

    const Case cases[] = {
        { mix::kick, 0, 20.0f, "Low Cut 20 Hz (24 dB/Okt)" },   // flat kick: 19.7 / 1.25 is raised to 20
        { mix::hiHat, 23, 250.0f, "Low Cut 250 Hz (24 dB/Okt)" }, // bright hi-hat: 4000 / 1.25 is held at 250
        { mix::hiHat, 11, 200.0f, "Low Cut 200 Hz (24 dB/Okt)" }, // 250 / 1.25
        { mix::toms, 4, 40.0f, "Low Cut 40 Hz (24 dB/Okt)" },    // 49.6 / 1.25 = 39.7, to 5 Hz steps
        { mix::bass, 8, 30.0f, "Low Cut 30 Hz (24 dB/Okt)" },    // 125 / 1.25 = 100, bass limit 30
        { mix::keys, 8, 40.0f, "Low Cut 40 Hz (12 dB/Okt)" },   // keys limit 40, 12 dB slope
        { mix::pad, 6, 65.0f, "Low Cut 65 Hz (12 dB/Okt)" },   // 78.7 / 1.25 = 63.0 to 65
        { mix::leadVocal, 7, 80.0f, "Low Cut 80 Hz (24 dB/Okt)" },   // 99.2 / 1.25 = 79.4 to 80
        { mix::effects, 5, 50.0f, "Low Cut 50 Hz (12 dB/Okt)" },   // 62.5 / 1.25
        { mix::other, 5, 30.0f, "Low Cut 30 Hz (12 dB/Okt)" },
    };

    for (const auto& c : cases)
    {
        auto a = makeAnalysis (-140.0f);
        for (int i = c.from; i < 31; ++i)
            a.bandDb[i] = -20.0f;
        fill (a, { { 200, 100 } });

        const auto s = track::suggest (a, c.role, 1);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (band (s, 0, "freq"), c.freq);
        EXPECT_EQ (band (s, 0, "type"), (float) eq::lowCut);
        EXPECT_EQ (band (s, 0, "q"), 0.707f);
        EXPECT_EQ (band (s, 0, "slope"), (float) presetOf (kTypedCuts, c.role).slope);
        EXPECT_TRUE (line (s, "Equalizer").text.startsWith (c.text)) << line (s, "Equalizer").text;
    }
}

TEST (TrackRulesEq, RolesWithoutTargetGetOnlyTheLowCut)
{
    // The bump also holds the power: 2 % of it is first reached at band 20 (2 kHz), so the
    // low cut stands at the role's limit.
    for (const auto& [role, lowCut] : { std::pair<int, const char*> { mix::effects, "Low Cut 60 Hz (12 dB/Okt)" },
                                        { mix::other, "Low Cut 30 Hz (12 dB/Okt)" } })
    {
        auto a = makeAnalysis();
        for (int i = 20; i < 25; ++i)
            a.bandDb[i] = 0.0f; // a bump that a role with a target would answer
        fill (a, { { 200, 100 } });

        const auto s = track::suggest (a, role, 2);
        EXPECT_FALSE (s.hasTarget);
        EXPECT_TRUE (bells (s).empty());
        EXPECT_EQ (deEsserBand (s), -1);
        for (int b = 1; b < kEqBands; ++b)
            EXPECT_EQ (band (s, b, "used"), 0.0f);
        EXPECT_EQ (line (s, "Equalizer").text, lowCut);
        EXPECT_TRUE (line (s, "Equalizer").active);
        EXPECT_EQ (value (s, "eq_on"), 1.0f);
    }
}

TEST (TrackRulesEq, ResetLeavesTheUsersFrequenciesAndTimes)
{
    auto a = makeAnalysis();
    fill (a, { { 200, 100 } });
    const auto s = track::suggest (a, mix::other, 1);

    for (int b = 0; b < kEqBands; ++b)
    {
        EXPECT_EQ (band (s, b, "on"), 1.0f);
        EXPECT_EQ (band (s, b, "place"), (float) eq::stereo);
        if (b > 0)
        {
            for (const char* untouched : { "freq", "slope", "thresh", "attack", "release" })
                EXPECT_FALSE (has (s, VelkProcessor::bandId (b, untouched))) << b << untouched;
        }
    }
}

// A flat analysis whose level histogram holds the given (bin, count) pairs.
template <typename Bins>
static track::Analysis analysisWithLevels (const Bins& bins)
{
    auto a = makeAnalysis();
    fill (a, {});
    for (const auto& [bin, count] : bins)
        a.hist[bin] += count;
    return a;
}

// The drum sum's target curve, interpolated on a logarithmic frequency axis between its octave
// points: the independent reference the bump tests build their spectra on.
static double drumSumTargetAt (double f)
{
    const double octaves[] = { 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    const float targets[] = { -4, 2, 1, -1, -3, -4, -4, -4, -5, -9 };
    if (f <= 31.5) return (double) targets[0];
    if (f >= 16000.0) return (double) targets[9];
    int n = 0;
    while (f >= octaves[n + 1])
        ++n;
    const double a = octaves[n], b = octaves[n + 1];
    return (double) targets[n] + (double) (targets[n + 1] - targets[n]) * std::log (f / a) / std::log (b / a);
}

TEST (TrackRulesEq, BumpOnTheTargetIsAnsweredByOneCutInsideIt)
{
    // A spectrum that follows the drum sum's gentle target, 20 dB down, with a bump of `height`
    // on bands 21 to 23 (2.5 to 4 kHz). The target there is -4 dB against its maximum of +2 dB,
    // so a cut may go down to 6 dB times the scale.

    auto makeBump = [&] (float height, int first, int last) {
        auto a = makeAnalysis();
        for (int i = 0; i < 31; ++i)
            a.bandDb[i] = (float) drumSumTargetAt (centre (i)) - 20.0f + (i >= first && i <= last ? height : 0.0f);
        fill (a, { { 200, 100 } });
        return a;
    };

    // A moderate bump: one cut, centred inside it. (The smoothing reads the target's narrow peak at
    // 63 Hz a little low, which may earn a small boost there; no other cut is placed.)
    {
        const auto s = track::suggest (makeBump (6.0f, 21, 23), 8, 1);
        std::vector<int> cuts;
        for (const int b : bells (s))
        {
            if (band (s, b, "gain") < 0.0f)
                cuts.push_back (b);
            else
            {
                const double f = (double) band (s, b, "freq");
                EXPECT_TRUE (f < centre (20) || f > centre (24)) << f;
            }
        }
        ASSERT_EQ (cuts.size(), 1u);
        EXPECT_EQ (cuts[0], 1); // the largest deviation is answered first
        const float g = band (s, 1, "gain"), f = band (s, 1, "freq");
        EXPECT_LT (g, -1.0f);
        EXPECT_GE (g, -6.0f);
        EXPECT_GE (f, centre (20));
        EXPECT_LE (f, centre (24));

        // The bell brings the bump closer to the target curve.
        eq::BandSettings bell;
        bell.type = eq::bell;
        bell.freq = f;
        bell.gain = g;
        bell.q = band (s, 1, "q");
        const auto cascade = eq::design (bell, g, 48000.0);
        for (int i = 21; i <= 23; ++i)
        {
            const double before = (double) (s.spectrum[i] - s.target[i]);
            const double after = before + cascade.responseDb (centre (i), 48000.0);
            EXPECT_GT (before, 2.0) << i;
            EXPECT_LT (std::abs (after), before) << i;
        }
        EXPECT_TRUE (line (s, "Equalizer").text.contains (" dB bei ")) << line (s, "Equalizer").text;
    }

    // A big bump is cut by exactly the limit: 6 dB times the scale away from the role's main region,
    // 3 dB times the scale near it (bands 8 to 10, 125 to 200 Hz, where the target is within 3 dB of its top).
    struct Case
    {
        int first, last, intensity;
        float expected;
    };
    const Case cases[] = {
        { 21, 23, 0, -3.6f }, // limited after the rounding to half decibels
        { 21, 23, 1, -6.0f },
        { 21, 23, 2, -8.4f },
        { 8, 10, 0, -1.8f },
        { 8, 10, 1, -3.0f },
        { 8, 10, 2, -4.2f },
    };

    for (const auto& c : cases)
    {
        const auto s = track::suggest (makeBump (24.0f, c.first, c.last), 8, c.intensity);
        SCOPED_TRACE (juce::String (c.first) + " " + juce::String (c.intensity));
        const auto b = bells (s);
        ASSERT_FALSE (b.empty());
        const float f = band (s, 1, "freq");
        EXPECT_FLOAT_EQ (band (s, 1, "gain"), c.expected);
        EXPECT_GE (f, centre (c.first - 1));
        EXPECT_LE (f, centre (c.last + 1));

        // What the limited cut leaves of the bump gets no second bell on or beside the first.
        for (size_t k = 1; k < b.size(); ++k)
        {
            const double fk = (double) band (s, b[k], "freq");
            EXPECT_TRUE (fk < centre (c.first - 2) || fk > centre (c.last + 2)) << fk;
        }
    }
}

TEST (TrackRulesEq, TwoBumpsAreCutLargestFirst)
{
    // The drum sum's target, flat enough between 1 and 4 kHz; a smooth base 20 dB under it.

    auto a = makeAnalysis();
    for (int i = 0; i < 31; ++i)
    {
        a.bandDb[i] = (float) drumSumTargetAt (centre (i)) - 20.0f;
        if (i >= 21 && i <= 23)
            a.bandDb[i] += 24.0f; // the larger bump, 2.5 to 4 kHz
        if (i >= 10 && i <= 12)
            a.bandDb[i] += 18.0f; // the smaller one, 200 to 315 Hz
    }
    fill (a, { { 200, 100 } });

    // Both bumps raise the aligned target, so boosts may join in where the track is strong; the
    // cuts still come largest first, each inside its own bump.
    const auto s = track::suggest (a, mix::drumBus, 1);
    std::vector<int> cuts;
    for (const int b : bells (s))
        if (band (s, b, "gain") < 0.0f)
            cuts.push_back (b);
    ASSERT_EQ (cuts.size(), 2u);
    EXPECT_EQ (cuts[0], 1);

    EXPECT_GE (band (s, cuts[0], "freq"), centre (20));
    EXPECT_LE (band (s, cuts[0], "freq"), centre (24));
    EXPECT_GE (band (s, cuts[1], "freq"), centre (9));
    EXPECT_LE (band (s, cuts[1], "freq"), centre (13));

    // The line names the bells in band order, after the low cut.
    const auto parts = juce::StringArray::fromTokens (line (s, "Equalizer").text, juce::String::fromUTF8 ("\xc2\xb7"), {});
    const auto b = bells (s);
    ASSERT_EQ (parts.size(), (int) b.size() + 1);
    EXPECT_TRUE (parts[0].startsWith ("Low Cut"));
    for (size_t k = 0; k < b.size(); ++k)
        EXPECT_TRUE (parts[(int) k + 1].trim().startsWith (track::dbText (band (s, b[k], "gain")) + " bei "))
            << parts[(int) k + 1];
}

TEST (TrackRulesEq, DeEsserFromSibilanceAgainstTheMidRange)
{
    // Mid power: band 19 (1587 Hz) at -20 dB. Sibilance: the given bands between 5 and 10 kHz.
    // r = level difference; depth = (r + 18) * 0.8, 3..8 dB, times the scale, to half dB.
    struct Case
    {
        int role, intensity;
        std::vector<std::pair<int, float>> high;
        float freq, range, thresh; // range 0: no de-esser
        const char* text;
    };

    const Case cases[] = {
        { mix::leadVocal, 1, { { 25, -30.0f } }, 6300.0f, -6.5f, -24.0f, "De-Esser 6.3 kHz (bis -6.5 dB)" },   // r = -10: 6.4
        { mix::leadVocal, 0, { { 25, -30.0f } }, 6300.0f, -4.0f, -24.0f, "De-Esser 6.3 kHz (bis -4.0 dB)" },   // 3.84 -> 4.0
        { mix::backingVocal, 2, { { 25, -30.0f } }, 6300.0f, -9.0f, -24.0f, "De-Esser 6.3 kHz (bis -9.0 dB)" },   // 8.96 -> 9.0
        { mix::leadVocal, 1, { { 25, -40.0f } }, 0.0f, 0.0f, 0.0f, nullptr },                                   // r = -20
        { mix::leadVocal, 1, { { 25, -33.5f } }, 6300.0f, -3.5f, -28.0f, "De-Esser 6.3 kHz (bis -3.5 dB)" },   // r = -13.5: 3.6
        { mix::leadVocal, 1, { { 26, -24.0f } }, 8000.0f, -8.0f, -18.0f, "De-Esser 8.0 kHz (bis -8.0 dB)" },   // r = -4: 11.2 -> 8
        { mix::backingVocal, 2, { { 26, -24.0f } }, 8000.0f, -11.0f, -18.0f, "De-Esser 8.0 kHz (bis -11.0 dB)" }, // -8 * 1.4 = -11.2
        // Equal sibilant bands: the lower one names the frequency; together they are 3 dB louder (r = -7).
        { mix::leadVocal, 1, { { 24, -30.0f }, { 25, -30.0f } }, 5000.0f, -8.0f, -24.0f, "De-Esser 5.0 kHz (bis -8.0 dB)" },
        // Loud sibilance: the threshold is held at 0 dB.
        { mix::leadVocal, 1, { { 25, -2.0f } }, 6300.0f, -8.0f, 0.0f, "De-Esser 6.3 kHz (bis -8.0 dB)" },
        // Sibilance just outside 5 to 10 kHz counts for nothing (4 kHz and 10.1 kHz).
        { mix::leadVocal, 1, { { 23, -10.0f }, { 27, -10.0f } }, 0.0f, 0.0f, 0.0f, nullptr },
        // Other roles never get one.
        { mix::synthLead, 1, { { 25, -10.0f } }, 0.0f, 0.0f, 0.0f, nullptr },
        { mix::snare, 1, { { 25, -10.0f } }, 0.0f, 0.0f, 0.0f, nullptr },
    };

    for (const auto& c : cases)
    {
        auto a = makeAnalysis (-140.0f);
        a.bandDb[19] = -20.0f;
        for (const auto& [i, db] : c.high)
            a.bandDb[i] = db;
        fill (a, { { 200, 100 } });

        const auto s = track::suggest (a, c.role, c.intensity);
        SCOPED_TRACE (c.text != nullptr ? c.text : "none");
        const int d = deEsserBand (s);

        if (c.text == nullptr)
        {
            EXPECT_EQ (d, -1);
            EXPECT_FALSE (line (s, "Equalizer").text.contains ("De-Esser"));
            continue;
        }

        ASSERT_GE (d, 1);
        EXPECT_EQ (d, (int) bells (s).size() + 1);
        EXPECT_EQ (band (s, d, "freq"), c.freq);
        EXPECT_EQ (band (s, d, "range"), c.range);
        EXPECT_EQ (band (s, d, "thresh"), c.thresh);
        EXPECT_EQ (band (s, d, "gain"), 0.0f);
        EXPECT_EQ (band (s, d, "q"), 2.0f);
        EXPECT_EQ (band (s, d, "attack"), 2.0f);
        EXPECT_EQ (band (s, d, "release"), 80.0f);
        EXPECT_EQ (band (s, d, "type"), (float) eq::bell);
        EXPECT_TRUE (line (s, "Equalizer").text.endsWith (c.text)) << line (s, "Equalizer").text;
    }
}

//==============================================================================
TEST (TrackRulesDynamics, CompressorPlacedOnTheLoudLevel)
{
    // Percentiles are bin centres: bin b sits at (b + 0.5) / 2 - 110 dB.
    struct Case
    {
        int role, intensity;
        std::vector<std::pair<int, int>> bins;
        float thresh, makeup;
        const char* text;
    };

    const Case cases[] = {
        // Kick, p50 -19.75, p90 -9.75: t = round(-9.75 - 4 / 0.75) = -15; x = -4.75 is under the 6 dB knee.
        { mix::kick, 1, { { 180, 50 }, { 200, 50 } }, -15.0f, 0.0f,
          "4.0:1 ab -15.0 dB, Attack 25 ms, Release 80 ms \xe2\x80\x93 etwa 4.0 dB an lauten Stellen" },
        // Bass, p50 -14.75, p90 -9.75: t = round(-9.75 - 8) = -18; x = 3.25 above the knee:
        // c = -0.75 * 3.25 = -2.4375, make-up round(4.875) / 2 = 2.5.
        { mix::bass, 1, { { 190, 50 }, { 200, 50 } }, -18.0f, 2.5f,
          "4.0:1 ab -18.0 dB, Attack 15 ms, Release 150 ms \xe2\x80\x93 etwa 6.0 dB an lauten Stellen" },
        // Even kick at "Kraeftig", p50 -10.75, p90 -9.75: gr = 4 * 1.4 / 2 = 2.8, t = round(-13.48) = -13;
        // x = 2.25 inside the knee: c = -0.75 * 5.25^2 / 12 = -1.72, make-up round(3.45) / 2 = 1.5.
        { mix::kick, 2, { { 198, 50 }, { 200, 50 } }, -13.0f, 1.5f,
          "4.0:1 ab -13.0 dB, Attack 25 ms, Release 80 ms \xe2\x80\x93 etwa 2.8 dB an lauten Stellen "
          "(Spur ist schon gleichm\xc3\xa4\xc3\x9fig)" },
        // Lead vocal at "Dezent", p50 -19.75, p90 -16.75 (3.0 dB apart: not halved): gr = 3.6,
        // t = round(-16.75 - 3.6 / (1 - 1 / 3.5)) = round(-21.79) = -22; x = 2.25 inside the knee:
        // c = (1 / 3.5 - 1) * 27.5625 / 12 = -1.64, make-up round(3.28) / 2 = 1.5.
        { mix::leadVocal, 0, { { 180, 50 }, { 186, 50 } }, -22.0f, 1.5f,
          "3.5:1 ab -22.0 dB, Attack 8 ms, Release 120 ms \xe2\x80\x93 etwa 3.6 dB an lauten Stellen" },
        // 2.5 dB apart: halved. Keys, p50 -12.25, p90 -9.75: gr = 1.5, t = round(-9.75 - 1.5 / 0.6) = round(-12.25) = -12;
        // x = -0.25 inside the 8 dB knee: c = -0.6 * 3.75^2 / 16 = -0.527, make-up round(1.05) / 2 = 0.5.
        { mix::keys, 1, { { 195, 50 }, { 200, 50 } }, -12.0f, 0.5f,
          "2.5:1 ab -12.0 dB, Attack 20 ms, Release 200 ms \xe2\x80\x93 etwa 1.5 dB an lauten Stellen "
          "(Spur ist schon gleichm\xc3\xa4\xc3\x9fig)" },
        // Very quiet bass: t = round(-99.75 - 8) is held at -60; far under the knee, no make-up.
        { mix::bass, 1, { { 10, 50 }, { 20, 50 } }, -60.0f, 0.0f,
          "4.0:1 ab -60.0 dB, Attack 15 ms, Release 150 ms \xe2\x80\x93 etwa 6.0 dB an lauten Stellen" },
        // Above full scale: t = round(9.75 - 8) = 2 is held at 0; x = 4.75 above the knee:
        // c = -0.75 * 4.75 = -3.5625, make-up round(7.125) / 2 = 3.5.
        { mix::bass, 1, { { 229, 50 }, { 239, 50 } }, 0.0f, 3.5f,
          "4.0:1 ab 0.0 dB, Attack 15 ms, Release 150 ms \xe2\x80\x93 etwa 6.0 dB an lauten Stellen" },
    };

    for (const auto& c : cases)
    {
        const auto a = analysisWithLevels (c.bins);

        const auto s = track::suggest (a, c.role, c.intensity);
        SCOPED_TRACE (c.text);
        const auto& k = presetOf (kTypedComps, c.role);
        EXPECT_EQ (value (s, "comp_on"), 1.0f);
        EXPECT_EQ (value (s, "comp_thresh"), c.thresh);
        EXPECT_EQ (value (s, "comp_makeup"), c.makeup);
        EXPECT_EQ (value (s, "comp_ratio"), k.ratio);
        EXPECT_EQ (value (s, "comp_attack"), k.attack);
        EXPECT_EQ (value (s, "comp_release"), k.release);
        EXPECT_EQ (value (s, "comp_knee"), k.knee);
        EXPECT_EQ (value (s, "comp_mix"), 100.0f);
        EXPECT_EQ (value (s, "comp_sc"), k.sidechain);
        EXPECT_EQ (line (s, "Kompressor").text, utf8 (c.text));
        EXPECT_TRUE (line (s, "Kompressor").active);

        // Written as one block in this order.
        const char* order[] = { "comp_on", "comp_thresh", "comp_ratio", "comp_attack", "comp_release",
                                "comp_knee", "comp_makeup", "comp_mix", "comp_sc" };
        const int first = indexOf (s, order[0]);
        for (int i = 1; i < 9; ++i)
            EXPECT_EQ (indexOf (s, order[i]), first + i) << order[i];
    }

    for (const auto& [role, name] : { std::pair<int, const char*> { mix::hiHat, "Hi-Hat" }, { mix::effects, "Effekte" } })
    {
        auto a = makeAnalysis();
        fill (a, { { 180, 50 }, { 200, 50 } });
        const auto s = track::suggest (a, role, 1);
        EXPECT_EQ (value (s, "comp_on"), 0.0f);
        EXPECT_FALSE (has (s, "comp_thresh"));
        EXPECT_EQ (line (s, "Kompressor").text, utf8 ("nicht n\xc3\xb6tig f\xc3\xbcr ") + name);
        EXPECT_FALSE (line (s, "Kompressor").active);
    }
}

TEST (TrackRulesDynamics, GateAndExpanderFromTheLevelSpread)
{
    struct Case
    {
        int role, intensity;
        std::vector<std::pair<int, int>> bins;
        bool on;
        float thresh, range, attack, hold, release;
        const char* text;
    };

    const Case cases[] = {
        // Snare: p10 -59.75; p97 -34.75 is exactly 25 dB above: no gate. p97 -34.25 (25.5 dB): gate at
        // round(-59.75 + 0.4 * 25.5) = round(-49.55) = -50.
        { mix::snare, 1, { { 100, 10 }, { 150, 90 } }, false, 0, 0, 0, 0, 0, "nicht n\xc3\xb6tig" },
        { mix::snare, 1, { { 100, 10 }, { 151, 90 } }, true, -50.0f, 20.0f, 0.2f, 40.0f, 120.0f,
          "Schwelle -50.0 dB, Bereich 20 dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus" },
        { mix::snare, 0, { { 100, 10 }, { 151, 90 } }, true, -50.0f, 12.0f, 0.2f, 40.0f, 120.0f,
          "Schwelle -50.0 dB, Bereich 12 dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus" },
        // Kick: p10 -89.75, p97 -9.75: t = round(-89.75 + 32) = round(-57.75) = -58;
        // "Kraeftig" does not widen the range.
        { mix::kick, 2, { { 40, 10 }, { 200, 90 } }, true, -58.0f, 30.0f, 0.2f, 30.0f, 80.0f,
          "Schwelle -58.0 dB, Bereich 30 dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus" },
        { mix::kick, 0, { { 40, 10 }, { 200, 90 } }, true, -58.0f, 18.0f, 0.2f, 30.0f, 80.0f,
          "Schwelle -58.0 dB, Bereich 18 dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus" },
        { mix::toms, 1, { { 40, 10 }, { 200, 90 } }, true, -58.0f, 40.0f, 0.2f, 80.0f, 200.0f,
          "Schwelle -58.0 dB, Bereich 40 dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus" },
        // Lead vocal, p10 -95.75, p90 -19.75: expander at round(-85.75) = -86, held at -80 in the setting.
        { mix::leadVocal, 1, { { 28, 10 }, { 180, 90 } }, true, -80.0f, 8.0f, 2.0f, 50.0f, 200.0f,
          "sanfter Expander ab -86.0 dB (8 dB) \xe2\x80\x93 Rauschen und Atmer in Pausen leiser" },
        // Guitar, p10 -59.75, p90 -19.75: exactly 40 dB apart, no expander; 40.5 dB: expander at -50.
        { mix::electricGuitar, 1, { { 100, 10 }, { 180, 90 } }, false, 0, 0, 0, 0, 0, "nicht n\xc3\xb6tig" },
        { mix::acousticGuitar, 1, { { 100, 10 }, { 181, 90 } }, true, -50.0f, 8.0f, 2.0f, 50.0f, 200.0f,
          "sanfter Expander ab -50.0 dB (8 dB) \xe2\x80\x93 Rauschen und Atmer in Pausen leiser" },
        // Other roles never get either, however wide the spread.
        { mix::bass, 1, { { 10, 10 }, { 200, 90 } }, false, 0, 0, 0, 0, 0, "nicht n\xc3\xb6tig" },
        { mix::hiHat, 1, { { 10, 10 }, { 200, 90 } }, false, 0, 0, 0, 0, 0, "nicht n\xc3\xb6tig" },
    };

    for (const auto& c : cases)
    {
        const auto a = analysisWithLevels (c.bins);

        const auto s = track::suggest (a, c.role, c.intensity);
        SCOPED_TRACE (juce::String (c.role) + " " + utf8 (c.text));
        EXPECT_EQ (value (s, "gate_on"), c.on ? 1.0f : 0.0f);
        EXPECT_EQ (line (s, "Gate").text, utf8 (c.text));
        EXPECT_EQ (line (s, "Gate").active, c.on);

        if (! c.on)
        {
            for (const char* id : { "gate_thresh", "gate_range", "gate_attack", "gate_hold", "gate_release" })
                EXPECT_FALSE (has (s, id)) << id;
            continue;
        }

        EXPECT_EQ (value (s, "gate_thresh"), c.thresh);
        EXPECT_FLOAT_EQ (value (s, "gate_range"), c.range);
        EXPECT_FLOAT_EQ (value (s, "gate_attack"), c.attack);
        EXPECT_EQ (value (s, "gate_hold"), c.hold);
        EXPECT_EQ (value (s, "gate_release"), c.release);
        EXPECT_LT (indexOf (s, "gate_release"), indexOf (s, "gate_on"));
    }
}

TEST (TrackRulesDynamics, TransientShaperAndSaturationFromTheRolePreset)
{
    struct Case
    {
        int role, intensity;
        float attack, sustain; // NaN: shaper off
        const char* transText;
        int mode; // -1: saturation off
        float drive, mix;
        const char* satText;
    };

    const float off = std::nanf ("");
    const Case cases[] = {
        { mix::kick, 1, 25, -10, "Anschlag +25 %, Ausklang -10 %", 1, 4.0f, 60, "Band, Drive +4.0 dB, Mix 60 %" },
        { mix::kick, 0, 15, -6, "Anschlag +15 %, Ausklang -6 %", 1, 2.5f, 60, "Band, Drive +2.5 dB, Mix 60 %" },  // 4.8 -> 2.5
        { mix::toms, 2, 28, -28, "Anschlag +28 %, Ausklang -28 %", 1, 4.0f, 50, "Band, Drive +4.0 dB, Mix 50 %" }, // 8.4 -> 4.0
        { mix::hiHat, 1, 0, -10, "Ausklang -10 %", -1, 0, 0, "aus" },
        { mix::hiHat, 0, 0, -6, "Ausklang -6 %", -1, 0, 0, "aus" },
        { mix::bass, 2, 14, 0, "Anschlag +14 %", 0, 8.5f, 60, "R\xc3\xb6hre, Drive +8.5 dB, Mix 60 %" },          // 16.8 -> 8.5
        { mix::acousticGuitar, 0, 9, 0, "Anschlag +9 %", 0, 1.0f, 30, "R\xc3\xb6hre, Drive +1.0 dB, Mix 30 %" },           // 2.4 -> 1.0
        { mix::keys, 2, off, off, "unver\xc3\xa4ndert", 2, 5.5f, 50, "Warm, Drive +5.5 dB, Mix 50 %" },           // 11.2 -> 5.5
        { mix::synthLead, 1, off, off, "unver\xc3\xa4ndert", 3, 4.0f, 40, "Kristall, Drive +4.0 dB, Mix 40 %" },
        { mix::leadVocal, 0, off, off, "unver\xc3\xa4ndert", 0, 2.5f, 40, "R\xc3\xb6hre, Drive +2.5 dB, Mix 40 %" },   // 4.8 -> 2.5
        { mix::other, 1, off, off, "unver\xc3\xa4ndert", -1, 0, 0, "aus" },
    };

    for (const auto& c : cases)
    {
        auto a = makeAnalysis();
        fill (a, { { 200, 100 } });
        const auto s = track::suggest (a, c.role, c.intensity);
        SCOPED_TRACE (juce::String (c.role) + " " + juce::String (c.intensity));

        const bool shaper = ! std::isnan (c.attack);
        EXPECT_EQ (value (s, "trans_on"), shaper ? 1.0f : 0.0f);
        EXPECT_EQ (value (s, "trans_attack"), shaper ? c.attack : 0.0f);
        EXPECT_EQ (value (s, "trans_sustain"), shaper ? c.sustain : 0.0f);
        EXPECT_EQ (line (s, "Transienten").text, utf8 (c.transText));
        EXPECT_EQ (line (s, "Transienten").active, shaper);

        EXPECT_EQ (line (s, "S\xc3\xa4ttigung").text, utf8 (c.satText));
        EXPECT_EQ (value (s, "sat_on"), c.mode >= 0 ? 1.0f : 0.0f);
        if (c.mode < 0)
        {
            // The user's saturation settings stay when the proposal is applied.
            EXPECT_FALSE (has (s, "sat_mode"));
            EXPECT_FALSE (has (s, "sat_drive"));
            EXPECT_FALSE (has (s, "sat_mix"));
            continue;
        }
        EXPECT_EQ (value (s, "sat_mode"), (float) c.mode);
        EXPECT_EQ (value (s, "sat_drive"), c.drive);
        EXPECT_EQ (value (s, "sat_mix"), c.mix);
    }
}

//==============================================================================
// Every role's presets at "Normal" (scale 1), from the typed tables above.

TEST (TrackRulesPresets, LowCutLimitAndSlopePerRole)
{
    // All power from 2 kHz up: 2000 / 1.25 lies above every role's limit, so the limit is the cut.
    for (const auto& c : kTypedCuts)
    {
        auto a = makeAnalysis (-140.0f);
        for (int i = 20; i < 31; ++i)
            a.bandDb[i] = -20.0f;
        fill (a, { { 200, 100 } });

        const auto s = track::suggest (a, c.role, 1);
        SCOPED_TRACE (mix::roleName (c.role));
        EXPECT_EQ (band (s, 0, "freq"), c.limitHz);
        EXPECT_EQ (band (s, 0, "slope"), (float) c.slope);
        EXPECT_EQ (band (s, 0, "type"), (float) eq::lowCut);
        const auto text = "Low Cut " + juce::String (juce::roundToInt (c.limitHz)) + " Hz (" + juce::String (c.dbPerOctave)
                          + " dB/Okt)";
        EXPECT_TRUE (line (s, "Equalizer").text.startsWith (text)) << line (s, "Equalizer").text;
    }
}

TEST (TrackRulesPresets, CompressorPerRoleAtNormal)
{
    // p50 -13.75 dB and p90 -9.75 dB (4 dB apart: the aimed reduction is not halved).
    // Threshold round(p90 - reduction / (1 - 1 / ratio)); make-up from x = p50 - threshold:
    // e.g. Kick: round(-9.75 - 4 / 0.75) = -15, x = 1.25 inside the 6 dB knee,
    // c = -0.75 * 4.25^2 / 12 = -1.129, make-up round(2.258) / 2 = 1.0.
    struct Case
    {
        int role;
        float thresh, makeup;
        const char* head; // ratio, threshold and times
        const char* reduction;
    };

    const Case cases[] = {
        { mix::kick, -15, 1.0f, "4.0:1 ab -15.0 dB, Attack 25 ms, Release 80 ms", "4.0" },
        { mix::snare, -16, 1.5f, "4.0:1 ab -16.0 dB, Attack 15 ms, Release 120 ms", "5.0" },     // x 2.25: c -1.72
        { mix::hiHat, 0, 0, nullptr, nullptr },
        { mix::toms, -16, 1.5f, "3.0:1 ab -16.0 dB, Attack 20 ms, Release 150 ms", "4.0" },      // -15.75 -> -16; c -1.53
        { mix::overheads, -14, 0.5f, "2.0:1 ab -14.0 dB, Attack 30 ms, Release 200 ms", "2.0" }, // x 0.25, knee 8: c -0.56
        { mix::room, -18, 3.0f, "4.0:1 ab -18.0 dB, Attack 5 ms, Release 100 ms", "6.0" },       // x 4.25 above: c -3.19
        { mix::percussion, -14, 0.5f, "3.0:1 ab -14.0 dB, Attack 10 ms, Release 100 ms", "3.0" }, // c -0.59
        { mix::drumBus, -16, 1.5f, "3.0:1 ab -16.0 dB, Attack 20 ms, Release 120 ms", "4.0" },
        { mix::bass, -18, 3.0f, "4.0:1 ab -18.0 dB, Attack 15 ms, Release 150 ms", "6.0" },
        { mix::electricGuitar, -14, 0.5f, "3.0:1 ab -14.0 dB, Attack 15 ms, Release 150 ms", "3.0" },
        { mix::acousticGuitar, -17, 2.0f, "3.0:1 ab -17.0 dB, Attack 10 ms, Release 150 ms", "5.0" }, // x 3.25 above: c -2.17
        { mix::keys, -15, 1.0f, "2.5:1 ab -15.0 dB, Attack 20 ms, Release 200 ms", "3.0" },      // knee 8: c -1.03
        { mix::pad, -14, 0.5f, "2.0:1 ab -14.0 dB, Attack 40 ms, Release 300 ms", "2.0" },       // knee 10: c -0.69
        { mix::synthLead, -16, 1.5f, "3.0:1 ab -16.0 dB, Attack 10 ms, Release 150 ms", "4.0" },
        { mix::stringsBrass, -14, 0.5f, "2.0:1 ab -14.0 dB, Attack 30 ms, Release 250 ms", "2.0" },
        { mix::leadVocal, -18, 3.0f, "3.5:1 ab -18.0 dB, Attack 8 ms, Release 120 ms", "6.0" },   // -18.15; c -3.04
        { mix::backingVocal, -18, 3.0f, "4.0:1 ab -18.0 dB, Attack 10 ms, Release 150 ms", "6.0" },
        { mix::effects, 0, 0, nullptr, nullptr },
        { mix::other, -15, 1.0f, "2.5:1 ab -15.0 dB, Attack 20 ms, Release 150 ms", "3.0" },     // c -0.90
    };
    ASSERT_EQ (std::size (cases), std::size (kTypedComps));

    const auto a = analysisWithLevels (std::vector<std::pair<int, int>> { { 192, 50 }, { 200, 50 } });
    for (const auto& c : cases)
    {
        const auto s = track::suggest (a, c.role, 1);
        SCOPED_TRACE (mix::roleName (c.role));
        const auto& k = presetOf (kTypedComps, c.role);

        if (c.head == nullptr)
        {
            EXPECT_EQ (value (s, "comp_on"), 0.0f);
            EXPECT_FALSE (has (s, "comp_ratio"));
            EXPECT_EQ (line (s, "Kompressor").text, utf8 ("nicht n\u00f6tig f\u00fcr ") + mix::roleName (c.role));
            continue;
        }

        EXPECT_EQ (value (s, "comp_on"), 1.0f);
        EXPECT_EQ (value (s, "comp_thresh"), c.thresh);
        EXPECT_EQ (value (s, "comp_ratio"), k.ratio);
        EXPECT_EQ (value (s, "comp_attack"), k.attack);
        EXPECT_EQ (value (s, "comp_release"), k.release);
        EXPECT_EQ (value (s, "comp_knee"), k.knee);
        EXPECT_EQ (value (s, "comp_makeup"), c.makeup);
        EXPECT_EQ (value (s, "comp_mix"), 100.0f);
        EXPECT_EQ (value (s, "comp_sc"), k.sidechain);
        EXPECT_EQ (line (s, "Kompressor").text,
                   juce::String (c.head) + utf8 (" \u2013 etwa ") + c.reduction + " dB an lauten Stellen");
    }
}

TEST (TrackRulesPresets, TransientAndSaturationPerRoleAtNormal)
{
    struct Case
    {
        int role;
        int attack, sustain;
        const char* transText;
        int mode; // -1: no saturation
        float drive, mix;
        const char* satText;
    };

    const Case cases[] = {
        { mix::kick, 25, -10, "Anschlag +25 %, Ausklang -10 %", 1, 4, 60, "Band, Drive +4.0 dB, Mix 60 %" },
        { mix::snare, 30, 0, "Anschlag +30 %", 1, 5, 60, "Band, Drive +5.0 dB, Mix 60 %" },
        { mix::hiHat, 0, -10, "Ausklang -10 %", -1, 0, 0, "aus" },
        { mix::toms, 20, -20, "Anschlag +20 %, Ausklang -20 %", 1, 3, 50, "Band, Drive +3.0 dB, Mix 50 %" },
        { mix::overheads, 10, 0, "Anschlag +10 %", -1, 0, 0, "aus" },
        { mix::room, 0, 0, "unver\u00e4ndert", 1, 4, 50, "Band, Drive +4.0 dB, Mix 50 %" },
        { mix::percussion, 15, 0, "Anschlag +15 %", -1, 0, 0, "aus" },
        { mix::drumBus, 20, 0, "Anschlag +20 %", 1, 5, 70, "Band, Drive +5.0 dB, Mix 70 %" },
        { mix::bass, 10, 0, "Anschlag +10 %", 0, 6, 60, "R\u00f6hre, Drive +6.0 dB, Mix 60 %" },
        { mix::electricGuitar, 0, 0, "unver\u00e4ndert", -1, 0, 0, "aus" },
        { mix::acousticGuitar, 15, 0, "Anschlag +15 %", 0, 2, 30, "R\u00f6hre, Drive +2.0 dB, Mix 30 %" },
        { mix::keys, 0, 0, "unver\u00e4ndert", 2, 4, 50, "Warm, Drive +4.0 dB, Mix 50 %" },
        { mix::pad, 0, 0, "unver\u00e4ndert", -1, 0, 0, "aus" },
        { mix::synthLead, 0, 0, "unver\u00e4ndert", 3, 4, 40, "Kristall, Drive +4.0 dB, Mix 40 %" },
        { mix::stringsBrass, 0, 0, "unver\u00e4ndert", -1, 0, 0, "aus" },
        { mix::leadVocal, 0, 0, "unver\u00e4ndert", 0, 4, 40, "R\u00f6hre, Drive +4.0 dB, Mix 40 %" },
        { mix::backingVocal, 0, 0, "unver\u00e4ndert", 1, 3, 40, "Band, Drive +3.0 dB, Mix 40 %" },
        { mix::effects, 0, 0, "unver\u00e4ndert", -1, 0, 0, "aus" },
        { mix::other, 0, 0, "unver\u00e4ndert", -1, 0, 0, "aus" },
    };

    auto a = makeAnalysis();
    fill (a, { { 200, 100 } });
    for (const auto& c : cases)
    {
        const auto s = track::suggest (a, c.role, 1);
        SCOPED_TRACE (mix::roleName (c.role));

        const bool shaper = c.attack != 0 || c.sustain != 0;
        EXPECT_EQ (value (s, "trans_on"), shaper ? 1.0f : 0.0f);
        EXPECT_EQ (value (s, "trans_attack"), (float) c.attack);
        EXPECT_EQ (value (s, "trans_sustain"), (float) c.sustain);
        EXPECT_EQ (line (s, "Transienten").text, utf8 (c.transText));
        EXPECT_EQ (line (s, "Transienten").active, shaper);

        EXPECT_EQ (value (s, "sat_on"), c.mode >= 0 ? 1.0f : 0.0f);
        EXPECT_EQ (line (s, "S\u00e4ttigung").text, utf8 (c.satText));
        if (c.mode < 0)
        {
            EXPECT_FALSE (has (s, "sat_mode"));
            continue;
        }
        EXPECT_EQ (value (s, "sat_mode"), (float) c.mode);
        EXPECT_EQ (value (s, "sat_drive"), c.drive);
        EXPECT_EQ (value (s, "sat_mix"), c.mix);
    }
}

//==============================================================================
TEST (TrackRulesEq, ABellNeedsTwoDecibelsOfDeviation)
{
    // Percussion at 11025 Hz, where bands from 4.6 kHz up are out of reach. Its target is -1 dB
    // from 2 to 4 kHz (bands 20 to 23) and -6 dB at 250 Hz (band 11). Bands 22 and 23 carry C,
    // band 9 carries A, nothing else: the smoothed spectrum is C on bands 20 to 24 and A on 7 to 11.
    // A holds under 2 % of the power, so the low cut sits at the role's 150 Hz and only band 11 of
    // the low group is usable (1.4 x 150 Hz = 210 Hz). The valid bands are 11 (A, -6) and 20 to 23
    // (C, -1): offset ((A + 6) + 4 (C + 1)) / 5, and on 20 to 23 dev = -1 + offset - C
    // = -(C - A - 5) / 5. With C = -20: A = -35 gives -2.0 dB exactly, A = -34.95 gives -1.99 dB.
    // Band 11's positive deviation is no candidate: its own level is far under the loudest band.
    // The bell spans bands 20 to 23: fc = sqrt(2000 * 4000) = 2828 Hz, Q = sqrt(B) / (B - 1) with
    // B = 2^(4/3): 1.0445. Gain round(dev * 0.7 * scale * 2) / 2.
    struct Case
    {
        float a;
        int intensity;
        float gain; // 0: no bell
        const char* text;
    };

    const Case cases[] = {
        { -35.0f, 1, -1.5f, "-1.5 dB bei 2.8 kHz (H\u00e4rte)" },  // round(-2.8) / 2
        { -35.0f, 0, -1.0f, "-1.0 dB bei 2.8 kHz (H\u00e4rte)" },  // round(-1.68) / 2: half the deviation, still placed
        { -35.0f, 2, -2.0f, "-2.0 dB bei 2.8 kHz (H\u00e4rte)" },  // round(-3.92) / 2
        { -34.95f, 1, 0.0f, nullptr },
        { -34.95f, 0, 0.0f, nullptr },
        { -34.95f, 2, 0.0f, nullptr },
    };

    for (const auto& c : cases)
    {
        auto a = makeAnalysis (-140.0f);
        a.sampleRate = 11025.0;
        a.bandDb[9] = c.a;
        a.bandDb[22] = a.bandDb[23] = -20.0f;
        fill (a, { { 200, 100 } });

        const auto s = track::suggest (a, mix::percussion, c.intensity);
        SCOPED_TRACE (juce::String (c.a) + " dB, intensity " + juce::String (c.intensity));
        EXPECT_EQ (band (s, 0, "freq"), 150.0f);

        const auto b = bells (s);
        if (c.text == nullptr)
        {
            EXPECT_TRUE (b.empty());
            EXPECT_EQ (line (s, "Equalizer").text, "Low Cut 150 Hz (24 dB/Okt)");
            continue;
        }

        ASSERT_EQ (b.size(), 1u);
        EXPECT_EQ (band (s, 1, "gain"), c.gain);
        EXPECT_EQ (band (s, 1, "freq"), 2828.0f);
        EXPECT_EQ (band (s, 1, "q"), 1.04f);
        EXPECT_EQ (line (s, "Equalizer").text, "Low Cut 150 Hz (24 dB/Okt)" + utf8 (" \u00b7 ") + utf8 (c.text));
    }
}

TEST (TrackRulesEq, BellWordsByCentreAndSign)
{
    struct Case
    {
        float fc;
        const char* cut;
        const char* boost;
    };

    const Case cases[] = {
        { 20.0f, "Wummern", "Fundament" },        { 99.9f, "Wummern", "Fundament" },
        { 100.0f, "Dr\u00f6hnen", "W\u00e4rme" }, { 249.9f, "Dr\u00f6hnen", "W\u00e4rme" },
        { 250.0f, "Mulm", "K\u00f6rper" },        { 599.9f, "Mulm", "K\u00f6rper" },
        { 600.0f, "nasal, pappig", "Mitten" },    { 1499.9f, "nasal, pappig", "Mitten" },
        { 1500.0f, "H\u00e4rte", "Pr\u00e4senz" }, { 4999.5f, "H\u00e4rte", "Pr\u00e4senz" },
        { 5000.0f, "Sch\u00e4rfe", "Glanz" },      { 9999.0f, "Sch\u00e4rfe", "Glanz" },
        { 10000.0f, "Zischeln", "Luft" },          { 16000.0f, "Zischeln", "Luft" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (track::bellWord (c.fc, -1.0f), utf8 (c.cut)) << c.fc;
        EXPECT_EQ (track::bellWord (c.fc, -6.0f), utf8 (c.cut)) << c.fc;
        EXPECT_EQ (track::bellWord (c.fc, 1.0f), utf8 (c.boost)) << c.fc;
        EXPECT_EQ (track::bellWord (c.fc, 5.6f), utf8 (c.boost)) << c.fc;
    }
}
