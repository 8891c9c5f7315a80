#pragma once

// Equaliser bands set up on a processor, and read back as the filter design sees them.

#include "engine/VelkProcessor.h"
#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace eqtest
{
using eq::bell, eq::lowShelf, eq::highShelf, eq::lowCut, eq::highCut, eq::notch, eq::bandPass;

/** One band as a test sets it up. */
struct Band
{
    int type = bell;
    float freq = 1000.0f, gain = 0.0f, q = 1.0f;
    int slope = 3;
    float range = 0.0f, thresh = -24.0f;
    bool on = true;
    float attack = 10.0f, release = 120.0f;
};

using params::raw;

inline void setBand (VelkProcessor& p, int b, const Band& s)
{
    p.setParam (VelkProcessor::bandId (b, "type"), (float) s.type);
    p.setParam (VelkProcessor::bandId (b, "freq"), s.freq);
    p.setParam (VelkProcessor::bandId (b, "gain"), s.gain);
    p.setParam (VelkProcessor::bandId (b, "q"), s.q);
    p.setParam (VelkProcessor::bandId (b, "slope"), (float) s.slope);
    p.setParam (VelkProcessor::bandId (b, "range"), s.range);
    p.setParam (VelkProcessor::bandId (b, "thresh"), s.thresh);
    p.setParam (VelkProcessor::bandId (b, "attack"), s.attack);
    p.setParam (VelkProcessor::bandId (b, "release"), s.release);
    p.setParam (VelkProcessor::bandId (b, "on"), s.on ? 1.0f : 0.0f);
    p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
}

/** A band's choice (type, slope) as a whole step inside the parameter's own range. */
inline int choice (const VelkProcessor& p, int band, const char* suffix)
{
    const auto& range = p.parameters.getParameter (VelkProcessor::bandId (band, suffix))->getNormalisableRange();
    return juce::jlimit ((int) range.start, (int) range.end, (int) raw (p, band, suffix));
}

/** The settings eq::design sees for a band set up as s (the parameters' own steps applied). */
inline eq::BandSettings designed (VelkProcessor& p, int b)
{
    eq::BandSettings s;
    s.type = choice (p, b, "type");
    s.freq = raw (p, b, "freq");
    s.gain = raw (p, b, "gain");
    s.q = raw (p, b, "q");
    s.slope = choice (p, b, "slope");
    return s;
}

using rig::prepare;

} // namespace eqtest
