/*
 * Runs the audio path from host buffer to meters. prepareStages sets up the stages and gain ramps
 * for a sample rate, and must come before audio. processBlock then cleans the samples, restarts
 * measurements whose listen generation has changed, and hands the block slice by slice to
 * processChunk, which alters it in place from input gain through dynamics, equaliser, saturation
 * and ducking to output gain. Readings leave through exchanges into the meters, and band levels go
 * to this instance's registry slot.
 */
#include "engine/VelkProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Parameters are read and meters written once per slice, so however long the host's block is, they
// are refreshed at least every 512 samples.
constexpr int kSliceLength = 512;

// A peak of 1.0 gives 0 dB and 0.5 about -6.02 dB. Zero is caught first because its logarithm is
// minus infinity; very small peaks stop at kFloorDb.
inline float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), kFloorDb) : kFloorDb;
}

/** Non-finite host samples would poison every filter state for good, and absurdly large finite
    ones could overflow to infinity inside the chain's gains: silence the former and limit the latter
    to +120 dBFS, far beyond any real signal. */
inline void sanitiseInput (float* x, int n) noexcept
{
    constexpr float limit = 1.0e6f;
    for (int i = 0; i < n; ++i)
    {
        // The finite test has to come before the clamp: std::clamp hands a NaN back unchanged, and
        // would turn an infinity into full limit level instead of silence.
        const float v = x[i];
        x[i] = std::isfinite (v) ? std::clamp (v, -limit, limit) : 0.0f;
    }
}
} // namespace

// With withOversampler false the saturator is left as it was; processChunk skips saturation for as
// long as it has not been prepared.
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
    trackMeasurement.prepare (sampleRate);
    mixMeasurement.prepare (sampleRate);
    unmaskLink.prepare (sampleRate);

    // As long as the counters never hold -1, the next block sees a changed generation and restarts
    // both measurements at the new rate.
    seenMixGeneration = -1;
    seenTrackGeneration = -1;

    const auto& p = typedParams;
    const auto ramp = 0.03;
    // 0.03 seconds is about 1440 samples at 48 kHz.
    for (auto* s : { &inGainSmooth, &outGainSmooth, &panLSmooth, &panRSmooth, &widthSmooth })
        s->reset (sampleRate, ramp);
    // Current and target are set together so that playback starts at the chosen gain instead of
    // ramping towards it.
    inGainSmooth.setCurrentAndTargetValue (std::pow (10.0f, p.inGain->get() / 20.0f));
    outGainSmooth.setCurrentAndTargetValue (std::pow (10.0f, p.outGain->get() / 20.0f));
    // Pan starts centred; the first outputStage call sets the real targets, so a panned track
    // glides into place over one ramp.
    panLSmooth.setCurrentAndTargetValue (1.0f);
    panRSmooth.setCurrentAndTargetValue (1.0f);
    widthSmooth.setCurrentAndTargetValue (p.width->get() / 100.0f);
}

void VelkProcessor::prepareToPlay (double newSampleRate, int)
{
    // The ramp lengths need a positive rate, so a host that reports 0 or less gets 48000.
    prepareStages (newSampleRate > 0.0 ? newSampleRate : 48000.0, true);
}

void VelkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Filter states decaying in silence would otherwise reach denormal numbers, which many
    // processors handle far more slowly.
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The chain handles two channels at most; further ones are silenced so that they do not pass
    // through unprocessed.
    for (int c = 2; c < numChannels; ++c)
        buffer.clear (c, 0, numSamples);

    auto& registry = mix::Registry::get();
    const int mixGeneration = registry.listenGeneration.load();
    const int trackGeneration = trackListenGeneration.load();
    // A new track listen restarts only the track measurement, a new mix listen restarts both.
    // Doing it here keeps the restart on the thread that also runs them, between two runs.
    if (mixGeneration != seenMixGeneration || trackGeneration != seenTrackGeneration)
    {
        seenTrackGeneration = trackGeneration;
        trackMeasurement.restart();
        if (mixGeneration != seenMixGeneration)
        {
            seenMixGeneration = mixGeneration;
            mixMeasurement.restart();
        }
    }

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    sanitiseInput (left, numSamples);
    if (right != nullptr)
        sanitiseInput (right, numSamples);

    for (int start = 0; start < numSamples; start += kSliceLength)
    {
        // A block of 1200 samples is cut into 512, 512 and 176.
        const int n = std::min (kSliceLength, numSamples - start);
        processChunk (left + start, right != nullptr ? right + start : nullptr, n);
    }
}

// Lets the held peak fall by 1.5 dB per call unless the new peak is higher: from -6 dB, a peak of
// -20 gives -7.5 and a peak of -3 gives -3. Calls come once per slice, so the fall per second
// depends on slice length.
void VelkProcessor::holdPeak (std::atomic<float>& hold, std::atomic<float>* now, float peakDb) noexcept
{
    // A compare-and-exchange, so that the editor's exchange with -120 is never overwritten
    // with a peak it has already taken.
    float current = hold.load();
    // A failed exchange reloads current, so the next try starts from the value just written by the
    // other thread.
    while (! hold.compare_exchange_weak (current, std::max (std::max (current - 1.5f, peakDb), kFloorDb)))
    {
    }
    if (now != nullptr)
        now->exchange (peakDb);
}

void VelkProcessor::inputStage (float* left, float* right, int numSamples)
{
    const auto& p = typedParams;
    inGainSmooth.setTargetValue (std::pow (10.0f, 0.05f * p.inGain->get()));
    const bool invert = p.phase->get();

    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        // Advanced once per sample and shared by both channels; a second call for the right one
        // would double the ramp's speed and split the gains. The sign is applied after the ramp,
        // so a phase switch takes effect at once.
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

    holdPeak (meters.inPeakHold, &meters.inPeakNow, peakToDb (peak));
}

void VelkProcessor::outputStage (float* left, float* right, int numSamples)
{
    const auto& p = typedParams;
    outGainSmooth.setTargetValue (std::pow (10.0f, 0.05f * p.outGain->get()));
    widthSmooth.setTargetValue (p.width->get() / 100.0f);
    const float q = p.pan->get() / 100.0f;
    // Panning only lowers the opposite side: pan 50 gives left 0.5 and right 1.0, and the centre
    // leaves both at 1.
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
            // Width scales only the side signal: 0 puts the mid on both channels, 1 restores them.
            // With left 1, right 0 and w 0.5, m is 0.5 and s 0.25, giving 0.75 and 0.25 before
            // gain and pan.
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

// Takes one slice through the chain; right is null for mono. Stages that are switched off are
// reset, not just skipped, so that they do not resume with state from older audio, and their gain
// readings return to 0.
void VelkProcessor::processChunk (float* left, float* right, int numSamples)
{
    const auto& p = typedParams;
    auto& registry = mix::Registry::get();

    // 1. Input stage.
    inputStage (left, right, numSamples);
    inputScope.push (left, right, numSamples);

    // 2. Track measurement, after the input stage and before the gate.
    if (trackListening.load() || registry.listening.load())
        trackMeasurement.run (left, right, numSamples);

    // 3. Gate.
    if (p.gateOn->get())
    {
        // Filled by position, so the order must follow the members of Params.
        const ch::Gate::Params gp { p.gateThresh->get(), p.gateRange->get(), p.gateAttack->get(),
                                    p.gateHold->get(), p.gateRelease->get() };
        meters.gateGrDb.exchange (gate.process (left, right, numSamples, gp));
    }
    else
    {
        gate.reset();
        meters.gateGrDb.exchange (0.0f);
    }

    // 4. Equaliser.
    if (p.eqOn->get())
    {
        eq::BandSettings targets[kEqBands];
        for (int b = 0; b < kEqBands; ++b)
            targets[b] = p.bands[b].settings();
        ch::EqBand::processChain (eqBands, targets, kEqBands, left, right, numSamples);
        for (int b = 0; b < kEqBands; ++b)
            meters.eqBandDynDb[b].exchange (eqBands[b].getDynDb());
    }
    else
    {
        for (int b = 0; b < kEqBands; ++b)
        {
            eqBands[b].resetForEqOff();
            meters.eqBandDynDb[b].exchange (0.0f);
        }
    }

    // 5. Compressor.
    if (p.compOn->get())
    {
        const ch::Compressor::Params cp { p.compThresh->get(), p.compRatio->get(), p.compAttack->get(),
                                          p.compRelease->get(), p.compKnee->get(), p.compMakeup->get(),
                                          p.compMix->get(), p.compSc->get() };
        const auto m = comp.process (left, right, numSamples, cp);
        meters.compInPeak.exchange (m.inPeakDb);
        meters.compGrDb.exchange (m.grDb);
    }
    else
    {
        comp.reset();
        meters.compGrDb.exchange (0.0f);
    }

    // 6. Transient shaper.
    if (p.transOn->get())
    {
        meters.transGainDb.exchange (
            transient.process (left, right, numSamples, p.transAttack->get(), p.transSustain->get()));
    }
    else
    {
        transient.reset();
        meters.transGainDb.exchange (0.0f);
    }

    // 7. Saturation (needs the oversampler that prepareToPlay builds).
    if (saturator.isPrepared())
    {
        if (p.satOn->get())
            saturator.process (left, right, numSamples, p.satDrive->get(), (float) p.satMode->getIndex(), p.satMix->get());
        else
            saturator.reset();
    }

    // 8. Unmask.
    runUnmaskStage (left, right, numSamples);

    // 9. Mix measurement, before the output stage so that a proposed out_gain is absolute.
    if (registry.listening.load())
        mixMeasurement.run (left, right, numSamples);

    // 10. Output stage.
    outputStage (left, right, numSamples);
    outputScope.push (left, right, numSamples);

    // 11 and 13. Output band levels, published into this instance's slot.
    publishOutputBands (left, right, numSamples);

    // 12. Output peak and loudness.
    float peak = 0.0f;
    // Measured after the output stage, so the peak includes output gain, pan and width.
    for (int i = 0; i < numSamples; ++i)
    {
        peak = std::max (peak, std::abs (left[i]));
        if (right != nullptr)
            peak = std::max (peak, std::abs (right[i]));
    }
    holdPeak (meters.outPeakHold, nullptr, peakToDb (peak));
    outMeter.process (left, right, numSamples);
    meters.outShortTerm.exchange (outMeter.shortTerm);
}

// Without a target slot the link is cleared and the samples stay untouched. With one, duck is
// called even when the target is not live or unmasking is off; it gets a null target or the
// switch's state and decides from there.
void VelkProcessor::runUnmaskStage (float* left, float* right, int numSamples)
{
    const int slotIndex = unmaskLink.getTargetSlot();

    if (slotIndex < 0)
    {
        unmaskLink.clear();
        meters.unmaskLive.exchange (false);
        for (auto& g : meters.unmaskGainDb)
            g.exchange (0.0f);
        return;
    }

    // Nothing fills this beforehand, so the values may be used only when live is true.
    float target[kUnmaskBands];
    const bool live = unmaskLink.readTarget (mix::Registry::get().getSlot (slotIndex), numSamples, target);
    meters.unmaskLive.exchange (live);

    const auto& p = typedParams;
    um::Settings settings;
    settings.amount = p.unmaskAmount->get();
    settings.sensitivity = p.unmaskSens->get() / 100.0f;
    settings.speed = p.unmaskSpeed->get();
    settings.low = p.unmaskLow->get();
    settings.high = p.unmaskHigh->get();
    // The samples here have not yet had the output gain, so its value is passed along separately.
    settings.outGain = p.outGain->get();

    unmaskLink.duck (left, right, numSamples, live ? target : nullptr, settings, p.unmaskOn->get());

    const auto& ducker = unmaskLink.getDucker();
    for (int b = 0; b < kUnmaskBands; ++b)
    {
        meters.unmaskOwnDb[b].exchange (ducker.ownDb[b]);
        meters.unmaskTargetDb[b].exchange (live ? target[b] : kFloorDb);
        meters.unmaskGainDb[b].exchange (ducker.wantDb[b]);
    }
}

// Has to follow outputStage, so that other instances see the levels this track really sends out. A
// negative slot means there is nowhere to publish.
void VelkProcessor::publishOutputBands (const float* left, const float* right, int numSamples)
{
    const int own = unmaskLink.getOwnSlot();
    if (own < 0)
        return;
    unmaskLink.publish (mix::Registry::get().getSlot (own), left, right, numSamples);
}
