#pragma once

#include "ui/Drawn.h"
#include "ui/PixelCache.h"
#include "ui/eqdisplay/Axes.h"
#include "ui/eqdisplay/Bands.h"
#include "ui/eqdisplay/CurvesLayer.h"
#include "ui/eqdisplay/SpectraLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class VelkProcessor;
namespace ui { struct AnalyzerData; }

/** The equaliser's curve view: the analyser's spectra behind every band's response, the sum of
    the active bands with and without their momentary dynamic gain, and one node per band that is
    dragged, double-clicked, scrolled and right-clicked. Everything drawn is read from the
    processor when it paints; only the evaluated curves are kept, per band, until the band's
    filter or the plot changes, and the background with its grids and their labels, as a picture
    per size, level scale and pixel scale. A 30 Hz timer repaints it, so changes from anywhere
    show within a tick.

    The class binds its parts together; each job lives in a file of its own under ui/eqdisplay/:
    the plot's axes and background (Axes), reading and writing a band's parameters (Bands), the
    curves layer with its nodes and info bubble (CurvesLayer), the spectra behind it
    (SpectraLayer), the mouse editing (Mouse.cpp) and the band menu (BandMenu).

    Axes: 10 Hz ... 30 kHz logarithmic, and +-S dB with S from the parameter "eq_scale". */
class EqDisplay : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    EqDisplay (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~EqDisplay() override;

    //==============================================================================
    /** The fixed colour of a band (index taken & (kEqBands - 1)), shared with the band controls. */
    static juce::Colour bandColour (int band);
    /** 1500 -> "1.50 kHz", 12500 -> "12.5 kHz", 440 -> "440 Hz". */
    static juce::String describeFrequency (float hz);

    /** The level at the top of the scale in dB: 6, 12, 24 or 30. */
    float scaleDb() const;

    /** (1, 1, W, H): the component less 40 px for the level labels and 20 px for the frequency
        labels. Empty when the component is too small to hold a plot. */
    juce::Rectangle<float> plotArea() const;
    /** Whether the plot has an area: without one nothing but the background is drawn and the
        mouse is ignored, since no pixel stands for a frequency or a level there. */
    bool hasPlotArea() const;

    float xForFrequency (double hz) const;
    double frequencyAtX (float x) const;
    float yForLevel (float db) const;
    /** The level under a y position; NaN where the scale has no extent (it cannot be inverted). */
    float levelAtY (float y) const;

    /** Where a band's node is drawn (cuts, notch and band-pass on the 0 dB line). */
    juce::Point<float> nodePosition (int band) const;
    /** The band in use whose node is nearest to p within 14 px (the selected band wins ties and
        also counts at exactly 14 px), else -1. */
    int bandAt (juce::Point<float> p) const;

    /** What the timer repaints, from then on taken as shown: the whole display when something
        the curves, nodes or texts show changed since the last paint, else where a spectrum
        moved (addSpectrumChanges) since the last frame asked for or painted, else nothing. */
    juce::RectangleList<int> areaToRepaint();

    /** What the timer does 30 times a second: repaints what areaToRepaint names. While the page
        (or the display itself) is hidden it does nothing at all, since no window shows what it
        would work out; showing the page repaints it whole from what is current then. */
    void tick();
    /** How many times the spectra's outlines were worked out since construction (for the tests
        of the hidden page). */
    int getOutlineCount() const noexcept { return spectra.outlineCount(); }

    /** The text of a band's info bubble. */
    juce::String bubbleText (int band) const;
    /** Where a band's info bubble is drawn: over its node, or below it near the plot's top, and
        clear of the area a control covers. */
    juce::Rectangle<float> bubbleBounds (int band) const;

    /** The part of the display a control lies over (the level scale's buttons): the info bubble
        keeps clear of it. */
    void setCoveredArea (juce::Rectangle<int> area);
    /** Draws the nodes of the bands in use as the display does, for a page that draws them again
        over a control lying over the plot. */
    void paintNodes (juce::Graphics& g) const;

    //==============================================================================
    /** The band menu, built and answered apart from showing it, so both can run without a
        display; its item ids are ui::bandmenu::ItemId (types 1..7, slopes 20..25, channels
        30..34, on/off 40, delete 41). */
    juce::PopupMenu buildBandMenu (int band) const;
    void handleMenuResult (int band, int result);
    void showBandMenu (int band);

    //==============================================================================
    /** The evaluated curves, in dB per column. Bands not in use hold stale or no values. */
    using Curves = ui::EqCurves::Set;

    /** Brings the curves up to date with the processor and the size, evaluating a band's
        response only when its filter, the rate or the columns changed. Paint calls it. */
    const Curves& updateCurves();
    /** How many band responses were evaluated since construction (for the tests of the cache). */
    int getEvaluationCount() const noexcept { return curves.evaluationCount(); }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    std::function<void (int)> onSelect; // the new selection, whenever the display changes it
    VelkProcessor* processor;
    int selected = -1; // 0..7, -1 for none; written here and by the band controls
    int hover = -1;
    int dragBand = -1;
    bool dragDynamics = false;
    juce::Point<float> downPos;
    float startFreq = 0.0f, startGain = 0.0f, startRange = 0.0f;
    ui::AnalyzerData* analyzerData;

private:
    void timerCallback() override;

    /** The axes at the present size and level scale. */
    ui::EqAxes makeAxes() const;
    /** Everything the curves layer is drawn from, as it is now: the layer is painted from it
        alone, and kept until it differs. */
    ui::EqScene scene() const;
    ui::ShownBand band (int index) const { return ui::eqbands::read (*processor, index); }

    /** One frame of the display, for the part inside g's clip. */
    void paintFrame (juce::Graphics& g);

    /** The display's opaque inside, as a child of its own: an opaque component spares the
        toolkit painting what lies behind it, and the spectra repaint most of the display 30
        times a second. It paints the display's frame there and lets the mouse through. */
    struct Face : juce::Component
    {
        explicit Face (EqDisplay& displayToPaint);
        void paint (juce::Graphics& g) override;
        EqDisplay& display;
    };

    /** One complete host gesture on a band parameter. */
    void writeBand (int index, const char* suffix, float value);
    /** Closes the gestures the current drag opened and leaves the drag. */
    void endDrag();
    /** The parameter of a band when the current drag holds its gesture open, else nullptr. */
    juce::RangedAudioParameter* heldByDrag (int index, const char* suffix) const;
    void select (int index);

    juce::RangedAudioParameter* dragParams[2] {}; // gestures the current drag holds open
    ui::EqCurves curves;
    juce::Rectangle<int> coveredArea; // where a control lies over the display
    ui::PixelCache staticLayer;
    struct Level
    {
        float scaleDb;
    };
    ui::Drawn<Level> staticLayerLevel; // the level scale the kept background shows
    ui::OverLayer curvesLayer;
    ui::Drawn<ui::EqScene> curvesShown;     // what the timer last asked the whole display to show
    ui::Drawn<ui::EqScene> curvesLayerFrom; // what the kept curves layer was drawn from
    ui::EqSpectra spectra;
    Face face { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};
