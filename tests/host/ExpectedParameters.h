/*
 * Builds a table of parameter descriptions with ranges, defaults and display texts, and converts
 * values between plain units and a host's 0 to 1 scale. expectedParameters() fills a new vector on
 * each call through three local helpers, for floating, boolean and choice entries. The order of
 * the entries matters: for VST3, inLayoutOrder() pairs them with the hosted parameters by
 * position, while for LV2 it pairs them by id. normalised() and plain() work on one entry and undo
 * each other when given the same linear flag.
 */
#pragma once

// The parameters a host must see, written out from the published parameter contract rather than
// taken from the plugin's own layout code, so that a fault in either shows up here.

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>
#include <vector>

namespace hosttest
{
// The kind tells which fields carry the texts: the four text strings for floating, the choices
// list for boolean and choice.
enum class Kind
{
    floating,
    boolean,
    choice
};

struct ExpectedParameter
{
    // Must equal what hostedId() returns for LV2; an entry without a match stays null in
    // inLayoutOrder().
    std::string id;
    std::string name; // UTF-8
    Kind kind = Kind::floating;
    // Boolean entries keep 0 to 1, choice entries run from 0 to the number of choices minus 1. max
    // must differ from min, because normalised() divides by the difference.
    float min = 0.0f, max = 1.0f, def = 0.0f; // plain values
    // A nonzero centre has to lie strictly between min and max: at max the logarithm of the ratio
    // is 0, at min or below it is undefined.
    float centre = 0.0f;                       // skewed ranges: the value at the middle; 0 for linear
    // Texts a host shows at the bottom, the middle and the top of the control and at the default.
    std::string minText, midText, maxText, defText;
    // The position in the list is the plain value, counted from 0. Empty for floating entries.
    std::vector<std::string> choices; // the value texts of bool and choice parameters
    bool automatable = true;
};

/** The normalised value of a plain one, as the plugin's own ranges map it (VST3) or as a plain
    linear range does (JUCE's LV2 host maps the declared minimum and maximum linearly). */
inline float normalised (const ExpectedParameter& e, float plain, bool linear)
{
    // The share of the way from min to max. It is not clamped, so a plain value outside the range
    // gives a result below 0 or above 1.
    float x = (plain - e.min) / (e.max - e.min);
    // The exponent puts centre at 0.5. For 0 to 500 with centre 50, the share of centre is 0.1,
    // the exponent is about 0.301, and 0.1 to that power is 0.5; a plain 40 has the share 0.08 and
    // ends near 0.468. Testing x > 0 keeps negative shares out of pow, which would give NaN with a
    // fractional exponent.
    if (e.centre > 0.0f && ! linear && x > 0.0f)
        x = std::pow (x, std::log (0.5f) / std::log ((e.centre - e.min) / (e.max - e.min)));
    return x;
}

/** The plain value of a normalised one: the inverse of normalised(). */
inline float plain (const ExpectedParameter& e, float normalisedValue, bool linear)
{
    float x = normalisedValue;
    // The exponent is the reciprocal of the one in normalised(). For 0 to 500 with centre 50 it is
    // about 3.32, so 0.5 becomes 0.1 and then 50, and 0.25 becomes 0.01 and then 5.
    if (e.centre > 0.0f && ! linear && x > 0.0f)
        x = std::pow (x, std::log ((e.centre - e.min) / (e.max - e.min)) / std::log (0.5f));
    return e.min + x * (e.max - e.min);
}

inline std::vector<ExpectedParameter> expectedParameters()
{
    std::vector<ExpectedParameter> v;

    // Kind and automatable keep their struct defaults here. Without the last argument the range is
    // linear, so midText must be the text of the mean of lo and hi.
    auto f = [&v] (std::string id, std::string name, float lo, float hi, float def,
                   std::string loText, std::string midText, std::string hiText, std::string defText,
                   float centre = 0.0f)
    {
        ExpectedParameter p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.min = lo;
        p.max = hi;
        p.def = def;
        p.minText = std::move (loText);
        p.midText = std::move (midText);
        p.maxText = std::move (hiText);
        p.defText = std::move (defText);
        p.centre = centre;
        v.push_back (p);
    };
    auto b = [&v] (std::string id, std::string name, bool def, bool automatable)
    {
        ExpectedParameter p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.kind = Kind::boolean;
        p.def = def ? 1.0f : 0.0f;
        p.choices = { "Off", "On" };
        p.automatable = automatable;
        v.push_back (p);
    };
    auto c = [&v] (std::string id, std::string name, std::vector<std::string> choices, int def, bool automatable)
    {
        ExpectedParameter p;
        p.id = std::move (id);
        p.name = std::move (name);
        p.kind = Kind::choice;
        // Has to be read before choices is moved from below, which takes the elements away. Four
        // choices give a max of 3.
        p.max = (float) choices.size() - 1.0f;
        p.def = (float) def;
        p.choices = std::move (choices);
        p.automatable = automatable;
        v.push_back (p);
    };

    // Channel.
    f ("in_gain", "Eingang", -24, 24, 0, "-24.0 dB", "0.0 dB", "+24.0 dB", "0.0 dB");
    // The middle of this linear range is (-48 + 24) / 2 = -12, so the default of 0 lies above it,
    // at 48 / 72 or about 0.667.
    f ("out_gain", "Ausgang", -48, 24, 0, "-48.0 dB", "-12.0 dB", "+24.0 dB", "0.0 dB");
    f ("pan", "Panorama", -100, 100, 0, "L 100", "Mitte", "R 100", "Mitte");
    f ("width", "Stereobreite", 0, 200, 100, "0 %", "100 %", "200 %", "100 %");
    b ("phase", "Phase drehen", false, true);
    c ("analyzer", "Analyzer", { "Aus", "Eingang", "Ausgang", "Beide" }, 3, false);
    // The literals are split because a hex escape takes in every hex digit that follows; joined,
    // the 6 or the 1 would become part of the escape.
    c ("eq_scale", "EQ-Skala", { "\xc2\xb1" "6 dB", "\xc2\xb1" "12 dB", "\xc2\xb1" "24 dB", "\xc2\xb1" "30 dB" }, 1, false);
    c ("role", "Instrument",
       { "Automatisch", "Kick", "Snare", "Hi-Hat", "Toms", "Overheads", "Raum", "Percussion",
         "Drums (Summe/Loop)", "Bass", "E-Gitarre", "Akustikgitarre", "Klavier/Keys", "Pad/Fl\xc3\xa4" "che",
         "Synth-Lead", "Streicher/Bl\xc3\xa4ser", "Lead-Gesang", "Backing-Gesang", "Effekte", "Sonstiges" },
       0, false);
    b ("mix_include", "Im Mix-Assistenten", true, false);
    b ("mix_focus", "Fokus-Spur", false, false);
    c ("ta_intensity", "Spur-Assistent Intensit\xc3\xa4t", { "Dezent", "Normal", "Kr\xc3\xa4" "ftig" }, 1, false);
    b ("gate_on", "Gate aktiv", false, true);
    b ("eq_on", "Equalizer aktiv", true, true);
    b ("comp_on", "Kompressor aktiv", false, true);
    b ("trans_on", "Transienten aktiv", false, true);
    b ("sat_on", "S\xc3\xa4ttigung aktiv", false, true);
    b ("unmask_on", "Unmask aktiv", false, true);

    // Gate.
    f ("gate_thresh", "Gate Schwelle", -80, 0, -50, "-80.0 dB", "-40.0 dB", "0.0 dB", "-50.0 dB");
    // Decibel texts above zero carry a plus sign, zero itself carries none.
    f ("gate_range", "Gate Bereich", 0, 80, 40, "0.0 dB", "+40.0 dB", "+80.0 dB", "+40.0 dB");
    f ("gate_attack", "Gate Attack", 0.05f, 50, 0.5f, "0.1 ms", "2.0 ms", "50 ms", "0.5 ms", 2);
    f ("gate_hold", "Gate Hold", 0, 500, 40, "0.0 ms", "50 ms", "500 ms", "40 ms", 50);
    f ("gate_release", "Gate Release", 5, 2000, 120, "5.0 ms", "150 ms", "2000 ms", "120 ms", 150);

    // Equaliser bands.
    const float freqs[] = { 80, 200, 500, 1000, 2500, 5000, 10000, 16000 };
    // Paired with freqs by index: each text is the defText of the frequency at the same position,
    // so both arrays must change together.
    const char* freqTexts[] = { "80 Hz", "200 Hz", "500 Hz", "1.00 kHz", "2.50 kHz", "5.00 kHz", "10.0 kHz", "16.0 kHz" };
    // Each band adds its 12 entries in one block before the next band starts, 96 in all. Moving an
    // entry shifts the positions that the VST3 lookup relies on.
    for (int band = 0; band < 8; ++band)
    {
        const auto n = std::to_string (band + 1);
        // Band numbers in ids and names count from 1, so band 0 yields eq_b1_freq for the suffix
        // freq.
        const auto id = [&] (const char* suffix) { return "eq_b" + n + "_" + suffix; };
        const auto name = [&] (const char* what) { return "EQ " + n + " " + what; };
        b (id ("used"), name ("vorhanden"), false, true);
        b (id ("on"), name ("aktiv"), true, true);
        c (id ("type"), name ("Typ"), { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" }, 0, true);
        // The middle text holds for the skewed mapping only; mapped linearly, the middle would be
        // (10 + 30000) / 2 = 15005 Hz.
        f (id ("freq"), name ("Frequenz"), 10, 30000, freqs[band], "10 Hz", "1.00 kHz", "30.0 kHz", freqTexts[band], 1000);
        f (id ("gain"), name ("Gain"), -30, 30, 0, "-30.0 dB", "0.0 dB", "+30.0 dB", "0.0 dB");
        f (id ("q"), name ("Q"), 0.1f, 30, 0.707f, "0.10", "1.00", "30.0", "0.71", 1);
        c (id ("slope"), name ("Steilheit"), { "6 dB/Okt", "12 dB/Okt", "18 dB/Okt", "24 dB/Okt", "36 dB/Okt", "48 dB/Okt" }, 3, true);
        f (id ("range"), name ("Dynamik"), -30, 30, 0, "-30.0 dB", "0.0 dB", "+30.0 dB", "0.0 dB");
        f (id ("thresh"), name ("Schwelle"), -80, 0, -24, "-80.0 dB", "-40.0 dB", "0.0 dB", "-24.0 dB");
        f (id ("attack"), name ("Attack"), 0.1f, 200, 10, "0.1 ms", "10 ms", "200 ms", "10 ms", 10);
        f (id ("release"), name ("Release"), 5, 2000, 120, "5.0 ms", "150 ms", "2000 ms", "120 ms", 150);
        c (id ("place"), name ("Kanal"), { "Stereo", "Links", "Rechts", "Mid", "Side" }, 0, true);
    }

    // Compressor.
    f ("comp_thresh", "Komp Schwelle", -60, 0, -18, "-60.0 dB", "-30.0 dB", "0.0 dB", "-18.0 dB");
    // With a min other than 0 the shares are taken from min: centre 4 has the share 3 / 19, and
    // the default 3 has 2 / 19, which normalises to about 0.43.
    f ("comp_ratio", "Komp Ratio", 1, 20, 3, "1.0:1", "4.0:1", "20:1", "3.0:1", 4);
    f ("comp_attack", "Komp Attack", 0.1f, 200, 10, "0.1 ms", "10 ms", "200 ms", "10 ms", 10);
    f ("comp_release", "Komp Release", 5, 2000, 120, "5.0 ms", "150 ms", "2000 ms", "120 ms", 150);
    f ("comp_knee", "Komp Knie", 0, 24, 6, "0.0 dB", "+12.0 dB", "+24.0 dB", "+6.0 dB");
    f ("comp_makeup", "Komp Aufholen", -12, 24, 0, "-12.0 dB", "+6.0 dB", "+24.0 dB", "0.0 dB");
    f ("comp_mix", "Komp Mix", 0, 100, 100, "0 %", "50 %", "100 %", "100 %");
    // The default equals min, so the bottom and the default show the same word instead of a
    // frequency.
    f ("comp_sc", "Komp Seitenkette Hochpass", 20, 500, 20, "aus", "100 Hz", "500 Hz", "aus", 100);

    // Transient shaper.
    f ("trans_attack", "Anschlag", -100, 100, 0, "-100 %", "0 %", "+100 %", "0 %");
    f ("trans_sustain", "Ausklang", -100, 100, 0, "-100 %", "0 %", "+100 %", "0 %");

    // Saturation.
    f ("sat_drive", "S\xc3\xa4ttigung Drive", 0, 30, 6, "0.0 dB", "+15.0 dB", "+30.0 dB", "+6.0 dB");
    c ("sat_mode", "S\xc3\xa4ttigung Art", { "R\xc3\xb6hre", "Band", "Warm", "Kristall" }, 0, true);
    f ("sat_mix", "S\xc3\xa4ttigung Mix", 0, 100, 100, "0 %", "50 %", "100 %", "100 %");

    // Unmask.
    f ("unmask_amount", "Unmask Menge", 0, 12, 6, "0.0 dB", "+6.0 dB", "+12.0 dB", "+6.0 dB");
    f ("unmask_sens", "Unmask Empfindlichkeit", 0, 100, 50, "0 %", "50 %", "100 %", "50 %");
    f ("unmask_speed", "Unmask Tempo", 5, 500, 60, "5.0 ms", "60 ms", "500 ms", "60 ms", 60);
    f ("unmask_low", "Unmask von", 40, 2000, 100, "40 Hz", "200 Hz", "2.00 kHz", "100 Hz", 200);
    f ("unmask_high", "Unmask bis", 1000, 16000, 12000, "1.00 kHz", "5.00 kHz", "16.0 kHz", "12.0 kHz", 5000);

    return v;
}
} // namespace hosttest
