#include "ui/EqDisplay.h"

#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"
#include "ui/Analyzer.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

#include <cmath>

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
    const auto map = makeAxes().freq;
    spectra.update (map, *analyzerData);
    auto area = spectra.takeOwed();
    spectra.takeAsShown (map, area);
    if (curvesShown.update (scene()))
        area = getLocalBounds();
    return area;
}

void EqDisplay::tick()
{
    // Another page is shown: the spectra's outlines and what the curves are drawn from would be
    // worked out 30 times a second for nothing. Whatever changed meanwhile is painted when the
    // page is shown, which repaints it whole.
    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return;
    for (const auto& area : areaToRepaint())
        repaint (area);
}

void EqDisplay::timerCallback() { tick(); }

//==============================================================================
juce::Colour EqDisplay::bandColour (int band)
{
    return oskel::bandColours[band & (kEqBands - 1)];
}

juce::String EqDisplay::describeFrequency (float hz)
{
    // The words a host shows for a band's frequency parameter, so the readout and the host agree.
    return layout::hzText (hz);
}

float EqDisplay::scaleDb() const
{
    static const float scales[] = { 6.0f, 12.0f, 24.0f, 30.0f };
    // The choice the scale's buttons show, also for a value that is not finite.
    return scales[juce::jlimit (0, 3, processor->params().eqScale->getIndex())];
}

ui::EqAxes EqDisplay::makeAxes() const { return { getWidth(), getHeight(), scaleDb() }; }

juce::Rectangle<float> EqDisplay::plotArea() const { return makeAxes().plot(); }
bool EqDisplay::hasPlotArea() const { return makeAxes().hasPlot(); }
float EqDisplay::xForFrequency (double hz) const { return makeAxes().xOf (hz); }
double EqDisplay::frequencyAtX (float x) const { return makeAxes().frequencyAt (x); }
float EqDisplay::yForLevel (float db) const { return makeAxes().yOf (db); }
float EqDisplay::levelAtY (float y) const { return makeAxes().levelAt (y); }

juce::Point<float> EqDisplay::nodePosition (int index) const { return ui::eqcurves::nodePosition (makeAxes(), band (index)); }
juce::String EqDisplay::bubbleText (int index) const { return ui::eqcurves::bubbleText (index, band (index)); }

juce::Rectangle<float> EqDisplay::bubbleBounds (int index) const
{
    return ui::eqcurves::bubbleBounds (makeAxes(), index, band (index), coveredArea);
}

void EqDisplay::setCoveredArea (juce::Rectangle<int> area)
{
    if (area == coveredArea)
        return;
    coveredArea = area;
    repaint();
}

void EqDisplay::paintNodes (juce::Graphics& g) const { ui::eqcurves::paintNodes (g, scene()); }

//==============================================================================
ui::EqScene EqDisplay::scene() const
{
    ui::EqScene s;
    for (int b = 0; b < kEqBands; ++b)
    {
        s.bands[(size_t) b] = band (b);
        s.dynamicDb[(size_t) b] = ui::eqbands::dynamicOffset (*processor, b);
    }
    s.selected = selected;
    s.hover = hover;
    s.dragBand = dragBand;
    s.scaleDb = scaleDb();
    s.rate = ui::eqbands::sampleRate (*processor);
    s.width = getWidth();
    s.height = getHeight();
    s.covered = coveredArea;
    return s;
}

const EqDisplay::Curves& EqDisplay::updateCurves()
{
    const auto s = scene();
    return curves.update (s.axes(), s.bands, s.dynamicDb, s.rate);
}

//==============================================================================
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
    const auto axes = makeAxes();

    // Background and grids change only with the size, the level scale and the pixel scale
    // (which the kept picture follows itself); drawn anew they would cost as much as the rest.
    if (staticLayerLevel.update ({ axes.scaleDb }))
        staticLayer.reset();

    // Each frame is the kept background, the spectra blended into its pixels and the curves laid
    // over them. The curves, nodes and texts are drawn again only when something they show
    // changed: as paths they would cost more than the rest of the frame, every frame.
    spectra.update (axes.freq, *analyzerData);
    // Spectra newer than the window was asked to show are painted here alone; the rest of the
    // window follows on the next tick.
    spectra.oweWhatIsNewer (axes.freq);

    // A repaint of what moved is many narrow pieces: the frame is composed in those alone.
    const auto areas = ui::clipAreas (g, getLocalBounds(), ui::EqSpectra::stripe);
    const auto now = scene();
    // This may be a piece of the display only (under a control lying over it, or a child's
    // repaint): what it draws newer than the timer last asked for is owed to the rest.
    curvesShown.painted (now);
    staticLayer.drawComposed (g, w, h, false, [this, &axes] (juce::Graphics& layer) { ui::paintEqAxes (layer, getWidth(), getHeight(), axes); },
                              [&] (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale)
                              {
                                  spectra.blendInto (pixels, part, scale, axes.freq);
                                  const int pw = juce::roundToInt (w * scale.x), ph = juce::roundToInt (h * scale.y);
                                  if (! curvesLayer.fits (pw, ph) || curvesLayerFrom.differs (now))
                                  {
                                      curvesLayer.paint (pw, ph, scale,
                                                         [this, &now] (juce::Graphics& layer) { ui::eqcurves::paintLayer (layer, now, curves); });
                                      curvesLayerFrom.update (now);
                                  }
                                  curvesLayer.blendInto (pixels, part);
                              },
                              &areas);
}
