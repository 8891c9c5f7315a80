// The meter panel as drawn: where levels and peaks sit on the -48 ... +3 dB scale and in which
// colours, the scale marks, the host's track colour and name, the role line and the loudness.

#include "tests/support/Pixels.h"
#include "ui/EditorLayout.h"

#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "ui/MeterPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The panel at its size in the editor: level area (14, 214, 176, 206), bars 30 px wide at
    x 57 (input) and 117 (output), the scale labels between them. */
struct Panel
{
    explicit Panel (VelkProcessor& p) : panel (p) { panel.setSize (layout::meters.w, layout::meters.h); }

    static constexpr int inX = 57, labelX = 87, outX = 117, top = 214, bottom = 420;
    static constexpr int inCentre = inX + 15, outCentre = outX + 15;

    /** Row of a level in dB on the scale, from the layout alone. */
    static double rowOf (double db) { return bottom - 206.0 * (std::min (db, 3.0) + 48.0) / 51.0; }

    juce::Colour pixel (int x, int y) { return pixels::snapshot (panel).getPixelAt (x, y); }

    ui::MeterPanel panel;
};

const juce::Colour barBackground (0xff061430), blue (0xff2aa7ff), red (0xffff4a3a);

using text::utf8;

void setTrack (VelkProcessor& p, const juce::String& name, juce::Colour colour)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    properties.colour = colour;
    p.updateTrackProperties (properties);
}
} // namespace

TEST (MeterPanel, LevelBarsFromNothingToTheGradientTopToTheWholeColumn)
{
    VelkProcessor p;
    Panel m (p);

    // Level 0: no bar at all, only the column's background.
    auto image = pixels::snapshot (m.panel);
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, Panel::bottom - 4), barBackground));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::outCentre, Panel::bottom - 4), barBackground));

    // 0 dBFS: blue at the foot, the bar's top at 48/51 of the height.
    m.panel.levelIn = 1.0f;
    image = pixels::snapshot (m.panel);
    const int zeroRow = (int) std::ceil (Panel::rowOf (0.0));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, Panel::bottom - 2), blue, 6));
    EXPECT_FALSE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, zeroRow + 1), barBackground, 20));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, zeroRow - 2), barBackground));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::outCentre, zeroRow + 1), barBackground)); // the other bar

    // 1.3 (about +2.28 dB) reaches the top of the colours, which end in red.
    m.panel.levelIn = 1.3f;
    image = pixels::snapshot (m.panel);
    const double topOfColours = Panel::rowOf (20.0 * std::log10 (1.3));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, (int) std::ceil (topOfColours) + 1), red, 10));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, (int) topOfColours - 1), barBackground));

    // +3 dB and anything louder fill the whole column, and not a pixel more.
    for (float level : { std::pow (10.0f, 3.0f / 20.0f), 4.0f })
    {
        m.panel.levelOut = level;
        image = pixels::snapshot (m.panel);
        EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::outCentre, Panel::top + 1), red, 6)) << level;
        EXPECT_FALSE (pixels::nearWithAlpha (image.getPixelAt (Panel::outCentre, Panel::top - 1), red, 60)) << level;
    }
}

TEST (MeterPanel, PeakMarksWhiteUpToFullScaleAndRedAbove)
{
    VelkProcessor p;
    Panel m (p);
    const int fullScaleRow = (int) Panel::rowOf (0.0); // the mark covers this row completely

    m.panel.peakIn = 1.0f;
    m.panel.peakOut = 1.0001f;
    const auto image = pixels::snapshot (m.panel);
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::inCentre, fullScaleRow), juce::Colours::white));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt (Panel::outCentre, fullScaleRow), red));

    // Half the amplitude, 6 dB down, white.
    m.panel.peakIn = 0.5f;
    const double halfRow = Panel::rowOf (20.0 * std::log10 (0.5));
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (Panel::inCentre, (int) halfRow), juce::Colours::white));
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (Panel::inCentre, (int) halfRow - 3), barBackground));
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (Panel::inCentre, fullScaleRow), barBackground));
}

TEST (MeterPanel, ScaleMarksAcrossTheColumns)
{
    VelkProcessor p;
    Panel m (p);
    const auto image = pixels::snapshot (m.panel);

    // Each mark is a line through all three columns; it shows between the label column's edge
    // and its centred number. -48 lies on the bottom edge, 0 at 48/51 of the height.
    for (int mark : { 0, -6, -12, -18, -24, -36, -48 })
    {
        const int row = (int) std::round (Panel::rowOf (mark)); // the row the line covers most
        const auto onLine = image.getPixelAt (Panel::labelX + 1, row);
        const auto between = image.getPixelAt (Panel::labelX + 1, row + 3);
        EXPECT_GT (onLine.getBlue(), between.getBlue() + 15) << mark;
        EXPECT_GT (onLine.getAlpha(), between.getAlpha()) << mark;
    }
    // The lines do not continue beyond the three columns.
    const int zeroRow = (int) std::round (Panel::rowOf (0.0));
    EXPECT_LT (image.getPixelAt (Panel::outX + 33, zeroRow).getBlue(), image.getPixelAt (Panel::labelX + 1, zeroRow).getBlue() - 15);
}

TEST (MeterPanel, LoudnessReadout)
{
    EXPECT_EQ (ui::MeterPanel::loudnessText (-120.0f), utf8 ("\u2013"));
    EXPECT_EQ (ui::MeterPanel::loudnessText (-69.9f), utf8 ("\u2013"));
    EXPECT_EQ (ui::MeterPanel::loudnessText (-69.8f), "-69.8");
    EXPECT_EQ (ui::MeterPanel::loudnessText (-14.2f), "-14.2");
    EXPECT_EQ (ui::MeterPanel::loudnessText (-6.0f), "-6.0");
    EXPECT_EQ (ui::MeterPanel::loudnessText (0.0f), "0.0");

    // The readout is what the panel draws: the area changes with the value.
    VelkProcessor p;
    Panel m (p);
    const juce::Rectangle<int> readout (14, 464, 176, 34);
    m.panel.lufs = -69.9f;
    const auto dash = pixels::snapshot (m.panel).getClippedImage (readout);
    m.panel.lufs = -120.0f;
    const auto floor = pixels::snapshot (m.panel).getClippedImage (readout);
    m.panel.lufs = -69.8f;
    const auto number = pixels::snapshot (m.panel).getClippedImage (readout);
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (dash, floor));
    EXPECT_FALSE (same (dash, number));
}

TEST (MeterPanel, HostColourNameAndRole)
{
    VelkProcessor p;
    Panel m (p);
    const juce::Point<int> colourBar (17, 50);

    // No colour from the host: the accent.
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (colourBar.x, colourBar.y), juce::Colour (0xff2aa7ff)));
    // A host colour with alpha 0 is drawn opaque; any other as given.
    setTrack (p, "Kick In", juce::Colour (0x00ff2000));
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (colourBar.x, colourBar.y), juce::Colour (0xffff2000)));
    setTrack (p, "Kick In", juce::Colour (0xff33cc66));
    EXPECT_TRUE (pixels::nearWithAlpha (m.pixel (colourBar.x, colourBar.y), juce::Colour (0xff33cc66)));

    // The name, in white, in its line; another name draws differently.
    const juce::Rectangle<int> nameArea (28, 28, 164, 22);
    const auto kick = pixels::snapshot (m.panel).getClippedImage (nameArea);
    int white = 0;
    for (int y = 0; y < kick.getHeight(); ++y)
        for (int x = 0; x < kick.getWidth(); ++x)
            white += kick.getPixelAt (x, y).getBrightness() > 0.97f ? 1 : 0;
    EXPECT_GT (white, 20);
    setTrack (p, "Bass DI", juce::Colour (0xff33cc66));
    const auto bass = pixels::snapshot (m.panel).getClippedImage (nameArea);
    bool differs = false;
    for (int y = 0; y < kick.getHeight() && ! differs; ++y)
        for (int x = 0; x < kick.getWidth() && ! differs; ++x)
            differs = kick.getPixelAt (x, y) != bass.getPixelAt (x, y);
    EXPECT_TRUE (differs);

    // The role: recognised from the name while "Automatisch" is chosen, plain once chosen.
    setTrack (p, "Kick In", juce::Colour (0xff33cc66));
    EXPECT_EQ (m.panel.roleText(), "Kick (erkannt)");
    p.setParam ("role", 9.0f);
    EXPECT_EQ (m.panel.roleText(), "Bass");
    p.setParam ("role", 19.0f);
    EXPECT_EQ (m.panel.roleText(), "Sonstiges");
    p.setParam ("role", 0.0f);
    EXPECT_EQ (m.panel.roleText(), mix::roleName (p.getEffectiveRole()) + " (erkannt)");
}

TEST (MeterPanel, GainKnobsFollowTheirParameters)
{
    VelkProcessor p;
    Panel m (p);
    EXPECT_EQ (m.panel.inputKnob.label.getText(), "Eingang");
    EXPECT_EQ (m.panel.inputKnob.slider.getTooltip(), "Pegel vor dem Kanalzug");
    EXPECT_EQ (m.panel.outputKnob.label.getText(), "Ausgang");
    EXPECT_EQ (m.panel.outputKnob.slider.getTooltip(), "Pegel nach dem Kanalzug (setzt auch der Mix-Assistent)");
    EXPECT_EQ (m.panel.inputKnob.getBounds(), juce::Rectangle<int> (8, 84, 94, 94));
    EXPECT_EQ (m.panel.outputKnob.getBounds(), juce::Rectangle<int> (102, 84, 94, 94));

    p.setParam ("in_gain", -6.5f);
    p.setParam ("out_gain", 3.0f);
    EXPECT_DOUBLE_EQ (m.panel.inputKnob.slider.getValue(), -6.5);
    EXPECT_DOUBLE_EQ (m.panel.outputKnob.slider.getValue(), 3.0);
}

TEST (MeterPanel, RepaintedRowsShowWhatAWholePanelShows)
{
    // The window keeps what it was shown and repaints only what the panel asks for, of a column
    // only the rows its bar's top and its mark moved through. After every step its picture must
    // be what painting the whole panel shows. The steps pass the gradient's top, full scale,
    // bars about as short as their rounded corners and marks turning red.
    struct Step
    {
        float levelIn, peakIn, levelOut, peakOut;
    };
    const Step steps[] = {
        { 0.5f, 0.5f, 0.25f, 0.25f },   { 0.45f, 0.5f, 0.3f, 0.3f },     { 1.0f, 1.0f, 0.3f, 0.3f },
        { 1.2f, 1.2f, 0.9f, 1.0f },     { 1.4f, 1.4f, 1.0f, 1.0f },      { 1.3f, 1.4f, 0.02f, 1.0f },
        { 0.0f, 1.4f, 0.0045f, 0.9f },  { 0.0042f, 0.0f, 0.0041f, 0.9f }, { 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.01f, 0.01f, 1.5f, 1.5f },
    };

    for (const float pixelScale : { 1.0f, 2.0f, 0.75f })
    {
        SCOPED_TRACE ("pixel scale " + juce::String (pixelScale));
        VelkProcessor p;
        Panel m (p);
        auto& panel = m.panel;
        pixels::WindowPicture window (panel, pixelScale);
        window.repaint (panel.getLocalBounds());
        panel.areaToRepaint(); // what the first paint showed

        for (size_t s = 0; s < std::size (steps); ++s)
        {
            SCOPED_TRACE ("step " + juce::String ((int) s));
            panel.levelIn = steps[s].levelIn;
            panel.peakIn = steps[s].peakIn;
            panel.levelOut = steps[s].levelOut;
            panel.peakOut = steps[s].peakOut;
            const auto area = panel.areaToRepaint();
            EXPECT_LT (area.getBounds().getHeight(), panel.getHeight());
            window.repaint (area);
            ASSERT_EQ (window.differingFromWholePaint(), 0);
        }
    }
}
