// The parameter layout as hosts and saved projects see it, and the value texts.
// Every table below is the reference: written out by hand, not derived from the code.

#include "engine/Modules.h"
#include "engine/Role.h"
#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"
#include "tests/support/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
// Decodes a literal as UTF-8. juce::String's constructor from const char* is meant for ASCII, so
// texts with umlauts or the ± sign have to come through here; for plain ASCII both give the same
// string.
juce::String U (const char* s) { return juce::String::fromUTF8 (s); }

// Selects the parameter class the first test casts to, and with it which fields of Expected are
// compared.
enum class Kind { Float, Bool, Choice };

// One parameter as a host should see it, in plain units. F, B and C fill it by position, so a
// field added or moved here has to be matched in all three.
struct Expected
{
    juce::String id;
    juce::String name;
    Kind kind;
    // Compared for floats only: a bool is checked through its default, a choice through its texts.
    float lo = 0, hi = 0;
    float step = 0;   // > 0: linear, snapped to this interval
    float centre = 0; // used when step == 0: skewed, this value at the middle
    float def = 0;    // plain default (bool 0/1, choice index)
    // False only for analyzer, eq_scale, role, mix_include, mix_focus and ta_intensity.
    bool automatable = true;
    std::vector<juce::String> choices;
};

// Row for a float, which is always expected to be automatable. Give either a step above 0 and
// leave centre at 0, or step 0 and a centre strictly between lo and hi, because the test takes the
// logarithm of the centre's relative position.
Expected F (const char* id, const char* name, float lo, float hi, float step, float centre, float def)
{
    return { id, U (name), Kind::Float, lo, hi, step, centre, def, true, {} };
}
// Row for a switch. The default is stored as 0 or 1, so it compares directly with the raw value
// and with the normalised default, which are the same number for a bool.
Expected B (const char* id, const char* name, bool def, bool automatable)
{
    return { id, U (name), Kind::Bool, 0, 1, 0, 0, def ? 1.0f : 0.0f, automatable, {} };
}
// Row for a choice. The default is the index into the texts, so the order of the texts matters as
// much as their wording: a project that stores index 3 of "analyzer" means "Beide".
Expected C (const char* id, const char* name, std::vector<const char*> choices, int def, bool automatable)
{
    Expected e { id, U (name), Kind::Choice, 0, 0, 0, 0, (float) def, automatable, {} };
    // The texts arrive as raw literals and are decoded one by one, since several hold umlauts or
    // ±.
    for (auto* c : choices)
        e.choices.push_back (U (c));
    return e;
}

// A parameter group and how many consecutive parameters of the host order belong to it.
struct ExpectedGroup
{
    juce::String id;
    juce::String name;
    int count;
};

// Groups in host order. The counts have to add up to the number of rows in expectedParameters: 17
// + 5 + 8 * 12 + 8 + 2 + 3 + 5 = 136.
std::vector<ExpectedGroup> expectedGroups()
{
    // The six module switches, gate_on to unmask_on, belong to the channel group and not to their
    // modules. That makes 17 there and leaves the gate with its 5 controls.
    std::vector<ExpectedGroup> g { { "channel", "Kanal", 17 }, { "gate", "Gate", 5 } };
    // Bands count from 1 in ids and names, while VelkProcessor::bandId takes them from 0.
    for (int n = 1; n <= 8; ++n)
        g.push_back ({ "eqband" + juce::String (n), "EQ Band " + juce::String (n), 12 });
    g.push_back ({ "comp", "Kompressor", 8 });
    g.push_back ({ "trans", "Transienten", 2 });
    g.push_back ({ "sat", U ("Sättigung"), 3 });
    g.push_back ({ "unmask", "Unmask", 5 });
    return g;
}

// The whole layout as a flat list in host order: 22 rows for channel and gate, 12 for each of the
// 8 bands, then 18 for the remaining modules. The position of a row is the expected parameter
// index, and the group test slices the same list by the group counts, so a row in the wrong place
// fails both.
std::vector<Expected> expectedParameters()
{
    // The position in this list is the role's index.
    const std::vector<const char*> roles { "Automatisch", "Kick", "Snare", "Hi-Hat", "Toms", "Overheads", "Raum",
                                           "Percussion", "Drums (Summe/Loop)", "Bass", "E-Gitarre", "Akustikgitarre",
                                           "Klavier/Keys", "Pad/Fläche", "Synth-Lead", "Streicher/Bläser",
                                           "Lead-Gesang", "Backing-Gesang", "Effekte", "Sonstiges" };
    std::vector<Expected> t {
        F ("in_gain", "Eingang", -24, 24, 0.1f, 0, 0),
        F ("out_gain", "Ausgang", -48, 24, 0.1f, 0, 0),
        F ("pan", "Panorama", -100, 100, 1, 0, 0),
        F ("width", "Stereobreite", 0, 200, 1, 0, 100),
        B ("phase", "Phase drehen", false, true),
        C ("analyzer", "Analyzer", { "Aus", "Eingang", "Ausgang", "Beide" }, 3, false),
        C ("eq_scale", "EQ-Skala", { "±6 dB", "±12 dB", "±24 dB", "±30 dB" }, 1, false),
        C ("role", "Instrument", roles, 0, false),
        B ("mix_include", "Im Mix-Assistenten", true, false),
        B ("mix_focus", "Fokus-Spur", false, false),
        C ("ta_intensity", "Spur-Assistent Intensität", { "Dezent", "Normal", "Kräftig" }, 1, false),
        B ("gate_on", "Gate aktiv", false, true),
        B ("eq_on", "Equalizer aktiv", true, true),
        B ("comp_on", "Kompressor aktiv", false, true),
        B ("trans_on", "Transienten aktiv", false, true),
        B ("sat_on", "Sättigung aktiv", false, true),
        B ("unmask_on", "Unmask aktiv", false, true),

        F ("gate_thresh", "Gate Schwelle", -80, 0, 0.1f, 0, -50),
        F ("gate_range", "Gate Bereich", 0, 80, 0.1f, 0, 40),
        F ("gate_attack", "Gate Attack", 0.05f, 50, 0, 2, 0.5f),
        F ("gate_hold", "Gate Hold", 0, 500, 0, 50, 40),
        F ("gate_release", "Gate Release", 5, 2000, 0, 150, 120),
    };

    // Default frequency per band, the one setting in which the bands differ apart from id and
    // name.
    const float bandFreq[] = { 80, 200, 500, 1000, 2500, 5000, 10000, 16000 };
    for (int n = 1; n <= 8; ++n)
    {
        const juce::String pre = "eq_b" + juce::String (n) + "_";
        const juce::String nm = "EQ " + juce::String (n) + " ";
        // Completes a row that was made with an empty id and only the last part of its name. For n
        // = 3 the suffix "freq" turns "Frequenz" into id "eq_b3_freq" and name "EQ 3 Frequenz".
        auto band = [&] (Expected e, const char* suffix)
        {
            e.id = pre + suffix;
            e.name = nm + e.name;
            t.push_back (e);
        };
        // The order of these twelve calls is the order of the parameters within a band.
        band (B ("", "vorhanden", false, true), "used");
        band (B ("", "aktiv", true, true), "on");
        band (C ("", "Typ", { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" }, 0, true), "type");
        band (F ("", "Frequenz", 10, 30000, 0, 1000, bandFreq[n - 1]), "freq");
        band (F ("", "Gain", -30, 30, 0.01f, 0, 0), "gain");
        band (F ("", "Q", 0.1f, 30, 0, 1, 0.707f), "q");
        band (C ("", "Steilheit", { "6 dB/Okt", "12 dB/Okt", "18 dB/Okt", "24 dB/Okt", "36 dB/Okt", "48 dB/Okt" }, 3, true), "slope");
        band (F ("", "Dynamik", -30, 30, 0.01f, 0, 0), "range");
        band (F ("", "Schwelle", -80, 0, 0.1f, 0, -24), "thresh");
        band (F ("", "Attack", 0.1f, 200, 0, 10, 10), "attack");
        band (F ("", "Release", 5, 2000, 0, 150, 120), "release");
        band (C ("", "Kanal", { "Stereo", "Links", "Rechts", "Mid", "Side" }, 0, true), "place");
    }

    // A separate list because these rows follow the generated bands in host order.
    const std::vector<Expected> rest {
        F ("comp_thresh", "Komp Schwelle", -60, 0, 0.1f, 0, -18),
        F ("comp_ratio", "Komp Ratio", 1, 20, 0, 4, 3),
        F ("comp_attack", "Komp Attack", 0.1f, 200, 0, 10, 10),
        F ("comp_release", "Komp Release", 5, 2000, 0, 150, 120),
        F ("comp_knee", "Komp Knie", 0, 24, 0.1f, 0, 6),
        F ("comp_makeup", "Komp Aufholen", -12, 24, 0.1f, 0, 0),
        F ("comp_mix", "Komp Mix", 0, 100, 1, 0, 100),
        F ("comp_sc", "Komp Seitenkette Hochpass", 20, 500, 0, 100, 20),

        F ("trans_attack", "Anschlag", -100, 100, 1, 0, 0),
        F ("trans_sustain", "Ausklang", -100, 100, 1, 0, 0),

        F ("sat_drive", "Sättigung Drive", 0, 30, 0.1f, 0, 6),
        C ("sat_mode", "Sättigung Art", { "Röhre", "Band", "Warm", "Kristall" }, 0, true),
        F ("sat_mix", "Sättigung Mix", 0, 100, 1, 0, 100),

        F ("unmask_amount", "Unmask Menge", 0, 12, 0.1f, 0, 6),
        F ("unmask_sens", "Unmask Empfindlichkeit", 0, 100, 1, 0, 50),
        F ("unmask_speed", "Unmask Tempo", 5, 500, 0, 60, 60),
        F ("unmask_low", "Unmask von", 40, 2000, 0, 200, 100),
        F ("unmask_high", "Unmask bis", 1000, 16000, 0, 5000, 12000),
    };
    t.insert (t.end(), rest.begin(), rest.end());
    return t;
}

// The id is declared on HostedAudioProcessorParameter, not on the base class that the processor's
// list holds. A parameter of another kind yields an empty string, which matches no row and so
// fails the comparison instead of crashing.
juce::String idOf (juce::AudioProcessorParameter* p)
{
    auto* h = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
    return h != nullptr ? h->getParameterID() : juce::String();
}
} // namespace

// Walks the table and the processor's parameters side by side by index. Flags and names are
// checked alike for all kinds, then the switch looks at what is specific to floats, bools and
// choices.
TEST (Layout, EveryParameterInHostOrderWithRangeDefaultAndFlags)
{
    VelkProcessor proc;
    const auto expected = expectedParameters();
    // Fatal, as are the size check below and the id check in the loop: the loop indexes both lists
    // up to 135.
    ASSERT_EQ (expected.size(), 136u);

    const auto& params = proc.getParameters();
    ASSERT_EQ (params.size(), 136);

    // Catches an id that occurs twice, which a row by row comparison would accept if table and
    // layout shared the mistake.
    std::set<juce::String> seen;
    for (int i = 0; i < 136; ++i)
    {
        const auto& e = expected[(size_t) i];
        auto* p = params[i];
        SCOPED_TRACE (e.id.toStdString());

        // Fatal because one inserted or missing parameter shifts all later ones, and each of them
        // would then be reported against the wrong row.
        ASSERT_EQ (idOf (p), e.id);
        EXPECT_TRUE (seen.insert (e.id).second);
        EXPECT_EQ (p->getParameterIndex(), i);
        // The argument is a maximum length, chosen far beyond any name here so that nothing is cut
        // off.
        EXPECT_EQ (p->getName (1024), e.name);
        // The unit is already part of the value text, as in "+3.0 dB", so the label stays empty.
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        // JUCE orders Audio Unit parameters by version hint first, so a different hint on one
        // parameter would move it in such hosts.
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->isAutomatable(), e.automatable);

        // The raw value the tree keeps is the plain default.
        EXPECT_NEAR (params::raw (proc, e.id), e.def, std::abs (e.def) * 1e-6f + 1e-6f);

        switch (e.kind)
        {
            case Kind::Float:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
                ASSERT_NE (f, nullptr);
                const auto& r = f->range;
                EXPECT_FLOAT_EQ (r.start, e.lo);
                EXPECT_FLOAT_EQ (r.end, e.hi);
                EXPECT_FLOAT_EQ (f->get(), e.def);
                // The default is held normalised. Converting it back runs through the skew in
                // float arithmetic, hence a tolerance that grows with the value instead of an
                // exact match.
                EXPECT_NEAR (f->convertFrom0to1 (p->getDefaultValue()), e.def, std::abs (e.def) * 1e-5f + 1e-5f);
                // A stepped range has to be linear, a skewed one has to be without steps.
                if (e.step > 0)
                {
                    EXPECT_FLOAT_EQ (r.interval, e.step);
                    EXPECT_FLOAT_EQ (r.skew, 1.0f);
                }
                else
                {
                    // The skew that puts the centre at normalised 0.5, from ((centre - lo) / (hi -
                    // lo)) ^ skew = 0.5. For a band's frequency, 10 to 30000 with centre 1000, the
                    // position is 990 / 29990 = 0.033 and the skew about 0.203.
                    const double skew = std::log (0.5) / std::log ((double) (e.centre - e.lo) / (double) (e.hi - e.lo));
                    EXPECT_FLOAT_EQ (r.interval, 0.0f);
                    EXPECT_NEAR (r.skew, skew, 1e-5);
                    // The same rule seen from the other side: the middle of the host's control
                    // must land on the centre.
                    EXPECT_NEAR (r.convertFrom0to1 (0.5f), e.centre, e.centre * 1e-4f);
                }
                break;
            }
            case Kind::Bool:
            {
                auto* b = dynamic_cast<juce::AudioParameterBool*> (p);
                ASSERT_NE (b, nullptr);
                EXPECT_EQ (b->get(), e.def > 0.5f);
                // Exact, since 0 and 1 need no conversion for a switch.
                EXPECT_EQ (p->getDefaultValue(), e.def);
                break;
            }
            case Kind::Choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                // Fatal, because the loop below reads both lists with the same index.
                ASSERT_EQ (c->choices.size(), (int) e.choices.size());
                // An index is normalised over the last index: with the four analyzer texts, index
                // 1 becomes 1/3.
                for (int k = 0; k < c->choices.size(); ++k)
                {
                    EXPECT_EQ (c->choices[k], e.choices[(size_t) k]);
                    // Hosts show the choice texts themselves.
                    EXPECT_EQ (p->getText (c->convertTo0to1 ((float) k), 100), e.choices[(size_t) k]);
                }
                EXPECT_EQ (c->getIndex(), (int) e.def);
                break;
            }
        }
    }
}

// Checks that the groups cut the host order into consecutive runs. One running index goes through
// the flat table across all groups, so a parameter in the wrong group shows up as a wrong count or
// a wrong id.
TEST (Layout, GroupsInOrderWithTheirParameters)
{
    VelkProcessor proc;
    const auto groups = expectedGroups();
    const auto expected = expectedParameters();

    const auto& tree = proc.getParameterTree();
    EXPECT_TRUE (tree.getParameters (false).isEmpty()); // nothing outside a group
    // False means direct children only; the loop then makes sure that no group contains another.
    const auto subgroups = tree.getSubgroups (false);
    ASSERT_EQ (subgroups.size(), (int) groups.size());

    size_t next = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        auto* sg = subgroups[(int) g];
        SCOPED_TRACE (groups[g].id.toStdString());
        EXPECT_EQ (sg->getID(), groups[g].id);
        EXPECT_EQ (sg->getName(), groups[g].name);
        EXPECT_EQ (sg->getSeparator(), " | ");
        EXPECT_TRUE (sg->getSubgroups (false).isEmpty());
        const auto ps = sg->getParameters (false);
        // Fatal, because the counts are what keeps the running index inside the table.
        ASSERT_EQ (ps.size(), groups[g].count);
        for (auto* p : ps)
            EXPECT_EQ (idOf (p), expected[next++].id);
    }
    // The group counts must use up the table exactly, with no row left over.
    EXPECT_EQ (next, 136u);
}

// Writes plain values the way an editor would and reads back what the tree stores. All cases share
// one processor, as each overwrites what an earlier one left in the same parameter.
TEST (Layout, SteppedValuesAreSnappedAndAllValuesClamped)
{
    VelkProcessor proc;
    struct Case
    {
        const char* id;
        float set;
        float stored;
    };
    // Snapping goes to the nearest step counted from the start of the range. For pan, -36.6 lies
    // 63.4 steps above -100, which rounds to 63 and gives -37. Values without a step, such as the
    // ratio 7.3, must pass unchanged.
    const Case cases[] = {
        { "in_gain", 1.234f, 1.2f },     { "in_gain", -1.26f, -1.3f },   { "in_gain", 99.0f, 24.0f },
        { "out_gain", -60.0f, -48.0f },  { "pan", -36.6f, -37.0f },      { "pan", 12.4f, 12.0f },
        { "width", 150.7f, 151.0f },     { "eq_b2_gain", 1.234f, 1.23f }, { "comp_mix", 49.6f, 50.0f },
        { "comp_ratio", 50.0f, 20.0f },  { "comp_ratio", 0.0f, 1.0f },    { "comp_ratio", 7.3f, 7.3f },
        { "eq_b1_freq", 1234.5f, 1234.5f }, { "eq_b1_freq", 5.0f, 10.0f }, { "gate_attack", 0.0f, 0.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.set));
        auto* p = proc.parameters.getParameter (c.id);
        ASSERT_NE (p, nullptr);
        // The setter takes a normalised value. RangedAudioParameter::convertTo0to1 brings the
        // plain value to a legal one first, so 99 dB of input gain becomes 24 and is written as
        // 1.0.
        p->setValueNotifyingHost (p->convertTo0to1 (c.set));
        // The tolerance is relative because skewed values pass through a power function in float:
        // 1234.5 Hz may be off by about 0.12 Hz.
        EXPECT_NEAR (params::raw (proc, c.id), c.stored, std::abs (c.stored) * 1e-4f + 1e-4f);
    }
}

// Calls the text functions directly, so that exact halves and values next to a threshold arrive
// without a trip through a normalised range.
TEST (Layout, ValueTexts)
{
    using TextFn = juce::String (*) (float, int);
    struct Case
    {
        TextFn fn;
        const char* fnName;
        float v;
        const char* text;
    };
// Writes the function's name once and uses it both as the pointer and, stringised, as the name in
// the failure message. It is undefined after the table to keep such a short name from leaking.
#define T(fn, v, text) { layout::fn, #fn, v, text }
    // Two rules explain the odd looking rows. The format is chosen from the value before rounding,
    // so 9.96 ms is still below 10 and reads "10.0 ms" while 10 reads "10 ms", and 999.6 Hz reads
    // "1000 Hz" while 1000 reads "1.00 kHz". Exact halves go to the even neighbour, so 2.5 % gives
    // "2 %" and 3.5 % gives "4 %"; rounding halves upwards would break these rows.
    const Case cases[] = {
        // Decibels: signed with one decimal; tiny values of either sign read as zero.
        T (dbText, 0.0f, "0.0 dB"), T (dbText, -0.04f, "0.0 dB"), T (dbText, 0.04f, "0.0 dB"),
        T (dbText, -0.049f, "0.0 dB"), T (dbText, 0.06f, "+0.1 dB"), T (dbText, -0.06f, "-0.1 dB"),
        T (dbText, 3.0f, "+3.0 dB"), T (dbText, -3.0f, "-3.0 dB"), T (dbText, -48.0f, "-48.0 dB"),
        T (dbText, 24.0f, "+24.0 dB"), T (dbText, 0.26f, "+0.3 dB"), T (dbText, -12.34f, "-12.3 dB"),
        // Panorama: nearest integer, halves to even.
        T (panText, 0.0f, "Mitte"), T (panText, -37.0f, "L 37"), T (panText, 37.0f, "R 37"),
        T (panText, 0.5f, "Mitte"), T (panText, -0.5f, "Mitte"), T (panText, 0.6f, "R 1"),
        T (panText, -0.6f, "L 1"), T (panText, 1.5f, "R 2"), T (panText, 2.5f, "R 2"),
        T (panText, -100.0f, "L 100"), T (panText, 100.0f, "R 100"),
        // Percent.
        T (pctText, 0.0f, "0 %"), T (pctText, 100.0f, "100 %"), T (pctText, 2.5f, "2 %"),
        T (pctText, 3.5f, "4 %"), T (pctText, 199.6f, "200 %"),
        // Milliseconds: one decimal below 10, whole numbers from 10 on.
        T (msText, 9.96f, "10.0 ms"), T (msText, 10.0f, "10 ms"), T (msText, 9.94f, "9.9 ms"),
        T (msText, 0.5f, "0.5 ms"), T (msText, 2.0f, "2.0 ms"), T (msText, 0.0f, "0.0 ms"),
        T (msText, 12.5f, "12 ms"), T (msText, 13.5f, "14 ms"), T (msText, 120.0f, "120 ms"),
        T (msText, 2000.0f, "2000 ms"), T (msText, 10.4f, "10 ms"),
        // Hertz, kilohertz from 1000 Hz: two decimals below 10 kHz, one above.
        T (hzText, 999.6f, "1000 Hz"), T (hzText, 999.4f, "999 Hz"), T (hzText, 1000.0f, "1.00 kHz"),
        T (hzText, 12000.0f, "12.0 kHz"), T (hzText, 80.0f, "80 Hz"), T (hzText, 10.0f, "10 Hz"),
        T (hzText, 2500.0f, "2.50 kHz"), T (hzText, 9999.0f, "10.00 kHz"), T (hzText, 10000.0f, "10.0 kHz"),
        T (hzText, 16000.0f, "16.0 kHz"), T (hzText, 30000.0f, "30.0 kHz"), T (hzText, 12345.0f, "12.3 kHz"),
        T (hzText, 100.5f, "100 Hz"),
        // Q: two decimals below 10, one from 10 on; no unit.
        T (qText, 0.707f, "0.71"), T (qText, 1.0f, "1.00"), T (qText, 0.1f, "0.10"), T (qText, 9.99f, "9.99"),
        T (qText, 10.0f, "10.0"), T (qText, 30.0f, "30.0"), T (qText, 12.34f, "12.3"),
        // Ratio: one decimal below 10, general notation from 10 on.
        T (ratioText, 1.0f, "1.0:1"), T (ratioText, 3.0f, "3.0:1"), T (ratioText, 4.0f, "4.0:1"),
        T (ratioText, 9.9f, "9.9:1"), T (ratioText, 10.0f, "10:1"), T (ratioText, 12.0f, "12:1"),
        T (ratioText, 12.5f, "12.5:1"), T (ratioText, 12.25f, "12.25:1"), T (ratioText, 20.0f, "20:1"),
        // Side-chain filter: off up to 25 Hz.
        T (scText, 20.0f, "aus"), T (scText, 25.0f, "aus"), T (scText, 24.9f, "aus"), T (scText, 26.0f, "26 Hz"),
        T (scText, 100.0f, "100 Hz"), T (scText, 500.0f, "500 Hz"),
        // Signed percent: a plus only above one half.
        T (signedPctText, 0.4f, "0 %"), T (signedPctText, 0.5f, "0 %"), T (signedPctText, 0.6f, "+1 %"),
        T (signedPctText, 0.0f, "0 %"), T (signedPctText, -0.4f, "0 %"), T (signedPctText, -0.6f, "-1 %"),
        T (signedPctText, 1.0f, "+1 %"), T (signedPctText, -1.0f, "-1 %"), T (signedPctText, 2.5f, "+2 %"),
        T (signedPctText, 100.0f, "+100 %"), T (signedPctText, -100.0f, "-100 %"),
    };
#undef T
    for (const auto& c : cases)
    {
        // The second argument is the maximum length that JUCE passes to such a function. With 0
        // and with 3 the full text must come back; a cut at 3 would leave "0.0" of "0.0 dB".
        EXPECT_EQ (c.fn (c.v, 0), juce::String (c.text)) << c.fnName << "(" << c.v << ")";
        EXPECT_EQ (c.fn (c.v, 3), juce::String (c.text)) << c.fnName << "(" << c.v << ") ignores the length";
    }
}

// Checks that each listed parameter is wired to the right text function, by asking the parameter
// itself as a host does.
TEST (Layout, ParametersShowTheirValueTexts)
{
    VelkProcessor proc;
    struct Case
    {
        const char* id;
        float v;
        const char* text;
    };
    const Case cases[] = {
        { "in_gain", 3.0f, "+3.0 dB" },       { "out_gain", -0.0f, "0.0 dB" },    { "pan", 0.0f, "Mitte" },
        { "pan", -37.0f, "L 37" },            { "pan", 37.0f, "R 37" },            { "width", 100.0f, "100 %" },
        { "gate_thresh", -50.0f, "-50.0 dB" }, { "gate_attack", 0.5f, "0.5 ms" },  { "gate_hold", 40.0f, "40 ms" },
        { "eq_b1_freq", 80.0f, "80 Hz" },     { "eq_b5_freq", 2500.0f, "2.50 kHz" }, { "eq_b8_freq", 16000.0f, "16.0 kHz" },
        { "eq_b2_q", 0.707f, "0.71" },        { "eq_b3_attack", 10.0f, "10 ms" },  { "comp_ratio", 3.0f, "3.0:1" },
        { "comp_ratio", 12.0f, "12:1" },      { "comp_sc", 20.0f, "aus" },         { "comp_sc", 26.0f, "26 Hz" },
        { "comp_mix", 100.0f, "100 %" },      { "trans_attack", 1.0f, "+1 %" },    { "trans_sustain", -20.0f, "-20 %" },
        { "sat_drive", 6.0f, "+6.0 dB" },     { "unmask_speed", 60.0f, "60 ms" },  { "unmask_low", 100.0f, "100 Hz" },
        { "unmask_high", 12000.0f, "12.0 kHz" }, { "eq_b5_range", -2.5f, "-2.5 dB" },
    };
    for (const auto& c : cases)
    {
        auto* p = proc.parameters.getParameter (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The value is normalised and converted back before it is formatted, so the text must
        // survive that trip. The band attack of 10 ms is the delicate one: coming back a hair
        // below 10 it would read "10.0 ms" instead of "10 ms".
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.v), 0), juce::String (c.text)) << c.id << " at " << c.v;
    }

    // Typed text goes through the framework's parser.
    auto* ratio = proc.parameters.getParameter ("comp_ratio");
    // getValueForText returns a normalised value, so it is converted back to compare with the
    // typed 8.
    EXPECT_NEAR (ratio->convertFrom0to1 (ratio->getValueForText ("8")), 8.0f, 1e-3f);
}

// Checks the lookup tables that are read by index, and what the lookups return outside their
// range.
TEST (Layout, NamesAndTables)
{
    // Indexed by module: the six with a switch come first, then "out" and "mix", which the switch
    // check at the end leaves out.
    const char* keys[] = { "gate", "eq", "comp", "trans", "sat", "unmask", "out", "mix" };
    const char* names[] = { "Gate", "Equalizer", "Kompressor", "Transienten", "Sättigung", "Unmask", "Ausgang", "Mix" };
    for (int m = 0; m < 8; ++m)
    {
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ (kModuleKeys[m], keys[m]);
        EXPECT_EQ (moduleName (m), U (names[m]));
    }
    // The table ends with a null entry at modules::count, which lets a loop stop there without
    // knowing the size.
    EXPECT_EQ (kModuleKeys[modules::count], nullptr);

    const char* types[] = { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" };
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ (layout::typeName (t), juce::String (types[t]));

    const char* roles[] = { "Automatisch", "Kick", "Snare", "Hi-Hat", "Toms", "Overheads", "Raum", "Percussion",
                            "Drums (Summe/Loop)", "Bass", "E-Gitarre", "Akustikgitarre", "Klavier/Keys", "Pad/Fläche",
                            "Synth-Lead", "Streicher/Bläser", "Lead-Gesang", "Backing-Gesang", "Effekte", "Sonstiges" };
    const auto all = mix::roleNames();
    ASSERT_EQ (all.size(), 20);
    for (int r = 0; r < 20; ++r)
    {
        EXPECT_EQ (all[r], U (roles[r]));
        EXPECT_EQ (mix::roleName (r), U (roles[r]));
    }
    // Indices outside the table are clamped: anything below 0 gives the first name, and 20, the
    // first index past the end, gives the last.
    EXPECT_EQ (mix::roleName (-3), "Automatisch");
    EXPECT_EQ (mix::roleName (-1), "Automatisch");
    EXPECT_EQ (mix::roleName (20), "Sonstiges");
    EXPECT_EQ (mix::roleName (25), "Sonstiges");

    // Each call hands out its own array.
    auto mine = mix::roleNames();
    mine.set (0, "x");
    EXPECT_EQ (mix::roleNames()[0], "Automatisch");
    EXPECT_EQ (mix::roleName (0), "Automatisch");

    // The band argument counts from 0, the id from 1.
    EXPECT_EQ (VelkProcessor::bandId (0, "used"), "eq_b1_used");
    EXPECT_EQ (VelkProcessor::bandId (2, "freq"), "eq_b3_freq");
    EXPECT_EQ (VelkProcessor::bandId (7, "place"), "eq_b8_place");
    EXPECT_EQ (VelkProcessor::bandId (9, "q"), "eq_b10_q"); // formats whatever it gets
    EXPECT_EQ (VelkProcessor::bandId (4, pid::band::thresh), "eq_b5_thresh");
    // A switch id is the module's key plus "_on", which must agree with ids such as "gate_on" in
    // the layout.
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ (moduleSwitchId (m), juce::String (keys[m]) + "_on") << m;
}

// The names of types, places and roles stand for the indices of their choices and tables.
TEST (Layout, NamedIndicesMatchTheirChoices)
{
    VelkProcessor proc;
    // The first band stands for all eight, whose choices the first test compares one by one.
    const auto& bp = proc.params().bands[0];

    // Each enumerator is paired with its text and then used as the index, so reordering the enum
    // or the choice list alone makes the two disagree and fails here.
    const std::pair<eq::FilterType, const char*> types[] = {
        { eq::bell, "Glocke" },    { eq::lowShelf, "Low Shelf" }, { eq::highShelf, "High Shelf" }, { eq::lowCut, "Low Cut" },
        { eq::highCut, "High Cut" }, { eq::notch, "Notch" },     { eq::bandPass, "Bandpass" },
    };
    // Ties the enum's count to the rows of this table, so that a new type cannot be added without
    // a row.
    EXPECT_EQ (eq::numTypes, (int) std::size (types));
    EXPECT_EQ (bp.type->choices.size(), eq::numTypes);
    for (const auto& [type, name] : types)
    {
        // The text exists in two places, the parameter's choices and typeName, and both must agree
        // with the enumerator.
        EXPECT_EQ (bp.type->choices[type], name);
        EXPECT_EQ (layout::typeName (type), name);
    }

    const std::pair<eq::Place, const char*> places[] = {
        { eq::stereo, "Stereo" }, { eq::left, "Links" }, { eq::right, "Rechts" }, { eq::mid, "Mid" }, { eq::side, "Side" },
    };
    EXPECT_EQ (eq::numPlaces, (int) std::size (places));
    EXPECT_EQ (bp.place->choices.size(), eq::numPlaces);
    for (const auto& [place, name] : places)
        EXPECT_EQ (bp.place->choices[place], name);

    // Slopes have no enumerators; the count and the last text fix the end of the list, index 5 for
    // its six entries.
    EXPECT_EQ (bp.slope->choices.size(), eq::kNumSlopes);
    EXPECT_EQ (bp.slope->choices[eq::kNumSlopes - 1], "48 dB/Okt");

    const std::pair<mix::Role, const char*> roles[] = {
        { mix::automatic, "Automatisch" }, { mix::kick, "Kick" }, { mix::snare, "Snare" }, { mix::hiHat, "Hi-Hat" },
        { mix::toms, "Toms" }, { mix::overheads, "Overheads" }, { mix::room, "Raum" }, { mix::percussion, "Percussion" },
        { mix::drumBus, "Drums (Summe/Loop)" }, { mix::bass, "Bass" }, { mix::electricGuitar, "E-Gitarre" },
        { mix::acousticGuitar, "Akustikgitarre" }, { mix::keys, "Klavier/Keys" }, { mix::pad, "Pad/Fläche" },
        { mix::synthLead, "Synth-Lead" }, { mix::stringsBrass, "Streicher/Bläser" }, { mix::leadVocal, "Lead-Gesang" },
        { mix::backingVocal, "Backing-Gesang" }, { mix::effects, "Effekte" }, { mix::other, "Sonstiges" },
    };
    EXPECT_EQ (mix::numRoles, (int) std::size (roles));
    // Pins the last role to a number: reordering the roles would change the meaning of an index
    // that a project has stored.
    EXPECT_EQ (mix::other, 19);
    EXPECT_EQ (proc.params().role->choices.size(), mix::numRoles);
    for (const auto& [role, name] : roles)
    {
        // Decoded as UTF-8 because some role names contain umlauts, unlike the type and place
        // names above.
        EXPECT_EQ (proc.params().role->choices[role], U (name));
        EXPECT_EQ (mix::roleName (role), U (name));
    }
}
