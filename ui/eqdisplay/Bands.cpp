/*
 * Reads and writes the equaliser bands' parameters for the display, keeping values that are not
 * finite out of what it writes. Writes go by band index and parameter suffix through write(), or
 * through setInGesture() to a parameter whose gesture the caller has already opened.
 */
#include "ui/eqdisplay/Bands.h"

#include "engine/VelkProcessor.h"
#include "ui/FiniteOr.h"
#include "ui/ParamReader.h"

#include <cmath>

namespace ui::eqbands
{
ShownBand read (const VelkProcessor& processor, int index)
{
    const auto& p = processor.params().bands[index & (kEqBands - 1)];
    ShownBand v;
    // settings() fills the whole struct first, and the continuous values are then replaced by
    // those read through plainValue(). In the reverse order settings() would overwrite them again.
    v.settings = p.settings();
    auto& s = v.settings;
    s.freq = ui::plainValue (*p.freq);
    s.gain = ui::plainValue (*p.gain);
    s.q = ui::plainValue (*p.q);
    s.range = ui::plainValue (*p.range);
    s.thresh = ui::plainValue (*p.thresh);
    s.attack = ui::plainValue (*p.attack);
    s.release = ui::plainValue (*p.release);
    v.used = p.used->get();
    v.on = p.on->get();
    return v;
}

float dynamicOffset (const VelkProcessor& processor, int index)
{
    return ui::finiteOr (processor.meters.eqBandDynDb[index & (kEqBands - 1)].load(), 0.0f);
}

double sampleRate (const VelkProcessor& processor)
{
    const double sr = processor.getSampleRate();
    return sr > 0.0 ? sr : 48000.0;
}

juce::RangedAudioParameter* parameter (VelkProcessor& processor, int index, const char* suffix)
{
    return processor.parameters.getParameter (VelkProcessor::bandId (index, suffix));
}

void write (VelkProcessor& processor, int index, const char* suffix, float value)
{
    if (! std::isfinite (value))
        return;
    processor.setParam (VelkProcessor::bandId (index, suffix), value);
}

void setInGesture (juce::RangedAudioParameter* p, float value)
{
    // The host interface works on 0 to 1, so the plain value is converted first.
    if (p != nullptr && std::isfinite (value))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace ui::eqbands
