#include "engine/VelkProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSliceLength = 512;

inline bool on (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed) > 0.5f; }
inline float value (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }

inline float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), -120.0f) : -120.0f;
}

/** Non-finite host samples would poison every filter state for good, and absurdly large finite
    ones could overflow to infinity inside the chain's gains: silence the former and limit the latter
    to +120 dBFS, far beyond any real signal. */
inline void sanitiseInput (float* x, int n) noexcept
{
    constexpr float limit = 1.0e6f;
    for (int i = 0; i < n; ++i)
    {
        const float v = x[i];
        x[i] = std::isfinite (v) ? std::clamp (v, -limit, limit) : 0.0f;
    }
}
} // namespace

void VelkProcessor::prepareStages (double newSampleRate, bool withOversampler)
{
    sampleRate = newSampleRate;

    for (auto& band : eqBands)
        band.prepare (sampleRate);
    gate.prepare (sampleRate);
    comp.prepare (sampleRate);
    transient.prepare (sampleRate);
    if (withOversampler)
        saturator.prepare (sampleRate, juce::jlimit (1, 2, getTotalNumOutputChannels()));
    outMeter.prepare (sampleRate);
    mixMeter.prepare (sampleRate);
    prepareMeasurements();
    prepareUnmask();

    seenMixGeneration = -1;
    seenTrackGeneration = -1;

    auto& pp = *paramPointers;
    const auto ramp = 0.03;
    for (auto* s : { &inGainSmooth, &outGainSmooth, &panLSmooth, &panRSmooth, &widthSmooth })
        s->reset (sampleRate, ramp);
    inGainSmooth.setCurrentAndTargetValue (std::pow (10.0f, value (pp.inGain) / 20.0f));
    outGainSmooth.setCurrentAndTargetValue (std::pow (10.0f, value (pp.outGain) / 20.0f));
    panLSmooth.setCurrentAndTargetValue (1.0f);
    panRSmooth.setCurrentAndTargetValue (1.0f);
    widthSmooth.setCurrentAndTargetValue (value (pp.width) / 100.0f);
}

void VelkProcessor::prepareToPlay (double newSampleRate, int)
{
    prepareStages (newSampleRate > 0.0 ? newSampleRate : 48000.0, true);
}

void VelkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    for (int c = 2; c < numChannels; ++c)
        buffer.clear (c, 0, numSamples);

    auto& registry = mix::Registry::get();
    const int mixGeneration = registry.listenGeneration.load();
    const int trackGeneration = trackListenGeneration.load();
    if (mixGeneration != seenMixGeneration || trackGeneration != seenTrackGeneration)
    {
        seenTrackGeneration = trackGeneration;
        restartTrackMeasurement();
        if (mixGeneration != seenMixGeneration)
        {
            seenMixGeneration = mixGeneration;
            restartMixMeasurement();
        }
    }

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    sanitiseInput (left, numSamples);
    if (right != nullptr)
        sanitiseInput (right, numSamples);

    for (int start = 0; start < numSamples; start += kSliceLength)
    {
        const int n = std::min (kSliceLength, numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, n);
    }
}

void VelkProcessor::holdPeak (std::atomic<float>& hold, std::atomic<float>* now, float peakDb) noexcept
{
    // A compare-and-exchange, so that the editor's exchange with -120 is never overwritten
    // with a peak it has already taken.
    float current = hold.load();
    while (! hold.compare_exchange_weak (current, std::max (std::max (current - 1.5f, peakDb), -120.0f)))
    {
    }
    if (now != nullptr)
        now->exchange (peakDb);
}

void VelkProcessor::inputStage (float* left, float* right, int numSamples)
{
    auto& pp = *paramPointers;
    inGainSmooth.setTargetValue (std::pow (10.0f, 0.05f * value (pp.inGain)));
    const bool invert = on (pp.phase);

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        float g = inGainSmooth.getNextValue();
        if (invert)
            g = -g;
        left[i] *= g;
        peak = std::max (peak, std::abs (left[i]));
        if (right != nullptr)
        {
            right[i] *= g;
            peak = std::max (peak, std::abs (right[i]));
        }
    }

    holdPeak (inPeakHold, &inPeakNow, peakToDb (peak));
}

void VelkProcessor::outputStage (float* left, float* right, int numSamples)
{
    auto& pp = *paramPointers;
    outGainSmooth.setTargetValue (std::pow (10.0f, 0.05f * value (pp.outGain)));
    widthSmooth.setTargetValue (value (pp.width) / 100.0f);
    const float q = value (pp.pan) / 100.0f;
    panLSmooth.setTargetValue (q > 0.0f ? 1.0f - q : 1.0f);
    panRSmooth.setTargetValue (q < 0.0f ? 1.0f + q : 1.0f);

    // At full width and centred pan the mid/side round trip is the identity, but not bit-exact
    // in float: once those ramps have settled there, only the gain is applied.
    const bool neutral = right == nullptr
                      || (! widthSmooth.isSmoothing() && ! panLSmooth.isSmoothing() && ! panRSmooth.isSmoothing()
                          && widthSmooth.getCurrentValue() == 1.0f && panLSmooth.getCurrentValue() == 1.0f
                          && panRSmooth.getCurrentValue() == 1.0f);
    if (neutral)
    {
        // Mono ignores pan and width, but their ramps still advance.
        if (right == nullptr)
        {
            widthSmooth.skip (numSamples);
            panLSmooth.skip (numSamples);
            panRSmooth.skip (numSamples);
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = outGainSmooth.getNextValue();
            left[i] *= g;
            if (right != nullptr)
                right[i] *= g;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = outGainSmooth.getNextValue();
        const float w = widthSmooth.getNextValue();
        const float a = panLSmooth.getNextValue();
        const float b = panRSmooth.getNextValue();

        if (right != nullptr)
        {
            const float m = (left[i] + right[i]) * 0.5f;
            const float s = (left[i] - right[i]) * 0.5f * w;
            left[i] = a * g * (m + s);
            right[i] = b * g * (m - s);
        }
        else
        {
            left[i] = g * left[i];
        }
    }
}

void VelkProcessor::processChunk (float* left, float* right, int numSamples)
{
    auto& pp = *paramPointers;
    auto& registry = mix::Registry::get();

    // 1. Input stage.
    inputStage (left, right, numSamples);
    inputScope.push (left, right, numSamples);

    // 2. Track measurement, after the input stage and before the gate.
    if (trackListening.load() || registry.listening.load())
        runTrackMeasurement (left, right, numSamples);

    // 3. Gate.
    if (on (pp.gateOn))
    {
        const ch::Gate::Params gp { value (pp.gateThresh), value (pp.gateRange), value (pp.gateAttack),
                                    value (pp.gateHold), value (pp.gateRelease) };
        gateGrDb.exchange (gate.process (left, right, numSamples, gp));
    }
    else
    {
        gate.reset();
        gateGrDb.exchange (0.0f);
    }

    // 4. Equaliser.
    if (on (pp.eqOn))
    {
        eq::BandSettings targets[8];
        for (int b = 0; b < 8; ++b)
        {
            const auto& bp = bandParamPointers[b];
            auto& t = targets[b];
            t.enabled = on (bp.used) && on (bp.on);
            t.type = juce::jlimit (0, 6, (int) value (bp.type));
            t.freq = value (bp.freq);
            t.gain = value (bp.gain);
            t.q = value (bp.q);
            t.slope = juce::jlimit (0, 5, (int) value (bp.slope));
            t.range = value (bp.range);
            t.thresh = value (bp.thresh);
            t.attack = value (bp.attack);
            t.release = value (bp.release);
            t.place = juce::jlimit (0, 4, (int) value (bp.place));
        }
        ch::EqBand::processChain (eqBands, targets, 8, left, right, numSamples);
        for (int b = 0; b < 8; ++b)
            eqBandDynDb[b].exchange (eqBands[b].getDynDb());
    }
    else
    {
        for (int b = 0; b < 8; ++b)
        {
            eqBands[b].resetForEqOff();
            eqBandDynDb[b].exchange (0.0f);
        }
    }

    // 5. Compressor.
    if (on (pp.compOn))
    {
        const ch::Compressor::Params cp { value (pp.compThresh), value (pp.compRatio), value (pp.compAttack),
                                          value (pp.compRelease), value (pp.compKnee), value (pp.compMakeup),
                                          value (pp.compMix), value (pp.compSc) };
        const auto meters = comp.process (left, right, numSamples, cp);
        compInPeak.exchange (meters.inPeakDb);
        compGrDb.exchange (meters.grDb);
    }
    else
    {
        comp.reset();
        compGrDb.exchange (0.0f);
    }

    // 6. Transient shaper.
    if (on (pp.transOn))
    {
        transGainDb.exchange (transient.process (left, right, numSamples, value (pp.transAttack), value (pp.transSustain)));
    }
    else
    {
        transient.reset();
        transGainDb.exchange (0.0f);
    }

    // 7. Saturation (needs the oversampler that prepareToPlay builds).
    if (saturator.isPrepared())
    {
        if (on (pp.satOn))
            saturator.process (left, right, numSamples, value (pp.satDrive), value (pp.satMode), value (pp.satMix));
        else
            saturator.reset();
    }

    // 8. Unmask.
    runUnmaskStage (left, right, numSamples);

    // 9. Mix measurement, before the output stage so that a proposed out_gain is absolute.
    if (registry.listening.load())
        runMixMeasurement (left, right, numSamples);

    // 10. Output stage.
    outputStage (left, right, numSamples);
    outputScope.push (left, right, numSamples);

    // 11 and 13. Output band levels, published into this instance's slot.
    publishOutputBands (left, right, numSamples);

    // 12. Output peak and loudness.
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        peak = std::max (peak, std::abs (left[i]));
        if (right != nullptr)
            peak = std::max (peak, std::abs (right[i]));
    }
    holdPeak (outPeakHold, nullptr, peakToDb (peak));
    outMeter.process (left, right, numSamples);
    outShortTerm.exchange (outMeter.shortTerm);
}
