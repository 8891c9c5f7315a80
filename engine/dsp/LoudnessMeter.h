#pragma once

namespace ch
{
/** Loudness after ITU-R BS.1770: momentary, short-term and gated integrated loudness. */
class LoudnessMeter
{
public:
    /** Computes the K-weighting for the rate and resets everything. */
    void prepare (double sampleRate) noexcept;

    /** Clears filters, hops and the gating histogram; keeps the hop length and coefficients. */
    void reset() noexcept;

    /** right may be null (mono). */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** Recomputes the integrated loudness from the gating histogram. */
    void updateIntegrated() noexcept;

    int hopLength = 4800;
    int gatedBlocks = 0;
    float momentary = -120.0f;
    float shortTerm = -120.0f;
    float integrated = -120.0f;
};
} // namespace ch
