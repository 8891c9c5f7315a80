#pragma once

#include "engine/dsp/EqDesign.h"
#include "ui/Drawn.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VelkProcessor;

namespace ui
{
/** One equaliser band as the display draws and edits it: the settings the equaliser runs with
    (`enabled` while used and switched on) and its two switches apart. Its own fields, not a
    base of eq::BandSettings, so that a picture drawn from it compares them one by one. */
struct EqBand
{
    bool enabled = false;
    int32_t type = eq::bell;
    float freq = 1000.0f, gain = 0.0f, q = 0.707f;
    int32_t slope = 3;
    float range = 0.0f, thresh = -24.0f, attack = 10.0f, release = 120.0f;
    int32_t place = eq::stereo;
    bool used = false, on = false;

    bool active() const noexcept { return used && on; }
    bool hasGain() const noexcept { return type <= eq::highShelf; } // bell and shelves
    /** What eq::design reads. */
    eq::BandSettings settings() const noexcept
    {
        return { enabled, type, freq, gain, q, slope, range, thresh, attack, release, place };
    }
};
// A setting added to the equaliser's bands must be added to what the display draws from too.
static_assert (drawn::fieldCount<eq::BandSettings>() == 11, "EqBand holds every field of eq::BandSettings");

/** The display's binding to the processor: what it reads of a band when it draws, and how it
    writes one when the mouse or the menu edits it. Everything is read afresh on every call. */
namespace eqbands
{
    /** A band's values as they are now; a value a host or a fault left not finite reads as the
        parameter's default, so the band is drawn, described and moved from there. */
    EqBand read (const VelkProcessor& processor, int index);
    /** The band's momentary dynamic offset in dB, as the audio thread last published it (0 when
        a fault left it not finite: the band is drawn at rest then). */
    float dynamicOffset (const VelkProcessor& processor, int index);
    /** The rate the curves are evaluated at: the processor's, or 48 kHz before a host gave one. */
    double sampleRate (const VelkProcessor& processor);

    /** The parameter of a band, or nullptr. */
    juce::RangedAudioParameter* parameter (VelkProcessor& processor, int index, const char* suffix);
    /** One complete host gesture; a value that is not finite is never written (mouse positions
        and window sizes are outside input). */
    void write (VelkProcessor& processor, int index, const char* suffix, float value);
    /** A value inside a gesture that is held open; not finite values are dropped. */
    void setInGesture (juce::RangedAudioParameter* p, float value);
} // namespace eqbands
} // namespace ui
