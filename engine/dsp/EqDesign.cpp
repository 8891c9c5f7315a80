/*
 * Turns a band's type, frequency, Q, slope and gain into filter sections, and computes the
 * magnitude response of the result. design derives the prewarped frequency and amplitude factor,
 * then hands them to designInto, which fills the sections and sets the count that both processing
 * and responseDb loop over. The response is evaluated from g, k and the mix values, while audio
 * runs on a1..a3 or G, so both sets must agree.
 */
#include "engine/dsp/EqDesign.h"

#include <algorithm>
#include <cmath>

namespace eq
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
}

std::complex<double> Section::response (double t) const noexcept
{
    // The section's own g scales the axis, so s = j at its tuned frequency; g = 0, as in a default
    // section, gives s = 0 instead of a division by zero.
    const std::complex<double> s (0.0, g > 0.0 ? t / g : 0.0);

    if (onePole != 0)
        return (highPass ? s : std::complex<double> (1.0, 0.0)) / (1.0 + s);

    return m0 + (m1 * s + m2) / (s * s + k * s + 1.0);
}

double Cascade::responseDb (double f, double sampleRate) const noexcept
{
    const double t = std::tan (kPi * f / sampleRate);
    std::complex<double> h (1.0, 0.0);

    for (int i = 0; i < count; ++i)
        h *= sections[i].response (t);

    // The floor keeps log10 away from zero, so a perfect notch reads -180 dB.
    return 20.0 * std::log10 (std::max (std::abs (h), 1e-9));
}

double prewarp (float freq, double sampleRate) noexcept
{
    // The upper limit stays below half the sample rate, where tan diverges: at 48 kHz it is 23520
    // Hz.
    const double f = freq < 10.0f ? 10.0 : std::min ((double) freq, 0.49 * sampleRate);
    return std::tan (kPi * f / sampleRate);
}

double amplitude (float gainDb) noexcept
{
    // Dividing by 40 makes A * A the full gain: 12 dB gives A of about 2 and a peak of about 4.
    return std::pow (10.0, (double) gainDb / 40.0);
}

Cascade design (const BandSettings& s, float gainDb, double sampleRate) noexcept
{
    Cascade c;
    designInto (c, s, prewarp (s.freq, sampleRate), amplitude (gainDb));
    return c;
}

void designInto (Cascade& c, const BandSettings& s, double g, double A) noexcept
{
    c.count = 0;
    // An unknown type leaves count at 0, so the cascade passes its input unchanged.
    if (s.type < 0 || s.type >= numTypes)
        return;

    const double Q = s.q < 0.025f ? 0.025 : std::min ((double) s.q, 40.0);

    auto& sec = c.sections[0];
    sec = Section {};

    switch (s.type)
    {
        case bell:
            sec.g = g;
            sec.k = 1.0 / (Q * A);
            sec.m0 = 1.0; sec.m1 = sec.k * (A * A - 1.0); sec.m2 = 0.0;
            break;
        case lowShelf:
            // Shifting g by sqrt(A) puts half the shelf's dB gain at the set frequency; the high
            // shelf shifts the other way.
            sec.g = g / std::sqrt (A);
            sec.k = 1.0 / Q;
            sec.m0 = 1.0; sec.m1 = sec.k * (A - 1.0); sec.m2 = A * A - 1.0;
            break;
        case highShelf:
            sec.g = g * std::sqrt (A);
            sec.k = 1.0 / Q;
            sec.m0 = A * A; sec.m1 = sec.k * (1.0 - A) * A; sec.m2 = 1.0 - A * A;
            break;
        case notch:
            sec.g = g;
            sec.k = 1.0 / Q;
            sec.m0 = 1.0; sec.m1 = -sec.k; sec.m2 = 0.0;
            break;
        case bandPass: // unity gain at the centre
            sec.g = g;
            sec.k = 1.0 / Q;
            sec.m0 = 0.0; sec.m1 = sec.k; sec.m2 = 0.0;
            break;
        default: // lowCut, highCut
        {
            const int order = kSlopes[std::clamp ((int) s.slope, 0, kNumSlopes - 1)] / 6;
            const bool highPass = s.type == lowCut;
            int n = 0;

            if ((order & 1) != 0)
            {
                auto& p = c.sections[n++];
                p = Section {};
                p.onePole = 1;
                p.highPass = highPass;
                p.g = g;
                p.G = g / (1.0 + g);
                p.k = 0.0;
                p.m0 = p.m1 = p.m2 = 0.0;
                p.a1 = p.a2 = p.a3 = 0.0;
            }

            const double* qs = nullptr;
            switch (order)
            {
                case 2: qs = designTables::q2; break;
                case 3: qs = designTables::q3; break;
                case 4: qs = designTables::q4; break;
                case 6: qs = designTables::q6; break;
                case 8: qs = designTables::q8; break;
                default: break;
            }

            const int pairs = order / 2;
            for (int i = 0; i < pairs; ++i)
            {
                double qi = qs[i];
                // Only the last, highest-Q pair follows the band's Q; at kButterworthQ the cut
                // stays Butterworth. Order 1 has no pairs, so the null qs is never read.
                if (i == pairs - 1)
                    qi *= Q / kButterworthQ;

                auto& p = c.sections[n++];
                p = Section {};
                p.g = g;
                p.k = 1.0 / qi;
                // The high-pass mix subtracts band-pass and low-pass from the input, leaving s * s
                // over the denominator.
                if (highPass) { p.m0 = 1.0; p.m1 = -p.k; p.m2 = -1.0; }
                else          { p.m0 = 0.0; p.m1 = 0.0;  p.m2 = 1.0; }
                p.updateSvf();
            }

            c.count = n;
            return;
        }
    }

    // Must follow the switch, since a1..a3 derive from the final g and k.
    sec.updateSvf();
    c.count = 1;
}
} // namespace eq
