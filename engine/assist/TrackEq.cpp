/*
 * Builds the equalizer part of a suggestion by comparing the track's third-octave spectrum with
 * its role's target curve. All bands are first reset, then the low cut takes band index 0, up to
 * three bells follow, and vocals may get a de-esser in the next free band. The low-cut frequency
 * bounds where bells may start, and the bell step returns the index the de-esser uses, so this
 * order matters. Later writes replace the reset values in place, and the parts collected on the
 * way become one preview line.
 */
#include "engine/assist/Track.h"
#include "engine/Params.h"
#include "engine/dsp/EqDesign.h"

#include <cmath>

namespace track
{
namespace
{
double roundHalfAway (double v) { return std::round (v); }

/** The role's target at frequency x, interpolated linearly over log frequency between the octave points. */
float targetAt (const float (&row)[10], double x)
{
    // Outside the table the curve stays flat at its end values, so the interpolation only sees
    // frequencies strictly inside it.
    if (x <= kOctaves[0])
        return row[0];
    if (x >= kOctaves[9])
        return row[9];

    int n = 0;
    // Stopping at 8 keeps n + 1 inside the ten octave points.
    while (n < 8 && x >= kOctaves[n + 1])
        ++n;

    const double a = kOctaves[n], b = kOctaves[n + 1];
    // A frequency a third of an octave above 1000 Hz takes a third of the step: between -8 at 1000
    // Hz and -6 at 2000 Hz this gives about -7.33.
    return (float) ((double) row[n] + (double) (row[n + 1] - row[n]) * std::log (x / a) / std::log (b / a));
}

juce::String bellWord (float fc, float gain)
{
    static const char* const cuts[] = { "Wummern", "Dr\xc3\xb6hnen", "Mulm", "nasal, pappig",
                                        "H\xc3\xa4rte", "Sch\xc3\xa4rfe", "Zischeln" };
    static const char* const boosts[] = { "Fundament", "W\xc3\xa4rme", "K\xc3\xb6rper", "Mitten",
                                          "Pr\xc3\xa4senz", "Glanz", "Luft" };
    // Exclusive upper limits for the first six words; the seventh takes everything from 10 kHz up.
    // A cut at 300 Hz passes 100 and 250, stops at 600 and gets index 2. Both word lists must keep
    // one entry more than this table.
    static constexpr float limits[] = { 100, 250, 600, 1500, 5000, 10000 };

    int i = 0;
    while (i < 6 && ! (fc < limits[i]))
        ++i;

    return juce::String::fromUTF8 (gain < 0.0f ? cuts[i] : boosts[i]);
}

/** Band 1 becomes a low cut a little below the first band that holds 2 % of the track's power. */
float proposeLowCut (const Analysis& a, int role, Suggestion& s, juce::StringArray& parts)
{
    double cumulative[kThirdOctaveBands];
    double sum = 0.0;
    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        // Levels are summed as power, not in dB, so the running sum can be compared with the
        // total.
        sum += std::pow (10.0, (double) a.bandDb[i] / 10.0);
        cumulative[i] = sum;
    }

    // Stays at 20 if the total power is 0, because the strict comparison below then fails for
    // every band.
    double lowest = 20.0;
    for (int k = 0; k < kThirdOctaveBands; ++k)
    {
        if (cumulative[k] > 0.02 * cumulative[kThirdOctaveBands - 1])
        {
            lowest = bandFrequency (k);
            break;
        }
    }

    const auto& preset = kCuts[role];
    // The role's limit wins when the track starts higher. A lowest band near 50 Hz gives about 40
    // Hz, but a limit of 30 Hz holds the cut at 30.
    const float cut = std::min ((float) lowest / 1.25f, preset.limitHz);
    // Raised to at least 20 Hz, then rounded to a multiple of 5 Hz.
    const float freq = (float) (5.0 * roundHalfAway ((double) std::max (cut, 20.0f) / 5.0));
    // The index is also used to read eq::kSlopes for the preview text, so it must stay in range.
    const int slope = juce::jlimit (0, eq::kNumSlopes - 1, preset.slope);

    putBandSetting (s, 0, pid::band::used, 1.0f);
    putBandSetting (s, 0, pid::band::type, (float) eq::lowCut);
    putBandSetting (s, 0, pid::band::freq, freq);
    putBandSetting (s, 0, pid::band::slope, (float) slope);
    putBandSetting (s, 0, pid::band::q, 0.707f);

    parts.add ("Low Cut " + hzText (freq) + " (" + juce::String (eq::kSlopes[slope]) + " dB/Okt)");
    return freq;
}

/** Up to three bells in bands 2 to 4 that move the smoothed spectrum toward the role's target.
    Returns the next free band index. */
int proposeBells (const Analysis& a, int role, float scale, float lowCut, Suggestion& s, juce::StringArray& parts)
{
    const auto& row = kTargets[role];

    float u[kThirdOctaveBands], dev[kThirdOctaveBands];
    bool valid[kThirdOctaveBands], strong[kThirdOctaveBands];

    // Set only for roles with a target curve; for the others the target array keeps its zeros.
    s.hasTarget = true;

    float tMax = -100.0f, rMax = -200.0f, sMax = -200.0f;
    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        u[i] = targetAt (row, bandFrequency (i));
        tMax = std::max (tMax, u[i]);
        rMax = std::max (rMax, a.bandDb[i]);
        sMax = std::max (sMax, s.spectrum[i]);
    }

    double offsetSum = 0.0;
    int validCount = 0;

    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        const double f = bandFrequency (i);
        // Bells start at 1.4 times the low cut, where it takes away less. The rate condition only
        // matters at low rates: 32 kHz ends the range at 13440 Hz. Bands 40 dB or more below the
        // loudest smoothed one are ignored.
        const bool usable = f >= 1.4 * (double) lowCut && f <= 16000.0 && f < 0.42 * a.sampleRate
                            && s.spectrum[i] > sMax - 40.0f;
        // Where the target is at -25 or lower, the role is not expected to have energy, so no bell
        // is placed there.
        valid[i] = usable && u[i] > -25.0f;
        strong[i] = valid[i] && s.spectrum[i] > sMax - 20.0f && a.bandDb[i] > rMax - 24.0f && u[i] >= tMax - 12.0f;

        if (valid[i])
        {
            offsetSum += (double) s.spectrum[i] - (double) u[i];
            ++validCount;
        }
    }

    // The table gives only a shape, so it is shifted to the track's mean level over the valid
    // bands. Their deviations then average 0, and a track that is merely loud or quiet gets no
    // bells for it.
    const float offset = validCount > 0 ? (float) (offsetSum / validCount) : 0.0f;

    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        s.target[i] = u[i] + offset;
        dev[i] = valid[i] ? s.target[i] - s.spectrum[i] : 0.0f;
    }

    // A cut may go anywhere valid, a boost only where the track already has strong energy.
    auto isCandidate = [&] (int i) { return valid[i] && (dev[i] < 0.0f || strong[i]); };

    // Index 0 belongs to the low cut. An early break leaves band at the first unused index; three
    // bells leave it at 4.
    int band = 1;
    for (; band <= 3; ++band)
    {
        // Finds the candidate with the largest deviation; on a tie the lower band stays.
        int p = -1;
        for (int i = 0; i < kThirdOctaveBands; ++i)
            if (isCandidate (i) && (p < 0 || std::abs (dev[i]) > std::abs (dev[p])))
                p = i;

        if (p < 0 || std::abs (dev[p]) < 2.0f)
            break;

        auto widens = [&] (int i) {
            return isCandidate (i) && dev[i] * dev[p] > 0.0f && std::abs (dev[i]) > std::abs (dev[p]) / 2.0f;
        };

        // Widens the bell over neighbours that deviate in the same direction by more than half the
        // peak.
        int lo = p, hi = p;
        while (lo > 0 && widens (lo - 1))
            --lo;
        while (hi < kThirdOctaveBands - 1 && widens (hi + 1))
            ++hi;

        const double octaves = juce::jlimit (0.3, 4.0, (double) (hi - lo + 1) / 3.0);
        const double B = std::exp2 (octaves);
        // Turns the width into Q: three bands are one octave, B = 2, and Q is about 1.41. A single
        // band would give about 4.3 and is held at 3.
        const float Q = (float) juce::jlimit (0.4, 3.0, std::sqrt (B) / (B - 1.0));
        // The geometric mean is the middle on a log frequency axis.
        const float fc = (float) std::sqrt (bandFrequency (lo) * bandFrequency (hi));

        // Gentler cuts near the role's main region, where the target itself peaks.
        const bool nearMain = targetAt (row, (double) fc) >= tMax - 3.0f || u[p] >= tMax - 3.0f;
        const float cutLimit = (nearMain ? -3.0f : -6.0f) * scale;

        // Only 70 % of the deviation is corrected, in half dB steps: -5 dB at scale 1 gives -3.5,
        // which the limit near the main region then holds at -3.
        float g = (float) (roundHalfAway ((double) dev[p] * 0.7 * (double) scale * 2.0) / 2.0);
        g = juce::jlimit (cutLimit, 4.0f * scale, g);

        if (std::abs (g) < 1.0f)
            break;

        // Later passes see only what this bell leaves.
        eq::BandSettings bell;
        bell.enabled = true;
        bell.type = eq::bell;
        bell.freq = fc;
        bell.gain = g;
        bell.q = Q;
        bell.slope = 1;
        const auto cascade = eq::design (bell, g, a.sampleRate);

        for (int i = 0; i < kThirdOctaveBands; ++i)
        {
            // Keeps the frequency just below half the sample rate, as the top bands can lie above
            // it at low rates.
            const double x = std::min (bandFrequency (i), 0.4999 * a.sampleRate);
            // A bell that gives -3 dB where -5 was wanted leaves -2 for later passes.
            dev[i] -= (float) cascade.responseDb (x, a.sampleRate);
        }

        // No later bell lands on or beside this one.
        for (int i = std::max (lo - 1, 0); i <= std::min (hi + 1, kThirdOctaveBands - 1); ++i)
            valid[i] = strong[i] = false;

        putBandSetting (s, band, pid::band::used, 1.0f);
        putBandSetting (s, band, pid::band::type, (float) eq::bell);
        putBandSetting (s, band, pid::band::freq, (float) roundHalfAway ((double) fc));
        putBandSetting (s, band, pid::band::gain, g);
        putBandSetting (s, band, pid::band::q, (float) (roundHalfAway ((double) Q * 100.0) / 100.0));

        parts.add (dbText (g) + " bei " + hzText (fc) + " (" + bellWord (fc, g) + ")");
    }

    return band;
}

/** A dynamic cut on the loudest 5-10 kHz band when the sibilance is loud against the 0.8-3 kHz range. */
void proposeDeEsser (const Analysis& a, int band, float scale, Suggestion& s, juce::StringArray& parts)
{
    double high = 0.0, mid = 0.0;
    int loudest = -1;

    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        const double f = bandFrequency (i);
        const double power = std::pow (10.0, (double) a.bandDb[i] / 10.0);

        // The exact centres decide: 5040, 6350 and 8000 Hz count as high, 1000 to 2520 Hz as mid.
        if (f >= 5000.0 && f <= 10000.0)
        {
            high += power;
            if (loudest < 0 || a.bandDb[i] > a.bandDb[loudest])
                loudest = i;
        }
        else if (f >= 800.0 && f <= 3000.0)
        {
            mid += power;
        }
    }

    // The small constants keep the logarithm and the division finite when a range has no power.
    const double r = 10.0 * std::log10 ((high + 1e-20) / (mid + 1e-20));
    if (r <= -14.0 || loudest < 0)
        return;

    // The louder the sibilance, the deeper the cut, up to 8 dB before scaling: r = -10 gives 6.4
    // dB, rounded to 6.5 below at scale 1.
    const double depth = -std::min (std::max ((r + 18.0) * 0.8, 3.0), 8.0);
    const float freq = (float) (roundHalfAway ((double) ((float) bandFrequency (loudest) / 100.0f)) * 100.0);
    const float range = (float) (roundHalfAway (depth * (double) scale * 2.0) / 2.0);
    // The threshold lies 6 dB above the band's measured level: -38 gives -32 dB.
    const float thresh = juce::jlimit (-80.0f, 0.0f, (float) roundHalfAway ((double) a.bandDb[loudest] + 6.0));

    putBandSetting (s, band, pid::band::used, 1.0f);
    putBandSetting (s, band, pid::band::type, (float) eq::bell);
    putBandSetting (s, band, pid::band::freq, freq);
    // No static gain: the cut comes from the dynamic range alone.
    putBandSetting (s, band, pid::band::gain, 0.0f);
    putBandSetting (s, band, pid::band::q, 2.0f);
    putBandSetting (s, band, pid::band::range, range);
    putBandSetting (s, band, pid::band::thresh, thresh);
    putBandSetting (s, band, pid::band::attack, 2.0f);
    putBandSetting (s, band, pid::band::release, 80.0f);

    parts.add ("De-Esser " + hzText (freq) + " (bis " + dbText (range) + ")");
}
} // namespace

void proposeEq (const Analysis& a, int role, float scale, Suggestion& s)
{
    role = juce::jlimit ((int) mix::kick, (int) mix::other, role);

    // Every band the proposal does not fill is removed; the user's frequencies, slopes and
    // dynamics times stay, so the band comes back as it was when switched on again.
    for (int b = 0; b < kEqBands; ++b)
    {
        // This reset must come before the steps below, or it would wipe out the bands they fill.
        putBandSetting (s, b, pid::band::used, 0.0f);
        putBandSetting (s, b, pid::band::on, 1.0f);
        putBandSetting (s, b, pid::band::type, (float) eq::bell);
        putBandSetting (s, b, pid::band::gain, 0.0f);
        putBandSetting (s, b, pid::band::q, 0.707f);
        putBandSetting (s, b, pid::band::range, 0.0f);
        putBandSetting (s, b, pid::band::place, (float) eq::stereo);
    }

    juce::StringArray parts;
    const float lowCut = proposeLowCut (a, role, s, parts);

    int nextBand = 1;
    // A first entry of 999 marks a role without a target; it gets no bells, and index 1 stays
    // free.
    if (kTargets[role][0] < 998.0f)
        nextBand = proposeBells (a, role, scale, lowCut, s, parts);

    if (role == mix::leadVocal || role == mix::backingVocal)
        proposeDeEsser (a, nextBand, scale, s, parts);

    putSetting (s, pid::eqOn, 1.0f);
    s.lines.push_back ({ "Equalizer", parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 ")), true });
}
} // namespace track
