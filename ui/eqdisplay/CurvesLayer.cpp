/*
 * Computes the bands' response curves and paints the changing layer of the equaliser display: band
 * curves, sums, nodes and the info bubble. paintLayer() takes the axes from the scene, has
 * EqCurves::update() refresh the curves in dB, and turns them into pixels while drawing. EqCurves
 * keeps curves between frames and designs a filter again when a value it depends on or the plot's
 * width has changed. Nodes and bubble share nodePosition(), so they stay together.
 */
#include "ui/eqdisplay/CurvesLayer.h"

#include "engine/ValueTexts.h"
#include "ui/Drawing.h"
#include "ui/EqDisplay.h"
#include "ui/Theme.h"

#include <cmath>

namespace ui
{
namespace
{
using ui::utf8;

/** v below lo becomes lo, otherwise it is at most hi; a NaN stays NaN. */
float limit (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Layers from the bottom up: the dynamics marks, a shadow, the disc, its ring and the number. A
// band that is used but switched off is drawn in the card text colour and partly transparent.
void paintNode (juce::Graphics& g, const EqScene& scene, const EqAxes& axes, int b)
{
    const float py = axes.freq.y, H = axes.freq.height;
    const auto& v = scene.bands[(size_t) b];
    const auto& s = v.settings;
    const auto node = eqcurves::nodePosition (axes, v);
    const float nx = node.x, ny = node.y;
    const auto colour = v.active() ? EqDisplay::bandColour (b) : oskel::cardText;

    // The bar runs from the node to gain + range, and the ring marks the momentary gain. With a
    // gain of -2 dB, a range of +6 and an offset of +3, the bar ends at +4 and the ring sits at
    // +1.
    if (v.hasGain() && std::abs (s.range) > 0.05f)
    {
        // Limited to the plot, so that marks for levels beyond the scale stay at its edge.
        auto inPlot = [py, H] (float y) { return y < py ? py : juce::jmin (y, py + H); };
        const float yr = inPlot (axes.yOf (s.gain + s.range));
        const float yl = inPlot (axes.yOf (s.gain + scene.dynamicDb[(size_t) b]));
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (nx - 3.0f, juce::jmin (yr, ny), 6.0f, std::abs (yr - ny), 3.0f);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (nx - 7.0f, yr - 1.0f, 14.0f, 2.0f));
        g.drawEllipse (nx - 6.0f, yl - 6.0f, 12.0f, 12.0f, 2.0f);
    }

    const bool isSelected = b == scene.selected;
    const float r = isSelected ? 10.5f : 9.0f;
    g.setColour (juce::Colour (0x73000000));
    g.fillEllipse (nx - r, ny - r + 1.5f, 2.0f * r, 2.0f * r);
    g.setColour (v.active() ? colour : colour.withAlpha ((juce::uint8) 0x73));
    g.fillEllipse (nx - r, ny - r, 2.0f * r, 2.0f * r);
    if (isSelected)
        g.setColour (oskel::strongText);
    else
        g.setColour (b == scene.hover ? oskel::mainText : colour.darker (0.5f));
    g.drawEllipse (nx - r, ny - r, 2.0f * r, 2.0f * r, isSelected ? 2.0f : 1.2f);

    g.setColour (oskel::darkest);
    g.setFont (oskel::font (11.5f, 1));
    g.drawText (juce::String (b + 1), juce::Rectangle<float> (nx - r, ny - r, 2.0f * r, 2.0f * r),
                juce::Justification::centred, false);
}
} // namespace

//==============================================================================
void EqCurves::evaluate (std::vector<float>& out, Designed& designed, const ShownBand& v, float gainDb, double rate)
{
    const auto& s = v.settings;
    // update() stands first so that it runs on every call, even when the size test alone would
    // force the work. The key lists what the curve depends on; a setting that shapes the response
    // but is left out of it would leave an old curve on screen.
    if (! designed.update ({ s.type, s.slope, s.freq, s.q, gainDb, rate }) && out.size() == curves.freq.size())
        return;

    const auto cascade = eq::design (s, gainDb, rate);
    // Above the Nyquist frequency the response folds back; the curve runs flat there instead.
    const double top = 0.4999 * rate;
    // At 48 kHz the limit is 23995.2 Hz, so the columns between there and 30 kHz repeat its level.
    out.resize (curves.freq.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) cascade.responseDb (std::min (curves.freq[i], top), rate);
    ++evaluations;
}

const EqCurves::Set& EqCurves::update (const EqAxes& axes, const std::array<ShownBand, kEqBands>& bands,
                                       const std::array<float, kEqBands>& dynamicDb, double rate)
{
    const auto plot = axes.plot();
    const float W = plot.getWidth();
    // One column for about two pixels: 558 px give 279. The minimum of 2 keeps n - 1 in the
    // division below from being zero.
    const int n = juce::jmax ((int) std::floor (W / 2.0f), 2);

    // Height and level scale do not matter here, since the curves are held in dB. Width is
    // compared as well as the count: going from 558 to 559 px keeps 279 columns but moves their
    // frequencies.
    if (W != curveWidth || (int) curves.x.size() != n)
    {
        curveWidth = W;
        curves.x.resize ((size_t) n);
        curves.freq.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            curves.x[(size_t) i] = plot.getX() + (float) i * W / (float) (n - 1);
            // Without a width no column stands for a frequency; the curves are not drawn then.
            curves.freq[(size_t) i] = W > 0.0f ? axes.frequencyAt (curves.x[(size_t) i]) : 10.0;
        }
        // The columns now stand for other frequencies, so curves of an unchanged band are out of
        // date too; without this, evaluate() would keep them whenever the count stayed the same.
        for (auto* designed : { &liveDesigned, &staticDesigned })
            for (auto& d : *designed)
                d.forget();
    }

    curves.liveSum.assign ((size_t) n, 0.0f);
    curves.staticSum.assign ((size_t) n, 0.0f);
    curves.someDynamic = false;
    curves.someInUse = false;

    for (size_t b = 0; b < (size_t) kEqBands; ++b)
    {
        const auto& v = bands[b];
        curves.inUse[b] = v.used;
        curves.active[b] = v.active();
        if (! v.used)
            continue;
        curves.someInUse = true;

        const float dyn = v.hasGain() ? dynamicDb[b] : 0.0f;
        // Computed even for a band switched off, because its own curve is still drawn; the test
        // below keeps it out of the sums.
        evaluate (curves.live[b], liveDesigned[b], v, v.settings.gain + dyn, rate);
        if (! v.active())
            continue;

        // This tolerance decides only whether the dashed static sum is drawn. The exact test for
        // zero below decides whether the live and the still curve are the same filter.
        if (std::abs (dyn) > 0.05f)
            curves.someDynamic = true;
        if (dyn == 0.0f)
        {
            // The same filter: no second evaluation.
            if (staticDesigned[b].differs (liveDesigned[b].shown()) || curves.still[b].size() != (size_t) n)
            {
                // Curve and key are copied as a pair. When a band with 3 dB gain later gets an
                // offset of -2 dB, the live curve is designed at 1 dB, while the still one,
                // already valid at 3 dB, needs no new design.
                curves.still[b] = curves.live[b];
                staticDesigned[b] = liveDesigned[b];
            }
        }
        else
        {
            evaluate (curves.still[b], staticDesigned[b], v, v.settings.gain, rate);
        }

        const auto& live = curves.live[b];
        const auto& still = curves.still[b];
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // Filters in series multiply their gains, so their levels in dB add.
            curves.liveSum[i] += live[i];
            curves.staticSum[i] += still[i];
        }
    }
    return curves;
}

//==============================================================================
namespace eqcurves
{
juce::Point<float> nodePosition (const EqAxes& axes, const ShownBand& v)
{
    const float H = axes.freq.height;
    const float x = axes.xOf ((double) v.settings.freq);
    float y = axes.yOf (v.hasGain() ? v.settings.gain : 0.0f);
    // Keeps the node off the plot's upper and lower edges when its gain nears or exceeds the
    // scale, so there the position may show less than the gain. Bands without gain sit on the 0 dB
    // line.
    y = y < 10.0f ? 10.0f : juce::jmin (y, H - 8.0f);
    return { x, y };
}

juce::String bubbleText (int index, const ShownBand& v)
{
    const auto& s = v.settings;
    const auto dot = utf8 (" \u00b7 ");
    auto text = "Band " + juce::String (index + 1) + dot + layout::typeName (s.type) + dot + EqDisplay::describeFrequency (s.freq);
    // The small threshold keeps the plus away from values that print as zero: 0.03 dB reads 0.0
    // without a sign.
    if (v.hasGain())
        text << dot << (s.gain > 0.04f ? "+" : "") << eqNumber ((double) s.gain, 1) << " dB";
    if (s.type == eq::lowCut || s.type == eq::highCut)
        text << dot << eq::kSlopes[s.slope] << " dB/Okt";
    else
        text << dot << "Q " << eqNumber ((double) s.q, 2);
    if (v.hasGain() && std::abs (s.range) > 0.05f)
        text << dot << "Dynamik " << (s.range > 0.0f ? "+" : "") << eqNumber ((double) s.range, 1) << " dB ab "
             << eqNumber ((double) s.thresh, 1) << " dB";
    if (! v.active())
        text << " (aus)";
    return text;
}

juce::Rectangle<float> bubbleBounds (const EqAxes& axes, int index, const ShownBand& band, juce::Rectangle<int> coveredArea)
{
    const auto plot = axes.plot();
    const float px = plot.getX(), py = plot.getY(), W = plot.getWidth(), H = plot.getHeight();
    // Measured with the font that paintLayer() draws the text in, plus 10 px on either side; the
    // two fonts have to stay the same.
    const float bw = oskel::font (12.0f, 1).getStringWidthFloat (bubbleText (index, band)) + 20.0f;
    const auto node = nodePosition (axes, band);
    auto at = [&] (float top)
    {
        const float left = limit (node.x - bw * 0.5f, px + 4.0f, px + 4.0f + juce::jmax (W - 8.0f - bw, 0.0f));
        // The lowest top allowed is py + H - 26, which leaves a bubble 22 px high ending 4 px
        // above the plot's bottom edge.
        return juce::Rectangle<float> (left, limit (top, py + 4.0f, py + 4.0f + juce::jmax (H - 30.0f, 0.0f)),
                                       juce::jmin (bw, juce::jmax (W - 8.0f, 0.0f)), juce::jmin (22.0f, juce::jmax (H - 8.0f, 0.0f)));
    };
    // Above the node the bubble ends 15 px over its centre, clear of the selected disc's radius of
    // 10.5 px. It moves below when its top would lie above py + 2, which with py = 1 means a node
    // higher than y = 40.
    auto bubble = at (node.y - 37.0f < py + 2.0f ? node.y + 16.0f : node.y - 37.0f);
    // Under a control lying over the plot it could not be read: it goes below its node there,
    // and below the control when the node lies beside it.
    const auto covered = coveredArea.toFloat();
    if (bubble.intersects (covered))
        bubble = at (node.y + 16.0f);
    if (bubble.intersects (covered))
        bubble = at (covered.getBottom() + 4.0f);
    return bubble;
}

void paintNodes (juce::Graphics& g, const EqScene& scene)
{
    const auto axes = scene.axes();
    if (! axes.hasPlot())
        return;
    for (int b = 0; b < kEqBands; ++b)
        if (b != scene.selected && scene.bands[(size_t) b].used)
            paintNode (g, scene, axes, b);
    if (scene.selected >= 0 && scene.selected < kEqBands && scene.bands[(size_t) scene.selected].used)
        paintNode (g, scene, axes, scene.selected);
}

void paintLayer (juce::Graphics& g, const EqScene& scene, EqCurves& curves)
{
    const float w = (float) scene.width, h = (float) scene.height;
    const auto axes = scene.axes();
    const auto plot = axes.plot();
    const float px = plot.getX(), py = plot.getY(), W = plot.getWidth(), H = plot.getHeight();

    g.saveState();
    {
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
        g.reduceClipRegion (clip);
    }

    const auto& c = curves.update (axes, scene.bands, scene.dynamicDb, scene.rate);
    const size_t n = c.x.size();
    const float y0 = axes.yOf (0.0f);

    // Band curves.
    for (int b = 0; b < kEqBands; ++b)
    {
        if (! c.inUse[(size_t) b])
            continue;
        const auto& live = c.live[(size_t) b];
        juce::Path path;
        path.preallocateSpace ((int) n * 3 + 12);
        // Starting and ending on the 0 dB line makes the fill lie between curve and line, above it
        // for boosts and below it for cuts.
        path.startNewSubPath (px, y0);
        for (size_t i = 0; i < n; ++i)
            path.lineTo (c.x[i], axes.clampCurve (axes.yOf (live[i])));
        path.lineTo (px + W, y0);
        path.closeSubPath();

        const bool isSelected = b == scene.selected;
        const auto colour = c.active[(size_t) b] ? EqDisplay::bandColour (b) : oskel::cardText;
        g.setColour (colour.withAlpha ((juce::uint8) (isSelected ? 0x38 : 0x17)));
        g.fillPath (path);
        g.setColour (colour.withAlpha ((juce::uint8) (isSelected ? 0xe6 : 0x59)));
        g.strokePath (path, juce::PathStrokeType (isSelected ? 1.5f : 1.0f, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }

    // Sums.
    auto sumPath = [&] (const std::vector<float>& sum)
    {
        juce::Path path;
        path.preallocateSpace ((int) n * 3 + 3);
        for (size_t i = 0; i < n; ++i)
        {
            const juce::Point<float> p (c.x[i], axes.clampCurve (axes.yOf (sum[i])));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    };
    // Without a noticeable offset the static sum would lie on the live one, so it is left out.
    if (c.someDynamic)
    {
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        // createDashedStroke() yields the outline of the dashes, which is why the result is filled
        // and not stroked.
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, sumPath (c.staticSum), dashes, 2);
        g.setColour (oskel::strongText.withAlpha ((juce::uint8) 0x59));
        g.fillPath (dashed);
    }
    {
        const auto live = sumPath (c.liveSum);
        g.setColour (oskel::amber.withAlpha ((juce::uint8) 0x40));
        g.strokePath (live, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setGradientFill (juce::ColourGradient (oskel::amber, px, 0.0f, oskel::orange, px + W, 0.0f, false));
        g.strokePath (live, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Nodes, the selected one on top.
    paintNodes (g, scene);

    // Info bubble of the dragged band, else of the hovered one.
    const int shown = (scene.dragBand >= 0 && scene.dragBand < kEqBands) ? scene.dragBand : scene.hover;
    // shown may be -1 or name a band no longer in use; both leave the bubble out.
    if (shown >= 0 && shown < kEqBands && c.inUse[(size_t) shown])
    {
        const auto& band = scene.bands[(size_t) shown];
        const auto bubble = bubbleBounds (axes, shown, band, scene.covered);
        g.setColour (oskel::darkest.withAlpha ((juce::uint8) 0xe6));
        g.fillRoundedRectangle (bubble, 11.0f);
        g.setColour (EqDisplay::bandColour (shown).withAlpha ((juce::uint8) 0xe6));
        g.drawRoundedRectangle (bubble.getX() + 0.5f, bubble.getY() + 0.5f, juce::jmax (bubble.getWidth() - 1.0f, 0.0f),
                                juce::jmax (bubble.getHeight() - 1.0f, 0.0f), 11.0f, 1.0f);
        g.setColour (oskel::strongText);
        g.setFont (oskel::font (12.0f, 1));
        g.drawText (bubbleText (shown, band), bubble, juce::Justification::centred, true);
    }

    // With no band yet, how to make one.
    if (! c.someInUse)
    {
        g.setColour (oskel::mainText.withAlpha ((juce::uint8) 0xd9));
        g.setFont (oskel::font (15.0f, 1));
        g.drawText (utf8 ("Doppelklick in die Kurve setzt ein Band"),
                    juce::Rectangle<float> (px, py, W, juce::jmax (0.0f, 0.42f * H)), juce::Justification::centredBottom, true);
        g.setColour (oskel::cardText);
        g.setFont (oskel::font (12.0f, 0));
        g.drawText (utf8 ("Ziehen: Frequenz und Gain \u00b7 Mausrad: Q \u00b7 \u2325 ziehen: Dynamik \u00b7 "
                          "Rechtsklick: Typ und Kanal \u00b7 Doppelklick auf Band: l\u00f6schen"),
                    juce::Rectangle<float> (px, py + 0.44f * H, W, 20.0f), juce::Justification::centred, true);
    }

    // The frame comes after the curves so that they do not cover it, and before restoreState() so
    // that the rounded clip still applies to it.
    g.setColour (oskel::darkLine);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.0f);
    g.restoreState();
}
} // namespace eqcurves
} // namespace ui
