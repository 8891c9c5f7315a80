/*
 * Builds and tears down an instance and gives the message thread its small services. Construction
 * prepares the stages, then registers, and only then can the default track name be formed from the
 * number the registry returns. Listening is handed to the audio thread through an atomic flag and
 * counter, while name and colour are guarded by a lock.
 */
#include "engine/VelkProcessor.h"

VelkProcessor::Meters::Meters() noexcept
{
    for (int i = 0; i < kUnmaskBands; ++i)
    {
        unmaskOwnDb[i].store (kFloorDb);
        unmaskTargetDb[i].store (kFloorDb);
        unmaskGainDb[i].store (0.0f);
    }
    for (auto& d : eqBandDynDb)
        d.store (0.0f);
}

VelkProcessor::VelkProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "ZARNHOLT", createLayout (typedParams))
{
    // A host may process before it prepares: every stage starts as if prepared at 48 kHz.
    prepareStages (48000.0, false);

    // Registered before nameLock is taken, because that lock is never held while taking the
    // registry's.
    const int number = mix::Registry::get().registerInstance (*this);
    const juce::ScopedLock sl (nameLock);
    trackName = "Kanal " + juce::String (number);
}

VelkProcessor::~VelkProcessor()
{
    // Leaves the registry first, while every member is still alive and before any wait for the
    // message thread.
    mix::Registry::get().unregisterInstance (*this);

    // Only JUCE's LV2 wrapper deletes off the message thread while its own message thread keeps
    // running; elsewhere a host's UI thread may be the one waiting for this deletion.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        wrapperType == wrapperType_LV2 && mm != nullptr && ! mm->isThisTheMessageThread())
        teardownLock = std::make_unique<juce::MessageManagerLock>();
}

void VelkProcessor::setParam (const juce::String& id, float value)
{
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    // The host expects the normalised 0..1 position, so the plain value is converted through the
    // parameter's own range.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();
}

bool VelkProcessor::isModuleOn (int index) const
{
    if (index >= pid::kSwitchedModules)
        return true;
    return typedParams.moduleSwitch (index)->get();
}

bool VelkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.size() < 1 || layouts.outputBuses.size() < 1)
        return false;

    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Mono to stereo and stereo to mono are refused: both main buses must have the same width.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

juce::String VelkProcessor::getTrackName() const
{
    const juce::ScopedLock sl (nameLock);
    return trackName;
}

juce::uint32 VelkProcessor::getTrackColour() const
{
    const juce::ScopedLock sl (nameLock);
    return trackColour;
}

void VelkProcessor::startTrackListening()
{
    trackListenStartMs = juce::Time::getMillisecondCounterHiRes();
    // Raised before the flag, so a thread that sees the flag set also sees the new count.
    trackListenGeneration.fetch_add (1);
    trackListening.store (true);
}

bool VelkProcessor::stopTrackListening()
{
    // The exchange lets a repeated stop return false and leave the first stop time untouched.
    const bool was = trackListening.exchange (false);
    if (was)
        trackListenStopMs = juce::Time::getMillisecondCounterHiRes();
    return was;
}

float VelkProcessor::getTrackActiveSeconds() const
{
    // Until the audio thread restarts the measurement, this still reads the previous period's
    // seconds.
    return trackMeasurement.getActiveSeconds();
}
