#include "ui/MeterPanel.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kScaleBottomDb = -48.0f, kScaleTopDb = 3.0f, kScaleSpanDb = kScaleTopDb - kScaleBottomDb;
const juce::Colour kRed (0xffff4a3a);
} // namespace

namespace ui
{
MeterPanel::MeterPanel (VelkProcessor& processorToUse)
    : processor (&processorToUse),
      inputKnob ("Eingang", "Pegel vor dem Kanalzug"),
      outputKnob ("Ausgang", "Pegel nach dem Kanalzug (setzt auch der Mix-Assistent)"),
      role (processorToUse.parameters, pid::role)
{
    inputKnob.attach (processor->parameters, pid::inGain);
    outputKnob.attach (processor->parameters, pid::outGain);
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (outputKnob);
}

MeterPanel::~MeterPanel() = default;

MeterPanel::TrackReading MeterPanel::trackReading() const
{
    // The role parameter at "Automatisch": the role shown was recognised, not chosen.
    return { processor->getTrackColour(), processor->getTrackName(), processor->getEffectiveRole(),
             role.index() == mix::automatic };
}

MeterPanel::LevelReading MeterPanel::levelReading() const noexcept { return { levelIn, peakIn, levelOut, peakOut }; }

MeterPanel::LoudnessReading MeterPanel::loudnessReading (float lufs) noexcept
{
    if (! (lufs > -69.9f) || ! std::isfinite (lufs))
        return {};
    // A float times ten is exact in a double, and rounding it to the nearest (even on a tie)
    // is how the text's one decimal rounds it.
    return { false, std::nearbyint ((double) lufs * 10.0) };
}

juce::String MeterPanel::loudnessText (float lufs) { return loudnessText (loudnessReading (lufs)); }

juce::String MeterPanel::loudnessText (const LoudnessReading& reading)
{
    if (reading.dash)
        return juce::String::fromUTF8 ("\u2013");
    return juce::String (reading.tenths / 10.0, 1);
}

juce::String MeterPanel::roleText() const { return roleText (trackReading()); }

juce::String MeterPanel::roleText (const TrackReading& reading)
{
    auto text = mix::roleName (reading.role);
    return reading.recognised ? text + " (erkannt)" : text;
}

float MeterPanel::levelY (float amplitude) const noexcept
{
    // An amplitude that is not a number shows as none.
    const float db = amplitude > 0.0f && std::isfinite (amplitude) ? std::max (20.0f * std::log10 (amplitude), kScaleBottomDb)
                                                                   : kScaleBottomDb;
    return levelArea.getBottom() - levelArea.getHeight() * (std::min (db, kScaleTopDb) - kScaleBottomDb) / kScaleSpanDb;
}

void MeterPanel::resized()
{
    const int w = getWidth(), half = w / 2;
    inputKnob.setBounds (8, 84, half - 8, 94);
    outputKnob.setBounds (half, 84, half - 8, 94);
    levelArea = { 14.0f, 214.0f, (float) (w - 28), 206.0f };
    loudArea = { 14.0f, 448.0f, (float) (w - 28), 80.0f };
    staticLayer.reset();
}

float MeterPanel::firstBarX() const noexcept { return levelArea.getX() + levelArea.getWidth() * 0.5f - 45.0f; }

std::array<juce::Rectangle<int>, 3> MeterPanel::readingAreas() const
{
    const float w = (float) getWidth();
    return { juce::Rectangle<float> (14.0f, 28.0f, std::max (w - 26.0f, 0.0f), 42.0f).getSmallestIntegerContainer(),
             // A mark at either end of the scale reaches one pixel beyond the columns. A pixel
             // more each side: where a repaint's edge cuts through a filled shape, the toolkit
             // leaves the last pixel inside a hair short of full cover.
             juce::Rectangle<float> (firstBarX() - 1.0f, levelArea.getY() - 1.0f, 92.0f, levelArea.getHeight() + 2.0f)
                 .getSmallestIntegerContainer(),
             juce::Rectangle<float> (loudArea.getX(), loudArea.getY() + 16.0f, loudArea.getWidth(), 34.0f)
                 .getSmallestIntegerContainer() };
}

void MeterPanel::repaintReadings()
{
    for (const auto& area : areaToRepaint())
        repaint (area);
}

juce::RectangleList<int> MeterPanel::areaToRepaint()
{
    // Each reading only when what it shows changed: a silent track or a steady name costs no
    // frame. Compared by what the texts are made of, so that a tick builds no text.
    juce::RectangleList<int> area;
    const auto areas = readingAreas();
    if (shownTrack.update (trackReading()))
        area.add (areas[0]);

    // A column changes only between where its bar's top and its mark were and are: below the
    // top the bar's gradient stands still.
    const auto was = shownLevels.shown();
    const bool firstTime = ! shownLevels.hasShown();
    if (shownLevels.update (levelReading()))
    {
        const auto& now = shownLevels.shown();
        const float bar1X = firstBarX();
        if (firstTime)
            area.add (areas[1]);
        else
        {
            addColumnChanges (bar1X, was.levelIn, now.levelIn, was.peakIn, now.peakIn, area);
            addColumnChanges (bar1X + 60.0f, was.levelOut, now.levelOut, was.peakOut, now.peakOut, area);
        }
    }

    if (shownLoudness.update (loudnessReading (lufs)))
        area.add (areas[2]);
    return area;
}

void MeterPanel::addColumnChanges (float barX, float levelWas, float level, float peakWas, float peak,
                                   juce::RectangleList<int>& area) const
{
    // As wide as the column and a pixel more (see readingAreas).
    const float bottom = levelArea.getBottom();
    const auto column = readingAreas()[1];
    auto add = [&] (float from, float to)
    { area.add (juce::Rectangle<float> (barX - 1.0f, from, 32.0f, to - from).getSmallestIntegerContainer().getIntersection (column)); };
    if (level != levelWas)
    {
        // The bar's top with its rounded corners and a pixel to spare; a bar about as short as its
        // corners are round is rounded at its foot too.
        const float a = std::min (levelY (levelWas), bottom), b = std::min (levelY (level), bottom);
        const float to = std::max (a, b) + 5.0f;
        add (std::min (a, b) - 1.0f, to > bottom - 6.0f ? bottom + 1.0f : to);
    }
    if (peak != peakWas)
        for (const float p : { peakWas, peak })
            add (levelY (p) - 1.0f, levelY (p) + 1.0f);
}

void MeterPanel::paintBar (juce::Graphics& g, float barX, float level, float peak) const
{
    const float top = levelArea.getY(), height = levelArea.getHeight(), bottom = levelArea.getBottom();

    g.setColour (oskel::darkest);
    g.fillRoundedRectangle (barX, top, 30.0f, height, 3.0f);

    // The colours run up to the height of the amplitude 1.3 (about +2.3 dB); above it the bar is red.
    const float gradientTop = bottom - height * (20.0f * std::log10 (1.3f) - kScaleBottomDb) / kScaleSpanDb;
    juce::ColourGradient gradient (oskel::softBlue, 0.0f, bottom, kRed, 0.0f, gradientTop, false);
    gradient.addColour (0.75, oskel::amber);
    const float yl = std::min (levelY (level), bottom);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (barX + 2.0f, yl, 26.0f, std::max (bottom - yl, 0.0f), 2.0f);

    g.setColour (peak > 1.0f ? kRed : oskel::strongText);
    g.fillRect (juce::Rectangle<float> (barX + 2.0f, levelY (peak) - 1.0f, 26.0f, 2.0f));
}

void MeterPanel::paintStaticLayer (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();

    card (g, { 0.0f, 0.0f, w, h });

    heading (g, "SPUR", { 14.0f, 8.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);
    heading (g, "PEGEL", { 14.0f, levelArea.getY() - 26.0f, 200.0f, 16.0f }, juce::Justification::centredLeft);

    // Input bar, scale labels, output bar: three touching 30 px columns, centred. The marks run
    // across all three; the bars cover them.
    g.setFont (oskel::font (10.0f, 0));
    const float bar1X = firstBarX(), labelX = bar1X + 30.0f, bar2X = bar1X + 60.0f;
    for (const int mark : { 0, -6, -12, -18, -24, -36, -48 })
    {
        const float y = levelY (std::pow (10.0f, (float) mark / 20.0f));
        g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0xcc));
        g.fillRect (juce::Rectangle<float> (bar1X, y, 90.0f, 1.0f));
        g.setColour (oskel::cardText);
        g.drawText (juce::String (mark), juce::Rectangle<float> (labelX, y - 6.0f, 30.0f, 12.0f), juce::Justification::centred, true);
    }

    const float bottom = levelArea.getBottom();
    g.setColour (oskel::headingText);
    g.setFont (oskel::font (11.0f, 1));
    g.drawText ("IN", juce::Rectangle<float> (bar1X, bottom + 3.0f, 30.0f, 14.0f), juce::Justification::centred, true);
    g.drawText ("OUT", juce::Rectangle<float> (bar2X, bottom + 3.0f, 30.0f, 14.0f), juce::Justification::centred, true);

    heading (g, "LAUTHEIT AUSGANG", { 14.0f, loudArea.getY() - 2.0f, 200.0f, 14.0f }, juce::Justification::centredLeft);
    g.setColour (oskel::cardText);
    g.setFont (oskel::font (11.0f, 0));
    g.drawText ("LUFS kurzzeit",
                juce::Rectangle<float> (loudArea.getX(), loudArea.getY() + 50.0f, loudArea.getWidth(),
                                        std::min (std::max (loudArea.getHeight() - 50.0f, 0.0f), 16.0f)),
                juce::Justification::centredLeft, true);
}

void MeterPanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // The card, headings, scale and captions never change at one size: they are copied, and the
    // readings drawn over them. Of the copy, only the scale marks inside the columns lie under a
    // reading, and the bars cover them as they would anyway.
    staticLayer.draw (g, w, h, false, [this] (juce::Graphics& layer) { paintStaticLayer (layer); });

    // Only the readings inside what is repainted: the rest would be laid out and clipped away.
    // A reading painted newer than the timer last repainted it (a knob's repaint reaches into
    // it) is owed whole on the next tick.
    const auto areas = readingAreas();
    if (g.clipRegionIntersects (areas[0]))
    {
        const auto track = trackReading();
        shownTrack.painted (track);
        paintTrack (g, track);
    }
    if (g.clipRegionIntersects (areas[1]))
    {
        const auto levels = levelReading();
        shownLevels.painted (levels);
        paintLevels (g, levels);
    }
    if (g.clipRegionIntersects (areas[2]))
    {
        const auto loudness = loudnessReading (lufs);
        shownLoudness.painted (loudness);
        paintLoudness (g, loudness);
    }
}

void MeterPanel::paintTrack (juce::Graphics& g, const TrackReading& reading) const
{
    const float w = (float) getWidth();
    // The host's colour is shown opaque whatever alpha it came with; none shows the accent.
    g.setColour (reading.colour != 0 ? juce::Colour (reading.colour).withAlpha ((juce::uint8) 0xff) : oskel::softBlue);
    g.fillRoundedRectangle (14.0f, 30.0f, 6.0f, 40.0f, 3.0f);

    g.setColour (oskel::strongText);
    g.setFont (oskel::font (16.0f, 1));
    g.drawText (reading.name, juce::Rectangle<float> (28.0f, 28.0f, w - 40.0f, 22.0f), juce::Justification::centredLeft, true);

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (12.0f, 0));
    g.drawText (roleText (reading), juce::Rectangle<float> (28.0f, 50.0f, w - 40.0f, 18.0f), juce::Justification::centredLeft, true);
}

void MeterPanel::paintLevels (juce::Graphics& g, const LevelReading& reading) const
{
    const float bar1X = firstBarX();
    paintBar (g, bar1X, reading.levelIn, reading.peakIn);
    paintBar (g, bar1X + 60.0f, reading.levelOut, reading.peakOut);
}

void MeterPanel::paintLoudness (juce::Graphics& g, const LoudnessReading& reading) const
{
    g.setColour (oskel::strongText);
    g.setFont (oskel::font (28.0f, 1));
    g.drawText (loudnessText (reading),
                juce::Rectangle<float> (loudArea.getX(), loudArea.getY() + 16.0f, loudArea.getWidth(),
                                        std::min (std::max (loudArea.getHeight() - 16.0f, 0.0f), 34.0f)),
                juce::Justification::centredLeft, true);
}
} // namespace ui
