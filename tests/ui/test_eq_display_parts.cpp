// The equaliser display's parts: its one frequency axis against the mapping typed from its
// definition, the band menu's ids and choice lists read from the band's parameters, and its
// timer while the equaliser page is hidden.

#include "tests/support/EqBands.h"
#include "tests/support/Pixels.h"

#include "ui/Analyzer.h"
#include "ui/EqDisplay.h"
#include "ui/eqdisplay/BandMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace eqtest;

namespace
{
/** Stands in for the display's kept picture to see what a repaint asks of it: every repaint of
    a component that is visible itself reaches its cached image, whether or not a window shows
    it. */
struct RepaintLog : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        asked.add (juce::Rectangle<int> (0, 0, 1 << 20, 1 << 20));
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> asked;
};

/** An equaliser display on a page of its own, as the editor holds it. */
struct PageRig
{
    PageRig()
    {
        page.setBounds (0, 0, 856, 340);
        page.addAndMakeVisible (display);
        display.setBounds (page.getLocalBounds());
        log = new RepaintLog();
        display.setCachedComponentImage (log); // the display owns it
        page.setVisible (true);
    }

    /** A spectrum the analyser has never shown before: a new level at every tick. */
    void moveSpectrum()
    {
        level += 3.0f;
        analyzer.outputSpectrum.assign ((size_t) ui::AnalyzerData::numBins, -60.0f + std::fmod (level, 40.0f));
    }

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    juce::Component page;
    EqDisplay display { processor, analyzer };
    RepaintLog* log = nullptr;
    float level = 0.0f;
};
} // namespace

TEST (EqDisplayAxes, OneFrequencyAxisForCurvesNodesMouseAndSpectra)
{
    // x(f) = 1 + W ln (f / 10) / ln 3000, typed from the display's definition, for the nodes the
    // curves run through and for the spectra's map alike; the mouse reads it back.
    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    EqDisplay display { processor, analyzer };
    for (const auto& size : { juce::Point<int> (856, 340), juce::Point<int> (300, 120), juce::Point<int> (1712, 680) })
    {
        display.setSize (size.x, size.y);
        const double W = (double) (size.x - 2 - 40);
        for (const float hz : { 10.0f, 31.5f, 440.0f, 1000.0f, 12500.0f, 30000.0f })
        {
            SCOPED_TRACE (juce::String (size.x) + " wide at " + juce::String (hz) + " Hz");
            setBand (processor, 2, { bell, hz, 3.0f, 1.0f });
            const double expected = 1.0 + W * std::log ((double) raw (processor, 2, "freq") / 10.0) / std::log (3000.0);
            EXPECT_NEAR (display.nodePosition (2).x, expected, 1e-3);
            EXPECT_EQ (display.nodePosition (2).x, display.xForFrequency ((double) raw (processor, 2, "freq")));
            const ui::FreqMap spectra { 1.0f, 1.0f, (float) W, (float) (size.y - 2 - 20), 10.0, 30000.0 };
            EXPECT_EQ (display.xForFrequency ((double) hz), spectra.xOf ((double) hz));
            EXPECT_NEAR (display.frequencyAtX ((float) expected) / (double) raw (processor, 2, "freq"), 1.0, 1e-6);
        }
    }
}

TEST (EqBandMenu, ItemsAreTheBandParametersChoicesAndResultsDecodeByName)
{
    VelkProcessor processor;
    setBand (processor, 4, { lowCut, 80.0f, 0.0f, 0.707f, 2 });
    processor.setParam (VelkProcessor::bandId (4, "place"), 3.0f);
    const auto menu = ui::bandmenu::build (processor, 4);
    const auto& band = processor.params().bands[4];

    // Every item of a choice list: its id, the parameter's own text, ticked for the band's value.
    struct List
    {
        const juce::AudioParameterChoice& parameter;
        int firstId, ticked;
    };
    const List lists[] = { { *band.type, ui::bandmenu::firstType, lowCut },
                           { *band.slope, ui::bandmenu::firstSlope, 2 },
                           { *band.place, ui::bandmenu::firstPlace, 3 } };
    for (const auto& list : lists)
    {
        for (int i = 0; i < list.parameter.choices.size(); ++i)
        {
            SCOPED_TRACE (list.parameter.choices[i]);
            bool found = false;
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            {
                const auto& item = it.getItem();
                if (item.itemID != list.firstId + i)
                    continue;
                found = true;
                EXPECT_EQ (item.text, list.parameter.choices[i]);
                EXPECT_EQ (item.isTicked, i == list.ticked);
            }
            EXPECT_TRUE (found);
        }
    }
    EXPECT_EQ (band.place->choices, juce::StringArray ({ "Stereo", "Links", "Rechts", "Mid", "Side" }));

    // Results: each list's ids stand for its indices, the two actions for themselves, and an id
    // beside every list for nothing.
    using What = ui::bandmenu::Action::What;
    struct Case
    {
        int result;
        ui::bandmenu::Action action;
    };
    const Case cases[] = {
        { 1, { What::setType, 0 } },   { 7, { What::setType, 6 } },   { 8, {} },  { 19, {} },
        { 20, { What::setSlope, 0 } }, { 25, { What::setSlope, 5 } }, { 26, {} }, { 29, {} },
        { 30, { What::setPlace, 0 } }, { 34, { What::setPlace, 4 } }, { 35, {} }, { 39, {} },
        { 40, { What::toggleOn, 0 } }, { 41, { What::remove, 0 } },   { 42, {} }, { 0, {} },
        { -1, {} },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (ui::bandmenu::decode (c.result) == c.action) << c.result;
}

TEST (EqDisplayHiddenPage, TickDoesNoWorkWhileThePageIsHiddenAndShowsWhatIsCurrentAfter)
{
    PageRig rig;
    setBand (rig.processor, 1, { bell, 300.0f, 4.0f, 1.0f, 3, -6.0f });
    pixels::WindowPicture window (rig.display, 1.0f);
    window.repaint (rig.display.getLocalBounds());
    rig.display.updateCurves();

    // Shown, a tick works out the moved spectrum and asks for a repaint where it moved.
    rig.moveSpectrum();
    int outlines = rig.display.getOutlineCount();
    rig.display.tick();
    EXPECT_GT (rig.display.getOutlineCount(), outlines);
    EXPECT_FALSE (rig.log->asked.isEmpty());
    window.repaint (rig.log->asked);
    rig.log->asked.clear();

    // Hidden, ticks of a moving spectrum, a band that changes, a dynamic band that moves and a
    // new hover work out nothing and ask for nothing.
    rig.page.setVisible (false);
    outlines = rig.display.getOutlineCount();
    const int evaluations = rig.display.getEvaluationCount();
    for (int t = 0; t < 6; ++t)
    {
        rig.moveSpectrum();
        rig.processor.setParam ("eq_b2_gain", (float) t - 3.0f);
        rig.processor.meters.eqBandDynDb[1].store (-0.5f * (float) t);
        rig.display.hover = t % 2 == 0 ? 1 : -1;
        rig.display.tick();
    }
    EXPECT_EQ (rig.display.getOutlineCount(), outlines) << "no outline work";
    EXPECT_EQ (rig.display.getEvaluationCount(), evaluations) << "no curve evaluation";
    EXPECT_TRUE (rig.log->asked.isEmpty()) << "no repaint asked";

    // The display itself hidden on a shown page: the same.
    rig.page.setVisible (true);
    rig.display.setVisible (false);
    rig.moveSpectrum();
    rig.display.tick();
    EXPECT_EQ (rig.display.getOutlineCount(), outlines);
    rig.display.setVisible (true);
    rig.log->asked.clear();

    // Shown again, the window repaints the page whole; from then on each tick's repaint keeps
    // the window's picture what a whole paint shows, with nothing left over from the hidden time.
    window.repaint (rig.display.getLocalBounds());
    EXPECT_EQ (window.differingFromWholePaint(), 0);
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        rig.display.tick();
        window.repaint (rig.log->asked);
        rig.log->asked.clear();
        EXPECT_EQ (window.differingFromWholePaint(), 0);
        rig.moveSpectrum();
        rig.processor.setParam ("eq_b2_gain", 2.0f + (float) t);
    }
}

TEST (EqDisplayLook, EveryValueTheCurvesAreDrawnFromReachesThePicture)
{
    // After the timer's whole frame, each value the curves layer is drawn from, changed alone,
    // makes the timer ask for the whole display, and the frame then shows it (values the layer
    // keeps but does not draw, such as a band's attack, ask for a frame that looks the same).
    auto band = [] (const char* suffix, float value)
    {
        return [suffix, value] (PageRig& rig) { rig.processor.setParam (VelkProcessor::bandId (2, suffix), value); };
    };
    struct Case
    {
        const char* name;
        std::function<void (PageRig&)> change;
        bool drawn = true;
        bool hovered = false; // band 2 hovered from the start, its bubble shown
    };
    const Case cases[] = {
        { "used", band ("used", 0.0f) },
        { "on", band ("on", 0.0f) },
        { "type", band ("type", (float) lowShelf) },
        { "frequency", band ("freq", 2500.0f) },
        { "gain", band ("gain", -4.0f) },
        { "q", band ("q", 4.0f) },
        { "slope of a cut", [] (PageRig& rig) { rig.processor.setParam (VelkProcessor::bandId (5, "slope"), 5.0f); } },
        { "range", band ("range", -12.0f) },
        { "threshold, in the bubble", band ("thresh", -40.0f), true, true },
        { "attack", band ("attack", 50.0f), false },
        { "release", band ("release", 500.0f), false },
        { "channel", band ("place", 3.0f), false },
        { "dynamic offset", [] (PageRig& rig) { rig.processor.meters.eqBandDynDb[2].store (-3.0f); } },
        { "selection", [] (PageRig& rig) { rig.display.selected = 2; } },
        { "hover", [] (PageRig& rig) { rig.display.hover = 2; } },
        { "drag", [] (PageRig& rig) { rig.display.dragBand = 2; } },
        { "level scale", [] (PageRig& rig) { rig.processor.setParam ("eq_scale", 3.0f); } },
        { "rate", [] (PageRig& rig) { prepare (rig.processor, 22050.0); } },
        { "size", [] (PageRig& rig) { rig.display.setSize (700, 300); } },
        { "covered area, which the bubble keeps clear of", [] (PageRig& rig) { rig.display.setCoveredArea ({}); }, true, true },
    };
    auto picture = [] (EqDisplay& display)
    {
        juce::Image image (juce::Image::RGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
        return image;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageRig rig;
        setBand (rig.processor, 2, { bell, 1000.0f, 6.0f, 1.0f, 3, -6.0f, -30.0f });
        setBand (rig.processor, 5, { highCut, 8000.0f, 0.0f, 0.707f, 1 });
        // A control over the plot's top, where band 2's bubble would lie.
        rig.display.setCoveredArea ({ 300, 0, 500, 60 });
        if (c.hovered)
            rig.display.hover = 2;
        rig.display.areaToRepaint(); // the whole display, never asked for before
        const auto before = picture (rig.display);
        ASSERT_FALSE (rig.display.areaToRepaint().containsRectangle (rig.display.getLocalBounds()));

        c.change (rig);
        EXPECT_TRUE (rig.display.areaToRepaint().containsRectangle (rig.display.getLocalBounds()));
        EXPECT_EQ (pixels::differing (before, picture (rig.display)) > 0, c.drawn);
    }
}
