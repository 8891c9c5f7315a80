#include "engine/assist/Track.h"
#include "engine/Params.h"
#include "engine/VelkProcessor.h"

#include <cmath>

namespace track
{
double bandFrequency (int i)
{
    return 1000.0 * std::exp2 ((double) (i - 17) / 3.0);
}

float intensityScale (int intensity)
{
    static constexpr float scales[3] = { 0.6f, 1.0f, 1.4f };
    return scales[juce::jlimit (0, 2, intensity)];
}

juce::String hzText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";

    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String dbText (float db)
{
    return (db > 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

float percentile (const int32_t (&hist)[kLevelBins], double q)
{
    juce::int64 n = 0;
    for (const auto count : hist)
        n += count;

    // A damaged histogram (negative counts) is treated like an empty one.
    if (n <= 0)
        return kFloorDb;

    const double rank = std::max (std::ceil ((double) n * q), 1.0);
    juce::int64 sum = 0;

    for (int b = 0; b < kLevelBins; ++b)
    {
        sum += hist[b];
        if ((double) sum >= rank)
            return (float) levelBinCentreDb (b);
    }

    return (float) levelBinCentreDb (kLevelBins - 1);
}

void putSetting (Suggestion& s, const juce::String& id, float value)
{
    for (auto& setting : s.settings)
    {
        if (setting.id == id)
        {
            setting.value = value;
            return;
        }
    }

    s.settings.push_back ({ id, value });
}

void putBandSetting (Suggestion& s, int band, const char* suffix, float value)
{
    putSetting (s, VelkProcessor::bandId (band, suffix), value);
}

namespace
{
/** Each band's level averaged in power with its two neighbours on each side; bands that were not
    measured (at or above 0.45 of the sample rate) take no part. */
void smoothSpectrum (const float (&bandDb)[kThirdOctaveBands], float (&spectrum)[kThirdOctaveBands])
{
    for (int j = 0; j < kThirdOctaveBands; ++j)
    {
        double sum = 0.0;
        int used = 0;

        for (int k = std::max (j - 2, 0); k <= std::min (j + 2, kThirdOctaveBands - 1); ++k)
        {
            if (bandDb[k] > kUnmeasuredDb + 1.0f)
            {
                sum += std::pow (10.0, (double) bandDb[k] / 10.0);
                ++used;
            }
        }

        spectrum[j] = used == 0 ? -200.0f : (float) (10.0 * std::log10 (std::max (sum / used, 1e-20)));
    }
}
} // namespace

Suggestion suggest (const Analysis& analysis, int role, int intensity)
{
    Suggestion s;
    s.role = juce::jlimit ((int) mix::kick, (int) mix::other, role == mix::automatic ? (int) mix::kick : role);
    const float scale = intensityScale (intensity);

    // NaN counts as too little signal, too.
    if (! (analysis.activeSeconds >= kMinActiveSeconds))
    {
        s.notes.add (juce::String::fromUTF8 (
            "Zu wenig Signal geh\xc3\xb6rt. Die Spur mindestens ein paar Sekunden abspielen."));
        return s;
    }

    // A non-finite band level (a NaN that reached the measurement) counts as unmeasured, and a
    // missing rate as the default one, so no value of the proposal can become NaN.
    Analysis a = analysis;
    for (auto& db : a.bandDb)
        if (! std::isfinite (db))
            db = kUnmeasuredDb;
    if (! (a.sampleRate > 0.0) || ! std::isfinite (a.sampleRate))
        a.sampleRate = Analysis().sampleRate;

    LevelStats levels;
    levels.p10 = percentile (a.hist, 0.10);
    levels.p50 = percentile (a.hist, 0.50);
    levels.p90 = percentile (a.hist, 0.90);
    levels.p97 = percentile (a.hist, 0.97);

    smoothSpectrum (a.bandDb, s.spectrum);

    proposeEq (a, s.role, scale, s);
    proposeGate (levels, s.role, scale, s);
    proposeCompressor (levels, s.role, scale, s);
    proposeTransient (s.role, scale, s);
    proposeSaturation (s.role, scale, s);

    if (a.peakDb > -0.5f)
        s.notes.add ("Die Spur kommt fast bis 0 dBFS an. Eingangspegel etwas senken.");
    else if (a.peakDb < -40.0f)
        s.notes.add ("Die Spur ist sehr leise. Eingangspegel anheben, sonst arbeiten Gate und Kompressor ungenau.");

    return s;
}
} // namespace track
