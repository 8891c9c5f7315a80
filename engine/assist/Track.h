#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace track
{
/** The track assistant's snapshot of one track. */
struct Analysis
{
    float bandDb[31] {};    // third-octave band levels in dB
    int32_t hist[240] {};   // 10 ms block levels in half-dB bins from -110 dB
    float peakDb = -120.0f;
    float meanDb = -120.0f;
    float activeSeconds = 0.0f;
    double sampleRate = 48000.0;
};

/** One parameter change: a parameter ID and its plain value. */
struct Setting
{
    juce::String id;
    float value = 0.0f;
};

/** One preview line of the overlay. */
struct Line
{
    juce::String label;
    juce::String text;
    bool active = false;
};

struct Suggestion
{
    int role = 0;
    std::vector<Setting> settings;
    std::vector<Line> lines;
    juce::StringArray notes;
    float spectrum[31] {};
    float target[31] {};
    bool hasTarget = false;
};

/** Proposes settings for a track from its analysis, effective role and intensity. Pure. */
Suggestion suggest (const Analysis& analysis, int role, int intensity);
} // namespace track
