#pragma once

#include "engine/Constants.h"
#include "ui/eqdisplay/Axes.h"
#include "ui/Drawn.h"
#include "ui/eqdisplay/Bands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace ui
{
/** Everything the curves layer is drawn from: each band's values and momentary dynamic offset,
    the selection, the hovered and the dragged band, the level scale, the rate the curves are
    evaluated at, the display's size and the part of it a control covers. The layer paints from
    this alone and the display keeps it as ui::Drawn, which compares it field by field: a value
    the layer starts to draw becomes a field here and so decides the repaint with the rest. */
struct EqScene
{
    std::array<ShownBand, kEqBands> bands {};
    std::array<float, kEqBands> dynamicDb {};
    int selected = -1, hover = -1, dragBand = -1;
    float scaleDb = 0.0f;
    double rate = 0.0;
    int width = 0, height = 0;
    juce::Rectangle<int> covered;

    EqAxes axes() const noexcept { return { width, height, scaleDb }; }
};

/** The evaluated band responses and their sums, in dB per column of the plot, kept per band
    until what its filter is designed from, the rate or the columns change: evaluating a cascade
    at every column costs more than drawing the whole frame. */
class EqCurves
{
public:
    struct Set
    {
        std::vector<float> x;      // column positions
        std::vector<double> freq;  // column frequencies
        std::array<std::vector<float>, kEqBands> live;  // with the band's momentary dynamic gain
        std::array<std::vector<float>, kEqBands> still; // at the band's set gain (active bands only)
        std::vector<float> liveSum, staticSum;   // over the active bands
        std::array<bool, kEqBands> inUse {}, active {};
        bool someDynamic = false, someInUse = false;
    };

    /** Brings the curves up to date with the bands and the plot. Bands not in use keep stale or
        no values. */
    const Set& update (const EqAxes& axes, const std::array<ShownBand, kEqBands>& bands, const std::array<float, kEqBands>& dynamicDb,
                       double rate);
    /** How many band responses were evaluated since construction. */
    int evaluationCount() const noexcept { return evaluations; }

private:
    /** A curve is evaluated again only when what eq::design reads of its band differs. */
    using Designed = Drawn<eq::DesignKey>;
    void evaluate (std::vector<float>& out, Designed& designed, const ShownBand& v, float gainDb, double rate);

    Set curves;
    std::array<Designed, kEqBands> liveDesigned, staticDesigned;
    float curveWidth = -1.0f; // the plot width the columns were laid out for
    int evaluations = 0;
};

/** The curves layer, the part of a frame over the spectra: per band in use its response as a
    filled curve, the sums with and without the dynamic gain, the nodes, the info bubble of the
    dragged or hovered band, the hint while no band is in use, and the border. */
namespace eqcurves
{
    void paintLayer (juce::Graphics& g, const EqScene& scene, EqCurves& curves);
    /** The nodes of the bands in use, the selected one on top. */
    void paintNodes (juce::Graphics& g, const EqScene& scene);

    /** Where a band's node is drawn: at its frequency and gain (cuts, notch and band-pass on the
        0 dB line), kept 9 px inside the plot's top and bottom edges. */
    juce::Point<float> nodePosition (const EqAxes& axes, const ShownBand& band);
    /** The text of a band's info bubble. */
    juce::String bubbleText (int index, const ShownBand& band);
    /** Where a band's info bubble is drawn: over its node, or below it near the plot's top, and
        clear of the area a control covers. */
    juce::Rectangle<float> bubbleBounds (const EqAxes& axes, int index, const ShownBand& band, juce::Rectangle<int> covered);
} // namespace eqcurves
} // namespace ui
