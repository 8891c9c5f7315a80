#pragma once

#include "engine/Constants.h"
#include "engine/Role.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace track
{
/** The track assistant's snapshot of one track. */
struct Analysis
{
    float bandDb[kThirdOctaveBands] {}; // third-octave band levels in dB
    int32_t hist[kLevelBins] {};        // 10 ms block levels (see levelBin)
    float peakDb = kFloorDb;
    float meanDb = kFloorDb;
    float activeSeconds = 0.0f;
    double sampleRate = 48000.0;
};

/** The signal a proposal needs: with less, the assistant proposes nothing, and the overlay asks
    for at least this much. */
constexpr float kMinActiveSeconds = 3.0f;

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
    float spectrum[kThirdOctaveBands] {};
    float target[kThirdOctaveBands] {};
    bool hasTarget = false;
};

/** Proposes settings for a track from its analysis, effective role and intensity. Pure. */
Suggestion suggest (const Analysis& analysis, int role, int intensity);

//==============================================================================
// Building blocks of suggest, shared by its three source files and open to the tests.

/** Centre of third-octave band i (0..30): 1000 * 2^((i - 17) / 3) Hz. */
double bandFrequency (int i);

/** The intensity's scale, 0.6, 1.0 or 1.4, for an intensity clamped to 0..2. */
float intensityScale (int intensity);

/** "2.5 kHz" from 1000 Hz up (one decimal), "83 Hz" below. */
juce::String hzText (float hz);

/** "+2.5 dB", "0.0 dB", "-4.0 dB". */
juce::String dbText (float db);

/** The word a bell's line names it by: from its centre frequency, one for a cut and another
    for a boost. */
juce::String bellWord (float fc, float gain);

/** Level below which the fraction q of the 10 ms blocks lie: the centre of the bin that reaches
    rank ceil(N q); kFloorDb for an empty histogram. */
float percentile (const int32_t (&hist)[kLevelBins], double q);

/** Replaces the value of an ID already in the list in place, else appends it. */
void putSetting (Suggestion& s, const juce::String& id, float value);
void putBandSetting (Suggestion& s, int band, const char* suffix, float value);

/** The level statistics the dynamics rules use, in dB. */
struct LevelStats
{
    float p10 = kFloorDb, p50 = kFloorDb, p90 = kFloorDb, p97 = kFloorDb;
};

// The steps of suggest after the statistics and the smoothed spectrum; role is kick .. other.
void proposeEq (const Analysis& a, int role, float scale, Suggestion& s);
void proposeGate (const LevelStats& l, int role, float scale, Suggestion& s);
void proposeCompressor (const LevelStats& l, int role, float scale, Suggestion& s);
void proposeTransient (int role, float scale, Suggestion& s);
void proposeSaturation (int role, float scale, Suggestion& s);

//==============================================================================
// Per-role tables, indexed by mix::Role (row 0 is never used: suggest clamps the role to kick .. other).

inline constexpr double kOctaves[10] = { 31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };

/** Target level per octave point; relative, only the shape matters. 999 first: no target. */
inline constexpr float kTargets[mix::numRoles][10] = {
    { 999, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { -2, 4, 2, -2, -7, -8, -6, -5, -9, -16 },
    { -20, -10, 0, 2, -1, -3, -3, -3, -5, -11 },
    { -40, -35, -30, -24, -16, -9, -4, -1, 0, -3 },
    { -12, 2, 3, 0, -4, -6, -6, -6, -9, -14 },
    { -25, -18, -10, -5, -4, -4, -3, -2, -2, -5 },
    { -15, -6, -2, -1, -2, -3, -4, -5, -7, -12 },
    { -30, -24, -14, -6, -3, -2, -1, -1, -2, -6 },
    { -4, 2, 1, -1, -3, -4, -4, -4, -5, -9 },
    { 0, 3, 2, -1, -5, -7, -9, -12, -18, -26 },
    { -30, -14, -3, 0, 0, -1, -2, -4, -9, -18 },
    { -30, -14, -4, -2, -2, -2, -2, -3, -5, -9 },
    { -18, -6, 0, 0, -1, -2, -3, -5, -8, -13 },
    { -18, -8, -2, 0, 0, -1, -3, -5, -7, -10 },
    { -30, -16, -4, 0, 0, 0, -1, -3, -6, -11 },
    { -20, -8, -2, 0, 0, -1, -3, -5, -8, -13 },
    { -40, -24, -6, -1, 0, 0, -1, -2, -5, -9 },
    { -40, -28, -10, -3, -1, 0, -1, -2, -5, -9 },
    { 999, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 999, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
};

/** Highest low-cut frequency and the low cut's slope index. */
struct CutPreset
{
    float limitHz;
    int slope;
};

inline constexpr CutPreset kCuts[mix::numRoles] = {
    { 30, 3 }, { 30, 3 }, { 80, 3 }, { 250, 3 }, { 50, 3 }, { 120, 1 }, { 60, 1 }, { 150, 3 }, { 30, 3 }, { 30, 3 },
    { 80, 3 }, { 90, 3 }, { 40, 1 }, { 100, 1 }, { 100, 1 }, { 40, 1 }, { 80, 3 }, { 120, 3 }, { 60, 1 }, { 30, 1 },
};

/** Compressor preset; a ratio not above 1 means no compressor. */
struct CompPreset
{
    float ratio, attack, release, reduction, knee, sidechain;
};

inline constexpr CompPreset kComps[mix::numRoles] = {
    { 0, 0, 0, 0, 0, 0 },        { 4, 25, 80, 4, 6, 20 },     { 4, 15, 120, 5, 6, 60 },
    { 0, 0, 0, 0, 0, 0 },        { 3, 20, 150, 4, 6, 20 },    { 2, 30, 200, 2, 8, 100 },
    { 4, 5, 100, 6, 6, 60 },     { 3, 10, 100, 3, 6, 100 },   { 3, 20, 120, 4, 6, 20 },
    { 4, 15, 150, 6, 6, 20 },    { 3, 15, 150, 3, 6, 80 },    { 3, 10, 150, 5, 6, 80 },
    { 2.5f, 20, 200, 3, 8, 60 }, { 2, 40, 300, 2, 10, 80 },   { 3, 10, 150, 4, 6, 80 },
    { 2, 30, 250, 2, 10, 60 },   { 3.5f, 8, 120, 6, 6, 100 }, { 4, 10, 150, 6, 6, 120 },
    { 0, 0, 0, 0, 0, 0 },        { 2.5f, 20, 150, 3, 6, 40 },
};

/** Transient shaper and saturation preset; mode -1 means no saturation. */
struct ColourPreset
{
    float attack, sustain;
    int mode;
    float drive, mix;
};

inline constexpr ColourPreset kColours[mix::numRoles] = {
    { 0, 0, -1, 0, 0 },  { 25, -10, 1, 4, 60 }, { 30, 0, 1, 5, 60 }, { 0, -10, -1, 0, 0 }, { 20, -20, 1, 3, 50 },
    { 10, 0, -1, 0, 0 }, { 0, 0, 1, 4, 50 },    { 15, 0, -1, 0, 0 }, { 20, 0, 1, 5, 70 },  { 10, 0, 0, 6, 60 },
    { 0, 0, -1, 0, 0 },  { 15, 0, 0, 2, 30 },   { 0, 0, 2, 4, 50 },  { 0, 0, -1, 0, 0 },   { 0, 0, 3, 4, 40 },
    { 0, 0, -1, 0, 0 },  { 0, 0, 0, 4, 40 },    { 0, 0, 1, 3, 40 },  { 0, 0, -1, 0, 0 },   { 0, 0, -1, 0, 0 },
};
} // namespace track
