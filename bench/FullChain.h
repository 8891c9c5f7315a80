#pragma once

// Settings that switch every stage of the strip on with realistic, demanding values. Shared by
// the benchmark and the real-time safety test, so both load the chain the same way.

#include "engine/VelkProcessor.h"

namespace fullchain
{
inline void gate (VelkProcessor& p)
{
    p.setParam ("gate_on", 1.0f);
    p.setParam ("gate_thresh", -45.0f);
    p.setParam ("gate_range", 30.0f);
    p.setParam ("gate_attack", 1.0f);
    p.setParam ("gate_hold", 20.0f);
    p.setParam ("gate_release", 150.0f);
}

/** All eight bands: dynamic bells, shelves, 48 dB/Okt cuts, on stereo, left, right, mid and side. */
inline void equaliser (VelkProcessor& p)
{
    struct Band
    {
        int type;
        float freq, gain, q;
        int slope;
        float range, thresh;
        int place;
    };
    // type: 0 bell, 1 low shelf, 2 high shelf, 3 low cut, 4 high cut; slope 5 = 48 dB/Okt;
    // place: 0 stereo, 1 left, 2 right, 3 mid, 4 side.
    const Band bands[8] = {
        { 3, 30.0f, 0.0f, 0.707f, 5, 0.0f, -24.0f, 0 },
        { 0, 100.0f, 3.0f, 1.0f, 3, -6.0f, -30.0f, 0 },
        { 1, 200.0f, -2.0f, 0.707f, 3, 0.0f, -24.0f, 3 },
        { 0, 800.0f, -3.0f, 1.5f, 3, 4.0f, -36.0f, 4 },
        { 0, 2500.0f, -4.0f, 2.0f, 3, -5.0f, -40.0f, 1 },
        { 0, 5000.0f, 2.0f, 0.8f, 3, -4.0f, -30.0f, 2 },
        { 2, 8000.0f, 2.0f, 0.707f, 3, 0.0f, -24.0f, 4 },
        { 4, 18000.0f, 0.0f, 0.707f, 5, 0.0f, -24.0f, 0 },
    };
    p.setParam ("eq_on", 1.0f);
    for (int b = 0; b < 8; ++b)
    {
        const auto& s = bands[b];
        p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
        p.setParam (VelkProcessor::bandId (b, "on"), 1.0f);
        p.setParam (VelkProcessor::bandId (b, "type"), (float) s.type);
        p.setParam (VelkProcessor::bandId (b, "freq"), s.freq);
        p.setParam (VelkProcessor::bandId (b, "gain"), s.gain);
        p.setParam (VelkProcessor::bandId (b, "q"), s.q);
        p.setParam (VelkProcessor::bandId (b, "slope"), (float) s.slope);
        p.setParam (VelkProcessor::bandId (b, "range"), s.range);
        p.setParam (VelkProcessor::bandId (b, "thresh"), s.thresh);
        p.setParam (VelkProcessor::bandId (b, "attack"), 5.0f);
        p.setParam (VelkProcessor::bandId (b, "release"), 120.0f);
        p.setParam (VelkProcessor::bandId (b, "place"), (float) s.place);
    }
}

inline void compressor (VelkProcessor& p)
{
    p.setParam ("comp_on", 1.0f);
    p.setParam ("comp_thresh", -30.0f);
    p.setParam ("comp_ratio", 4.0f);
    p.setParam ("comp_attack", 5.0f);
    p.setParam ("comp_release", 80.0f);
    p.setParam ("comp_knee", 6.0f);
    p.setParam ("comp_makeup", 3.0f);
    p.setParam ("comp_mix", 80.0f);
    p.setParam ("comp_sc", 150.0f); // side-chain high-pass on
}

inline void transientShaper (VelkProcessor& p)
{
    p.setParam ("trans_on", 1.0f);
    p.setParam ("trans_attack", 60.0f);
    p.setParam ("trans_sustain", -40.0f);
}

inline void saturation (VelkProcessor& p)
{
    p.setParam ("sat_on", 1.0f);
    p.setParam ("sat_drive", 24.0f);
    p.setParam ("sat_mode", 1.0f);
    p.setParam ("sat_mix", 100.0f);
}

/** Unmask on, ducking under target (which must keep processing for the link to stay live). */
inline void unmask (VelkProcessor& p, const VelkProcessor& target)
{
    p.setParam ("unmask_on", 1.0f);
    p.setParam ("unmask_amount", 9.0f);
    p.setParam ("unmask_sens", 70.0f);
    p.setParam ("unmask_low", 60.0f);
    p.setParam ("unmask_high", 14000.0f);
    p.setUnmaskTarget (target.instanceId.load());
}

/** Both assistants listen: a mix listening period for every instance and this track's own. */
inline void listen (VelkProcessor& p)
{
    mix::Registry::get().startListening();
    p.startTrackListening();
}

inline void stopListening (VelkProcessor& p)
{
    p.stopTrackListening();
    mix::Registry::get().stopListening();
}

/** Every module on, output stage moved off its neutral values too. */
inline void everything (VelkProcessor& p, const VelkProcessor& target)
{
    p.setParam ("in_gain", 2.0f);
    p.setParam ("out_gain", -1.5f);
    p.setParam ("pan", 20.0f);
    p.setParam ("width", 130.0f);
    gate (p);
    equaliser (p);
    compressor (p);
    transientShaper (p);
    saturation (p);
    unmask (p, target);
}
} // namespace fullchain
