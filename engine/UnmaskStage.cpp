#include "engine/VelkProcessor.h"

void VelkProcessor::prepareUnmask()
{
    outBands.prepare (sampleRate);
    ducker.prepare (sampleRate);
    targetPublishSeen = -1;
    samplesSinceTargetPublish = 0;
}

void VelkProcessor::runUnmaskStage (float*, float*, int) {}
void VelkProcessor::publishOutputBands (const float*, const float*, int) {}
