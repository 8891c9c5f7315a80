#include "ui/eqdisplay/Bands.h"

#include "engine/VelkProcessor.h"
#include "ui/Finite.h"

#include <cmath>

namespace ui::eqbands
{
namespace
{
/** A float parameter's value, or its default where a host or a fault left it not finite. */
float finiteValue (const juce::AudioParameterFloat& p)
{
    const juce::RangedAudioParameter& ranged = p;
    return ui::finiteOr (p.get(), ranged.convertFrom0to1 (ranged.getDefaultValue()));
}
} // namespace

EqBand read (const VelkProcessor& processor, int index)
{
    const auto& p = processor.params().bands[index & 7];
    const auto s = p.settings();
    EqBand v;
    v.enabled = s.enabled;
    v.type = s.type;
    v.slope = s.slope;
    v.place = s.place;
    v.freq = finiteValue (*p.freq);
    v.gain = finiteValue (*p.gain);
    v.q = finiteValue (*p.q);
    v.range = finiteValue (*p.range);
    v.thresh = finiteValue (*p.thresh);
    v.attack = finiteValue (*p.attack);
    v.release = finiteValue (*p.release);
    v.used = p.used->get();
    v.on = p.on->get();
    return v;
}

float dynamicOffset (const VelkProcessor& processor, int index)
{
    return ui::finiteOr (processor.meters.eqBandDynDb[index & 7].load(), 0.0f);
}

double sampleRate (const VelkProcessor& processor)
{
    const double sr = processor.getSampleRate();
    return sr > 0.0 ? sr : 48000.0;
}

juce::RangedAudioParameter* parameter (VelkProcessor& processor, int index, const char* suffix)
{
    return processor.parameters.getParameter (pid::bandId (index, suffix));
}

void write (VelkProcessor& processor, int index, const char* suffix, float value)
{
    if (! std::isfinite (value))
        return;
    processor.setParam (pid::bandId (index, suffix), value);
}

void setInGesture (juce::RangedAudioParameter* p, float value)
{
    if (p != nullptr && std::isfinite (value))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace ui::eqbands
