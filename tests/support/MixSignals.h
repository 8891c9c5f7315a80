#pragma once

// Music-like test signals for the mix assistant: a sung line, a kick, a bass line, and a 1 kHz
// tone whose loudness is known exactly.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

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
