#pragma once

// Signals the tests and the pictures feed through the processor:
// - mixtest: music-like tracks for the mix assistant (a sung line, a kick, a bass line) and a
//   1 kHz tone whose loudness is known exactly;
// - tracksignal: short musical patterns for the track assistant (a kick, a bass line, a quiet
//   voice and a snare), each as beats of sound and exact silence, so that the seconds of signal
//   the assistant counts are known in advance.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace mixtest
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

enum class Sound
{
    silence,
    tone,  // 1 kHz sine: its loudness is exactly 20 log10 (amplitude) LUFS
    voice, // a sung line: gliding harmonics with vibrato and syllables
    kick,  // a falling thump every half second
    bass,  // a plucked line of low notes
};

/** One track's signal, sample by sample. */
struct Source
{
    Sound sound = Sound::silence;
    float amplitude = 0.0f;
    juce::int64 n = 0;
    double phase = 0.0;
    juce::Random noise { 3 };

    float next()
    {
        const double t = (double) n++ / kRate;
        switch (sound)
        {
            case Sound::tone:
                phase += kTwoPi * 1000.0 / kRate;
                return (float) (amplitude * std::sin (phase));
            case Sound::voice:
            {
                static const int steps[] = { 0, 3, 5, 7, 5, 3 };
                const int note = steps[(int) (t * 2.0) % 6];
                const double f0 = 220.0 * std::pow (2.0, note / 12.0) * (1.0 + 0.005 * std::sin (kTwoPi * 5.5 * t));
                phase += kTwoPi * f0 / kRate;
                double s = 0.0;
                for (int h = 1; h <= 6; ++h)
                    s += std::sin (h * phase) / h;
                const double syllable = 0.6 + 0.4 * std::sin (kTwoPi * 3.0 * t);
                return (float) (amplitude * (0.5 * s * syllable + 0.02 * (noise.nextFloat() * 2.0f - 1.0f)));
            }
            case Sound::kick:
            {
                const double since = std::fmod (t, 0.5);
                if (since < 1.0 / kRate)
                    phase = 0.0;
                phase += kTwoPi * (50.0 + 100.0 * std::exp (-since / 0.03)) / kRate;
                return (float) (amplitude * std::exp (-since / 0.18) * std::sin (phase));
            }
            case Sound::bass:
            {
                static const double notes[] = { 55.0, 55.0, 73.42, 65.41 };
                const double since = std::fmod (t, 0.5);
                phase += kTwoPi * notes[(int) (t * 2.0) % 4] / kRate;
                double s = 0.0;
                for (int h = 1; h <= 4; ++h)
                    s += std::sin (h * phase) / h;
                return (float) (amplitude * std::exp (-since / 0.6) * std::min (1.0, since / 0.005) * 0.6 * s);
            }
            case Sound::silence:
            default:
                return 0.0f;
        }
    }
};

} // namespace mixtest

namespace tracksignal
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

/** A musical signal as beats: `shape` plays for the first `on` seconds of every beat, then
    silence (exact zeros). Playing stops after `signalSeconds` of sound, so the number of 10 ms
    blocks with signal is known: every burst starts on a block boundary and ends loud enough. */
struct Pattern
{
    double beat = 0.5, on = 0.3;
    std::function<float (double t, int beatIndex)> shape;

    float next()
    {
        const auto beatLength = (juce::int64) std::llround (beat * kRate);
        const auto onLength = (juce::int64) std::llround (on * kRate);
        const auto pos = n % beatLength;
        const int beatIndex = (int) (n / beatLength);
        ++n;
        if (pos >= onLength || signalLeft <= 0)
            return 0.0f;
        --signalLeft;
        return shape ((double) pos / kRate, beatIndex);
    }

    /** Starts the song from its first beat with this much sound to come. */
    void restart (double signalSeconds)
    {
        n = 0;
        signalLeft = (juce::int64) std::llround (signalSeconds * kRate);
    }

    /** Seconds of audio that hold the given seconds of sound, plus a rest for the last report. */
    double lengthFor (double signalSeconds) const
    {
        const double beats = std::ceil (signalSeconds / on - 1e-9);
        return beats * beat + 0.3;
    }

    juce::int64 n = 0, signalLeft = 0;
};

/** 120 bpm kick: a sine falling from 140 to 50 Hz, decaying about 54 dB over 0.25 s; its peak
    near -0.4 dBFS, some 17 dB over its mean level. */
inline Pattern kick()
{
    Pattern p;
    p.on = 0.25;
    p.shape = [] (double t, int)
    {
        const double phase = kTwoPi * (50.0 * t + 90.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        return (float) (std::exp (-t / 0.04) * std::sin (phase));
    };
    return p;
}

/** A plucked bass line, E1 and A1 in turn, with two overtones, sounding through each beat. */
inline Pattern bass()
{
    Pattern p;
    p.on = 0.5;
    p.shape = [] (double t, int beatIndex)
    {
        const double f = beatIndex % 2 == 0 ? 41.2 : 55.0;
        const double w = kTwoPi * f * t;
        return (float) (0.35 * std::exp (-t / 0.6) * (std::sin (w) + 0.5 * std::sin (2.0 * w) + 0.25 * std::sin (3.0 * w)));
    };
    return p;
}

/** A quiet sung vowel on G3 with formants near 700, 1200 and 2600 Hz and some breath noise. */
inline Pattern vocal()
{
    Pattern p;
    p.on = 0.5;
    auto noise = std::make_shared<juce::Random> (7);
    p.shape = [noise] (double t, int)
    {
        double s = 0.0;
        for (int k = 1; k <= 40; ++k)
        {
            const double f = 196.0 * k;
            const double formants = std::exp (-std::pow ((f - 700.0) / 250.0, 2.0))
                                  + 0.7 * std::exp (-std::pow ((f - 1200.0) / 300.0, 2.0))
                                  + 0.4 * std::exp (-std::pow ((f - 2600.0) / 400.0, 2.0)) + 0.02;
            s += formants * std::sin (kTwoPi * f * t) / k;
        }
        s += 0.05 * (noise->nextDouble() * 2.0 - 1.0);
        return (float) (0.004 * s); // peak well under -40 dBFS
    };
    return p;
}

/** A snare: a 180 Hz body and a burst of noise, both dying within 0.3 s. */
inline Pattern snare()
{
    Pattern p;
    auto noise = std::make_shared<juce::Random> (11);
    p.shape = [noise] (double t, int)
    {
        const double body = 0.5 * std::exp (-t / 0.06) * std::sin (kTwoPi * 180.0 * t);
        const double rattle = 0.4 * std::exp (-t / 0.09) * (noise->nextDouble() * 2.0 - 1.0);
        return (float) (body + rattle);
    };
    return p;
}
} // namespace tracksignal
