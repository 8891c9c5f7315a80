#pragma once

#include <complex>
#include <cstdint>

namespace eq
{
/** A band's filter type: the index of the band's `type` choice. */
enum FilterType : int { bell, lowShelf, highShelf, lowCut, highCut, notch, bandPass, numTypes };

/** Which signal a band works on: the index of the band's `place` choice. */
enum Place : int { stereo, left, right, mid, side, numPlaces };

/** One equaliser band's settings. */
struct BandSettings
{
    bool enabled = false;
    int32_t type = bell;  // a FilterType
    float freq = 1000.0f; // Hz
    float gain = 0.0f;    // dB
    float q = 0.707f;
    int32_t slope = 3;    // index into kSlopes (cuts only)
    float range = 0.0f;   // dB
    float thresh = -24.0f;
    float attack = 10.0f;
    float release = 120.0f;
    int32_t place = stereo; // a Place
};

/** Everything eq::design reads of a band, with the gain it is designed at and the rate: a band
    whose key is unchanged keeps its cascade. */
struct DesignKey
{
    int32_t type, slope;
    float freq, q, gain;
    double rate;
};

/** Cut slopes in dB per octave by slope index; a slope s has filter order s / 6. */
inline constexpr int kNumSlopes = 6;
inline constexpr int kSlopes[kNumSlopes] = { 6, 12, 18, 24, 36, 48 };

/** The Q of a Butterworth pole pair (1 / sqrt 2) to the eight places the designs are written with;
    its inverse is the damping of a Butterworth state-variable section. */
inline constexpr double kButterworthQ = 0.70710678;

/** sqrt 2 to eight places: the damping of the shelf bands' detector sections. */
inline constexpr double kShelfDamping = 1.41421356;

/** One section: a trapezoidal state-variable filter with an output mix, or a one-pole filter. */
struct Section
{
    uint8_t onePole = 0;
    bool highPass = false;
    double g = 0.0, k = 1.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double G = 0.0;

    /** Fills a1..a3 from g and k. */
    void updateSvf() noexcept
    {
        a1 = 1.0 / ((g + k) * g + 1.0);
        a2 = g * a1;
        a3 = g * a2;
    }

    /** Runs one sample through the section with its two states. */
    inline double process (double x, double& s1, double& s2) const noexcept
    {
        if (onePole != 0)
        {
            const double v = (x - s1) * G;
            const double lp = v + s1;
            s1 = lp + v;
            return highPass ? x - lp : lp;
        }

        const double d = x - s2;
        const double bp = a1 * s1 + a2 * d;
        const double lp = s2 + a2 * s1 + a3 * d;
        s1 = 2.0 * bp - s1;
        s2 = 2.0 * lp - s2;
        return m0 * x + m1 * bp + m2 * lp;
    }

    /** Complex response at normalised prewarped frequency t = tan(pi f / fs). */
    std::complex<double> response (double t) const noexcept;
};

/** Up to four sections run in index order. */
struct Cascade
{
    Section sections[4];
    int count = 0;

    /** Runs one sample through all sections; states[i] holds the two states of section i. */
    inline double process (double x, double (*states)[2]) const noexcept
    {
        for (int i = 0; i < count; ++i)
            x = sections[i].process (x, states[i][0], states[i][1]);
        return x;
    }

    /** Runs one sample of each of two channels; the two independent chains overlap in the CPU. */
    inline void processPair (double& a, double& b, double (*statesA)[2], double (*statesB)[2]) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            a = sections[i].process (a, statesA[i][0], statesA[i][1]);
            b = sections[i].process (b, statesB[i][0], statesB[i][1]);
        }
    }

    /** Magnitude response in dB at frequency f for a cascade designed at sampleRate. */
    double responseDb (double f, double sampleRate) const noexcept;
};

namespace designTables
{
// Butterworth pole-pair Q values by order, ascending.
inline constexpr double q2[] = { kButterworthQ };
inline constexpr double q3[] = { 1.0 };
inline constexpr double q4[] = { 0.5411961, 1.30656296 };
inline constexpr double q6[] = { 0.51763809, kButterworthQ, 1.93185165 };
inline constexpr double q8[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };
} // namespace designTables

/** tan (pi f / fs) of a band's frequency f, limited to 10 Hz .. 0.49 fs as every design limits it. */
double prewarp (float freq, double sampleRate) noexcept;

/** The amplitude factor 10^(gain / 40) the designs build on. */
double amplitude (float gainDb) noexcept;

/** Designs the filter of one band at the given gain. Pure; callable from any thread. */
Cascade design (const BandSettings& s, float gainDb, double sampleRate) noexcept;

/** The same design into an existing cascade, from the band's prewarp (s.freq, sampleRate) and
    amplitude (gainDb), for a caller that keeps them while frequency or gain stay as they are. Only
    the sections it uses are written, which spares a band that is redesigned every sub-block the
    clearing and copying of a whole cascade. */
void designInto (Cascade& c, const BandSettings& s, double prewarped, double amplitudeFactor) noexcept;
} // namespace eq
