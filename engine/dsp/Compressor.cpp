#include "engine/dsp/Compressor.h"
#include "engine/Constants.h"
#include "engine/dsp/CpuLevels.h"

#include "engine/dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The passes over the block arrays are built for x86-64-v4 and x86-64-v3 (eight and four doubles
// a vector, with FMA) and for the baseline.
#define ZARNHOLT_COMP_BUILDS(name, attributes, body) \
    ZARNHOLT_BUILDS (name, attributes, "arch=x86-64-v4", "arch=x86-64-v3", body)

namespace ch
{
namespace
{
// 10 · log10 (x) = kPowerToDb · log2 (x); 10^(0.05 · x) = exp2 (kDbToLog2 · x).
constexpr float kPowerToDb = 3.01029995663981f;
constexpr float kDbToLog2 = 0.166096404744368f;

inline float smoothingCoeff (float ms, double rate) noexcept
{
    // The comparison form also turns a NaN time into the shortest one.
    const double t = ms > 0.01f ? (double) ms : 0.01;
    return (float) std::exp (-1.0 / (t * 0.001 * rate));
}

typedef double Pair __attribute__ ((vector_size (16)));


/** The side-chain high-pass as a state update S' = A S + B x with output y = C S + D x, taken
    from the state-variable form's arithmetic (eq::Section::process) by collecting terms. Two
    samples a step (A², A B, B; C A, C B, D) halve the recursion's length a sample; the values
    agree with the state-variable form to a few double ulps. */
struct SideChain
{
    double a11 = 0, a12 = 0, a21 = 0, a22 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0, d = 0; // one sample
    double aa11 = 0, aa12 = 0, aa21 = 0, aa22 = 0;                                 // A²
    double ab1 = 0, ab2 = 0;                                                       // A B
    double ca1 = 0, ca2 = 0, cb = 0;                                               // C A, C B

    SideChain() = default;

    explicit SideChain (const eq::Section& s) noexcept
    {
        a11 = 2.0 * s.a1 - 1.0;
        a12 = -2.0 * s.a2;
        a21 = 2.0 * s.a2;
        a22 = 1.0 - 2.0 * s.a3;
        b1 = 2.0 * s.a2;
        b2 = 2.0 * s.a3;
        c1 = s.m1 * s.a1 + s.m2 * s.a2;
        c2 = -s.m1 * s.a2 + s.m2 * (1.0 - s.a3);
        d = s.m0 + s.m1 * s.a2 + s.m2 * s.a3;

        aa11 = a11 * a11 + a12 * a21;
        aa12 = a11 * a12 + a12 * a22;
        aa21 = a21 * a11 + a22 * a21;
        aa22 = a21 * a12 + a22 * a22;
        ab1 = a11 * b1 + a12 * b2;
        ab2 = a21 * b1 + a22 * b2;
        ca1 = c1 * a11 + c2 * a21;
        ca2 = c1 * a12 + c2 * a22;
        cb = c1 * b1 + c2 * b2;
    }
};

/** Everything a piece needs that stays fixed over the slice. */
struct Setup
{
    SideChain sc;
    double detector, detectorSquared;
    float thresh, slope, knee;
    float attack, release;
    float attackRest, releaseRest; // 1 - attack, 1 - release (exact in float)
    float makeup, mix;
};

/** The static curve's shares (1 - c) · t of the smoothing, one a sample for each coefficient. */
struct Parts
{
    float* attack;
    float* release;
};

/** The running state, in registers while a piece runs. */
struct Run
{
    Pair s1, s2; // side-chain states, left and right in the two lanes
    double ms;
    float g;     // smoothed reduction
    float lowest;
};

template <bool stereo>
ZARNHOLT_ALWAYS_INLINE double louder (Pair x) noexcept
{
    // A NaN counts as silence, as the comparison with the louder (or missing) channel always did.
    const Pair q = x * x;
    const double other = stereo ? q[1] : 0.0;
    return q[0] > other ? q[0] : other;
}

template <bool stereo>
ZARNHOLT_ALWAYS_INLINE Pair pairAt (const float* left, const float* right, int i) noexcept
{
    return Pair { (double) left[i], stereo ? (double) right[i] : 0.0 };
}

/** One sample of the detector: side-chain filter (when on) and mean square. */
template <bool stereo, bool filtered>
ZARNHOLT_ALWAYS_INLINE void detectOne (const float* left, const float* right, int i, const Setup& k, Run& r,
                                       double* ms) noexcept
{
    Pair x = pairAt<stereo> (left, right, i);
    if (filtered)
    {
        const SideChain& f = k.sc;
        const Pair s1 = r.s1, s2 = r.s2;
        r.s1 = f.a11 * s1 + (f.a12 * s2 + f.b1 * x);
        r.s2 = f.a22 * s2 + (f.a21 * s1 + f.b2 * x);
        x = f.c1 * s1 + f.c2 * s2 + f.d * x;
    }
    const double p = louder<stereo> (x);
    r.ms = p + (r.ms - p) * k.detector;
    ms[i] = r.ms;
}

/** Two samples of the detector with the recursions taken two samples a step. */
template <bool stereo, bool filtered>
ZARNHOLT_ALWAYS_INLINE void detectTwo (const float* left, const float* right, int i, const Setup& k, Run& r,
                                       double* ms) noexcept
{
    Pair x0 = pairAt<stereo> (left, right, i), x1 = pairAt<stereo> (left, right, i + 1);
    if (filtered)
    {
        const SideChain& f = k.sc;
        const Pair s1 = r.s1, s2 = r.s2;
        r.s1 = f.aa11 * s1 + (f.aa12 * s2 + (f.ab1 * x0 + f.b1 * x1));
        r.s2 = f.aa22 * s2 + (f.aa21 * s1 + (f.ab2 * x0 + f.b2 * x1));
        const Pair y0 = f.c1 * s1 + f.c2 * s2 + f.d * x0;
        x1 = f.ca1 * s1 + f.ca2 * s2 + f.cb * x0 + f.d * x1;
        x0 = y0;
    }
    const double p0 = louder<stereo> (x0), p1 = louder<stereo> (x1);
    // m1 = p0 + (m - p0) c; m2 = p1 + (m1 - p1) c = p1 + (p0 - p1) c + (m - p0) c².
    const double c = k.detector;
    const double over = r.ms - p0;
    ms[i] = p0 + over * c;
    r.ms = (p1 + (p0 - p1) * c) + over * k.detectorSquared;
    ms[i + 1] = r.ms;
}

template <bool stereo, bool filtered>
ZARNHOLT_ALWAYS_INLINE void detectRange (const float* left, const float* right, int from, int to, const Setup& k,
                                         Run& r, double* ms) noexcept
{
    int i = from;
    for (; i + 2 <= to; i += 2)
        detectTwo<stereo, filtered> (left, right, i, k, r, ms);
    if (i < to)
        detectOne<stereo, filtered> (left, right, i, k, r, ms);
}

/** One sample of the smoothed reduction: attack while it deepens, release while it shrinks, each
    as c · g + (1 - c) · t so that the recursion through g is one multiply-add long. */
ZARNHOLT_ALWAYS_INLINE void smoothOne (float* values, const Parts& parts, int i, const Setup& k, Run& r) noexcept
{
    const float t = values[i];
    const float deepening = k.attack * r.g + parts.attack[i];
    const float shrinking = k.release * r.g + parts.release[i];
    r.g = t < r.g ? deepening : shrinking;
    r.lowest = r.g < r.lowest ? r.g : r.lowest;
    values[i] = r.g;
}

ZARNHOLT_ALWAYS_INLINE void smoothRange (float* values, const Parts& parts, int from, int to, const Setup& k,
                                         Run& r) noexcept
{
    for (int i = from; i < to; ++i)
        smoothOne (values, parts, i, k, r);
}

/** Level in dB and the static curve (Compressor::reductionDb); no recursion, so it runs in vectors. */
ZARNHOLT_ALWAYS_INLINE void curveOf (const double* __restrict ms, float* __restrict out, float* __restrict attackPart,
                                     float* __restrict releasePart, int n, const Setup& k) noexcept
{
    const float attackRest = k.attackRest, releaseRest = k.releaseRest;
    const float thresh = k.thresh, slope = k.slope, knee = k.knee;
    for (int i = 0; i < n; ++i)
    {
        // The comparison form keeps log2 away from 0 and from a NaN alike; the mean square is
        // rounded to float before its logarithm, as the level always was.
        const float m = ms[i] > 1.0e-12 ? (float) ms[i] : 1.0e-12f;
        const float level = kPowerToDb * (float) fastmath::log2 ((double) m) + 3.0f;
        const float t = Compressor::reductionDb (level - thresh, slope, knee);
        out[i] = t;
        attackPart[i] = attackRest * t;
        releasePart[i] = releaseRest * t;
    }
}

/** Make-up, reduction and the parallel mix; no recursion, so it runs in vectors. */
template <bool stereo>
ZARNHOLT_ALWAYS_INLINE void applyOf (float* __restrict left, float* __restrict right, const float* __restrict reductionDb,
                                     int n, const Setup& k) noexcept
{
    const float makeup = k.makeup, mix = k.mix;
    for (int i = 0; i < n; ++i)
    {
        const float g = (float) fastmath::exp2 ((double) (kDbToLog2 * (makeup + reductionDb[i])));
        const float factor = 1.0f + (g - 1.0f) * mix;
        left[i] *= factor;
        if (stereo)
            right[i] *= factor;
    }
}

/** A piece through all stages, each over the whole piece: the serial ones keep only their
    recursion in the loop, the others run in vectors. */
template <bool stereo, bool filtered>
ZARNHOLT_ALWAYS_INLINE void runPiece (float* __restrict left, float* __restrict right, int n, const Setup& setup,
                                      Run& run, double* __restrict ms, float* __restrict values, const Parts& parts) noexcept
{
    // Local copies, so that the compiler keeps them in registers across the stores.
    const Setup k = setup;
    Run r = run;
    detectRange<stereo, filtered> (left, right, 0, n, k, r, ms);
    curveOf (ms, values, parts.attack, parts.release, n, k);
    smoothRange (values, parts, 0, n, k, r);
    applyOf<stereo> (left, right, values, n, k);
    run = r;
}

// One function for each layout, each built for every target.
ZARNHOLT_COMP_BUILDS (runStereoFiltered, ZARNHOLT_FLATTEN, (runPiece<true, true>))
ZARNHOLT_COMP_BUILDS (runStereo, ZARNHOLT_FLATTEN, (runPiece<true, false>))
ZARNHOLT_COMP_BUILDS (runMonoFiltered, ZARNHOLT_FLATTEN, (runPiece<false, true>))
ZARNHOLT_COMP_BUILDS (runMono, ZARNHOLT_FLATTEN, (runPiece<false, false>))

/** Largest magnitude of a channel, eight lanes at a time (a NaN never wins, as in the one-lane form). */
ZARNHOLT_ALWAYS_INLINE float peakOfBody (const float* x, int n, float peak) noexcept
{
    typedef float Oct __attribute__ ((vector_size (32)));
    typedef std::uint32_t OctBits __attribute__ ((vector_size (32)));
    Oct lanes = { peak, peak, peak, peak, peak, peak, peak, peak };
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        Oct v;
        std::memcpy (&v, x + i, sizeof v);
        const Oct a = (Oct) ((OctBits) v & 0x7fffffffu);
        lanes = a > lanes ? a : lanes;
    }
    for (; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        peak = a > peak ? a : peak;
    }
    for (int j = 0; j < 8; ++j)
        peak = lanes[j] > peak ? lanes[j] : peak;
    return peak;
}

ZARNHOLT_COMP_BUILDS (peakOf, , peakOfBody)
} // namespace

void Compressor::prepare (double rate) noexcept
{
    sampleRate = rate;
    detectorCoeff = std::exp (-1.0 / (0.005 * sampleRate));
    reset();
}

void Compressor::reset() noexcept
{
    meanSquare = 0.0;
    gainDb = 0.0f;
    scState[0][0] = scState[0][1] = scState[1][0] = scState[1][1] = 0.0;
}

Compressor::Meters Compressor::process (float* left, float* right, int numSamples, const Params& p) noexcept
{
    Meters meters;

    float peak = peakOf (left, numSamples, 0.0f);
    if (right != nullptr)
        peak = peakOf (right, numSamples, peak);
    if (peak > 0.0f)
    {
        const float db = 20.0f * std::log10 (peak);
        meters.inPeakDb = db > kFloorDb ? db : kFloorDb;
    }

    thresh = p.thresh;
    ratio = p.ratio;
    attack = p.attack;
    release = p.release;
    knee = p.knee;
    makeup = p.makeup;
    mixAmount = p.mix / 100.0f;
    sidechainHz = p.sidechainHz;

    attackCoeff = smoothingCoeff (attack, sampleRate);
    releaseCoeff = smoothingCoeff (release, sampleRate);

    const bool wasOn = scOn;
    scOn = sidechainHz > 25.0f;
    if (scOn)
    {
        const double f = std::min ((double) sidechainHz, 0.49 * sampleRate);
        scSection.onePole = 0;
        scSection.highPass = true;
        scSection.g = std::tan (3.14159265358979323846 * f / sampleRate);
        scSection.k = 1.0 / eq::kButterworthQ;
        scSection.m0 = 1.0;
        scSection.m1 = -1.0 / eq::kButterworthQ;
        scSection.m2 = -1.0;
        scSection.updateSvf();
        // The filter starts from silence whenever it comes back in.
        if (! wasOn)
            scState[0][0] = scState[0][1] = scState[1][0] = scState[1][1] = 0.0;
    }
    const float m = mixAmount >= 0.0f ? (mixAmount <= 1.0f ? mixAmount : 1.0f) : 0.0f;

    // Recursive states feed on themselves: one that went non-finite would stay so for good.
    if (! std::isfinite (meanSquare))
        meanSquare = 0.0;
    if (! (gainDb <= 0.0f && gainDb > -1.0e6f))
        gainDb = 0.0f;
    for (auto& s : scState)
        if (! (std::isfinite (s[0]) && std::isfinite (s[1])))
            s[0] = s[1] = 0.0;

    Setup k;
    if (scOn)
        k.sc = SideChain (scSection);
    k.detector = detectorCoeff;
    k.detectorSquared = detectorCoeff * detectorCoeff;
    k.thresh = thresh;
    k.slope = slopeFor (ratio);
    k.knee = knee;
    k.attack = attackCoeff;
    k.release = releaseCoeff;
    k.attackRest = 1.0f - attackCoeff;
    k.releaseRest = 1.0f - releaseCoeff;
    k.makeup = makeup;
    k.mix = m;

    Run r;
    r.s1 = Pair { scState[0][0], scState[1][0] };
    r.s2 = Pair { scState[0][1], scState[1][1] };
    r.ms = meanSquare;
    r.g = gainDb;
    r.lowest = 0.0f;

    const Parts parts { attackPartBlock, releasePartBlock };
    for (int start = 0; start < numSamples; start += kBlock)
    {
        float* l = left + start;
        float* rt = right != nullptr ? right + start : nullptr;
        const int n = std::min (kBlock, numSamples - start);
        if (right != nullptr)
            (scOn ? runStereoFiltered : runStereo) (l, rt, n, k, r, msBlock, curveBlock, parts);
        else
            (scOn ? runMonoFiltered : runMono) (l, rt, n, k, r, msBlock, curveBlock, parts);
    }

    scState[0][0] = r.s1[0];
    scState[0][1] = r.s2[0];
    if (right != nullptr) // a mono call leaves the right channel's filter alone
    {
        scState[1][0] = r.s1[1];
        scState[1][1] = r.s2[1];
    }
    meanSquare = r.ms;
    gainDb = r.g;
    const float lowest = r.lowest;
    meters.grDb = lowest;
    return meters;
}
} // namespace ch
