#pragma once

// The engine values the mix views read straight from another instance: its parameters' raw
// values, what it heard in the last mix listening period and its output loudness. Kept in this
// one place, so that a change of the processor's inner layout touches only these lines.
// Callers hold the registry's lock (inside forEach or withInstance); every value is one atomic load.

#include "engine/VelkProcessor.h"

namespace mixview
{
inline float raw (const VelkProcessor& p, const char* id)
{
    auto* value = p.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

inline float outGain (const VelkProcessor& p) { return raw (p, "out_gain"); }
inline float pan (const VelkProcessor& p) { return raw (p, "pan"); }
inline float width (const VelkProcessor& p) { return raw (p, "width"); }
inline bool focus (const VelkProcessor& p) { return raw (p, "mix_focus") > 0.5f; }
inline bool include (const VelkProcessor& p) { return raw (p, "mix_include") > 0.5f; }

/** The stored role index, truncated and kept inside the role table (a damaged state can hold anything). */
inline int role (const VelkProcessor& p)
{
    const float v = raw (p, "role");
    if (! (v >= 0.0f)) // also NaN
        return 0;
    return v >= 19.0f ? 19 : (int) v;
}

/** Integrated loudness (LUFS) and seconds of gated signal of the last mix listening period. */
inline float heardLufs (const VelkProcessor& p) { return p.mixAnalysis[0].load(); }
inline float heardSeconds (const VelkProcessor& p) { return p.mixAnalysis[1].load(); }

/** Short-term loudness of the instance's output (LUFS). */
inline float shortTermLufs (const VelkProcessor& p) { return p.outShortTerm.load(); }
} // namespace mixview
