#pragma once

namespace ch
{
/** Noise gate with 3 dB hysteresis, hold and attack/release ramps; both channels get one gain. */
class Gate
{
public:
    struct Params
    {
        float thresh = -50.0f, range = 40.0f, attack = 0.5f, hold = 40.0f, release = 120.0f;
    };

    void prepare (double sampleRate) noexcept;

    /** Switched off: unity gain, closed, no hold. */
    void reset() noexcept;

    /** Processes one slice in place and returns the meter value: the lowest gain in dB, floor -80. */
    float process (float* left, float* right, int numSamples, const Params& p) noexcept;

    /** The linear levels a slice works with for a threshold and range in dB. */
    struct Levels
    {
        double open;  // the envelope opens the gate from here up
        double close; // 3 dB lower: below it an open gate may close
        double floor; // gain while closed; 1 for a range of 0 or less
    };
    static Levels levelsFor (float threshDb, float rangeDb) noexcept;

    /** Where a steady input level (dB) settles coming from a closed gate, in dB: passed as it is
        from the threshold up, lowered by the range below it, by the same comparison and floor the
        gain follows in process. The transfer curve the gate's page draws. */
    static double staticOutputDb (double inDb, float threshDb, float rangeDb) noexcept;

    // Parameters as copied at the start of the last slice.
    float thresh = -50.0f, range = 40.0f, attack = 0.5f, hold = 40.0f, release = 120.0f;

    double sampleRate = 48000.0;
    double env = 0.0;            // detector envelope, linear amplitude
    double gain = 1.0;           // current gain, 1 = open
    double envRelease = 0.0;     // the detector's 15 ms release
    double attackCoeff = 0.0;    // ramp while the gain rises
    double releaseCoeff = 0.0;   // ramp while the gain falls or holds
    double openThreshold = 1.0;  // linear level at which the gate opens
    double closeThreshold = 1.0; // linear level below which it may close
    double floorGain = 1.0;      // gain while closed
    int holdSamples = 0;
    int holdLeft = 0;
    bool open = false;
};
} // namespace ch
