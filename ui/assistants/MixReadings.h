#pragma once

// The engine values the mix views read straight from another instance: its parameters, what it
// heard in the last mix listening period and its output loudness. Callers hold the registry's
// lock (inside forEach or withInstance); every value is one atomic load.
//
// A host can write anything to a parameter, and a meter is only as sound as its input: every
// number that becomes a position, a size or a text here is finite, a parameter's that is not
// being its default and a meter's the floor (nothing measured).

#include "engine/VelkProcessor.h"
#include "ui/ParamReader.h"

#include <algorithm>

namespace mixview
{
inline float outGain (const VelkProcessor& p) { return ui::plainValue (*p.params().outGain); }
inline float pan (const VelkProcessor& p) { return ui::plainValue (*p.params().pan); }
inline float width (const VelkProcessor& p) { return ui::plainValue (*p.params().width); }
inline bool focus (const VelkProcessor& p) { return p.params().mixFocus->get(); }
inline bool include (const VelkProcessor& p) { return p.params().mixInclude->get(); }

/** The stored role index, kept inside the role table whatever a host sent. */
inline int role (const VelkProcessor& p) { return std::clamp (p.params().role->getIndex(), 0, (int) mix::other); }

/** Integrated loudness (LUFS) and seconds of gated signal of the last mix listening period. */
inline float heardLufs (const VelkProcessor& p) { return ui::finiteOr (p.getMixAnalysis().integratedLufs.load(), kFloorDb); }
inline float heardSeconds (const VelkProcessor& p) { return ui::finiteOr (p.getMixAnalysis().gatedSeconds.load(), 0.0f); }

/** Short-term loudness of the instance's output (LUFS). */
inline float shortTermLufs (const VelkProcessor& p) { return ui::finiteOr (p.meters.outShortTerm.load(), kFloorDb); }
} // namespace mixview
