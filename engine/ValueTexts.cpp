#include "engine/ValueTexts.h"
#include "engine/dsp/EqDesign.h"

#include <cmath>

namespace
{
const char* const typeNames[eq::numTypes] = { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" };

// Halves go to the even neighbour.
int nearest (float v) { return (int) std::nearbyint ((double) v); }

/** Hosts hand the texts a value that went through its normalised position, which on a skewed range
    comes back a float step off (1000 Hz as 999.99994): six significant digits take that noise away
    before the unit and decimal boundaries are applied. */
float tidy (float v)
{
    if (v == 0.0f || ! std::isfinite (v))
        return v;
    const double magnitude = std::floor (std::log10 (std::abs ((double) v)));
    const double scale = std::pow (10.0, 5.0 - magnitude);
    return (float) (std::round ((double) v * scale) / scale);
}
} // namespace

namespace layout
{
juce::String dbText (float v, int)
{
    v = tidy (v);
    if (std::abs (v) < 0.05f)
        return "0.0 dB";
    return (v > 0.0f ? "+" : "") + juce::String ((double) v, 1) + " dB";
}

juce::String panText (float v, int)
{
    v = tidy (v);
    const int n = nearest (v);
    if (n == 0)
        return "Mitte";
    return n < 0 ? "L " + juce::String (-n) : "R " + juce::String (n);
}

juce::String pctText (float v, int) { v = tidy (v); return juce::String (nearest (v)) + " %"; }

juce::String msText (float v, int)
{
    v = tidy (v);
    if (v < 10.0f)
        return juce::String ((double) v, 1) + " ms";
    return juce::String (nearest (v)) + " ms";
}

juce::String hzText (float v, int)
{
    v = tidy (v);
    if (v >= 1000.0f)
        return juce::String ((double) (v / 1000.0f), v < 10000.0f ? 2 : 1) + " kHz";
    return juce::String (nearest (v)) + " Hz";
}

juce::String qText (float v, int) { v = tidy (v); return juce::String ((double) v, v < 10.0f ? 2 : 1); }

juce::String ratioText (float v, int)
{
    v = tidy (v);
    if (v < 10.0f)
        return juce::String ((double) v, 1) + ":1";
    return juce::String ((double) v, 0) + ":1";
}

juce::String scText (float v, int) { v = tidy (v); return v <= 25.0f ? juce::String ("aus") : hzText (v, 0); }

juce::String signedPctText (float v, int) { v = tidy (v); return (v > 0.5f ? "+" : "") + juce::String (nearest (v)) + " %"; }

juce::String typeName (int type) { return typeNames[juce::jlimit (0, eq::numTypes - 1, type)]; }
} // namespace layout
