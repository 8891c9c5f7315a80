#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

namespace
{
std::atomic<float>* rawParam (juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    auto* p = apvts.getRawParameterValue (id);
    jassert (p != nullptr);
    return p;
}
} // namespace

VelkProcessor::VelkProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "ZARNHOLT", createLayout())
{
    for (int i = 0; i < 16; ++i)
    {
        unmaskOwnDb[i].store (-120.0f);
        unmaskTargetDb[i].store (-120.0f);
        unmaskGainDb[i].store (0.0f);
    }

    paramPointers = std::make_unique<ParamPointers>();
    auto& pp = *paramPointers;
    std::atomic<float>** fields[] = {
        &pp.inGain, &pp.outGain, &pp.pan, &pp.width, &pp.phase, &pp.gateOn, &pp.gateThresh, &pp.gateRange,
        &pp.gateAttack, &pp.gateHold, &pp.gateRelease, &pp.eqOn, &pp.compOn, &pp.compThresh, &pp.compRatio,
        &pp.compAttack, &pp.compRelease, &pp.compKnee, &pp.compMakeup, &pp.compMix, &pp.compSc, &pp.transOn,
        &pp.transAttack, &pp.transSustain, &pp.satOn, &pp.satDrive, &pp.satMode, &pp.satMix, &pp.unmaskOn,
        &pp.unmaskAmount, &pp.unmaskSens, &pp.unmaskSpeed, &pp.unmaskLow, &pp.unmaskHigh
    };
    const char* ids[] = {
        "in_gain", "out_gain", "pan", "width", "phase", "gate_on", "gate_thresh", "gate_range",
        "gate_attack", "gate_hold", "gate_release", "eq_on", "comp_on", "comp_thresh", "comp_ratio",
        "comp_attack", "comp_release", "comp_knee", "comp_makeup", "comp_mix", "comp_sc", "trans_on",
        "trans_attack", "trans_sustain", "sat_on", "sat_drive", "sat_mode", "sat_mix", "unmask_on",
        "unmask_amount", "unmask_sens", "unmask_speed", "unmask_low", "unmask_high"
    };
    static_assert (std::size (fields) == 34 && std::size (ids) == 34);
    for (size_t i = 0; i < std::size (fields); ++i)
        *fields[i] = rawParam (parameters, ids[i]);

    for (int b = 0; b < 8; ++b)
    {
        auto& bp = bandParamPointers[b];
        bp.used = rawParam (parameters, bandId (b, "used"));
        bp.on = rawParam (parameters, bandId (b, "on"));
        bp.type = rawParam (parameters, bandId (b, "type"));
        bp.freq = rawParam (parameters, bandId (b, "freq"));
        bp.gain = rawParam (parameters, bandId (b, "gain"));
        bp.q = rawParam (parameters, bandId (b, "q"));
        bp.slope = rawParam (parameters, bandId (b, "slope"));
        bp.range = rawParam (parameters, bandId (b, "range"));
        bp.thresh = rawParam (parameters, bandId (b, "thresh"));
        bp.attack = rawParam (parameters, bandId (b, "attack"));
        bp.release = rawParam (parameters, bandId (b, "release"));
        bp.place = rawParam (parameters, bandId (b, "place"));
        eqBandDynDb[b].store (0.0f);
    }

    // A host may process before it prepares: every stage starts as if prepared at 48 kHz.
    prepareStages (48000.0, false);

    mix::Registry::get().registerInstance (*this);
}

VelkProcessor::~VelkProcessor()
{
    mix::Registry::get().unregisterInstance (*this);

    // Only JUCE's LV2 wrapper deletes off the message thread while its own message thread keeps
    // running; elsewhere a host's UI thread may be the one waiting for this deletion.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        wrapperType == wrapperType_LV2 && mm != nullptr && ! mm->isThisTheMessageThread())
        teardownLock = std::make_unique<juce::MessageManagerLock>();
}

juce::AudioProcessorEditor* VelkProcessor::createEditor()
{
    return new VelkEditor (*this);
}

void VelkProcessor::setParam (const juce::String& id, float value)
{
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();
}

bool VelkProcessor::isModuleOn (int index) const
{
    if (index > 5)
        return true;
    auto* v = parameters.getRawParameterValue (juce::String (kModuleKeys[index]) + "_on");
    return v != nullptr && v->load() > 0.5f;
}

bool VelkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.size() < 1 || layouts.outputBuses.size() < 1)
        return false;

    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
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

float VelkProcessor::getTrackActiveSeconds() const
{
    const juce::SpinLock::ScopedLockType sl (analysisLock);
    return analysis.activeSeconds;
}

void VelkProcessor::startTrackListening()
{
    trackListenStartMs = juce::Time::getMillisecondCounterHiRes();
    trackListenGeneration.fetch_add (1);
    trackListening.store (true);
}

void VelkProcessor::stopTrackListening()
{
    trackListening.store (false);
    trackListenStopMs = juce::Time::getMillisecondCounterHiRes();
}
