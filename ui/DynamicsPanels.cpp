/*
 * Draws the graph of the gate and compressor pages: a static transfer curve with a level dot on
 * the left, then status and help text, and a gain bar at the right edge. Both panels hand their
 * graph a callback that leads to drawGraph, which copies the current parameters into a Curve. That
 * Curve evaluates the transfer function, supplies the drawing area and is the key under which
 * curveCache is asked for the stroked outline. The free functions do the geometry and painting for
 * both pages, so a change to one of them shows on both.
 */
#include "ui/DynamicsPanels.h"

#include "engine/Modules.h"
#include "engine/Params.h"
#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"


namespace
{
// The constructor passes the whole array by its begin and end, so a row added here reaches
// KnobPanel without a count to adjust.
const KnobSpec gateKnobSpecs[] = {
    { pid::gateThresh, "Schwelle", "Unter diesem Pegel schlie\u00dft das Gate" },
    { pid::gateRange, "Bereich", "So weit wird abgesenkt, wenn das Gate zu ist (wenig dB = sanfter Expander)" },
    { pid::gateAttack, "Attack", "Wie schnell das Gate \u00f6ffnet" },
    { pid::gateHold, "Hold", "Mindestzeit, die das Gate offen bleibt" },
    { pid::gateRelease, "Release", "Wie schnell das Gate schlie\u00dft" },
};

const KnobSpec compKnobSpecs[] = {
    { pid::compThresh, "Schwelle", "Ab diesem Pegel wird komprimiert" },
    { pid::compRatio, "Ratio", "Verh\u00e4ltnis oberhalb der Schwelle" },
    { pid::compKnee, "Knie", "Weicher \u00dcbergang um die Schwelle" },
    { pid::compAttack, "Attack", "Wie schnell der Kompressor zugreift. L\u00e4nger l\u00e4sst Anschl\u00e4ge durch" },
    { pid::compRelease, "Release", "Wie schnell er wieder losl\u00e4sst" },
    { pid::compMakeup, "Aufholen", "Pegel nach der Kompression anheben" },
    { pid::compMix, "Mix", "Parallelkompression: Anteil des komprimierten Signals" },
    { pid::compSc, "SC-Hochpass", "B\u00e4sse im Regelsignal ausblenden, damit sie nicht alles herunterdr\u00fccken" },
};

using ui::utf8;

/** The square transfer area and what is right of it, for a graph's inner rectangle r. */
float squareSide (juce::Rectangle<float> r) { return juce::jmin (r.getWidth(), r.getHeight() - 30.0f); }

// A rectangle 600 wide and 330 high gives a side of 300, which leaves 300 by 330 for the bar and
// texts. When the width is the smaller limit, nothing is left and the rest has zero width.
juce::Rectangle<float> restOf (juce::Rectangle<float> r)
{
    const float s = squareSide (r);
    return { r.getX() + s, r.getY(), r.getWidth() - s, r.getHeight() };
}
} // namespace

//==============================================================================
void StrokedPath::build (juce::Path path, const juce::PathStrokeType& stroke)
{
    // The path is moved into source before stroking, so the stroke has to read source; the
    // parameter no longer holds the points.
    source = std::move (path);
    stroked.clear();
    stroke.createStrokedPath (stroked, source, {}, 2.0f);
    ++builds;
}

// Splits the rest into text on the left and bar on the right. Each part takes at most what is
// left, so a narrow space shrinks the text to nothing before the bar loses width. With x 300,
// width 300 and height 330, the gap is 30, the bar spans 560 to 600 and the text 330 to 540, with
// 20 between them.
GraphSide graphSide (juce::Rectangle<float> rest)
{
    const float x = rest.getX(), y = rest.getY(), h = rest.getHeight();
    float w = rest.getWidth();
    const float gap = juce::jmin (w, 30.0f);
    w -= gap;
    const float bw = juce::jmin (w, 40.0f);
    const float right = x + gap + w;
    GraphSide side;
    // The 30 units kept free above and below the bar hold the value and the caption that
    // drawGainBar writes outside its area.
    side.bar = { right - bw, y + 30.0f, bw, juce::jmax (juce::jmax (h - 30.0f, 0.0f) - 30.0f, 0.0f) };
    w -= bw;
    w -= juce::jmin (w, 20.0f);
    side.text = { x + gap, y, juce::jmax (w, 0.0f), h };
    return side;
}

void drawStatusAndHelp (juce::Graphics& g, juce::Rectangle<float> column, const juce::String& status,
                        const juce::String& help, juce::Colour statusColour)
{
    // In a column lower than 28 the status takes the full height and the help text gets a height
    // of zero, not a negative one.
    const float t = juce::jmin (column.getHeight(), 28.0f);
    g.setColour (statusColour);
    g.setFont (oskel::font (20.0f, 1));
    g.drawText (status, juce::Rectangle<float> (column.getX(), column.getY(), column.getWidth(), t),
                juce::Justification::centredLeft, true);
    ui::hint (g, help, { column.getX(), column.getY() + t + 4.0f, column.getWidth(),
                         juce::jmax (column.getHeight() - t - 4.0f, 0.0f) });
}

// The sign of range picks the layout. A positive range puts 0 dB in the middle, with gain growing
// upwards and reduction downwards; a negative one lets the bar hang from the top and fill the area
// at that value. Range is a divisor and must not be zero. Example: value -6 with range -24 gives a
// share of 0.25, so a bar area 270 high is filled for 67.5 from the top.
void drawGainBar (juce::Graphics& g, juce::Rectangle<float> area, float value, float range, const juce::String& caption)
{
    // A gain that is not a number changes nothing: no bar, 0 dB.
    value = ui::finiteOr (value, 0.0f);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (oskel::darkest);
    g.fillRoundedRectangle (area, 4.0f);

    const bool centred = range > 0.0f;
    const float avail = centred ? h * 0.5f : h;
    const float share = std::abs (value / range);
    // A value beyond the range stops at the full length: -30 against -24 is a share of 1.25 and
    // still fills just the available height.
    const float length = share < 1.0f ? share * avail : avail;
    const float top = centred ? (value >= 0.0f ? y + h * 0.5f - length : y + h * 0.5f) : y;
    if (length > 0.0f)
    {
        // The gradient runs over the whole area and not over the bar's length, so a height keeps
        // its colour while the bar moves.
        g.setGradientFill (juce::ColourGradient (oskel::amber, 0.0f, y, oskel::orange, 0.0f, y + h, false));
        g.fillRoundedRectangle ({ x + 3.0f, top, juce::jmax (w - 6.0f, 0.0f), length }, 2.0f);
    }
    // Drawn after the fill, so that the 0 dB line stays visible at the foot of the bar.
    if (centred)
    {
        g.setColour (oskel::cardLine2);
        g.fillRect (juce::Rectangle<float> (x, y + h * 0.5f, w, 1.0f));
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    // The bar is at most 40 wide in these graphs, too narrow for its texts, so both text boxes
    // reach past its sides.
    g.drawText (caption, juce::Rectangle<float> (x - 20.0f, y + h + 4.0f, w + 40.0f, 12.0f), juce::Justification::centred, true);
    g.setColour (oskel::strongText);
    g.setFont (oskel::font (12.0f, 1));
    g.drawText (ui::db (value, 1), juce::Rectangle<float> (x - 30.0f, y - 18.0f, w + 60.0f, 14.0f),
                juce::Justification::centred, true);
}

juce::PathStrokeType transferStroke()
{
    return juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Samples the curve at 241 points, from -60 to 0 dB input in steps of 0.25 dB, in absolute
// coordinates of area. A path is therefore valid for that one area, and a moved or resized graph
// needs a new one.
juce::Path transferPath (juce::Rectangle<float> area, const std::function<float (float)>& curve)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = y + h;
    const auto xOf = [&] (float d) { return x + (d + 60.0f) / 60.0f * w; };
    // Outputs are pinned to the plot: -75 dB lands on the bottom edge and +6 dB on the top edge.
    // The separate test also catches an output of minus infinity, which would otherwise give an
    // infinite coordinate.
    const auto yOf = [&] (float o) { return o < -60.0f ? bottom : bottom - h * (juce::jmin (o, 0.0f) + 60.0f) / 60.0f; };
    juce::Path p;
    p.startNewSubPath (x, yOf (curve (-60.0f)));
    for (int i = 1; i <= 240; ++i)
    {
        const float in = -60.0f + 0.25f * (float) i;
        p.lineTo (xOf (in), yOf (curve (in)));
    }
    return p;
}

// Paints from back to front: grid, diagonal, threshold, curve, dot. The stroked path is already an
// outline, so it is filled here; stroking it again would draw its contour.
void drawTransfer (juce::Graphics& g, juce::Rectangle<float> area, const std::function<float (float)>& curve, float level,
                   float threshold, const juce::Path& stroked)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = y + h;
    // Both mappings must stay equal to those in transferPath, or the grid, threshold and dot would
    // no longer line up with the curve.
    const auto xOf = [&] (float d) { return x + (d + 60.0f) / 60.0f * w; };
    const auto yOf = [&] (float o) { return o < -60.0f ? bottom : bottom - h * (juce::jmin (o, 0.0f) + 60.0f) / 60.0f; };

    g.setFont (oskel::font (10.0f, 0));
    for (int d = -60; d <= 0; d += 12)
    {
        const float fd = (float) d;
        g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (juce::Rectangle<float> (xOf (fd), y, 1.0f, h));
        g.fillRect (juce::Rectangle<float> (x, yOf (fd), w, 1.0f));
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0xbf));
        // The labels lie outside the area, below it and to its left, in the margins that
        // GatePanel::transferArea keeps free.
        g.drawText (juce::String (d), juce::Rectangle<float> (xOf (fd) - 16.0f, bottom + 2.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
        g.drawText (juce::String (d), juce::Rectangle<float> (x - 30.0f, yOf (fd) - 6.0f, 26.0f, 12.0f),
                    juce::Justification::centredRight, true);
    }

    g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x59));
    const float dashes[] = { 4.0f, 4.0f };
    // The diagonal marks output equal to input; where the curve runs below it, the level is
    // lowered.
    g.drawDashedLine (juce::Line<float> (x, bottom, x + w, y), dashes, 2, 1.0f);

    g.setColour (oskel::orange.withAlpha ((juce::uint8) 0x80));
    g.fillRect (juce::Rectangle<float> (xOf (threshold), y, 1.0f, h));

    g.setColour (oskel::amber);
    g.fillPath (stroked);

    // A level of -60 dB or less has no dot. One above 0 dB is pinned to the right edge, and the
    // curve is evaluated at the pinned value, so the dot still sits on the drawn line.
    if (level > -60.0f)
    {
        const float l = juce::jmin (level, 0.0f);
        const juce::Point<float> centre (xOf (l), yOf (curve (l)));
        g.setColour (oskel::softBlue.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre));
        g.setColour (oskel::strongText);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre));
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    g.drawText ("EINGANG", juce::Rectangle<float> (x, bottom + 14.0f, w, 12.0f), juce::Justification::centred, true);
}

//==============================================================================
GatePanel::GatePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Gate", { std::begin (gateKnobSpecs), std::end (gateKnobSpecs) }),
      thresh (processorToUse.parameters, pid::gateThresh),
      range (processorToUse.parameters, pid::gateRange)
{
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

GatePanel::~GatePanel() = default;

// Takes the label margins out of the square: a side of 300 in a height of 330 gives an area 270
// wide and 300 high. CompPanel uses it too, so both plots sit in the same place.
juce::Rectangle<float> GatePanel::transferArea (juce::Rectangle<float> r)
{
    const float s = squareSide (r);
    return { r.getX() + 30.0f, r.getY(), juce::jmax (s - 30.0f, 0.0f), juce::jmax (r.getHeight() - 30.0f, 0.0f) };
}

// Repeats the steps by which drawGraph places its bar; the two must change together.
juce::Rectangle<float> GatePanel::barArea (juce::Rectangle<float> r) { return graphSide (restOf (r)).bar; }

juce::String GatePanel::statusText() const
{
    // The gate counts as closed below -1 dB of gain, so a reading of -0.5 dB still says open, as
    // does one that is not finite.
    return ui::finiteOr (processor.meters.gateGrDb.load(), 0.0f) < -1.0f ? "Gate zu" : "Gate offen";
}

// Asks the gate's own static function, so the picture follows its formula. Attack, hold and
// release play no part in it.
float GatePanel::Curve::at (float inDb) const { return (float) ch::Gate::staticOutputDb ((double) inDb, thresh, range); }

// The area can stay empty because at() reads just the threshold and the range.
float GatePanel::transfer (float inDb) const { return Curve { thresh.get(), range.get(), {} }.at (inDb); }

void GatePanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The parameters are read once per paint, so the curve, the threshold line and the dot agree
    // even if a knob moves meanwhile.
    const Curve c { thresh.get(), range.get(), transferArea (r) };
    const float level = processor.isModuleOn (modules::gate) ? ui::finiteOr (processor.meters.inPeakNow.load(), kFloorDb) : kFloorDb;
    // The builder works from the key it is given, not from c, so the path depends on nothing
    // outside that key. Anything new that shapes the curve has to become part of Curve.
    const auto& stroked = curveCache.get (c, transferStroke(), [] (const Curve& k)
                                          { return transferPath (k.area, [&k] (float in) { return k.at (in); }); });
    drawTransfer (g, c.area, [&c] (float in) { return c.at (in); }, level, c.thresh, stroked);

    const auto side = graphSide (restOf (r));
    // The bar is full at -80 dB, so a gain of -20 dB fills a quarter of it.
    drawGainBar (g, side.bar, processor.meters.gateGrDb.load(), -80.0f, "GATE");
    static const juce::String help = utf8 ("Das Gate blendet \u00dcbersprechen und Rauschen in den Pausen aus, etwa Hi-Hat "
                                           "auf dem Snare-Mikro oder Brummen zwischen Gitarrenriffs.\n\n"
                                           "Schwelle knapp unter die leisesten gewollten Anschl\u00e4ge legen. Mit wenig "
                                           "Bereich (6\u201312 dB) arbeitet es als sanfter Expander statt hart zu schneiden.");
    drawStatusAndHelp (g, side.text, statusText(), help);
}

//==============================================================================
CompPanel::CompPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Kompressor", { std::begin (compKnobSpecs), std::end (compKnobSpecs) }),
      thresh (processorToUse.parameters, pid::compThresh),
      ratio (processorToUse.parameters, pid::compRatio),
      knee (processorToUse.parameters, pid::compKnee),
      makeup (processorToUse.parameters, pid::compMakeup)
{
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

CompPanel::~CompPanel() = default;

juce::String CompPanel::statusText() const
{
    return layout::ratioText (ratio.get()) + " ab " + juce::String ((double) thresh.get(), 1) + " dB";
}

// Attack, release, mix and the side-chain high-pass are not copied, so turning those knobs leaves
// the drawn curve as it is. With mix below full, the curve does not show the blend.
ch::Compressor::Params CompPanel::curveParams() const
{
    ch::Compressor::Params p;
    p.thresh = thresh.get();
    p.ratio = ratio.get();
    p.knee = knee.get();
    p.makeup = makeup.get();
    return p;
}

float CompPanel::Curve::at (float inDb) const { return ch::Compressor::staticOutputDb (inDb, params); }

float CompPanel::transfer (float inDb) const { return Curve { curveParams(), {} }.at (inDb); }

void CompPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    const Curve c { curveParams(), GatePanel::transferArea (r) };
    // The dot follows compInPeak, not the inPeakNow reading used on the gate page. A module that
    // is switched off, or a reading that is not finite, falls back to the floor level.
    const float level = processor.isModuleOn (modules::comp) ? ui::finiteOr (processor.meters.compInPeak.load(), kFloorDb) : kFloorDb;
    const auto& stroked = curveCache.get (c, transferStroke(), [] (const Curve& k)
                                          { return transferPath (k.area, [&k] (float in) { return k.at (in); }); });
    drawTransfer (g, c.area, [&c] (float in) { return c.at (in); }, level, c.params.thresh, stroked);

    const auto side = graphSide (restOf (r));
    // Full at -24 dB, a finer scale than the gate's: 6 dB of reduction already fills a quarter.
    drawGainBar (g, side.bar, processor.meters.compGrDb.load(), -24.0f, "GR");
    static const juce::String help = utf8 ("Der Kompressor h\u00e4lt die Spur in einem engeren Pegelbereich, damit sie im Mix "
                                           "nicht abtaucht oder heraussticht.\n\n"
                                           "Gesang: 3:1 bis 4:1, Attack 5\u201315 ms, 3\u20136 dB Reduktion. Bass: 4:1, "
                                           "l\u00e4ngeres Release. Drums: l\u00e4ngeres Attack (20\u201330 ms) l\u00e4sst den "
                                           "Anschlag durch. Mix unter 100 % = Parallelkompression.");
    drawStatusAndHelp (g, side.text, statusText(), help);
}
