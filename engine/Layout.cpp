/*
 * Defines the plugin's whole host-visible parameter set and the German texts its values are shown
 * with. createLayout builds the parameters group by group through small factory lambdas; a float
 * parameter also takes one of the layout:: text functions, which JUCE calls whenever a value has
 * to be displayed. Those functions first pass the value through tidy, then choose unit, sign and
 * decimals. The name tables for roles and filter types serve both the choice parameters and the
 * lookup functions, so a stored index and its displayed name stay in step as long as the table
 * order does not change.
 */
#include "engine/Layout.h"
#include "engine/VelkProcessor.h"

#include <cmath>

namespace
{
// The position in this table is the value of a band's "type" choice, so reordering entries changes
// what a stored index means. typeName's upper clamp of 6 is the last index here and has to move
// with the table.
const char* const typeNames[] = { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" };
// One start frequency in Hz per band, indexed by the zero-based band in createLayout; a ninth band
// would need a ninth entry.
const float defaultFrequencies[] = { 80.0f, 200.0f, 500.0f, 1000.0f, 2500.0f, 5000.0f, 10000.0f, 16000.0f };

// juce::String's plain const char* constructor expects ASCII, so texts with umlauts or the
// plus-minus sign have to come through here.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// Halves go to the even neighbour.
int nearest (float v) { return (int) std::nearbyint ((double) v); }

/** Hosts hand the texts a value that went through its normalised position, which on a skewed range
    comes back a float step off (1000 Hz as 999.99994): six significant digits take that noise away
    before the unit and decimal boundaries are applied. */
float tidy (float v)
{
    // Zero has no logarithm, and NaN or infinity has no digits to round, so these go back
    // unchanged.
    if (v == 0.0f || ! std::isfinite (v))
        return v;
    // The decimal exponent of the leading digit; the absolute value lets negative gains and pans
    // take the same path.
    const double magnitude = std::floor (std::log10 (std::abs ((double) v)));
    // Shifts the sixth significant digit to the units place before rounding. For 999.99994 the
    // magnitude is 2 and the scale 1000, so 999999.94 rounds to 1000000 and comes back as exactly
    // 1000.
    const double scale = std::pow (10.0, 5.0 - magnitude);
    return (float) (std::round ((double) v * scale) / scale);
}
} // namespace

namespace mix
{
juce::StringArray roleNames()
{
    // In the order of mix::Role, since the index of the "role" choice is compared with that enum.
    // A new role needs an entry here, an enum value and a higher clamp in roleName.
    static const char* const names[] = {
        "Automatisch", "Kick", "Snare", "Hi-Hat", "Toms", "Overheads", "Raum", "Percussion",
        "Drums (Summe/Loop)", "Bass", "E-Gitarre", "Akustikgitarre", "Klavier/Keys", "Pad/Fl\u00e4che",
        "Synth-Lead", "Streicher/Bl\u00e4ser", "Lead-Gesang", "Backing-Gesang", "Effekte", "Sonstiges"
    };
    juce::StringArray a;
    for (auto* n : names)
        a.add (utf8 (n));
    return a;
}

juce::String roleName (int index)
{
    // Built on the first call and kept, so later lookups do not convert the table again. The clamp
    // makes a stray index give a real name: -3 reads "Automatisch", 25 reads "Sonstiges".
    static const juce::StringArray names = roleNames();
    return names[juce::jlimit (0, 19, index)];
}
} // namespace mix

namespace layout
{
juce::String dbText (float v, int)
{
    v = tidy (v);
    // Anything that would round to zero is caught before the sign is added; otherwise 0.04 would
    // read "+0.0 dB".
    if (std::abs (v) < 0.05f)
        return "0.0 dB";
    return (v > 0.0f ? "+" : "") + juce::String ((double) v, 1) + " dB";
}

juce::String panText (float v, int)
{
    v = tidy (v);
    // The side is decided after rounding, so 0.4 reads "Mitte" and not "R 0"; -30 becomes "L 30".
    const int n = nearest (v);
    if (n == 0)
        return "Mitte";
    return n < 0 ? "L " + juce::String (-n) : "R " + juce::String (n);
}

juce::String pctText (float v, int) { v = tidy (v); return juce::String (nearest (v)) + " %"; }

juce::String msText (float v, int)
{
    v = tidy (v);
    // The limit is tested on the tidied value, so a 10 ms setting that comes back as 9.999999
    // reads "10 ms" and not "10.0 ms".
    if (v < 10.0f)
        return juce::String ((double) v, 1) + " ms";
    return juce::String (nearest (v)) + " ms";
}

juce::String hzText (float v, int)
{
    v = tidy (v);
    // Without tidy, 999.99994 would miss this branch and read "1000 Hz" instead of "1.00 kHz". Two
    // decimals are kept below 10 kHz and one from there on: 2500 gives "2.50 kHz", 12000 gives
    // "12.0 kHz".
    if (v >= 1000.0f)
        return juce::String ((double) (v / 1000.0f), v < 10000.0f ? 2 : 1) + " kHz";
    return juce::String (nearest (v)) + " Hz";
}

juce::String qText (float v, int) { v = tidy (v); return juce::String ((double) v, v < 10.0f ? 2 : 1); }

juce::String ratioText (float v, int)
{
    v = tidy (v);
    if (v < 10.0f)
        return juce::String ((double) v, 1) + ":1";
    return juce::String ((double) v, 0) + ":1";
}

// Values up to 25 Hz read "aus", which includes the comp_sc default of 20 Hz at the bottom of its
// range.
juce::String scText (float v, int) { v = tidy (v); return v <= 25.0f ? juce::String ("aus") : hzText (v, 0); }

// The plus sign starts above 0.5 because nearest takes 0.5 to the even 0; 0.6 reads "+1 %", and
// "+0 %" cannot appear.
juce::String signedPctText (float v, int) { v = tidy (v); return (v > 0.5f ? "+" : "") + juce::String (nearest (v)) + " %"; }

juce::String typeName (int type) { return typeNames[juce::jlimit (0, 6, type)]; }
} // namespace layout

// Takes the zero-based band but writes it one-based: band 0 with "freq" gives "eq_b1_freq". JUCE's
// value tree state stores values under these IDs, so changing the pattern detaches saved settings
// from their parameters.
juce::String VelkProcessor::bandId (int band, const char* suffix)
{
    return "eq_b" + juce::String (band + 1) + "_" + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout VelkProcessor::createLayout()
{
    using TextFn = juce::String (*) (float, int);
    using Range = juce::NormalisableRange<float>;

    auto stepped = [] (float lo, float hi, float step) { return Range (lo, hi, step); };
    // A continuous range whose skew puts the given centre at the normalised midpoint: 10 to 30000
    // with centre 1000 has 1000 Hz at half travel. The centre must lie strictly between the two
    // ends.
    auto centred = [] (float lo, float hi, float centre)
    {
        Range r (lo, hi);
        r.setSkewForCentre (centre);
        return r;
    };

    auto makeFloat = [] (const juce::String& id, const juce::String& name, Range range, float def, TextFn text)
    {
        // The text function is captured by value because the parameter keeps this lambda long
        // after createLayout has returned. The 1 in the ParameterID is JUCE's version hint.
        return std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID (id, 1), name, range, def,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int len) { return text (v, len); }));
    };
    auto makeBool = [] (const juce::String& id, const juce::String& name, bool def, bool automatable)
    {
        return std::make_unique<juce::AudioParameterBool> (
            juce::ParameterID (id, 1), name, def, juce::AudioParameterBoolAttributes().withAutomatable (automatable));
    };
    // The default is an index into choices, so inserting an entry ahead of it silently selects
    // another default.
    auto makeChoice = [] (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                          int def, bool automatable)
    {
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID (id, 1), name, choices, def, juce::AudioParameterChoiceAttributes().withAutomatable (automatable));
    };

    using Group = juce::AudioProcessorParameterGroup;
    // Parameters reach the host in the order they are added below.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    {
        auto g = std::make_unique<Group> ("channel", "Kanal", " | ");
        g->addChild (makeFloat ("in_gain", "Eingang", stepped (-24.0f, 24.0f, 0.1f), 0.0f, layout::dbText));
        g->addChild (makeFloat ("out_gain", "Ausgang", stepped (-48.0f, 24.0f, 0.1f), 0.0f, layout::dbText));
        g->addChild (makeFloat ("pan", "Panorama", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::panText));
        g->addChild (makeFloat ("width", "Stereobreite", stepped (0.0f, 200.0f, 1.0f), 100.0f, layout::pctText));
        g->addChild (makeBool ("phase", "Phase drehen", false, true));
        // Display and assistant settings in this group pass false as the last argument, which
        // keeps them out of host automation; the default 3 is "Beide".
        g->addChild (makeChoice ("analyzer", "Analyzer", { "Aus", "Eingang", "Ausgang", "Beide" }, 3, false));
        g->addChild (makeChoice ("eq_scale", "EQ-Skala",
                                 { utf8 ("\u00b16 dB"), utf8 ("\u00b112 dB"), utf8 ("\u00b124 dB"), utf8 ("\u00b130 dB") },
                                 1, false));
        // Default 0 is "Automatisch", for which getEffectiveRole falls back to the recognised
        // role.
        g->addChild (makeChoice ("role", "Instrument", mix::roleNames(), 0, false));
        g->addChild (makeBool ("mix_include", "Im Mix-Assistenten", true, false));
        g->addChild (makeBool ("mix_focus", "Fokus-Spur", false, false));
        g->addChild (makeChoice ("ta_intensity", utf8 ("Spur-Assistent Intensit\u00e4t"),
                                 { "Dezent", "Normal", utf8 ("Kr\u00e4ftig") }, 1, false));
        for (int m = 0; m < 8; ++m)
        {
            // Indices 6 and 7 are the out and mix modules, which have no switch.
            if (m == 6 || m == 7)
                continue;
            // Only index 1, the equalizer, starts switched on. Index 0 yields the ID "gate_on"
            // with the name "Gate aktiv".
            g->addChild (makeBool (juce::String (kModuleKeys[m]) + "_on", moduleName (m) + " aktiv", m == 1, true));
        }
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("gate", "Gate", " | ");
        g->addChild (makeFloat ("gate_thresh", "Gate Schwelle", stepped (-80.0f, 0.0f, 0.1f), -50.0f, layout::dbText));
        g->addChild (makeFloat ("gate_range", "Gate Bereich", stepped (0.0f, 80.0f, 0.1f), 40.0f, layout::dbText));
        g->addChild (makeFloat ("gate_attack", "Gate Attack", centred (0.05f, 50.0f, 2.0f), 0.5f, layout::msText));
        g->addChild (makeFloat ("gate_hold", "Gate Hold", centred (0.0f, 500.0f, 50.0f), 40.0f, layout::msText));
        g->addChild (makeFloat ("gate_release", "Gate Release", centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText));
        layout.add (std::move (g));
    }
    {
        juce::StringArray types;
        for (auto* t : typeNames)
            types.add (t);
        juce::StringArray slopes;
        // The list follows eq::kSlopes entry by entry; the bands' default slope index 3 is its
        // fourth value, so it must keep at least four.
        for (int s : eq::kSlopes)
            slopes.add (juce::String (s) + " dB/Okt");

        for (int b = 0; b < 8; ++b)
        {
            const juce::String n (b + 1);
            // Captures n by reference, which is fine because it is only called within the same
            // loop pass.
            auto name = [&] (const char* what) { return "EQ " + n + " " + utf8 (what); };
            auto g = std::make_unique<Group> ("eqband" + n, "EQ Band " + n, " | ");
            // A band starts as not present ("used" false) while its own "on" switch is already
            // true.
            g->addChild (makeBool (bandId (b, "used"), name ("vorhanden"), false, true));
            g->addChild (makeBool (bandId (b, "on"), name ("aktiv"), true, true));
            g->addChild (makeChoice (bandId (b, "type"), name ("Typ"), types, 0, true));
            g->addChild (makeFloat (bandId (b, "freq"), name ("Frequenz"), centred (10.0f, 30000.0f, 1000.0f), defaultFrequencies[b], layout::hzText));
            g->addChild (makeFloat (bandId (b, "gain"), name ("Gain"), stepped (-30.0f, 30.0f, 0.01f), 0.0f, layout::dbText));
            g->addChild (makeFloat (bandId (b, "q"), name ("Q"), centred (0.1f, 30.0f, 1.0f), 0.707f, layout::qText));
            g->addChild (makeChoice (bandId (b, "slope"), name ("Steilheit"), slopes, 3, true));
            g->addChild (makeFloat (bandId (b, "range"), name ("Dynamik"), stepped (-30.0f, 30.0f, 0.01f), 0.0f, layout::dbText));
            g->addChild (makeFloat (bandId (b, "thresh"), name ("Schwelle"), stepped (-80.0f, 0.0f, 0.1f), -24.0f, layout::dbText));
            g->addChild (makeFloat (bandId (b, "attack"), name ("Attack"), centred (0.1f, 200.0f, 10.0f), 10.0f, layout::msText));
            g->addChild (makeFloat (bandId (b, "release"), name ("Release"), centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText));
            g->addChild (makeChoice (bandId (b, "place"), name ("Kanal"), { "Stereo", "Links", "Rechts", "Mid", "Side" }, 0, true));
            layout.add (std::move (g));
        }
    }
    {
        auto g = std::make_unique<Group> ("comp", "Kompressor", " | ");
        g->addChild (makeFloat ("comp_thresh", "Komp Schwelle", stepped (-60.0f, 0.0f, 0.1f), -18.0f, layout::dbText));
        g->addChild (makeFloat ("comp_ratio", "Komp Ratio", centred (1.0f, 20.0f, 4.0f), 3.0f, layout::ratioText));
        g->addChild (makeFloat ("comp_attack", "Komp Attack", centred (0.1f, 200.0f, 10.0f), 10.0f, layout::msText));
        g->addChild (makeFloat ("comp_release", "Komp Release", centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText));
        g->addChild (makeFloat ("comp_knee", "Komp Knie", stepped (0.0f, 24.0f, 0.1f), 6.0f, layout::dbText));
        g->addChild (makeFloat ("comp_makeup", "Komp Aufholen", stepped (-12.0f, 24.0f, 0.1f), 0.0f, layout::dbText));
        g->addChild (makeFloat ("comp_mix", "Komp Mix", stepped (0.0f, 100.0f, 1.0f), 100.0f, layout::pctText));
        g->addChild (makeFloat ("comp_sc", "Komp Seitenkette Hochpass", centred (20.0f, 500.0f, 100.0f), 20.0f, layout::scText));
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("trans", "Transienten", " | ");
        g->addChild (makeFloat ("trans_attack", "Anschlag", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::signedPctText));
        g->addChild (makeFloat ("trans_sustain", "Ausklang", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::signedPctText));
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("sat", utf8 ("S\u00e4ttigung"), " | ");
        g->addChild (makeFloat ("sat_drive", utf8 ("S\u00e4ttigung Drive"), stepped (0.0f, 30.0f, 0.1f), 6.0f, layout::dbText));
        g->addChild (makeChoice ("sat_mode", utf8 ("S\u00e4ttigung Art"), { utf8 ("R\u00f6hre"), "Band", "Warm", "Kristall" }, 0, true));
        g->addChild (makeFloat ("sat_mix", utf8 ("S\u00e4ttigung Mix"), stepped (0.0f, 100.0f, 1.0f), 100.0f, layout::pctText));
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("unmask", "Unmask", " | ");
        g->addChild (makeFloat ("unmask_amount", "Unmask Menge", stepped (0.0f, 12.0f, 0.1f), 6.0f, layout::dbText));
        g->addChild (makeFloat ("unmask_sens", "Unmask Empfindlichkeit", stepped (0.0f, 100.0f, 1.0f), 50.0f, layout::pctText));
        g->addChild (makeFloat ("unmask_speed", "Unmask Tempo", centred (5.0f, 500.0f, 60.0f), 60.0f, layout::msText));
        g->addChild (makeFloat ("unmask_low", "Unmask von", centred (40.0f, 2000.0f, 200.0f), 100.0f, layout::hzText));
        g->addChild (makeFloat ("unmask_high", "Unmask bis", centred (1000.0f, 16000.0f, 5000.0f), 12000.0f, layout::hzText));
        layout.add (std::move (g));
    }

    // The layout owns its groups through unique pointers, so it is moved out, not copied.
    return layout;
}
