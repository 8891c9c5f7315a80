#pragma once

#include "engine/dsp/EqDesign.h"
#include "ui/Drawn.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VelkProcessor;

namespace ui
{
/** One equaliser band as the display draws and edits it: the settings the equaliser runs with
    (`enabled` while used and switched on), read into the engine's own struct so that every
    setting a band gains is drawn from and compared at once, and its two switches apart, which
    the display tells from each other (a band switched off is drawn dimmed, one not in use not
    at all). */
struct ShownBand
{
    eq::BandSettings settings;
    bool used = false, on = false;

    bool active() const noexcept { return used && on; }
    bool hasGain() const noexcept { return settings.type <= eq::highShelf; } // bell and shelves
};

/** The display's binding to the processor: what it reads of a band when it draws, and how it
    writes one when the mouse or the menu edits it. Everything is read afresh on every call. */
namespace eqbands
{
    /** A band's values as they are now; a value a host or a fault left not finite reads as the
        parameter's default, so the band is drawn, described and moved from there. */
    ShownBand read (const VelkProcessor& processor, int index);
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
