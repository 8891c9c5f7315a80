#include "ui/EqDisplay.h"

#include "engine/Layout.h"
#include "engine/VelkProcessor.h"
#include "ui/Analyzer.h"
#include "ui/Drawing.h"
#include "ui/Finite.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
constexpr double kLnRange = 8.006367567650246; // ln (30000 / 10)
constexpr float kScaleInset = 14.0f;           // +-S dB lie this far inside the plot edges

using ui::utf8;

/** v below lo becomes lo, otherwise it is at most hi; a NaN stays NaN. */
float limit (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
double limit (double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

/** A float parameter's value, or its default where a host or a fault left it not finite. */
float finiteValue (const juce::AudioParameterFloat& p)
{
    const juce::RangedAudioParameter& ranged = p;
    return ui::finiteOr (p.get(), ranged.convertFrom0to1 (ranged.getDefaultValue()));
}

/** A number with fixed decimals; a reading of zero carries no minus sign. */
juce::String fixed (double v, int decimals)
{
    auto text = juce::String (v, decimals);
    if (text.startsWithChar ('-') && ! text.containsAnyOf ("123456789"))
        return text.substring (1);
    return text;
}

} // namespace

//==============================================================================
EqDisplay::EqDisplay (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : processor (&processorToUse), analyzerData (&analyzerDataToUse)
{
    addAndMakeVisible (face);
    startTimerHz (30);
}

EqDisplay::~EqDisplay()
{
    // Closed with the page or the editor in the middle of a drag: the host must not be left
    // holding the parameters in touch.
    endDrag();
}

juce::RectangleList<int> EqDisplay::areaToRepaint()
{
    // A spectrum moves on most ticks, but in each column only between where it was and where it
    // is; the rest changes only when what it is drawn from does. What would look like the last
    // frame is not painted again.
    updateOutlines();
    juce::RectangleList<int> area;
    area.swapWith (owedArea);
    takeOutlinesAsShown (area);
    if (curvesLayerKey() != paintedKey)
        area = getLocalBounds();
    return area;
}

void EqDisplay::takeOutlinesAsShown (juce::RectangleList<int>& area)
{
    const auto map = spectrumMap();
    ui::addSpectrumChanges (map, shownInput, inputOutline, spectrumStripe, area);
    ui::addSpectrumChanges (map, shownOutput, outputOutline, spectrumStripe, area);
    shownInput = inputOutline;
    shownOutput = outputOutline;
}

void EqDisplay::timerCallback()
{
    for (const auto& area : areaToRepaint())
        repaint (area);
}

void EqDisplay::updateOutlines()
{
    // The timer and every part a frame is painted in ask for them; the spectra change once a tick.
    const auto map = spectrumMap();
    const auto& data = *analyzerData;
    if (data.inputSpectrum == outlinedInput && data.outputSpectrum == outlinedOutput && map.x == outlinedMap.x
        && map.y == outlinedMap.y && map.width == outlinedMap.width && map.height == outlinedMap.height)
        return;
    ui::spectrumOutline (map, data, false, inputOutline);
    ui::spectrumOutline (map, data, true, outputOutline);
    outlinedInput = data.inputSpectrum;
    outlinedOutput = data.outputSpectrum;
    outlinedMap = map;
}

ui::FreqMap EqDisplay::spectrumMap() const
{
    const auto plot = plotArea();
    return { plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight(), 10.0, 30000.0 };
}

//==============================================================================
juce::Colour EqDisplay::bandColour (int band)
{
    return oskel::bandColours[band & 7];
}

juce::String EqDisplay::describeFrequency (float hz)
{
    if (hz >= 10000.0f)
        return juce::String ((double) hz / 1000.0, 1) + " kHz";
    if (hz >= 1000.0f)
        return juce::String ((double) hz / 1000.0, 2) + " kHz";
    return juce::String ((int) std::nearbyint ((double) hz)) + " Hz";
}

float EqDisplay::scaleDb() const
{
    static const float scales[] = { 6.0f, 12.0f, 24.0f, 30.0f };
    // The choice the scale's buttons show, also for a value that is not finite.
    return scales[juce::jlimit (0, 3, processor->params().eqScale->getIndex())];
}

juce::Rectangle<float> EqDisplay::plotArea() const
{
    const int w = juce::jmax (getWidth() - 2, 0) - 40;
    const int h = juce::jmax (getHeight() - 2, 0) - 20;
    return { 1.0f, 1.0f, (float) juce::jmax (w, 0), (float) juce::jmax (h, 0) };
}

bool EqDisplay::hasPlotArea() const
{
    const auto plot = plotArea();
    return plot.getWidth() > 0.0f && plot.getHeight() > 0.0f;
}

float EqDisplay::xForFrequency (double hz) const
{
    return 1.0f + plotArea().getWidth() * (float) (std::log (hz / 10.0) / kLnRange);
}

double EqDisplay::frequencyAtX (float x) const
{
    return 10.0 * std::exp ((double) (x - 1.0f) / (double) plotArea().getWidth() * kLnRange);
}

float EqDisplay::yForLevel (float db) const
{
    const float half = plotArea().getHeight() * 0.5f;
    return (1.0f + half) - (db / scaleDb()) * (half - kScaleInset);
}

float EqDisplay::levelAtY (float y) const
{
    const float half = plotArea().getHeight() * 0.5f;
    const float extent = half - kScaleInset;
    if (extent == 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    return scaleDb() * (1.0f + half - y) / extent;
}

//==============================================================================
EqDisplay::BandValues EqDisplay::band (int index) const
{
    const auto& p = processor->params().bands[index & 7];
    BandValues v;
    static_cast<eq::BandSettings&> (v) = p.settings();
    // A host or a fault can leave a value that is not finite: the band is drawn, described and
    // moved from the parameter's default instead.
    v.freq = finiteValue (*p.freq);
    v.gain = finiteValue (*p.gain);
    v.q = finiteValue (*p.q);
    v.range = finiteValue (*p.range);
    v.thresh = finiteValue (*p.thresh);
    v.attack = finiteValue (*p.attack);
    v.release = finiteValue (*p.release);
    v.used = p.used->get();
    v.on = p.on->get();
    return v;
}

float EqDisplay::dynamicOffset (int index) const
{
    // Not finite only by a fault: then the band is drawn at rest.
    return ui::finiteOr (processor->meters.eqBandDynDb[index & 7].load(), 0.0f);
}

double EqDisplay::sampleRate() const
{
    const double sr = processor->getSampleRate();
    return sr > 0.0 ? sr : 48000.0;
}

juce::Point<float> EqDisplay::nodePosition (int index) const
{
    const auto v = band (index);
    const float H = plotArea().getHeight();
    const float x = xForFrequency ((double) v.freq);
    float y = yForLevel (v.hasGain() ? v.gain : 0.0f);
    y = y < 10.0f ? 10.0f : juce::jmin (y, H - 8.0f);
    return { x, y };
}

int EqDisplay::bandAt (juce::Point<float> p) const
{
    float best = 14.0f;
    int result = -1;
    for (int b = 7; b >= 0; --b)
    {
        if (! band (b).used)
            continue;
        const float d = p.getDistanceFrom (nodePosition (b));
        if (d < best || (b == selected && d <= best))
        {
            result = b;
            best = d;
        }
    }
    return result;
}

juce::String EqDisplay::bubbleText (int index) const
{
    const auto v = band (index);
    const auto dot = utf8 (" \u00b7 ");
    auto text = "Band " + juce::String (index + 1) + dot + layout::typeName (v.type) + dot + describeFrequency (v.freq);
    if (v.hasGain())
        text << dot << (v.gain > 0.04f ? "+" : "") << fixed ((double) v.gain, 1) << " dB";
    if (v.type == eq::lowCut || v.type == eq::highCut)
        text << dot << eq::kSlopes[v.slope] << " dB/Okt";
    else
        text << dot << "Q " << fixed ((double) v.q, 2);
    if (v.hasGain() && std::abs (v.range) > 0.05f)
        text << dot << "Dynamik " << (v.range > 0.0f ? "+" : "") << fixed ((double) v.range, 1) << " dB ab "
             << fixed ((double) v.thresh, 1) << " dB";
    if (! v.active())
        text << " (aus)";
    return text;
}

//==============================================================================
void EqDisplay::evaluate (std::vector<float>& out, DesignKey& key, const BandValues& v, float gainDb, double rate)
{
    const DesignKey wanted { v.type, v.slope, v.freq, gainDb, v.q, rate };
    if (wanted == key && out.size() == curves.freq.size())
        return;

    key = wanted;
    const auto cascade = eq::design (v, gainDb, rate);
    // Above the Nyquist frequency the response folds back; the curve runs flat there instead.
    const double top = 0.4999 * rate;
    out.resize (curves.freq.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) cascade.responseDb (std::min (curves.freq[i], top), rate);
    ++evaluations;
}

const EqDisplay::Curves& EqDisplay::updateCurves()
{
    const auto plot = plotArea();
    const float W = plot.getWidth();
    const int n = juce::jmax ((int) std::floor (W / 2.0f), 2);

    if (W != curveWidth || (int) curves.x.size() != n)
    {
        curveWidth = W;
        curves.x.resize ((size_t) n);
        curves.freq.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            curves.x[(size_t) i] = plot.getX() + (float) i * W / (float) (n - 1);
            // Without a width no column stands for a frequency; the curves are not drawn then.
            curves.freq[(size_t) i] = W > 0.0f ? frequencyAtX (curves.x[(size_t) i]) : 10.0;
        }
        liveKeys.fill ({});
        staticKeys.fill ({});
    }

    const double rate = sampleRate();
    curves.liveSum.assign ((size_t) n, 0.0f);
    curves.staticSum.assign ((size_t) n, 0.0f);
    curves.someDynamic = false;
    curves.someInUse = false;

    for (int b = 0; b < 8; ++b)
    {
        const auto v = band (b);
        curves.inUse[(size_t) b] = v.used;
        curves.active[(size_t) b] = v.active();
        if (! v.used)
            continue;
        curves.someInUse = true;

        const float dyn = v.hasGain() ? dynamicOffset (b) : 0.0f;
        evaluate (curves.live[(size_t) b], liveKeys[(size_t) b], v, v.gain + dyn, rate);
        if (! v.active())
            continue;

        if (std::abs (dyn) > 0.05f)
            curves.someDynamic = true;
        if (dyn == 0.0f)
        {
            // The same filter: no second evaluation.
            if (staticKeys[(size_t) b] != liveKeys[(size_t) b] || curves.still[(size_t) b].size() != (size_t) n)
            {
                curves.still[(size_t) b] = curves.live[(size_t) b];
                staticKeys[(size_t) b] = liveKeys[(size_t) b];
            }
        }
        else
        {
            evaluate (curves.still[(size_t) b], staticKeys[(size_t) b], v, v.gain, rate);
        }

        const auto& live = curves.live[(size_t) b];
        const auto& still = curves.still[(size_t) b];
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            curves.liveSum[i] += live[i];
            curves.staticSum[i] += still[i];
        }
    }
    return curves;
}

//==============================================================================
void EqDisplay::paintStaticLayer (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    ui::displayBackground (g, { 0.0f, 0.0f, w, h });

    const auto plot = plotArea();
    const float px = plot.getX(), py = plot.getY(), W = plot.getWidth(), H = plot.getHeight();
    const float S = scaleDb();

    g.saveState();
    {
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
        g.reduceClipRegion (clip);
    }

    g.setFont (oskel::font (10.5f, 0));
    ui::drawFreqGrid (g, { px, py, W, H, 10.0, 30000.0 });

    const float step = S <= 6.0f ? 2.0f : (S <= 12.0f ? 3.0f : 6.0f);
    for (float level = -S; level <= S + 0.01f; level += step)
    {
        const bool zero = std::abs (level) < 0.01f;
        const float y = yForLevel (level);
        g.setColour (zero ? oskel::cardLine2 : oskel::darkLine.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (juce::Rectangle<float> (px, y, W, zero ? 1.2f : 1.0f));
        g.setColour (zero ? oskel::headingText : oskel::cardText.withAlpha ((juce::uint8) 0xbf));
        g.drawText ((level > 0.0f && ! zero ? "+" : "") + juce::String ((int) level),
                    juce::Rectangle<float> (px + W + 2.0f, y - 7.0f, 34.0f, 14.0f), juce::Justification::centredLeft, true);
    }
    g.restoreState();
}

void EqDisplay::resized()
{
    staticLayer.reset();
    curvesLayer.reset();
    // Inside the rounded corners and the border every pixel of the display is opaque.
    const bool room = hasPlotArea() && getWidth() > 2 && getHeight() > 24;
    face.setBounds (room ? juce::Rectangle<int> (1, 12, getWidth() - 2, getHeight() - 24) : juce::Rectangle<int>());
}

void EqDisplay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (! hasPlotArea())
    {
        ui::displayBackground (g, { 0.0f, 0.0f, w, h });
        return;
    }

    // The face paints itself as a child; here what lies around it, each part on its own, since
    // a frame is composed for the bounds of what it is asked to paint.
    const auto inner = face.getBounds();
    const auto all = getLocalBounds();
    for (const auto& part : { inner, all.withBottom (inner.getY()), all.withTop (inner.getBottom()),
                              all.withTop (inner.getY()).withBottom (inner.getBottom()).withRight (inner.getX()),
                              all.withTop (inner.getY()).withBottom (inner.getBottom()).withLeft (inner.getRight()) })
    {
        if (part.isEmpty() || ! g.clipRegionIntersects (part))
            continue;
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (part);
        paintFrame (g);
    }
}

EqDisplay::Face::Face (EqDisplay& displayToPaint) : display (displayToPaint)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void EqDisplay::Face::paint (juce::Graphics& g)
{
    g.setOrigin (-getPosition());
    display.paintFrame (g);
}

void EqDisplay::paintFrame (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto map = spectrumMap();

    // Background and grids change only with the size, the level scale and the pixel scale
    // (which the kept picture follows itself); drawn anew they would cost as much as the rest.
    if (const float S = scaleDb(); S != layerScaleDb)
    {
        staticLayer.reset();
        layerScaleDb = S;
    }

    // Each frame is the kept background, the spectra blended into its pixels and the curves laid
    // over them. The curves, nodes and texts are drawn again only when something they show
    // changed: as paths they would cost more than the rest of the frame, every frame.
    updateOutlines();
    // Spectra newer than the window was asked to show are painted here alone; the rest of the
    // window follows on the next tick.
    if (inputOutline != shownInput || outputOutline != shownOutput)
        takeOutlinesAsShown (owedArea);

    // A repaint of what moved is many narrow pieces: the frame is composed in those alone.
    const auto areas = ui::clipAreas (g, getLocalBounds(), spectrumStripe);
    const auto key = curvesLayerKey();
    staticLayer.drawComposed (g, w, h, false, [this] (juce::Graphics& layer) { paintStaticLayer (layer); },
                              [&] (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale)
                              {
                                  ui::blendSpectrum (pixels, part, scale, map, inputOutline, oskel::cardText.withAlpha ((juce::uint8) 0x30),
                                                     oskel::cardText.withAlpha ((juce::uint8) 0x40));
                                  ui::blendSpectrum (pixels, part, scale, map, outputOutline, oskel::softBlue.withAlpha ((juce::uint8) 0x52),
                                                     oskel::headingText.withAlpha ((juce::uint8) 0x8c));
                                  const int pw = juce::roundToInt (w * scale.x), ph = juce::roundToInt (h * scale.y);
                                  if (! curvesLayer.fits (pw, ph) || key != paintedKey)
                                  {
                                      curvesLayer.paint (pw, ph, scale, [this] (juce::Graphics& layer) { paintCurvesLayer (layer); });
                                      paintedKey = key;
                                  }
                                  curvesLayer.blendInto (pixels, part);
                              },
                              &areas);
}

EqDisplay::LayerKey EqDisplay::curvesLayerKey() const
{
    LayerKey key;
    auto* out = key.values.data();
    for (int b = 0; b < 8; ++b)
    {
        const auto v = band (b);
        for (float value : { v.used ? 1.0f : 0.0f, v.on ? 1.0f : 0.0f, (float) v.type, v.freq, v.gain, v.q, (float) v.slope,
                             v.range, v.thresh, v.attack, v.release, (float) v.place, dynamicOffset (b) })
            *out++ = value;
    }
    for (float value : { (float) selected, (float) hover, (float) dragBand, scaleDb(), (float) sampleRate(), (float) getWidth(),
                         (float) getHeight() })
        *out++ = value;
    jassert (out == key.values.data() + key.values.size());
    return key;
}

void EqDisplay::paintCurvesLayer (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto plot = plotArea();
    const float px = plot.getX(), py = plot.getY(), W = plot.getWidth(), H = plot.getHeight();

    g.saveState();
    {
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
        g.reduceClipRegion (clip);
    }

    const auto& c = updateCurves();
    const size_t n = c.x.size();
    const float y0 = yForLevel (0.0f);
    auto clampY = [py, H] (float y) { return y < py - 4.0f ? py - 4.0f : juce::jmin (y, py + H + 4.0f); };

    // Band curves.
    for (int b = 0; b < 8; ++b)
    {
        if (! c.inUse[(size_t) b])
            continue;
        const auto& live = c.live[(size_t) b];
        juce::Path path;
        path.preallocateSpace ((int) n * 3 + 12);
        path.startNewSubPath (px, y0);
        for (size_t i = 0; i < n; ++i)
            path.lineTo (c.x[i], clampY (yForLevel (live[i])));
        path.lineTo (px + W, y0);
        path.closeSubPath();

        const bool isSelected = b == selected;
        const auto colour = c.active[(size_t) b] ? bandColour (b) : oskel::cardText;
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
            const juce::Point<float> p (c.x[i], clampY (yForLevel (sum[i])));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        return path;
    };
    if (c.someDynamic)
    {
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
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
    paintNodes (g);

    // Info bubble of the dragged band, else of the hovered one.
    const int shown = (dragBand >= 0 && dragBand < 8) ? dragBand : hover;
    if (shown >= 0 && shown < 8 && c.inUse[(size_t) shown])
    {
        const auto bubble = bubbleBounds (shown);
        g.setColour (oskel::darkest.withAlpha ((juce::uint8) 0xe6));
        g.fillRoundedRectangle (bubble, 11.0f);
        g.setColour (bandColour (shown).withAlpha ((juce::uint8) 0xe6));
        g.drawRoundedRectangle (bubble.getX() + 0.5f, bubble.getY() + 0.5f, juce::jmax (bubble.getWidth() - 1.0f, 0.0f),
                                juce::jmax (bubble.getHeight() - 1.0f, 0.0f), 11.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (oskel::font (12.0f, 1));
        g.drawText (bubbleText (shown), bubble, juce::Justification::centred, true);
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

    g.setColour (oskel::darkLine);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.0f);
    g.restoreState();
}

void EqDisplay::paintNodes (juce::Graphics& g) const
{
    if (! hasPlotArea())
        return;
    for (int b = 0; b < 8; ++b)
        if (b != selected && band (b).used)
            paintNode (g, b);
    if (selected >= 0 && selected < 8 && band (selected).used)
        paintNode (g, selected);
}

void EqDisplay::paintNode (juce::Graphics& g, int b) const
{
    const auto plot = plotArea();
    const float py = plot.getY(), H = plot.getHeight();
    const auto v = band (b);
    const auto node = nodePosition (b);
    const float nx = node.x, ny = node.y;
    const auto colour = v.active() ? bandColour (b) : oskel::cardText;

    if (v.hasGain() && std::abs (v.range) > 0.05f)
    {
        auto inPlot = [py, H] (float y) { return y < py ? py : juce::jmin (y, py + H); };
        const float yr = inPlot (yForLevel (v.gain + v.range));
        const float yl = inPlot (yForLevel (v.gain + dynamicOffset (b)));
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (nx - 3.0f, juce::jmin (yr, ny), 6.0f, std::abs (yr - ny), 3.0f);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (nx - 7.0f, yr - 1.0f, 14.0f, 2.0f));
        g.drawEllipse (nx - 6.0f, yl - 6.0f, 12.0f, 12.0f, 2.0f);
    }

    const bool isSelected = b == selected;
    const float r = isSelected ? 10.5f : 9.0f;
    g.setColour (juce::Colour (0x73000000));
    g.fillEllipse (nx - r, ny - r + 1.5f, 2.0f * r, 2.0f * r);
    g.setColour (v.active() ? colour : colour.withAlpha ((juce::uint8) 0x73));
    g.fillEllipse (nx - r, ny - r, 2.0f * r, 2.0f * r);
    if (isSelected)
        g.setColour (juce::Colours::white);
    else
        g.setColour (b == hover ? oskel::mainText : colour.darker (0.5f));
    g.drawEllipse (nx - r, ny - r, 2.0f * r, 2.0f * r, isSelected ? 2.0f : 1.2f);

    g.setColour (oskel::darkest);
    g.setFont (oskel::font (11.5f, 1));
    g.drawText (juce::String (b + 1), juce::Rectangle<float> (nx - r, ny - r, 2.0f * r, 2.0f * r),
                juce::Justification::centred, false);
}

juce::Rectangle<float> EqDisplay::bubbleBounds (int index) const
{
    const auto plot = plotArea();
    const float px = plot.getX(), py = plot.getY(), W = plot.getWidth(), H = plot.getHeight();
    const float bw = oskel::font (12.0f, 1).getStringWidthFloat (bubbleText (index)) + 20.0f;
    const auto node = nodePosition (index);
    auto at = [&] (float top)
    {
        const float left = limit (node.x - bw * 0.5f, px + 4.0f, px + 4.0f + juce::jmax (W - 8.0f - bw, 0.0f));
        return juce::Rectangle<float> (left, limit (top, py + 4.0f, py + 4.0f + juce::jmax (H - 30.0f, 0.0f)),
                                       juce::jmin (bw, juce::jmax (W - 8.0f, 0.0f)), juce::jmin (22.0f, juce::jmax (H - 8.0f, 0.0f)));
    };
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

void EqDisplay::setCoveredArea (juce::Rectangle<int> area)
{
    if (area == coveredArea)
        return;
    coveredArea = area;
    curvesLayer.reset();
    repaint();
}

//==============================================================================
juce::RangedAudioParameter* EqDisplay::bandParameter (int index, const char* suffix) const
{
    return processor->parameters.getParameter (pid::bandId (index, suffix));
}

void EqDisplay::writeBand (int index, const char* suffix, float value)
{
    // Mouse positions and window sizes are outside input: a degenerate one must not reach a band.
    if (! std::isfinite (value))
        return;
    processor->setParam (pid::bandId (index, suffix), value);
}

void EqDisplay::setInGesture (juce::RangedAudioParameter* p, float value)
{
    if (p != nullptr && std::isfinite (value))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void EqDisplay::endDrag()
{
    for (auto*& p : dragParams)
    {
        if (p != nullptr)
            p->endChangeGesture();
        p = nullptr;
    }
    dragBand = -1;
}

juce::RangedAudioParameter* EqDisplay::heldByDrag (int index, const char* suffix) const
{
    if (index != dragBand)
        return nullptr;
    auto* p = bandParameter (index, suffix);
    return p != nullptr && (p == dragParams[0] || p == dragParams[1]) ? p : nullptr;
}

void EqDisplay::select (int index)
{
    if (index == selected)
        return;
    selected = index;
    if (onSelect)
        onSelect (index);
    repaint();
}

//==============================================================================
void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    if (! hasPlotArea())
    {
        setTooltip ({});
        return;
    }

    const int b = bandAt (e.position);
    if (b != hover)
    {
        hover = b;
        repaint();
    }

    const auto plot = plotArea();
    if (b >= 0)
        setTooltip (utf8 ("Ziehen: Frequenz/Gain \u00b7 \u2325 ziehen: Dynamik \u00b7 Mausrad: Q \u00b7 Doppelklick: l\u00f6schen"));
    else if (e.position.x >= plot.getX() && e.position.y >= plot.getY() && e.position.x < plot.getRight()
             && e.position.y < plot.getBottom())
    {
        const float level = levelAtY (e.position.y);
        setTooltip (describeFrequency ((float) frequencyAtX (e.position.x)) + utf8 (" \u00b7 ")
                    + (std::isfinite (level) ? fixed ((double) level, 1) + " dB" + utf8 (" \u00b7 ") : juce::String())
                    + "Doppelklick: Band setzen");
    }
    else
        setTooltip ({});
}

void EqDisplay::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A press while a drag is still open (a second button) must not leave its gestures behind.
    endDrag();
    if (! hasPlotArea())
        return;

    const int b = bandAt (e.position);
    if (b < 0)
        return;

    select (b);
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        showBandMenu (b);
        return;
    }

    const auto v = band (b);
    dragBand = b;
    dragDynamics = e.mods.isAltDown();
    downPos = e.position;
    startFreq = v.freq;
    startGain = v.gain;
    startRange = v.range;

    if (dragDynamics)
        dragParams[0] = bandParameter (b, pid::band::range);
    else
    {
        dragParams[0] = bandParameter (b, pid::band::freq);
        dragParams[1] = bandParameter (b, pid::band::gain);
    }
    for (auto* p : dragParams)
        if (p != nullptr)
            p->beginChangeGesture();
}

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0 || ! hasPlotArea())
        return;

    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const float dy = (e.position.y - downPos.y) * k;
    const auto v = band (dragBand);
    const float extent = plotArea().getHeight() * 0.5f - kScaleInset;
    const float S = scaleDb();
    // A scale without extent has no level per pixel.
    const float levelStep = extent != 0.0f ? dy / extent * S : std::numeric_limits<float>::quiet_NaN();

    if (dragDynamics)
    {
        if (v.hasGain())
            setInGesture (dragParams[0], limit (startRange - levelStep, -30.0f, 30.0f));
    }
    else
    {
        const float x = xForFrequency ((double) startFreq) + (e.position.x - downPos.x) * k;
        setInGesture (dragParams[0], (float) limit (frequencyAtX (x), 10.0, 30000.0));
        if (v.hasGain())
            setInGesture (dragParams[1], limit (startGain - levelStep, -30.0f, 30.0f));
    }
    repaint();
}

void EqDisplay::mouseUp (const juce::MouseEvent&)
{
    if (dragBand < 0)
        return;
    endDrag();
    repaint();
}

void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    endDrag();
    if (! hasPlotArea())
        return;

    const int b = bandAt (e.position);
    if (b >= 0)
    {
        writeBand (b, pid::band::used, 0.0f);
        if (b == selected)
        {
            selected = -1;
            if (onSelect)
                onSelect (-1);
            repaint();
        }
        hover = -1;
        repaint();
        return;
    }

    const auto plot = plotArea();
    const auto pos = e.position;
    if (! (pos.x >= plot.getX() && pos.y >= plot.getY() && pos.x < plot.getRight() && pos.y < plot.getBottom()))
        return;

    int target = -1;
    for (int i = 0; i < 8 && target < 0; ++i)
        if (! band (i).used)
            target = i;
    if (target < 0)
        return;

    const float freq = (float) limit (frequencyAtX (pos.x), 10.0, 30000.0);
    const int type = freq < 30.0f ? eq::lowCut : (freq > 15000.0f ? eq::highCut : eq::bell);
    float gain = 0.0f, q = 0.707f;
    if (type == eq::bell)
    {
        q = 1.0f;
        gain = std::round (limit (levelAtY (pos.y), -30.0f, 30.0f) * 10.0f) / 10.0f;
    }
    if (! std::isfinite (freq) || ! std::isfinite (gain))
        return;

    writeBand (target, pid::band::type, (float) type);
    writeBand (target, pid::band::freq, freq);
    writeBand (target, pid::band::gain, gain);
    writeBand (target, pid::band::q, q);
    writeBand (target, pid::band::range, 0.0f);
    writeBand (target, pid::band::on, 1.0f);
    writeBand (target, pid::band::place, 0.0f);
    writeBand (target, pid::band::used, 1.0f);
    select (target);
}

void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! hasPlotArea())
        return;

    int b = bandAt (e.position);
    if (b < 0)
        b = selected;
    if (b < 0 || b > 7 || ! band (b).used)
        return;

    const float d = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const auto v = band (b);
    if (e.mods.isAltDown())
    {
        const float range = limit (v.range + 12.0f * d, -30.0f, 30.0f);
        if (auto* held = heldByDrag (b, pid::band::range))
        {
            // The band's range is being dragged: a gesture of its own would open inside the
            // drag's. The step goes into the drag's gesture, and the drag goes on from it.
            setInGesture (held, range);
            startRange += band (b).range - v.range;
        }
        else
            writeBand (b, pid::band::range, range);
    }
    else
        writeBand (b, pid::band::q, limit (v.q * std::exp (1.5f * d), 0.1f, 30.0f));
    repaint();
}

//==============================================================================
juce::PopupMenu EqDisplay::buildBandMenu (int index) const
{
    const auto v = band (index);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Band " + juce::String (index + 1));

    // Ticked is the value the band runs with: a choice out of its table counts as its nearest end.
    for (int t = 0; t < eq::numTypes; ++t)
        menu.addItem (1 + t, layout::typeName (t), true, v.type == t);

    juce::PopupMenu slopes;
    for (int s = 0; s < eq::kNumSlopes; ++s)
        slopes.addItem (20 + s, juce::String (eq::kSlopes[s]) + " dB/Okt", true, v.slope == s);
    menu.addSubMenu ("Steilheit", slopes, v.type == eq::lowCut || v.type == eq::highCut);

    static const char* const places[] = { "Stereo", "Links", "Rechts", "Mid", "Side" };
    juce::PopupMenu channels;
    for (int p = 0; p < eq::numPlaces; ++p)
        channels.addItem (30 + p, places[p], true, v.place == p);
    menu.addSubMenu ("Kanal", channels, true);

    menu.addSeparator();
    menu.addItem (40, "Aktiv", true, v.on);
    menu.addItem (41, utf8 ("Band l\u00f6schen"), true, false);
    return menu;
}

void EqDisplay::handleMenuResult (int index, int result)
{
    if (result == 0 || index < 0 || index > 7)
        return;

    if (result >= 1 && result <= 7)
        writeBand (index, pid::band::type, (float) (result - 1));
    else if (result >= 20 && result <= 25)
        writeBand (index, pid::band::slope, (float) (result - 20));
    else if (result >= 30 && result <= 34)
        writeBand (index, pid::band::place, (float) (result - 30));
    else if (result == 40)
        writeBand (index, pid::band::on, band (index).on ? 0.0f : 1.0f);
    else if (result == 41)
    {
        writeBand (index, pid::band::used, 0.0f);
        // Whatever is selected by now: the menu's band is gone, and the controls follow.
        if (selected >= 0)
        {
            selected = -1;
            if (onSelect)
                onSelect (-1);
            repaint();
        }
    }
    repaint();
}

void EqDisplay::showBandMenu (int index)
{
    juce::Component::SafePointer<EqDisplay> safe (this);
    buildBandMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                         [safe, index] (int result)
                                         {
                                             if (auto* display = safe.getComponent())
                                                 display->handleMenuResult (index, result);
                                         });
}
