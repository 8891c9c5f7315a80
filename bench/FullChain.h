#pragma once

// Settings that switch every stage of the strip on with realistic, demanding values. Shared by
// the benchmark and the real-time safety test, so both load the chain the same way.

#include "engine/VelkProcessor.h"

namespace fullchain
{
inline void gate (VelkProcessor& p)
{
    p.setParam (pid::gateOn, 1.0f);
    p.setParam (pid::gateThresh, -45.0f);
    p.setParam (pid::gateRange, 30.0f);
    p.setParam (pid::gateAttack, 1.0f);
    p.setParam (pid::gateHold, 20.0f);
    p.setParam (pid::gateRelease, 150.0f);
}

/** All eight bands: dynamic bells, shelves, 48 dB/Okt cuts, on stereo, left, right, mid and side. */
inline void equaliser (VelkProcessor& p)
{
    struct Band
    {
        eq::FilterType type;
        float freq, gain, q;
        int slope; // index into eq::kSlopes: 5 is 48 dB/Okt
        float range, thresh;
        eq::Place place;
    };
    const Band bands[kEqBands] = {
        { eq::lowCut, 30.0f, 0.0f, 0.707f, 5, 0.0f, -24.0f, eq::stereo },
        { eq::bell, 100.0f, 3.0f, 1.0f, 3, -6.0f, -30.0f, eq::stereo },
        { eq::lowShelf, 200.0f, -2.0f, 0.707f, 3, 0.0f, -24.0f, eq::mid },
        { eq::bell, 800.0f, -3.0f, 1.5f, 3, 4.0f, -36.0f, eq::side },
        { eq::bell, 2500.0f, -4.0f, 2.0f, 3, -5.0f, -40.0f, eq::left },
        { eq::bell, 5000.0f, 2.0f, 0.8f, 3, -4.0f, -30.0f, eq::right },
        { eq::highShelf, 8000.0f, 2.0f, 0.707f, 3, 0.0f, -24.0f, eq::side },
        { eq::highCut, 18000.0f, 0.0f, 0.707f, 5, 0.0f, -24.0f, eq::stereo },
    };
    p.setParam (pid::eqOn, 1.0f);
    for (int b = 0; b < kEqBands; ++b)
    {
        const auto& s = bands[b];
        auto set = [&] (const char* suffix, float v) { p.setParam (VelkProcessor::bandId (b, suffix), v); };
        set (pid::band::used, 1.0f);
        set (pid::band::on, 1.0f);
        set (pid::band::type, (float) s.type);
        set (pid::band::freq, s.freq);
        set (pid::band::gain, s.gain);
        set (pid::band::q, s.q);
        set (pid::band::slope, (float) s.slope);
        set (pid::band::range, s.range);
        set (pid::band::thresh, s.thresh);
        set (pid::band::attack, 5.0f);
        set (pid::band::release, 120.0f);
        set (pid::band::place, (float) s.place);
    }
}

inline void compressor (VelkProcessor& p)
{
    p.setParam (pid::compOn, 1.0f);
    p.setParam (pid::compThresh, -30.0f);
    p.setParam (pid::compRatio, 4.0f);
    p.setParam (pid::compAttack, 5.0f);
    p.setParam (pid::compRelease, 80.0f);
    p.setParam (pid::compKnee, 6.0f);
    p.setParam (pid::compMakeup, 3.0f);
    p.setParam (pid::compMix, 80.0f);
    p.setParam (pid::compSc, 150.0f); // side-chain high-pass on
}

inline void transientShaper (VelkProcessor& p)
{
    p.setParam (pid::transOn, 1.0f);
    p.setParam (pid::transAttack, 60.0f);
    p.setParam (pid::transSustain, -40.0f);
}

inline void saturation (VelkProcessor& p)
{
    p.setParam (pid::satOn, 1.0f);
    p.setParam (pid::satDrive, 24.0f);
    p.setParam (pid::satMode, 1.0f);
    p.setParam (pid::satMix, 100.0f);
}

/** Unmask on, ducking under target (which must keep processing for the link to stay live). */
inline void unmask (VelkProcessor& p, const VelkProcessor& target)
{
    p.setParam (pid::unmaskOn, 1.0f);
    p.setParam (pid::unmaskAmount, 9.0f);
    p.setParam (pid::unmaskSens, 70.0f);
    p.setParam (pid::unmaskLow, 60.0f);
    p.setParam (pid::unmaskHigh, 14000.0f);
    p.setUnmaskTarget (target.getInstanceId());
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
    p.setParam (pid::inGain, 2.0f);
    p.setParam (pid::outGain, -1.5f);
    p.setParam (pid::pan, 20.0f);
    p.setParam (pid::width, 130.0f);
    gate (p);
    equaliser (p);
    compressor (p);
    transientShaper (p);
    saturation (p);
    unmask (p, target);
}
} // namespace fullchain
