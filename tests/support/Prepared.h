#pragma once

// A processor prepared as a host prepares one before it plays: the one way the tests do it.

#include "engine/VelkProcessor.h"

namespace rig
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** The rate and block size told to the processor (which the views read back) and then prepared. */
inline void prepare (VelkProcessor& p, double rate = kRate, int block = kBlock)
{
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}
} // namespace rig
