/*
 * Draws the graphs of the gate and compressor pages: a transfer curve on the left, a gain bar and
 * a status with help text on the right. Each panel hands its knob table to KnobPanel and hooks
 * drawGraph() into graph.draw. On every draw the parameters are read into a Curve, which serves as
 * the key for the cached stroke and as the function that is plotted. The curves come from the
 * engine's own static functions, so they follow the formulas of the processing code, while level
 * and gain reduction are read from the processor's meters.
 */
#include "ui/GateAndCompressorPanels.h"

#include "engine/Modules.h"
#include "engine/Params.h"
#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"


namespace
{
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

// What squareSide() leaves free at the right, over the full height. For an inner rectangle of 600
// x 230 the side is min (600, 230 - 30) = 200, so the rest starts 200 in and is 400 wide.
juce::Rectangle<float> restOf (juce::Rectangle<float> r)
{
    const float s = squareSide (r);
    return { r.getX() + s, r.getY(), r.getWidth() - s, r.getHeight() };
}
} // namespace

//==============================================================================
GatePanel::GatePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Gate", { std::begin (gateKnobSpecs), std::end (gateKnobSpecs) }),
      thresh (processorToUse.parameters, pid::gateThresh),
      range (processorToUse.parameters, pid::gateRange)
{
    // The callback captures this, so it is tied to this one object; the class is declared
    // non-copyable.
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

GatePanel::~GatePanel() = default;

juce::Rectangle<float> GatePanel::transferArea (juce::Rectangle<float> r)
{
    // Keeps 30 free at the left and at the bottom, and ends at the right where restOf() begins:
    // 600 x 230 gives an area 170 wide and 200 high. In a tiny rectangle the jmax calls yield 0
    // instead of a negative size. CompPanel uses the same function, so both pages share this
    // layout.
    const float s = squareSide (r);
    return { r.getX() + 30.0f, r.getY(), juce::jmax (s - 30.0f, 0.0f), juce::jmax (r.getHeight() - 30.0f, 0.0f) };
}

// Takes the same steps as drawGraph(), so it returns the place where the bar is really drawn.
juce::Rectangle<float> GatePanel::barArea (juce::Rectangle<float> r) { return graphSide (restOf (r)).bar; }

juce::String GatePanel::statusText() const
{
    // The gate counts as closed below -1 dB of gain: -0.5 reads as open, -6 as closed. A meter
    // value that is not finite is taken as 0 and so reads as open.
    return ui::finiteOr (processor.meters.gateGrDb.load(), 0.0f) < -1.0f ? "Gate zu" : "Gate offen";
}

float GatePanel::Curve::at (float inDb) const { return (float) ch::Gate::staticOutputDb ((double) inDb, thresh, range); }

// The area stays empty, as at() uses only threshold and range.
float GatePanel::transfer (float inDb) const { return Curve { thresh.get(), range.get(), {} }.at (inDb); }

void GatePanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    // The parameters are read once per draw, so the stroke, the plotted function and the threshold
    // passed on agree even if a knob moves meanwhile.
    const Curve c { thresh.get(), range.get(), transferArea (r) };
    // With the module off, or with a meter value that is not finite, the level falls back to the
    // floor.
    const float level = processor.isModuleOn (modules::gate) ? ui::finiteOr (processor.meters.inPeakNow.load(), kFloorDb) : kFloorDb;
    // The path is built from the key k alone and captures nothing of the panel. Anything new that
    // shapes the curve must therefore become part of Curve, or a stale stroke could be shown.
    const auto& stroked = curveCache.get (c, transferStroke(), [] (const Curve& k)
                                          { return transferPath (k.area, [&k] (float in) { return k.at (in); }); });
    drawTransfer (g, c.area, [&c] (float in) { return c.at (in); }, level, c.thresh, stroked);

    const auto side = graphSide (restOf (r));
    drawGainBar (g, side.bar, processor.meters.gateGrDb.load(), -80.0f, "GATE");
    // Static, so the text is converted once, at the first draw, and not on each repaint.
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

ch::Compressor::Params CompPanel::curveParams() const
{
    // Only these four knobs shape the drawn curve; the other fields keep their defaults. Attack,
    // release, mix and the side-chain high-pass are not read, so turning them does not move it.
    ch::Compressor::Params p;
    p.thresh = thresh.get();
    p.ratio = ratio.get();
    p.knee = knee.get();
    p.makeup = makeup.get();
    return p;
}

// Make-up is part of params, so raising it moves the drawn curve as well.
float CompPanel::Curve::at (float inDb) const { return ch::Compressor::staticOutputDb (inDb, params); }

float CompPanel::transfer (float inDb) const { return Curve { curveParams(), {} }.at (inDb); }

void CompPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    // As in the gate, one reading of the parameters serves the whole draw and is the cache's key.
    const Curve c { curveParams(), GatePanel::transferArea (r) };
    // Reads the compressor's own input meter, not the inPeakNow meter the gate page uses, with the
    // same fallback to the floor when the module is off or the value is not finite.
    const float level = processor.isModuleOn (modules::comp) ? ui::finiteOr (processor.meters.compInPeak.load(), kFloorDb) : kFloorDb;
    const auto& stroked = curveCache.get (c, transferStroke(), [] (const Curve& k)
                                          { return transferPath (k.area, [&k] (float in) { return k.at (in); }); });
    drawTransfer (g, c.area, [&c] (float in) { return c.at (in); }, level, c.params.thresh, stroked);

    const auto side = graphSide (restOf (r));
    drawGainBar (g, side.bar, processor.meters.compGrDb.load(), -24.0f, "GR");
    static const juce::String help = utf8 ("Der Kompressor h\u00e4lt die Spur in einem engeren Pegelbereich, damit sie im Mix "
                                           "nicht abtaucht oder heraussticht.\n\n"
                                           "Gesang: 3:1 bis 4:1, Attack 5\u201315 ms, 3\u20136 dB Reduktion. Bass: 4:1, "
                                           "l\u00e4ngeres Release. Drums: l\u00e4ngeres Attack (20\u201330 ms) l\u00e4sst den "
                                           "Anschlag durch. Mix unter 100 % = Parallelkompression.");
    drawStatusAndHelp (g, side.text, statusText(), help);
}
