#pragma once

// The engine values the mix views read straight from another instance: its parameters, what it
// heard in the last mix listening period and its output loudness. Callers hold the registry's
// lock (inside forEach or withInstance); every value is one atomic load.

#include "engine/VelkProcessor.h"

#include <algorithm>

namespace mixview
{
inline float outGain (const VelkProcessor& p) { return p.params().outGain->get(); }
inline float pan (const VelkProcessor& p) { return p.params().pan->get(); }
inline float width (const VelkProcessor& p) { return p.params().width->get(); }
inline bool focus (const VelkProcessor& p) { return p.params().mixFocus->get(); }
inline bool include (const VelkProcessor& p) { return p.params().mixInclude->get(); }

/** The stored role index, kept inside the role table whatever a host sent. */
inline int role (const VelkProcessor& p) { return std::clamp (p.params().role->getIndex(), 0, (int) mix::other); }

/** Integrated loudness (LUFS) and seconds of gated signal of the last mix listening period. */
inline float heardLufs (const VelkProcessor& p) { return p.getMixAnalysis().integratedLufs.load(); }
inline float heardSeconds (const VelkProcessor& p) { return p.getMixAnalysis().gatedSeconds.load(); }

/** Short-term loudness of the instance's output (LUFS). */
inline float shortTermLufs (const VelkProcessor& p) { return p.meters.outShortTerm.load(); }
} // namespace mixview
