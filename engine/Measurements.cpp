#include "engine/VelkProcessor.h"

void VelkProcessor::prepareMeasurements()
{
    trackBank.prepare (sampleRate);
    mixBank.prepare (sampleRate);
}

void VelkProcessor::restartTrackMeasurement() {}
void VelkProcessor::restartMixMeasurement() {}
void VelkProcessor::runTrackMeasurement (const float*, const float*, int) {}
void VelkProcessor::runMixMeasurement (const float*, const float*, int) {}
