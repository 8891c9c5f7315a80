#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Layout.h"
#include "engine/MixAnalysis.h"
#include "engine/assist/Registry.h"
#include "engine/assist/Track.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/EqBand.h"
#include "engine/dsp/Gate.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/Saturator.h"
#include "engine/dsp/ScopeFifo.h"
#include "engine/dsp/ThirdOctaveBank.h"
#include "engine/dsp/TransientShaper.h"
#include "engine/dsp/Unmask.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Cached raw values of the parameters the audio path reads, in a fixed order. */
struct ParamPointers
{
    std::atomic<float>* inGain = nullptr;
    std::atomic<float>* outGain = nullptr;
    std::atomic<float>* pan = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* phase = nullptr;
    std::atomic<float>* gateOn = nullptr;
    std::atomic<float>* gateThresh = nullptr;
    std::atomic<float>* gateRange = nullptr;
    std::atomic<float>* gateAttack = nullptr;
    std::atomic<float>* gateHold = nullptr;
    std::atomic<float>* gateRelease = nullptr;
    std::atomic<float>* eqOn = nullptr;
    std::atomic<float>* compOn = nullptr;
    std::atomic<float>* compThresh = nullptr;
    std::atomic<float>* compRatio = nullptr;
    std::atomic<float>* compAttack = nullptr;
    std::atomic<float>* compRelease = nullptr;
    std::atomic<float>* compKnee = nullptr;
    std::atomic<float>* compMakeup = nullptr;
    std::atomic<float>* compMix = nullptr;
    std::atomic<float>* compSc = nullptr;
    std::atomic<float>* transOn = nullptr;
    std::atomic<float>* transAttack = nullptr;
    std::atomic<float>* transSustain = nullptr;
    std::atomic<float>* satOn = nullptr;
    std::atomic<float>* satDrive = nullptr;
    std::atomic<float>* satMode = nullptr;
    std::atomic<float>* satMix = nullptr;
    std::atomic<float>* unmaskOn = nullptr;
    std::atomic<float>* unmaskAmount = nullptr;
    std::atomic<float>* unmaskSens = nullptr;
    std::atomic<float>* unmaskSpeed = nullptr;
    std::atomic<float>* unmaskLow = nullptr;
    std::atomic<float>* unmaskHigh = nullptr;
};

/** Cached raw values of one equaliser band's twelve parameters. */
struct BandParamPointers
{
    std::atomic<float>* used = nullptr;
    std::atomic<float>* on = nullptr;
    std::atomic<float>* type = nullptr;
    std::atomic<float>* freq = nullptr;
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* q = nullptr;
    std::atomic<float>* slope = nullptr;
    std::atomic<float>* range = nullptr;
    std::atomic<float>* thresh = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* place = nullptr;
};

/** One plugin instance: the whole channel strip, its meters, measurements and identity. */
class VelkProcessor : public juce::AudioProcessor
{
public:
    VelkProcessor();
    ~VelkProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static juce::String bandId (int band, const char* suffix);

    //==============================================================================
    const juce::String getName() const override { return "Zarnholt"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Sets one parameter by ID from its plain value as one complete host gesture. */
    void setParam (const juce::String& id, float value);
    bool isModuleOn (int index) const;
    int getEffectiveRole() const;
    /** As getEffectiveRole, but ignoring the role parameter: from the name, then the measured
        sound, then 19 "Sonstiges". */
    int getRecognisedRole() const;
    juce::int64 getInstanceId() const noexcept { return instanceId.load(); }
    /** Seconds of signal in the track-analysis snapshot (read under analysisLock). */
    float getTrackActiveSeconds() const;
    void setUnmaskTarget (juce::int64 id);
    track::Suggestion makeTrackSuggestion() const;
    void applyTrackSuggestion (const track::Suggestion& s);
    void undoTrackSuggestion();

    juce::String getTrackName() const;
    juce::uint32 getTrackColour() const;

    /** Starts or ends the track assistant's listening period (the overlay's buttons). */
    void startTrackListening();
    void stopTrackListening();

    //==============================================================================
    // Meters and view state, read by the editor and the assistants.
    std::atomic<bool> unmaskLive { false };
    std::atomic<float> unmaskOwnDb[16];
    std::atomic<float> unmaskTargetDb[16];
    std::atomic<float> unmaskGainDb[16];
    std::atomic<int> currentModule { 1 };
    std::atomic<int> mixView { 0 };
    std::atomic<float> inPeakHold { -120.0f }, outPeakHold { -120.0f };
    std::atomic<float> outShortTerm { -120.0f };
    std::atomic<float> gateGrDb { 0.0f }, compGrDb { 0.0f }, transGainDb { 0.0f };
    std::atomic<float> inPeakNow { -120.0f }, compInPeak { -120.0f };
    std::atomic<float> eqBandDynDb[8];
    ScopeFifo inputScope, outputScope;

    /** Held while the members are destroyed when JUCE's LV2 wrapper deletes the instance off the
        message thread: the parameter tree's timer runs there and must not fire into a half-destroyed
        tree. Declared before `parameters`, so it is released after it. */
    std::unique_ptr<juce::MessageManagerLock> teardownLock;

    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<ParamPointers> paramPointers;
    double sampleRate = 48000.0;

    // Audio path state.
    ch::EqBand eqBands[8];
    ch::Gate gate;
    ch::Compressor comp;
    ch::TransientShaper transient;
    ch::Saturator saturator;
    ch::LoudnessMeter outMeter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inGainSmooth, outGainSmooth,
        panLSmooth, panRSmooth, widthSmooth;
    BandParamPointers bandParamPointers[8];

    // Mix measurement.
    int seenMixGeneration = -1;
    ch::LoudnessMeter mixMeter;
    ch::ThirdOctaveBank mixBank;
    double mixPeak = 0.0, mixSumSquares = 0.0;
    juce::int64 mixSumCount = 0;
    int mixCountdown = 0;

    // Track measurement.
    std::atomic<bool> trackListening { false };
    std::atomic<int> trackListenGeneration { 0 };
    int seenTrackGeneration = -1;
    double trackListenStartMs = 0.0, trackListenStopMs = 0.0;
    ch::ThirdOctaveBank trackBank;
    int levelHist[240] {};
    double blockSum = 0.0;
    int blockLength = 480, blockPos = 0;
    juce::int64 activeBlocks = 0;
    double trackPeak = 0.0, trackSumSquares = 0.0;
    juce::int64 trackSumCount = 0;
    int trackCountdown = 0;
    track::Analysis analysis;
    juce::SpinLock analysisLock;
    std::vector<track::Setting> suggestionUndo;
    MixAnalysis mixAnalysis;

    // Identity and Unmask link.
    std::atomic<juce::int64> instanceId { 0 };
    std::atomic<juce::int64> unmaskTargetId { 0 };
    int ownSlot = -1;
    std::atomic<int> targetSlot { -1 };
    std::atomic<int> targetGeneration { 0 };
    int targetPublishSeen = -1;
    int samplesSinceTargetPublish = 0;
    ch::BandEnvelopes outBands;
    um::Ducker ducker;

    juce::CriticalSection nameLock;
    juce::String trackName;
    juce::uint32 trackColour = 0;

    static_assert (std::atomic<juce::int64>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

private:
    void processChunk (float* left, float* right, int numSamples);
    void inputStage (float* left, float* right, int numSamples);
    void outputStage (float* left, float* right, int numSamples);
    static void holdPeak (std::atomic<float>& hold, std::atomic<float>* now, float peak) noexcept;

    // Assistant measurements (restart at a period start, accumulate per slice).
    void prepareMeasurements();
    void restartTrackMeasurement();
    void restartMixMeasurement();
    void runTrackMeasurement (const float* left, const float* right, int numSamples);
    void runMixMeasurement (const float* left, const float* right, int numSamples);

    // Unmask stage and the publication of the output band levels.
    void prepareUnmask();
    void runUnmaskStage (float* left, float* right, int numSamples);
    void publishOutputBands (const float* left, const float* right, int numSamples);

    /** Prepares every stage for a rate; the oversampler only when asked (it allocates). */
    void prepareStages (double newSampleRate, bool withOversampler);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkProcessor)
};
