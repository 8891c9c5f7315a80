/*
 * Builds the whole parameter set as one layout and at the same time records a typed pointer to
 * each parameter in a Params. createLayout works through the groups in a fixed order: channel
 * settings with the module switches, gate, one group per equaliser band, compressor, transients,
 * saturation and unmask. Three local factories make the objects, so that one line per parameter
 * gives its slot, ID, name, range or choices, and default. The layout owns the parameters, and the
 * Params only points at them.
 */
#include "engine/Modules.h"
#include "engine/ParameterTypes.h"
#include "engine/Params.h"
#include "engine/Role.h"
#include "engine/Utf8.h"
#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"

namespace
{
// Start frequencies in Hz by zero-based band index, inside the 10 to 30000 Hz range used below.
// Raising kEqBands needs more entries here: C++ fills missing ones with 0, which lies under that
// range.
const float defaultFrequencies[kEqBands] = { 80.0f, 200.0f, 500.0f, 1000.0f, 2500.0f, 5000.0f, 10000.0f, 16000.0f };

using text::utf8;
} // namespace

// The index is not checked: it must be below pid::kSwitchedModules, as out and mix have no switch.
juce::String moduleSwitchId (int module)
{
    return pid::kModuleSwitches[module];
}

// The ID counts bands from 1 while the argument counts from 0: band 0 with "freq" gives
// "eq_b1_freq".
juce::String VelkProcessor::bandId (int band, const char* suffix)
{
    return "eq_b" + juce::String (band + 1) + "_" + suffix;
}

// Serves callers that need only the layout. The pointers noted in the local Params are dropped on
// return, while the parameters live on in the returned layout.
juce::AudioProcessorValueTreeState::ParameterLayout VelkProcessor::createLayout()
{
    Params unused;
    return createLayout (unused);
}

// Params starts with null slots, and this sets each of them. Readers such as BandParams::settings
// dereference the slots without a check, so a new member needs its own line here.
juce::AudioProcessorValueTreeState::ParameterLayout VelkProcessor::createLayout (Params& out)
{
    using TextFn = juce::String (*) (float, int);
    using Range = juce::NormalisableRange<float>;
    using Group = juce::AudioProcessorParameterGroup;

    auto stepped = [] (float lo, float hi, float step) { return Range (lo, hi, step); };
    auto centred = [] (float lo, float hi, float centre)
    {
        // No step is given, so these ranges are continuous. The skew puts centre at the normalised
        // value 0.5, which needs centre strictly between lo and hi. For 0 to 500 with centre 50
        // the proportion is 0.1 and the skew log(0.5) / log(0.1), about 0.301; 0.1 to that power
        // is 0.5 again.
        Range r (lo, hi);
        r.setSkewForCentre (centre);
        return r;
    };

    // Each factory adds the new parameter to its group and notes it in `out`. The parameters are
    // the project's own kinds (engine/ParameterTypes.h), which take a host's value as it can be used.
    auto addFloat = [] (Group& g, juce::AudioParameterFloat*& slot, const juce::String& id, const juce::String& name,
                        Range range, float def, TextFn text)
    {
        // The 1 is JUCE's version hint for the parameter, not part of the ID string. The lambda
        // captures text by value as a plain function pointer, so it stays valid after this
        // function returns.
        auto p = std::make_unique<param::Float> (
            juce::ParameterID (id, 1), name, range, def,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int len) { return text (v, len); }));
        // The pointer must be taken before the move, which leaves p null.
        slot = p.get();
        g.addChild (std::move (p));
    };
    auto addBool = [] (Group& g, juce::AudioParameterBool*& slot, const juce::String& id, const juce::String& name,
                       bool def, bool automatable)
    {
        // With automatable false the host still holds the parameter but is told not to automate
        // it; the channel group uses this for display and assistant settings.
        auto p = std::make_unique<param::Bool> (
            juce::ParameterID (id, 1), name, def, juce::AudioParameterBoolAttributes().withAutomatable (automatable));
        slot = p.get();
        g.addChild (std::move (p));
    };
    auto addChoice = [] (Group& g, juce::AudioParameterChoice*& slot, const juce::String& id, const juce::String& name,
                         const juce::StringArray& choices, int def, bool automatable)
    {
        // Here def is an index into choices, not a value or a text.
        auto p = std::make_unique<param::Choice> (
            juce::ParameterID (id, 1), name, choices, def, juce::AudioParameterChoiceAttributes().withAutomatable (automatable));
        slot = p.get();
        g.addChild (std::move (p));
    };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    {
        auto g = std::make_unique<Group> ("channel", "Kanal", " | ");
        addFloat (*g, out.inGain, pid::inGain, "Eingang", stepped (-24.0f, 24.0f, 0.1f), 0.0f, layout::dbText);
        addFloat (*g, out.outGain, pid::outGain, "Ausgang", stepped (-48.0f, 24.0f, 0.1f), 0.0f, layout::dbText);
        addFloat (*g, out.pan, pid::pan, "Panorama", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::panText);
        addFloat (*g, out.width, pid::width, "Stereobreite", stepped (0.0f, 200.0f, 1.0f), 100.0f, layout::pctText);
        addBool (*g, out.phase, pid::phase, "Phase drehen", false, true);
        // The texts stand in the order of analyzerMode::Mode, because the index is what gets read;
        // 3 is both.
        addChoice (*g, out.analyzer, pid::analyzer, "Analyzer", { "Aus", "Eingang", "Ausgang", "Beide" }, 3, false);
        addChoice (*g, out.eqScale, pid::eqScale, "EQ-Skala",
                   { utf8 ("\u00b16 dB"), utf8 ("\u00b112 dB"), utf8 ("\u00b124 dB"), utf8 ("\u00b130 dB") }, 1, false);
        addChoice (*g, out.role, pid::role, "Instrument", mix::roleNames(), mix::automatic, false);
        addBool (*g, out.mixInclude, pid::mixInclude, "Im Mix-Assistenten", true, false);
        addBool (*g, out.mixFocus, pid::mixFocus, "Fokus-Spur", false, false);
        addChoice (*g, out.taIntensity, pid::taIntensity, utf8 ("Spur-Assistent Intensit\u00e4t"),
                   { "Dezent", "Normal", utf8 ("Kr\u00e4ftig") }, 1, false);
        // Slot, ID and name all come from the same module index, so the three tables must keep one
        // order. Only the equaliser starts switched on.
        for (int m = 0; m < pid::kSwitchedModules; ++m)
            addBool (*g, out.*Params::switchMember (m), moduleSwitchId (m), moduleName (m) + " aktiv", m == modules::eq, true);
        // Groups and their parameters reach the host in the order they are added, so moving a
        // block changes that order.
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("gate", "Gate", " | ");
        addFloat (*g, out.gateThresh, pid::gateThresh, "Gate Schwelle", stepped (-80.0f, 0.0f, 0.1f), -50.0f, layout::dbText);
        addFloat (*g, out.gateRange, pid::gateRange, "Gate Bereich", stepped (0.0f, 80.0f, 0.1f), 40.0f, layout::dbText);
        addFloat (*g, out.gateAttack, pid::gateAttack, "Gate Attack", centred (0.05f, 50.0f, 2.0f), 0.5f, layout::msText);
        addFloat (*g, out.gateHold, pid::gateHold, "Gate Hold", centred (0.0f, 500.0f, 50.0f), 40.0f, layout::msText);
        addFloat (*g, out.gateRelease, pid::gateRelease, "Gate Release", centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText);
        layout.add (std::move (g));
    }
    {
        juce::StringArray types;
        // Added in index order, so that a choice's index is the filter type that
        // BandParams::settings reads back.
        for (int t = 0; t < eq::numTypes; ++t)
            types.add (layout::typeName (t));
        juce::StringArray slopes;
        for (int s : eq::kSlopes)
            slopes.add (juce::String (s) + " dB/Okt");

        // All bands get the same parameters, differing only in ID, name and default frequency.
        for (int b = 0; b < kEqBands; ++b)
        {
            const juce::String n (b + 1);
            auto name = [&] (const char* what) { return "EQ " + n + " " + utf8 (what); };
            auto id = [b] (const char* suffix) { return VelkProcessor::bandId (b, suffix); };
            auto& bp = out.bands[b];
            auto g = std::make_unique<Group> ("eqband" + n, "EQ Band " + n, " | ");
            // A band runs only when both this and the next switch are on. This one starts off and
            // the other on, so a new instance has no active band, and setting this one alone
            // enables it.
            addBool (*g, bp.used, id (pid::band::used), name ("vorhanden"), false, true);
            addBool (*g, bp.on, id (pid::band::on), name ("aktiv"), true, true);
            addChoice (*g, bp.type, id (pid::band::type), name ("Typ"), types, eq::bell, true);
            addFloat (*g, bp.freq, id (pid::band::freq), name ("Frequenz"), centred (10.0f, 30000.0f, 1000.0f), defaultFrequencies[b], layout::hzText);
            addFloat (*g, bp.gain, id (pid::band::gain), name ("Gain"), stepped (-30.0f, 30.0f, 0.01f), 0.0f, layout::dbText);
            addFloat (*g, bp.q, id (pid::band::q), name ("Q"), centred (0.1f, 30.0f, 1.0f), 0.707f, layout::qText);
            // The default 3 is an index into eq::kSlopes, its fourth entry, not a slope in dB.
            addChoice (*g, bp.slope, id (pid::band::slope), name ("Steilheit"), slopes, 3, true);
            addFloat (*g, bp.range, id (pid::band::range), name ("Dynamik"), stepped (-30.0f, 30.0f, 0.01f), 0.0f, layout::dbText);
            addFloat (*g, bp.thresh, id (pid::band::thresh), name ("Schwelle"), stepped (-80.0f, 0.0f, 0.1f), -24.0f, layout::dbText);
            addFloat (*g, bp.attack, id (pid::band::attack), name ("Attack"), centred (0.1f, 200.0f, 10.0f), 10.0f, layout::msText);
            addFloat (*g, bp.release, id (pid::band::release), name ("Release"), centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText);
            // The texts must follow the order of eq::Place, since settings() uses the index as the
            // place.
            addChoice (*g, bp.place, id (pid::band::place), name ("Kanal"), { "Stereo", "Links", "Rechts", "Mid", "Side" }, eq::stereo, true);
            layout.add (std::move (g));
        }
    }
    {
        auto g = std::make_unique<Group> ("comp", "Kompressor", " | ");
        addFloat (*g, out.compThresh, pid::compThresh, "Komp Schwelle", stepped (-60.0f, 0.0f, 0.1f), -18.0f, layout::dbText);
        addFloat (*g, out.compRatio, pid::compRatio, "Komp Ratio", centred (1.0f, 20.0f, 4.0f), 3.0f, layout::ratioText);
        addFloat (*g, out.compAttack, pid::compAttack, "Komp Attack", centred (0.1f, 200.0f, 10.0f), 10.0f, layout::msText);
        addFloat (*g, out.compRelease, pid::compRelease, "Komp Release", centred (5.0f, 2000.0f, 150.0f), 120.0f, layout::msText);
        addFloat (*g, out.compKnee, pid::compKnee, "Komp Knie", stepped (0.0f, 24.0f, 0.1f), 6.0f, layout::dbText);
        addFloat (*g, out.compMakeup, pid::compMakeup, "Komp Aufholen", stepped (-12.0f, 24.0f, 0.1f), 0.0f, layout::dbText);
        addFloat (*g, out.compMix, pid::compMix, "Komp Mix", stepped (0.0f, 100.0f, 1.0f), 100.0f, layout::pctText);
        // The default is the bottom of the range, so the host sees it as 0.
        addFloat (*g, out.compSc, pid::compSc, "Komp Seitenkette Hochpass", centred (20.0f, 500.0f, 100.0f), 20.0f, layout::scText);
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("trans", "Transienten", " | ");
        // Zero is the middle of this symmetric range, so the default has the normalised value 0.5.
        addFloat (*g, out.transAttack, pid::transAttack, "Anschlag", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::signedPctText);
        addFloat (*g, out.transSustain, pid::transSustain, "Ausklang", stepped (-100.0f, 100.0f, 1.0f), 0.0f, layout::signedPctText);
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("sat", utf8 ("S\u00e4ttigung"), " | ");
        addFloat (*g, out.satDrive, pid::satDrive, utf8 ("S\u00e4ttigung Drive"), stepped (0.0f, 30.0f, 0.1f), 6.0f, layout::dbText);
        addChoice (*g, out.satMode, pid::satMode, utf8 ("S\u00e4ttigung Art"), { utf8 ("R\u00f6hre"), "Band", "Warm", "Kristall" }, 0, true);
        addFloat (*g, out.satMix, pid::satMix, utf8 ("S\u00e4ttigung Mix"), stepped (0.0f, 100.0f, 1.0f), 100.0f, layout::pctText);
        layout.add (std::move (g));
    }
    {
        auto g = std::make_unique<Group> ("unmask", "Unmask", " | ");
        addFloat (*g, out.unmaskAmount, pid::unmaskAmount, "Unmask Menge", stepped (0.0f, 12.0f, 0.1f), 6.0f, layout::dbText);
        addFloat (*g, out.unmaskSens, pid::unmaskSens, "Unmask Empfindlichkeit", stepped (0.0f, 100.0f, 1.0f), 50.0f, layout::pctText);
        // Centre and default are both 60 ms, so the control starts at its midpoint.
        addFloat (*g, out.unmaskSpeed, pid::unmaskSpeed, "Unmask Tempo", centred (5.0f, 500.0f, 60.0f), 60.0f, layout::msText);
        // This range and the next overlap from 1000 to 2000 Hz, so the lower limit can be set
        // above the upper one; the layout does not order the pair.
        addFloat (*g, out.unmaskLow, pid::unmaskLow, "Unmask von", centred (40.0f, 2000.0f, 200.0f), 100.0f, layout::hzText);
        addFloat (*g, out.unmaskHigh, pid::unmaskHigh, "Unmask bis", centred (1000.0f, 16000.0f, 5000.0f), 12000.0f, layout::hzText);
        layout.add (std::move (g));
    }

    // Handing the layout over moves ownership but not the parameter objects, so the pointers in
    // out stay valid for as long as the new owner keeps them.
    return layout;
}
