#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Constants.h"
#include "engine/MixAnalysis.h"
#include "engine/MixMeasurement.h"
#include "engine/Modules.h"
#include "engine/Params.h"
#include "engine/TrackMeasurement.h"
#include "engine/UnmaskLink.h"
#include "engine/assist/Registry.h"
#include "engine/assist/Track.h"
#include "engine/dsp/Compressor.h"
#include "engine/dsp/EqBand.h"
#include "engine/dsp/Gate.h"
#include "engine/dsp/LoudnessMeter.h"
#include "engine/dsp/Saturator.h"
#include "engine/dsp/ScopeFifo.h"
#include "engine/dsp/TransientShaper.h"

#include <atomic>
#include <memory>
#include <vector>

/** One plugin instance: the whole channel strip, its meters, measurements and identity.

    Threads: the host's audio thread runs processBlock; the message thread builds and destroys the
    instance, runs the services and the views; updateTrackProperties may come on any thread. Each
    group of members below says which thread writes it and which reads it. */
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
    /** Defined where the processor is put together (plugin/): the editor of the plugin, or none
        where the engine runs alone. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    /** Hosts list the one program by this name (VST3 program list, LV2 preset label). */
    const juce::String getProgramName (int index) override { return index == 0 ? "Standard" : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The meters: the audio thread writes them, the views read them. inPeakHold and outPeakHold
        hold the largest peak since the editor last took them, which it does by exchanging each
        with kFloorDb; every other meter the audio thread simply overwrites (unmaskOwnDb and
        unmaskTargetDb keep their last values while no target is found). */
    struct Meters
    {
        std::atomic<bool> unmaskLive { false };
        std::atomic<float> unmaskOwnDb[kUnmaskBands];
        std::atomic<float> unmaskTargetDb[kUnmaskBands];
        std::atomic<float> unmaskGainDb[kUnmaskBands];
        std::atomic<float> inPeakHold { kFloorDb }, outPeakHold { kFloorDb };
        std::atomic<float> outShortTerm { kFloorDb };
        std::atomic<float> gateGrDb { 0.0f }, compGrDb { 0.0f }, transGainDb { 0.0f };
        std::atomic<float> inPeakNow { kFloorDb }, compInPeak { kFloorDb };
        std::atomic<float> eqBandDynDb[kEqBands];

        Meters() noexcept;
    };
    Meters meters;

    /** The editor's module page and the mix page's view (1 the mix stage, else the list); the
        message thread only. They live here so that they outlast the editor. */
    std::atomic<int> currentModule { modules::eq };
    std::atomic<int> mixView { 0 };

    /** The analyser's rings of the signal after the input stage and after the output stage: the
        audio thread pushes, the editor's timer is the one reader. */
    ScopeFifo inputScope, outputScope;

private:
    /** Held while the members are destroyed when JUCE's LV2 wrapper deletes the instance off the
        message thread: the parameter tree's timer runs there and must not fire into a half-destroyed
        tree. Declared before `parameters`, so it is released after it. */
    std::unique_ptr<juce::MessageManagerLock> teardownLock;

    /** Set while the layout is built, before `parameters` takes it over; never changed after. */
    Params typedParams;

public:
    /** The parameter tree: widgets attach by ID, the host sees its parameters, the saved state
        is its state tree. */
    juce::AudioProcessorValueTreeState parameters;

    /** Every parameter, typed; none is null. Reads are single atomic loads, from any thread. */
    const Params& params() const noexcept { return typedParams; }

    //==============================================================================
    // Services: the message thread.

    /** Sets one parameter by ID from its plain value as one complete host gesture; an ID that
        names no parameter does nothing. */
    void setParam (const juce::String& id, float value);
    /** Whether module 0..7 is on; output and mix (6, 7) always are. */
    bool isModuleOn (int index) const;
    /** The chosen role, or when it is "Automatisch" the recognised one: kick .. other. */
    int getEffectiveRole() const;
    /** The role recognised whatever the role parameter says: from the track name, else from the
        sound measured in the last mix listening period, else other. */
    int getRecognisedRole() const;

    // Identity and Unmask link (any thread may read them).
    juce::int64 getInstanceId() const noexcept { return unmaskLink.getInstanceId(); }
    juce::int64 getUnmaskTargetId() const noexcept { return unmaskLink.getTargetId(); }
    /** The target's slot, -1 when the target is not found. */
    int getTargetSlot() const noexcept { return unmaskLink.getTargetSlot(); }
    /** The target slot's generation when the target was found, 0 when it is not. */
    int getTargetGeneration() const noexcept { return unmaskLink.getTargetGeneration(); }
    /** The slot this instance publishes its band levels into, -1 when none was free. */
    int getOwnSlot() const noexcept { return unmaskLink.getOwnSlot(); }
    /** Follows the instance with this id (0: none); saved with the state. */
    void setUnmaskTarget (juce::int64 id);

    // Track assistant.
    /** Notes the start time, raises the listening counter, then sets the flag: the audio thread
        restarts the measurement. */
    void startTrackListening();
    /** Clears the flag; notes the stop time only if it was set. Returns whether it was. */
    bool stopTrackListening();
    bool isTrackListening() const noexcept { return trackListening.load(); }
    double getTrackListenStartMs() const noexcept { return trackListenStartMs; }
    double getTrackListenStopMs() const noexcept { return trackListenStopMs; }
    /** Seconds of signal heard in this listening period, as last published. */
    float getTrackActiveSeconds() const;
    track::Suggestion makeTrackSuggestion() const;
    /** Sets every setting of the suggestion as one gesture each and keeps the values it replaced
        for undoTrackSuggestion; a suggestion that would change nothing keeps the previous undo. */
    void applyTrackSuggestion (const track::Suggestion& s);
    void undoTrackSuggestion();
    bool canUndoTrackSuggestion() const noexcept { return ! suggestionUndo.empty(); }

    /** What this instance measured in the last mix listening period; any thread. */
    const MixAnalysis& getMixAnalysis() const noexcept { return mixMeasurement.getAnalysis(); }

    /** The host's track name ("Kanal " and the instance's number until the host gives one) and
        colour (0: none). Any thread. */
    juce::String getTrackName() const;
    juce::uint32 getTrackColour() const;

    /** The identity and Unmask link, for the registry alone (only it can make the key). */
    UnmaskLink& getUnmaskLink (const mix::Registry::Key&) noexcept { return unmaskLink; }

    static_assert (std::atomic<juce::int64>::is_always_lock_free);
    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout (Params& into);

    //==============================================================================
    // Audio thread (and prepareToPlay before the first block): the chain's state.
    double sampleRate = 48000.0;
    ch::EqBand eqBands[kEqBands];
    ch::Gate gate;
    ch::Compressor comp;
    ch::TransientShaper transient;
    ch::Saturator saturator;
    ch::LoudnessMeter outMeter;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inGainSmooth, outGainSmooth,
        panLSmooth, panRSmooth, widthSmooth;

    // Audio thread: the listening counters last seen, so that a new period restarts the measurements.
    int seenMixGeneration = -1;
    int seenTrackGeneration = -1;

    // The assistants' measurements: the audio thread runs them; other threads read what they publish.
    TrackMeasurement trackMeasurement;
    MixMeasurement mixMeasurement;

    // Track listening: the message thread writes (the flag and counter atomically, before and
    // after the times); the audio thread reads the flag and counter.
    std::atomic<bool> trackListening { false };
    std::atomic<int> trackListenGeneration { 0 };
    double trackListenStartMs = 0.0, trackListenStopMs = 0.0;

    // Message thread: the values the last applied track suggestion replaced.
    std::vector<track::Setting> suggestionUndo;

    // Identity and Unmask link: its identity and target the message thread writes (through the
    // registry under its lock), its stage and slot measurement the audio thread runs.
    UnmaskLink unmaskLink;

    // Any thread, under nameLock (never held while taking the registry's lock).
    juce::CriticalSection nameLock;
    juce::String trackName;
    juce::uint32 trackColour = 0;

    //==============================================================================
    void processChunk (float* left, float* right, int numSamples);
    void inputStage (float* left, float* right, int numSamples);
    void outputStage (float* left, float* right, int numSamples);
    static void holdPeak (std::atomic<float>& hold, std::atomic<float>* now, float peak) noexcept;
    void runUnmaskStage (float* left, float* right, int numSamples);
    void publishOutputBands (const float* left, const float* right, int numSamples);

    /** Prepares every stage for a rate; the oversampler only when asked (it allocates). */
    void prepareStages (double newSampleRate, bool withOversampler);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkProcessor)
};
