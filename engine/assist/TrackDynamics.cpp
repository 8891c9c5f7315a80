/*
 * Turns a track's level percentiles and role into gate, compressor, transient and saturation
 * settings. The four steps combine fixed per-role values with the measured levels, the intensity
 * scale or both, and write the results through putSetting. Each step also appends one preview
 * line, whether its effect ends up on or off. No step reads what another one wrote, so the order
 * of calls only sets the order of lines and settings.
 */
#include "engine/assist/Track.h"
#include "engine/Params.h"
#include "engine/Role.h"
#include "engine/ValueTexts.h"

#include <cmath>

namespace track
{
namespace
{
// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
float roundHalfAway (double v) { return (float) std::round (v); }

struct GatePreset
{
    // rangeBase is a depth in dB that a low intensity reduces; attack, hold and release are passed
    // on unscaled.
    float rangeBase, attack, hold, release;
};

/** Gate values of the three drum roles that get a gate; other roles get none. */
const GatePreset* drumGate (int role)
{
    // Static storage keeps the returned pointer valid after the call.
    static constexpr GatePreset kick { 30, 0.2f, 30, 80 }, snare { 20, 0.2f, 40, 120 }, toms { 40, 0.2f, 80, 200 };
    switch (role)
    {
        case mix::kick: return &kick;
        case mix::snare: return &snare;
        case mix::toms: return &toms;
        default: return nullptr;
    }
}

/** Gain change in dB of a compressor at x dB above its threshold, with a quadratic soft knee. */
double gainChange (double x, double ratio, double knee)
{
    // Gain change per dB above the threshold: ratio 4 gives -0.75. The ratio must not be 0; the
    // compressor step only calls this with ratios above 1.
    const double m = 1.0 / ratio - 1.0;

    // A knee near 0 is treated as a hard corner, which also keeps the division by the knee further
    // down away from 0.
    if (knee < 0.01)
        return x > 0.0 ? m * x : 0.0;
    if (2.0 * x < -knee)
        return 0.0;
    // The parabola meets both straight parts: with ratio 4 and knee 6 it gives 0 at x = -3 and
    // -2.25 at x = 3, the same as m * x there.
    if (knee >= 2.0 * std::abs (x))
        return m * (x + knee / 2.0) * (x + knee / 2.0) / (2.0 * knee);
    return m * x;
}

juce::String signedPercent (int v)
{
    return (v > 0 ? "+" : "") + juce::String (v) + " %";
}
} // namespace

// Both gate variants need a wide gap between quiet and loud blocks. An empty histogram gives equal
// percentiles, so the gate stays off.
void proposeGate (const LevelStats& l, int role, float scale, Suggestion& s)
{
    role = juce::jlimit ((int) mix::kick, (int) mix::other, role);
    const bool voiceOrGuitar = role == mix::electricGuitar || role == mix::acousticGuitar || role == mix::leadVocal
                               || role == mix::backingVocal;
    bool on = false;

    // With p10 = -62 and p90 = -18 the gap is 44 dB, so the expander is proposed with its
    // threshold at -52 dB.
    if (voiceOrGuitar && l.p90 - 40.0f > l.p10)
    {
        // Gentle: only noise and breaths in the pauses go down.
        const float t = roundHalfAway ((double) l.p10 + 10.0);
        putSetting (s, pid::gateThresh, juce::jlimit (-80.0f, 0.0f, t));
        // The depth is fixed here; the intensity does not change it.
        putSetting (s, pid::gateRange, 8.0f);
        putSetting (s, pid::gateAttack, 2.0f);
        putSetting (s, pid::gateHold, 50.0f);
        putSetting (s, pid::gateRelease, 200.0f);
        s.lines.push_back ({ "Gate",
                             "sanfter Expander ab " + dbText (t)
                                 + juce::String::fromUTF8 (" (8 dB) \xe2\x80\x93 Rauschen und Atmer in Pausen leiser"),
                             true });
        on = true;
    }
    else if (const auto* preset = drumGate (role); preset != nullptr && l.p97 - l.p10 > 25.0f)
    {
        // The threshold sits 40 % of the way up from the quiet to the loud level: p10 = -60 and
        // p97 = -10 give -40 dB.
        const float t = roundHalfAway ((double) l.p10 + 0.4 * ((double) l.p97 - (double) l.p10));
        const float range = preset->rangeBase * std::min (scale, 1.0f); // stronger never widens it
        putSetting (s, pid::gateThresh, juce::jlimit (-80.0f, 0.0f, t));
        putSetting (s, pid::gateRange, range);
        putSetting (s, pid::gateAttack, preset->attack);
        putSetting (s, pid::gateHold, preset->hold);
        putSetting (s, pid::gateRelease, preset->release);
        s.lines.push_back ({ "Gate",
                             "Schwelle " + dbText (t) + ", Bereich " + juce::String (juce::roundToInt (range))
                                 + juce::String::fromUTF8 (
                                     " dB \xe2\x80\x93 blendet \xc3\x9c" "bersprechen in den Pausen aus"),
                             true });
        on = true;
    }
    else
    {
        s.lines.push_back ({ "Gate", juce::String::fromUTF8 ("nicht n\xc3\xb6tig"), false });
    }

    // When off, only the switch is written; threshold, range and times get no entry in the
    // proposal.
    putSetting (s, pid::gateOn, on ? 1.0f : 0.0f);
}

void proposeCompressor (const LevelStats& l, int role, float scale, Suggestion& s)
{
    role = juce::jlimit ((int) mix::kick, (int) mix::other, role);
    const auto& c = kComps[role];

    // Leaving here also protects the threshold formula, which would divide by 0 at a ratio of 1.
    if (! (c.ratio > 1.0f))
    {
        putSetting (s, pid::compOn, 0.0f);
        s.lines.push_back ({ "Kompressor", juce::String::fromUTF8 ("nicht n\xc3\xb6tig f\xc3\xbcr ") + mix::roleName (role),
                             false });
        return;
    }

    // An already even track needs only half the work.
    float gr = c.reduction * scale;
    // Halving the reduction raises the threshold and leaves the ratio alone: a preset of 5 dB at
    // scale 1 becomes 2.5 dB.
    const bool even = l.p90 - l.p50 < 3.0f;
    if (even)
        gr *= 0.5f;

    // The threshold at which the loud tenth (p90) comes down by gr.
    const float t = juce::jlimit (-60.0f, 0.0f,
                                  roundHalfAway ((double) l.p90 - (double) gr / (1.0 - 1.0 / (double) c.ratio)));

    // Make-up restores the median level.
    const double change = gainChange ((double) l.p50 - (double) t, (double) c.ratio, (double) c.knee);
    // The change is 0 or negative, so it is negated, then rounded to half dB steps. For ratio 4,
    // knee 6, a reduction of 4 dB, p90 = -10 and p50 = -16, the threshold is -15; the median lies
    // 1 dB below it, inside the knee, loses 0.25 dB and gets 0.5 dB of make-up.
    const float makeup = juce::jlimit (0.0f, 12.0f, roundHalfAway (-2.0 * change) / 2.0f);

    putSetting (s, pid::compOn, 1.0f);
    putSetting (s, pid::compThresh, t);
    putSetting (s, pid::compRatio, c.ratio);
    putSetting (s, pid::compAttack, c.attack);
    putSetting (s, pid::compRelease, c.release);
    putSetting (s, pid::compKnee, c.knee);
    putSetting (s, pid::compMakeup, makeup);
    putSetting (s, pid::compMix, 100.0f);
    putSetting (s, pid::compSc, c.sidechain);

    auto text = juce::String (c.ratio, 1) + ":1 ab " + dbText (t) + ", Attack " + juce::String (juce::roundToInt (c.attack))
                + " ms, Release " + juce::String (juce::roundToInt (c.release))
                + juce::String::fromUTF8 (" ms \xe2\x80\x93 etwa ") + juce::String (gr, 1) + " dB an lauten Stellen";
    if (even)
        text += juce::String::fromUTF8 (" (Spur ist schon gleichm\xc3\xa4\xc3\x9fig)");

    s.lines.push_back ({ "Kompressor", text, true });
}

void proposeTransient (int role, float scale, Suggestion& s)
{
    role = juce::jlimit ((int) mix::kick, (int) mix::other, role);
    const auto& c = kColours[role];
    // The value is already whole before roundToInt, which then only converts the type. An attack
    // of 25 at scale 1.4 gives 35.
    const int attack = juce::roundToInt (roundHalfAway ((double) c.attack * (double) scale));
    const int sustain = juce::roundToInt (roundHalfAway ((double) c.sustain * (double) scale));

    // One non-zero amount is enough to switch the shaper on; the preview text names only the parts
    // that change.
    if (attack != 0 || sustain != 0)
    {
        juce::StringArray parts;
        if (attack != 0)
            parts.add ("Anschlag " + signedPercent (attack));
        if (sustain != 0)
            parts.add ("Ausklang " + signedPercent (sustain));

        putSetting (s, pid::transOn, 1.0f);
        putSetting (s, pid::transAttack, (float) attack);
        putSetting (s, pid::transSustain, (float) sustain);
        s.lines.push_back ({ "Transienten", parts.joinIntoString (", "), true });
    }
    else
    {
        // Unlike the gate and compressor, the off case also resets both amounts to 0.
        putSetting (s, pid::transOn, 0.0f);
        putSetting (s, pid::transAttack, 0.0f);
        putSetting (s, pid::transSustain, 0.0f);
        s.lines.push_back ({ "Transienten", juce::String::fromUTF8 ("unver\xc3\xa4ndert"), false });
    }
}

void proposeSaturation (int role, float scale, Suggestion& s)
{
    role = juce::jlimit ((int) mix::kick, (int) mix::other, role);
    const auto& c = kColours[role];
    // Indexed by the preset's mode, so the order must match the values of satMode. The strings
    // hold UTF-8 bytes and need fromUTF8.
    static const char* const modes[] = { "R\xc3\xb6hre", "Band", "Warm", "Kristall" };

    if (c.mode >= 0 && c.mode < 4)
    {
        // Drive moves in half dB steps: 4 dB at scale 0.6 is 2.4 and becomes 2.5. The mix is not
        // scaled.
        const float drive = roundHalfAway ((double) c.drive * (double) scale * 2.0) / 2.0f;
        putSetting (s, pid::satOn, 1.0f);
        putSetting (s, pid::satMode, (float) c.mode);
        putSetting (s, pid::satDrive, drive);
        putSetting (s, pid::satMix, c.mix);
        s.lines.push_back ({ juce::String::fromUTF8 ("S\xc3\xa4ttigung"),
                             juce::String::fromUTF8 (modes[c.mode]) + ", Drive " + dbText (drive) + ", Mix "
                                 + juce::String (juce::roundToInt (c.mix)) + " %",
                             true });
    }
    else
    {
        putSetting (s, pid::satOn, 0.0f);
        s.lines.push_back ({ juce::String::fromUTF8 ("S\xc3\xa4ttigung"), "aus", false });
    }
}
} // namespace track
