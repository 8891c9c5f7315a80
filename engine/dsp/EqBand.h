#pragma once

#include "engine/dsp/EqDesign.h"

namespace ch
{
/** Runtime of one equaliser band: glide, dynamic offset, place and fades.

    Settings are updated once per sub-block of 16 samples. The sub-block count is carried
    across calls, so glides and fades run at the same speed however the host cuts its
    blocks: a fade always spans 64 samples of audio. */
class EqBand
{
public:
    static constexpr int kSubBlock = 16;
    static constexpr float kFadeStep = 0.25f;
    static constexpr double kGlide = 0.3;

    /** Stores the rate and clears filter, detector and dynamic state. */
    void prepare (double sampleRate) noexcept;

    /** The equaliser was switched off: back to rest, ready to snap to the target when it returns. */
    void resetForEqOff() noexcept;

    /** Runs the band over one slice in place; right is null for mono. */
    void process (float* left, float* right, int numSamples, const eq::BandSettings& target) noexcept;

    /** Runs count bands in series over one slice in place, with the same result as calling
        process() on each band in turn. Each band works one sub-block behind the band before it,
        so the recursions of all bands run side by side instead of one after another. */
    static void processChain (EqBand* bands, const eq::BandSettings* targets, int count,
                              float* left, float* right, int numSamples) noexcept;

    float getDynDb() const noexcept { return dynDb; }

    /** What the last beginSubBlock() changed, for a runner that keeps copies of the band's
        coefficients and states: new sections, a new detector, states set back to zero, and
        whether the way it has to be run may have changed. */
    enum Change : uint8_t
    {
        newCascade = 1,
        newDetector = 2,
        clearedFilter = 4,
        clearedDetector = 8,
        // Whether it runs, detects, where it sits, or how many sections of which kind it has.
        reshaped = 16
    };
    uint8_t changes = 0;

    double sampleRate = 48000.0;
    eq::BandSettings target, current;
    double bandState[2][4][2] {};
    double detectorState[2][2] {};
    double detectorEnv = 0.0;
    float dynDb = 0.0f;
    float fade = 0.0f;
    bool initialised = false;

    // The sub-block in progress: how far it got, and what was decided at its start.
    int subPos = 0;
    bool subActive = false;
    float fadeFrom = 0.0f, fadeTo = 0.0f;
    eq::Cascade cascade;
    bool detecting = false;
    eq::Section detector;
    double attackCoef = 0.0, releaseCoef = 0.0;

    /** The last inputs and result of a pure per-sub-block computation: once a band has settled,
        its glides, designs and detector coefficients repeat, and are then taken from here. */
    template <typename Key, typename Value>
    struct Memo
    {
        Key key {};
        Value value {};
        bool valid = false;
    };
    struct GlideKey { float from, to; };
    using DesignKey = eq::DesignKey;
    struct DetectorKey { int32_t type; float freq, q; double rate; };
    struct TimesKey { float attack, release; double rate; };
    struct Times { double attack, release; };
    struct PrewarpKey { float freq; double rate; };
    struct AmplitudeKey { float gain; };
    struct LevelKey { float thresh, range; };
    /** Detector envelopes below quiet give no offset, above loud the full range (see beginSubBlock). */
    struct LevelBounds { double quiet, loud; };
    Memo<GlideKey, float> freqGlide, qGlide;
    struct Designed {};
    Memo<DesignKey, Designed> designMemo; // its value is the cascade itself
    Memo<DetectorKey, eq::Section> detectorMemo;
    Memo<TimesKey, Times> timesMemo;
    Memo<PrewarpKey, double> prewarpMemo;
    Memo<AmplitudeKey, double> amplitudeMemo;
    Memo<LevelKey, LevelBounds> levelMemo;

    // The kernels that run the cascade's shape over a run of samples, chosen whenever it is designed.
    using RunMono = void (*) (const eq::Cascade&, double*, int, double (*)[2]) noexcept;
    using RunPair = void (*) (const eq::Cascade&, double*, double*, int, double (*)[2], double (*)[2]) noexcept;
    RunMono runMono = nullptr;
    RunPair runPair = nullptr;

private:
    /** Takes the slice's settings; false when the band is idle and has nothing to run. */
    bool begin (const eq::BandSettings& target) noexcept;
    void run (float* left, float* right, int numSamples) noexcept;
    void clearState() noexcept;
    void beginSubBlock() noexcept;
    /** eq::prewarp of the current frequency, kept while the frequency holds. */
    double prewarped() noexcept;
    void runDetector (const float* left, const float* right, int n) noexcept;
    void filter (float* left, float* right, int n) noexcept;

    template <bool Blend>
    void filterPlace (float* left, float* right, int n) noexcept;

};
} // namespace ch
