#pragma once

#include "ui/Drawn.h"
#include "ui/PixelCache.h"
#include "ui/ParamReader.h"
#include "ui/Widgets.h"

#include <array>
#include <limits>

class VelkProcessor;

namespace ui
{
/** The column right of the pages: the host track this instance sits on (colour, name, role),
    the input and output gain knobs, input and output level meters with peak-hold marks on a
    -48 ... +3 dB scale, and the output's short-term loudness. The editor timer writes the meter
    values and repaints the panel on every tick; the panel only draws what it is given. */
class MeterPanel : public juce::Component
{
public:
    explicit MeterPanel (VelkProcessor& processorToUse);
    ~MeterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Repaints what changed since the last call: the track's colour, name and role, the level
        columns with their marks, the loudness value, each on its own. Headings, scale labels
        and the knobs (which repaint themselves) stay as they are. */
    void repaintReadings();
    /** What repaintReadings repaints, from then on taken as shown: each reading whose parts
        changed, of a level column only the rows its bar's top and its mark moved through. */
    juce::RectangleList<int> areaToRepaint();
    /** The areas repaintReadings repaints, in the panel's coordinates. */
    std::array<juce::Rectangle<int>, 3> readingAreas() const;

    /** What each reading shows, gathered alike for deciding a repaint and for painting it: a
        reading is painted from its struct alone, so whatever it shows is compared. */
    struct TrackReading
    {
        juce::uint32 colour = 0; // as the host gave it; 0 for none
        juce::String name;
        int role = 0;            // the effective role
        bool recognised = false; // the role parameter is at "Automatisch"
    };
    struct LevelReading
    {
        float levelIn = 0.0f, peakIn = 0.0f, levelOut = 0.0f, peakOut = 0.0f;
    };
    /** The loudness as its text shows it: a dash, or the value in tenths, rounded as the text
        rounds it (to even on a tie; a negative value that rounds to 0 keeps its sign). */
    struct LoudnessReading
    {
        bool dash = true;
        double tenths = 0.0;
    };
    TrackReading trackReading() const;
    LevelReading levelReading() const noexcept;
    static LoudnessReading loudnessReading (float lufs) noexcept;

    /** The loudness readout: an en dash at -69.9 LUFS and below (and for what is not a number),
        else one decimal. */
    static juce::String loudnessText (float lufs);
    static juce::String loudnessText (const LoudnessReading& reading);
    /** The role line: the effective role, marked as recognised while none is chosen. */
    juce::String roleText() const;
    static juce::String roleText (const TrackReading& reading);
    /** Height in the level area of a linear amplitude (1 = 0 dBFS) on the -48 ... +3 dB scale. */
    float levelY (float amplitude) const noexcept;

    VelkProcessor* processor;
    Knob inputKnob, outputKnob;
    float levelIn = 0.0f, levelOut = 0.0f; // linear amplitude shown
    float peakIn = 0.0f, peakOut = 0.0f;   // linear amplitude of the peak-hold marks
    int holdIn = 0, holdOut = 0;           // ticks before a mark starts to fall
    float lufs = -120.0f;
    juce::Rectangle<float> levelArea, loudArea;
    ParamReader role; // chosen, or "Automatisch" for a recognised one

private:
    void paintStaticLayer (juce::Graphics& g) const;
    void paintBar (juce::Graphics& g, float barX, float level, float peak) const;
    void paintTrack (juce::Graphics& g, const TrackReading& reading) const;
    void paintLevels (juce::Graphics& g, const LevelReading& reading) const;
    void paintLoudness (juce::Graphics& g, const LoudnessReading& reading) const;
    /** Adds the rows of a column that change when its level and mark move. */
    void addColumnChanges (float barX, float levelWas, float level, float peakWas, float peak, juce::RectangleList<int>& area) const;
    float firstBarX() const noexcept;

    PixelCache staticLayer; // card, headings, scale and captions
    // What the readings showed when they were last repainted.
    Drawn<TrackReading> shownTrack;
    Drawn<LevelReading> shownLevels;
    Drawn<LoudnessReading> shownLoudness;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterPanel)
};
} // namespace ui
