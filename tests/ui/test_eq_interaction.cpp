// Mouse handling and band menu of the equaliser display on a real processor: what each gesture
// writes into the bands, that every write is a complete host gesture, and that neither a plot
// without area nor a display that goes away mid-drag leaves a fault behind.

#include "tests/support/EqBands.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"

#include "ui/Analyzer.h"
#include "ui/EqDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace eqtest;

namespace
{
// A display on a real processor, driven by calling its mouse handlers directly with no window.
// Members are built in the order processor, analyzer, display, because the display is constructed
// from the two before it, and they are torn down in the reverse order. The display sits in a
// unique_ptr so that a case can destroy it in the middle of a drag while processor and analyser
// live on.
struct Rig
{
    // The callback captures this, so the rig has to stay at the address it was built at.
    Rig()
    {
        // Leaves a plot of 814 x 318 px: 856 - 2 - 40 wide and 340 - 2 - 20 high. The +-S dB rows
        // then lie 318 / 2 - 14 = 145 px from the middle line, so the 29 px used by the drags
        // below are a fifth of S.
        display->setSize (856, 340);
        display->onSelect = [this] (int band) { selections.push_back (band); };
    }

    // These three are read from the display at each call, so expectations follow its current size
    // and level scale rather than the ones it started with.
    double W() const { return (double) display->plotArea().getWidth(); }
    double H() const { return (double) display->plotArea().getHeight(); }
    double S() const { return (double) display->scaleDb(); }

    /** Where a frequency and a level lie on the plot (worked out here, not by the display). */
    juce::Point<float> at (double hz, double db) const
    {
        // The axis runs from 10 Hz to 30 kHz, a ratio of 3000. At 814 px width 1000 Hz gives x = 1
        // + 814 * ln 100 / ln 3000, about 469.2; at 318 px height 0 dB gives y = 160 and +S dB
        // gives y = 15. Positive levels lie above the middle, hence the minus sign.
        return { (float) (1.0 + W() * std::log (hz / 10.0) / std::log (3000.0)),
                 (float) (1.0 + H() / 2.0 - db / S() * (H() / 2.0 - 14.0)) };
    }

    // Taken from the display, unlike at(), so a gesture meant for a band hits its node wherever
    // the display puts it, also for types whose node need not lie at the stored gain.
    juce::Point<float> node (int band) const { return display->nodePosition (band); }

    // Sends the double-click handler alone, with a click count of 2 and no press or release around
    // it.
    void doubleClick (juce::Point<float> p) { display->mouseDoubleClick (mouse::event (*display, p, p, juce::ModifierKeys::leftButtonModifier, 2)); }

    // A whole press, move and release. The stop halfway makes sure that two moves add up to the
    // distance from the press and that the first is not counted twice. Modifiers given by the
    // caller are held from press to release.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        const auto m = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        display->mouseDown (mouse::event (*display, from, from, m));
        display->mouseDrag (mouse::event (*display, (from + to) * 0.5f, from, m));
        display->mouseDrag (mouse::event (*display, to, from, m));
        display->mouseUp (mouse::event (*display, to, from, mods));
    }

    // The position decides which band the wheel acts on: the node under it or, over empty space,
    // the selected band.
    void wheelAt (juce::Point<float> p, float delta, bool reversed = false, juce::ModifierKeys mods = {})
    {
        display->mouseWheelMove (mouse::event (*display, p, p, mods), mouse::wheel (delta, reversed));
    }

    // The value in the parameter's own unit, such as Hz or dB, not the host's 0 to 1.
    float get (int band, const char* suffix) { return raw (processor, band, suffix); }

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    std::unique_ptr<EqDisplay> display = std::make_unique<EqDisplay> (processor, analyzer);
    std::vector<int> selections;
};

const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

// One row of the mouse table. The loop runs setup, act and check on a fresh rig; setup and check
// may be null, and a row without a check has to leave every parameter unchanged.
struct MouseCase
{
    const char* name;
    std::function<void (Rig&)> setup, act, check;
    // Comes last with a default, so that rows which do write can leave it out of their braces.
    bool writesNothing = false; // also checked when there is no check of its own
};

// Uses up every band, with nodes an octave apart from 40 Hz to 40 * 2^7 = 5120 Hz at 0 dB, so that
// a double-click finds no free band to create.
void eightBands (Rig& r)
{
    for (int b = 0; b < kEqBands; ++b)
        setBand (r.processor, b, { bell, 40.0f * std::pow (2.0f, (float) b), 0.0f, 1.0f });
}
} // namespace

// Runs a table of gestures, each on its own rig. A row checks the values it cares about; the loop
// adds what holds for every row: balanced host gestures and no drag left open.
TEST (EqDisplayMouse, GesturesWriteTheBandsAsCompleteHostGestures)
{
    const MouseCase cases[] = {
        { "double-click below 30 Hz creates a low cut", nullptr,
          [] (Rig& r) { r.doubleClick (r.at (20.0, 5.0)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (0, "used"), 1.0f);
              EXPECT_EQ (r.get (0, "type"), (float) lowCut);
              // 20 Hz lies at x = 71.47 and one pixel is about 1 %, or 0.2 Hz, here. The tolerance
              // of 0.05 Hz is therefore tighter than rounding the click to a whole pixel would
              // allow.
              EXPECT_NEAR (r.get (0, "freq"), 20.0f, 0.05f);
              // The click was at 5 dB, but a cut takes no level from it.
              EXPECT_EQ (r.get (0, "gain"), 0.0f);
              EXPECT_NEAR (r.get (0, "q"), 0.707f, 1e-4f);
              EXPECT_EQ (r.get (0, "on"), 1.0f);
              EXPECT_EQ (r.get (0, "range"), 0.0f);
              EXPECT_EQ (r.get (0, "place"), 0.0f);
              EXPECT_EQ (r.get (0, "slope"), 3.0f); // a band never used: 24 dB/Okt
              EXPECT_EQ (r.display->selected, 0);
              EXPECT_EQ (r.selections, std::vector<int> { 0 });
          } },
        { "double-click above 15 kHz creates a high cut", nullptr,
          [] (Rig& r) { r.doubleClick (r.at (18000.0, -3.0)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (0, "type"), (float) highCut);
              EXPECT_NEAR (r.get (0, "freq"), 18000.0f, 20.0f);
              EXPECT_EQ (r.get (0, "gain"), 0.0f);
          } },
        { "double-click elsewhere creates a bell at the clicked level on the 0.1 dB grid", nullptr,
          [] (Rig& r) { r.doubleClick (r.at (1000.0, 4.37)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (0, "type"), (float) bell);
              EXPECT_NEAR (r.get (0, "freq"), 1000.0f, 1.0f);
              // 4.37 goes to the nearest tenth, 4.4, and the next case takes -7.26 to -7.3.
              // Dropping digits would give 4.3 and -7.2, and rounding down would give 4.3, so the
              // pair admits neither.
              EXPECT_NEAR (r.get (0, "gain"), 4.4f, 1e-4f);
              EXPECT_NEAR (r.get (0, "q"), 1.0f, 1e-4f);
          } },
        { "a cut level rounds away from zero", nullptr,
          [] (Rig& r) { r.doubleClick (r.at (300.0, -7.26)); },
          [] (Rig& r) { EXPECT_NEAR (r.get (0, "gain"), -7.3f, 1e-4f); } },
        { "a created band keeps its stored slope and dynamics timing",
          [] (Rig& r)
          {
              // Values left in a band that is not in use. None is what a new band would be
              // expected to carry by chance, so the check can tell kept from reset.
              r.processor.setParam (VelkProcessor::bandId (0, "slope"), 1.0f);
              r.processor.setParam (VelkProcessor::bandId (0, "thresh"), -40.0f);
              r.processor.setParam (VelkProcessor::bandId (0, "range"), -5.0f);
          },
          [] (Rig& r) { r.doubleClick (r.at (20.0, 0.0)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (0, "slope"), 1.0f);
              EXPECT_EQ (r.get (0, "thresh"), -40.0f);
              // The dynamic range is the exception among the stored values: creating a band puts
              // it back to 0, so the new band starts without dynamics while its threshold waits
              // unchanged.
              EXPECT_EQ (r.get (0, "range"), 0.0f);
          } },
        { "the first unused band is taken",
          [] (Rig& r)
          {
              setBand (r.processor, 0, { bell, 100.0f });
              setBand (r.processor, 1, { bell, 5000.0f });
              // Leaves a gap at band 2 with band 4 free as well. Filling the gap, not the place
              // after the last used band, is what the check looks for.
              setBand (r.processor, 3, { bell, 200.0f });
          },
          [] (Rig& r) { r.doubleClick (r.at (1000.0, 0.0)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (2, "used"), 1.0f);
              EXPECT_NEAR (r.get (2, "freq"), 1000.0f, 1.0f);
              EXPECT_EQ (r.get (4, "used"), 0.0f);
              EXPECT_EQ (r.display->selected, 2);
          } },
        { "with all eight in use a double-click beside the nodes does nothing", eightBands,
          [] (Rig& r) { r.doubleClick (r.at (600.0, -9.0)); },
          [] (Rig& r) { EXPECT_EQ (r.display->selected, -1); }, true },
        { "double-click on a node deletes it and keeps another band selected",
          [] (Rig& r)
          {
              setBand (r.processor, 0, { bell, 100.0f });
              setBand (r.processor, 1, { bell, 5000.0f });
              r.display->selected = 1;
          },
          [] (Rig& r) { r.doubleClick (r.node (0)); },
          [] (Rig& r)
          {
              // Deleting only clears the flag; the other bands keep their indices, so selection 1
              // still means the same band and no selection callback is due.
              EXPECT_EQ (r.get (0, "used"), 0.0f);
              EXPECT_EQ (r.get (1, "used"), 1.0f);
              EXPECT_EQ (r.display->selected, 1);
              EXPECT_TRUE (r.selections.empty());
          } },
        { "double-click on the selected node deletes it and clears the selection",
          [] (Rig& r)
          {
              setBand (r.processor, 4, { bell, 100.0f, 3.0f });
              r.display->selected = 4;
          },
          [] (Rig& r) { r.doubleClick (r.node (4)); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (4, "used"), 0.0f);
              EXPECT_EQ (r.display->selected, -1);
              EXPECT_EQ (r.selections, std::vector<int> { -1 });
              // The deleted band may not stay hovered either, or the index would point at a band
              // no longer in use.
              EXPECT_EQ (r.display->hover, -1);
          } },
        { "a press selects the band under the mouse",
          [] (Rig& r) { setBand (r.processor, 6, { highShelf, 4000.0f, 2.0f }); },
          [] (Rig& r)
          {
              r.display->mouseDown (mouse::event (*r.display, r.node (6), r.node (6)));
              r.display->mouseUp (mouse::event (*r.display, r.node (6), r.node (6)));
          },
          [] (Rig& r) { EXPECT_EQ (r.selections, std::vector<int> { 6 }); } },
        { "dragging a bell moves frequency and gain",
          [] (Rig& r) { setBand (r.processor, 0, { bell, 500.0f, 2.0f }); },
          [] (Rig& r) { r.drag (r.node (0), r.node (0) + juce::Point<float> (70.0f, -29.0f)); },
          [] (Rig& r)
          {
              // 70 px to the right multiply the frequency by 3000^(70 / 814), about 1.99, so 500
              // Hz becomes about 995 Hz. Equal distances are equal ratios, which is why the check
              // is on a quotient.
              EXPECT_NEAR ((double) r.get (0, "freq") / (500.0 * std::pow (3000.0, 70.0 / r.W())), 1.0, 1e-4);
              // y grows downwards, so -29 px is a rise: 29 / 145 = 0.2 of S on top of the 2 dB the
              // band had.
              EXPECT_NEAR (r.get (0, "gain"), 2.0 + 29.0 / (r.H() / 2.0 - 14.0) * r.S(), 0.006);
          } },
        { "with shift the drag moves at a fifth",
          [] (Rig& r) { setBand (r.processor, 0, { lowShelf, 500.0f, 2.0f }); },
          [] (Rig& r) { r.drag (r.node (0), r.node (0) + juce::Point<float> (70.0f, -29.0f), shift); },
          [] (Rig& r)
          {
              // A fifth of the same movement: 70 / 5 = 14 px across, a factor of about 1.15, and
              // 29 / 5 = 5.8 px up.
              EXPECT_NEAR ((double) r.get (0, "freq") / (500.0 * std::pow (3000.0, 14.0 / r.W())), 1.0, 1e-4);
              EXPECT_NEAR (r.get (0, "gain"), 2.0 + 5.8 / (r.H() / 2.0 - 14.0) * r.S(), 0.006);
          } },
        { "a drag stops at the ends of the axes",
          [] (Rig& r) { setBand (r.processor, 0, { bell, 5000.0f, 2.0f }); },
          [] (Rig& r) { r.drag (r.node (0), { 2000.0f, -900.0f }); },
          [] (Rig& r)
          {
              // The target lies far outside the component on both axes, so both values end exactly
              // at their limits instead of running past them.
              EXPECT_EQ (r.get (0, "freq"), 30000.0f);
              EXPECT_EQ (r.get (0, "gain"), 30.0f);
          } },
        { "a cut, a notch or a band-pass moves only in frequency",
          [] (Rig& r)
          {
              // The gains are not zero on purpose: a drag that wrote 0 or followed the mouse
              // upwards would both show.
              setBand (r.processor, 0, { lowCut, 100.0f, 5.0f });
              setBand (r.processor, 1, { notch, 2000.0f, -4.0f, 4.0f });
              setBand (r.processor, 2, { bandPass, 8000.0f, 3.0f, 2.0f });
          },
          [] (Rig& r)
          {
              for (int b = 0; b < 3; ++b)
                  r.drag (r.node (b), r.node (b) + juce::Point<float> (20.0f, -50.0f));
          },
          [] (Rig& r)
          {
              const float gains[] = { 5.0f, -4.0f, 3.0f };
              const float freqs[] = { 100.0f, 2000.0f, 8000.0f };
              for (int b = 0; b < 3; ++b)
              {
                  // 20 px are a factor of 3000^(20 / 814), about 1.22, so the cut at 100 Hz ends
                  // near 122 Hz.
                  EXPECT_NEAR ((double) r.get (b, "freq") / ((double) freqs[b] * std::pow (3000.0, 20.0 / r.W())), 1.0, 1e-4) << b;
                  EXPECT_EQ (r.get (b, "gain"), gains[b]) << b;
              }
          } },
        { "alt-drag sets a bell's dynamic range",
          [] (Rig& r) { setBand (r.processor, 0, { bell, 700.0f, 2.0f, 1.0f, 3, -2.0f }); },
          [] (Rig& r) { r.drag (r.node (0), r.node (0) + juce::Point<float> (30.0f, -29.0f), alt); },
          [] (Rig& r)
          {
              EXPECT_NEAR (r.get (0, "range"), -2.0 + 29.0 / (r.H() / 2.0 - 14.0) * r.S(), 0.006);
              // The mouse also moved 30 px sideways; with alt held neither that nor the rise may
              // reach frequency or gain.
              EXPECT_NEAR (r.get (0, "freq"), 700.0f, 0.01f);
              EXPECT_EQ (r.get (0, "gain"), 2.0f);
          } },
        { "alt-drag on a cut changes nothing",
          [] (Rig& r) { setBand (r.processor, 0, { highCut, 7000.0f, 0.0f, 1.0f, 3, -2.0f }); },
          [] (Rig& r) { r.drag (r.node (0), r.node (0) + juce::Point<float> (30.0f, -29.0f), alt); },
          [] (Rig& r)
          {
              EXPECT_EQ (r.get (0, "range"), -2.0f);
              EXPECT_NEAR (r.get (0, "freq"), 7000.0f, 0.1f);
          } },
        { "the wheel over a node sets its Q",
          [] (Rig& r) { setBand (r.processor, 3, { bell, 900.0f, -3.0f, 1.0f }); },
          [] (Rig& r) { r.wheelAt (r.node (3), 0.5f); },
          [] (Rig& r) { EXPECT_NEAR (r.get (3, "q"), std::exp (0.75f), 1e-3f); } },
        { "a reversed wheel turns the other way",
          [] (Rig& r) { setBand (r.processor, 3, { bell, 900.0f, -3.0f, 1.0f }); },
          [] (Rig& r) { r.wheelAt (r.node (3), 0.5f, true); },
          [] (Rig& r) { EXPECT_NEAR (r.get (3, "q"), std::exp (-0.75f), 1e-3f); } },
        { "Q stops at 0.1 and 30",
          [] (Rig& r) { setBand (r.processor, 3, { bell, 900.0f, -3.0f, 1.0f }); },
          [] (Rig& r) { r.wheelAt (r.node (3), -4.0f); },
          [] (Rig& r) { EXPECT_NEAR (r.get (3, "q"), 0.1f, 1e-5f); } },
        { "alt-wheel on the band being alt-dragged joins the drag's open range gesture",
          [] (Rig& r) { setBand (r.processor, 0, { bell, 700.0f, 2.0f, 1.0f, 3, -2.0f }); },
          [] (Rig& r)
          {
              const auto from = r.node (0), to = from + juce::Point<float> (0.0f, -29.0f);
              const auto held = alt.withFlags (juce::ModifierKeys::leftButtonModifier);
              r.display->mouseDown (mouse::event (*r.display, from, from, held));
              r.display->mouseDrag (mouse::event (*r.display, to, from, held));
              // A range step of 12 dB per unit of wheel delta, so 0.25 adds 3 dB. The drag's range
              // gesture is still open, and the wheel must write inside it: a second begin on the
              // same parameter would fail the ledger's balance.
              r.wheelAt (from, 0.25f, false, held);
              // Repeats the last position. If the drag worked out the range from its start alone,
              // this move would take the wheel's 3 dB away again.
              r.display->mouseDrag (mouse::event (*r.display, to, from, held));
              r.display->mouseUp (mouse::event (*r.display, to, from, alt));
          },
          [] (Rig& r)
          {
              // The wheel's 3 dB stay on top of what the drag set.
              EXPECT_NEAR (r.get (0, "range"), -2.0 + 29.0 / (r.H() / 2.0 - 14.0) * r.S() + 3.0, 0.006);
          } },
        { "alt-wheel sets the range, also of a cut",
          [] (Rig& r) { setBand (r.processor, 3, { lowCut, 50.0f, 0.0f, 1.0f, 3, 1.0f }); },
          [] (Rig& r) { r.wheelAt (r.node (3), 0.25f, false, alt); },
          [] (Rig& r) { EXPECT_NEAR (r.get (3, "range"), 4.0f, 1e-4f); } },
        { "the wheel on empty space acts on the selected band",
          [] (Rig& r)
          {
              // Q starts at 2 to show that the wheel multiplies: a delta of 0.2 gives 2 * exp(1.5
              // * 0.2), about 2.70.
              setBand (r.processor, 5, { bell, 900.0f, -3.0f, 2.0f });
              r.display->selected = 5;
          },
          [] (Rig& r) { r.wheelAt (r.at (40.0, 10.0), 0.2f); },
          [] (Rig& r) { EXPECT_NEAR (r.get (5, "q"), 2.0f * std::exp (0.3f), 1e-3f); } },
        { "the wheel on empty space without a selection does nothing",
          [] (Rig& r) { setBand (r.processor, 5, { bell, 900.0f, -3.0f, 2.0f }); },
          [] (Rig& r) { r.wheelAt (r.at (40.0, 10.0), 0.2f); }, nullptr },
        { "a press beside every node starts no drag",
          [] (Rig& r) { setBand (r.processor, 5, { bell, 900.0f, -3.0f, 2.0f }); },
          [] (Rig& r) { r.drag (r.at (40.0, 10.0), r.at (400.0, 0.0)); },
          [] (Rig& r) { EXPECT_TRUE (r.selections.empty()); }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        if (c.setup)
            c.setup (rig);
        // Setup is not part of the gesture, so its selections are dropped here and the ledger
        // starts listening only after it.
        rig.selections.clear();
        gesture::Ledger ledger (rig.processor);
        c.act (rig);
        if (c.check)
            c.check (rig);
        if (! c.check || c.writesNothing)
        {
            EXPECT_EQ (ledger.totalChanges(), 0);
        }
        // Holds for every row, also those that write nothing: each begin needs its end, no gesture
        // may begin inside one of the same parameter, and no change may fall outside a gesture.
        EXPECT_TRUE (ledger.balanced()) << ledger.report();
        EXPECT_EQ (rig.display->dragBand, -1);
        // A cut's drag opened and closed its gain gesture as well.
        if (juce::String (c.name).startsWith ("a cut, a notch"))
        {
            // The gain gesture is opened even though a cut's gain never moves. The row is found by
            // the start of its name, so the name and this condition have to change together.
            EXPECT_EQ (ledger.of (VelkProcessor::bandId (0, "gain")).begins, 1);
        }
    }
}

// The tooltip depends on the last mouse position, so each check first moves the mouse and then
// reads the text.
TEST (EqDisplayMouse, TooltipNamesWhatTheMouseWouldDo)
{
    Rig rig;
    setBand (rig.processor, 0, { bell, 1000.0f, 3.0f });
    auto move = [&] (juce::Point<float> p)
    {
        rig.display->mouseMove (mouse::event (*rig.display, p, p, {}));
        return rig.display->getTooltip();
    };
    EXPECT_TRUE (move (rig.node (0)).startsWith (juce::String::fromUTF8 ("Ziehen: Frequenz/Gain \u00b7 \u2325 ziehen")));
    EXPECT_EQ (rig.display->hover, 0);
    EXPECT_EQ (move (rig.at (250.0, -6.0)), juce::String::fromUTF8 ("250 Hz \u00b7 -6.0 dB \u00b7 Doppelklick: Band setzen"));
    EXPECT_EQ (rig.display->hover, -1);
    // The plot ends at x = 1 + 814 = 815 and the level labels follow it, so x = 830 is neither a
    // node nor a place for a new band.
    EXPECT_EQ (move ({ 830.0f, 100.0f }), juce::String()); // over the level labels
    rig.display->hover = 0;
    rig.display->mouseExit (mouse::event (*rig.display, { 0.0f, 0.0f }, { 0.0f, 0.0f }, {}));
    EXPECT_EQ (rig.display->hover, -1);
}

//==============================================================================
namespace
{
// A plain copy of what the tests look at in a menu item, so the lists can be indexed and compared
// after the iterator is gone.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked, enabled, header, separator, submenu;
};

std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> list;
    // Does not descend: a submenu counts as one entry, and its own items are listed by calling
    // entries() on the submenu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        list.push_back ({ item.text, item.itemID, item.isTicked, item.isEnabled, item.isSectionHeader, item.isSeparator,
                          item.subMenu != nullptr });
    }
    return list;
}

// Finds a submenu by its item's text. The result still belongs to the given menu, which has to
// outlive it; it is null if no item has that text or the item has no submenu.
const juce::PopupMenu* submenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

/** The texts of the ticked items of a menu. */
juce::StringArray ticked (const juce::PopupMenu& menu)
{
    juce::StringArray list;
    for (auto& e : entries (menu))
        if (e.ticked)
            list.add (e.text);
    return list;
}
} // namespace

TEST (EqBandMenu, ItemsTicksAndGreyedSlope)
{
    Rig rig;
    setBand (rig.processor, 2, { bell, 900.0f, 2.0f });
    const auto menu = rig.display->buildBandMenu (2);
    const auto list = entries (menu);

    // One header, seven types, two submenus, a separator and two actions make 13. The assertion
    // stops the test here, since the lines below index up to 12.
    ASSERT_EQ (list.size(), (size_t) 13);
    EXPECT_TRUE (list[0].header);
    // Bands are counted from one in the text, from zero in the code.
    EXPECT_EQ (list[0].text, "Band 3");
    const char* types[] = { "Glocke", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Bandpass" };
    for (int t = 0; t < 7; ++t)
    {
        EXPECT_EQ (list[(size_t) t + 1].text, types[t]);
        // The ids start at 1 because a popup menu returns 0 when it is dismissed.
        EXPECT_EQ (list[(size_t) t + 1].id, t + 1);
    }
    EXPECT_EQ (list[8].text, "Steilheit");
    EXPECT_TRUE (list[8].submenu);
    EXPECT_FALSE (list[8].enabled) << "a bell has no slope";
    EXPECT_EQ (list[9].text, "Kanal");
    EXPECT_TRUE (list[9].enabled);
    EXPECT_TRUE (list[10].separator);
    EXPECT_EQ (list[11].text, "Aktiv");
    EXPECT_EQ (list[11].id, 40);
    EXPECT_EQ (list[12].text, juce::String::fromUTF8 ("Band l\u00f6schen"));
    EXPECT_EQ (list[12].id, 41);
    EXPECT_FALSE (list[12].ticked);

    EXPECT_EQ (ticked (menu), juce::StringArray ({ "Glocke", "Aktiv" }));
    // Greyed or not, the submenu still ticks the slope stored in the band.
    EXPECT_EQ (ticked (*submenu (menu, "Steilheit")), juce::StringArray ({ "24 dB/Okt" }));
    EXPECT_EQ (ticked (*submenu (menu, "Kanal")), juce::StringArray ({ "Stereo" }));
    auto slopes = entries (*submenu (menu, "Steilheit"));
    ASSERT_EQ (slopes.size(), (size_t) 6);
    EXPECT_EQ (slopes[0].text, "6 dB/Okt");
    EXPECT_EQ (slopes[0].id, 20);
    EXPECT_EQ (slopes[5].text, "48 dB/Okt");
    auto places = entries (*submenu (menu, "Kanal"));
    ASSERT_EQ (places.size(), (size_t) 5);
    EXPECT_EQ (places[3].text, "Mid");
    EXPECT_EQ (places[3].id, 33);

    // Greyed for every type but the cuts.
    for (int t = 0; t < 7; ++t)
    {
        rig.processor.setParam (VelkProcessor::bandId (2, "type"), (float) t);
        const auto m = rig.display->buildBandMenu (2);
        // A menu shows the band as it was when built, so each type needs a new one. The types
        // precede "Aktiv" in the menu, which makes the type's tick the first in the list.
        EXPECT_EQ (entries (m)[8].enabled, t == lowCut || t == highCut) << t;
        EXPECT_EQ (ticked (m)[0], types[t]);
    }

    // The last value switches the band off, so "Aktiv" loses its tick and the type is the only one
    // left at the top level.
    setBand (rig.processor, 2, { highCut, 9000.0f, 0.0f, 1.0f, 1, 0.0f, -24.0f, false });
    rig.processor.setParam (VelkProcessor::bandId (2, "place"), 3.0f);
    const auto cut = rig.display->buildBandMenu (2);
    EXPECT_EQ (ticked (cut), juce::StringArray ({ "High Cut" }));
    EXPECT_EQ (ticked (*submenu (cut, "Steilheit")), juce::StringArray ({ "12 dB/Okt" }));
    EXPECT_EQ (ticked (*submenu (cut, "Kanal")), juce::StringArray ({ "Mid" }));
}

// Menu results are passed straight to the handler without opening a menu. Each choice has to
// arrive as one gesture with one change on the band the menu was opened for.
TEST (EqBandMenu, EveryResultIsOneGestureOnTheMenusBand)
{
    struct Result
    {
        int id;
        const char* suffix;
        float value;
    };
    // The 18 choices: an id is its list's first id, 1, 20 or 30, plus the index of the choice, and
    // the index is the value expected in the parameter.
    std::vector<Result> results;
    for (int t = 0; t < 7; ++t)
        results.push_back ({ 1 + t, "type", (float) t });
    for (int s = 0; s < 6; ++s)
        results.push_back ({ 20 + s, "slope", (float) s });
    for (int p = 0; p < 5; ++p)
        results.push_back ({ 30 + p, "place", (float) p });

    for (auto& r : results)
    {
        Rig rig;
        setBand (rig.processor, 6, { bell, 900.0f, 2.0f });
        // Starts from a value other than the expected one, 1 for choice 0 and 0 for the rest, so
        // that the result really changes something and the count of one means a write.
        rig.processor.setParam (VelkProcessor::bandId (6, r.suffix), r.value == 0.0f ? 1.0f : 0.0f);
        gesture::Ledger ledger (rig.processor);
        rig.display->handleMenuResult (6, r.id);
        EXPECT_EQ (rig.get (6, r.suffix), r.value) << r.id;
        EXPECT_EQ (ledger.of (VelkProcessor::bandId (6, r.suffix)).begins, 1) << r.id;
        EXPECT_EQ (ledger.totalChanges(), 1) << r.id;
        EXPECT_TRUE (ledger.balanced()) << ledger.report();
    }

    // Dismissed: nothing.
    Rig rig;
    setBand (rig.processor, 6, { bell, 900.0f, 2.0f });
    // A band other than the menu's, selected for the deletion at the end of the test.
    rig.display->selected = 3;
    gesture::Ledger ledger (rig.processor);
    rig.display->handleMenuResult (6, 0);
    EXPECT_EQ (ledger.totalChanges(), 0);

    // "Aktiv" twice returns to the first state, from on and from off.
    for (float start : { 1.0f, 0.0f })
    {
        rig.processor.setParam (VelkProcessor::bandId (6, "on"), start);
        rig.display->handleMenuResult (6, 40);
        EXPECT_EQ (rig.get (6, "on"), 1.0f - start);
        rig.display->handleMenuResult (6, 40);
        EXPECT_EQ (rig.get (6, "on"), start);
    }

    // "Band löschen" removes the band and clears the selection, even of another band.
    rig.display->handleMenuResult (6, 41);
    EXPECT_EQ (rig.get (6, "used"), 0.0f);
    EXPECT_EQ (rig.display->selected, -1);
    // The one callback of the whole test: neither the dismissed menu nor the toggles touched the
    // selection.
    EXPECT_EQ (rig.selections, std::vector<int> { -1 });
    EXPECT_TRUE (ledger.balanced()) << ledger.report();
}

//==============================================================================
namespace
{
/** Every band value finite. */
bool allFinite (VelkProcessor& p)
{
    // The host's normalised values come first, then the bands' values in their own units; the
    // first NaN or infinity ends the search.
    for (auto* param : p.getParameters())
        if (! std::isfinite (param->getValue()))
            return false;
    for (int b = 0; b < kEqBands; ++b)
        for (auto* s : { "freq", "gain", "q", "range" })
            if (! std::isfinite (raw (p, b, s)))
                return false;
    return true;
}

/** Every mouse action, at points spread over the component and beyond it. */
void everyMouseAction (Rig& r)
{
    // The points share one rig and run in order, so bands made by a double-click at one point are
    // there for the drags and wheel turns that follow. The last point lies outside the component.
    const juce::Point<float> points[] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 5.0f, 10.0f }, { 20.0f, 40.0f },
                                          { 400.0f, 170.0f }, { -3.0f, 500.0f } };
    for (auto p : points)
    {
        r.doubleClick (p);
        r.drag (p, p + juce::Point<float> (13.0f, -7.0f));
        r.drag (p, p + juce::Point<float> (13.0f, -7.0f), alt);
        r.wheelAt (p, 0.4f);
        r.wheelAt (p, 0.4f, false, alt);
        r.display->mouseMove (mouse::event (*r.display, p, p, {}));
    }
}
} // namespace

// Handlers turn pixels into values by dividing by the plot's extent, so with no extent they must
// do nothing at all. The plot is the size less 42 across and 22 down: 42 px wide leaves 0 and 20
// leaves -22, 22 px high leaves 0 and 5 leaves -17.
TEST (EqDisplaySmallSizes, WithoutPlotAreaOnlyTheBackgroundAndNoWrite)
{
    // Too narrow for a frequency axis, too low for a level axis, or nothing at all.
    const juce::Point<int> sizes[] = { { 42, 340 }, { 20, 340 }, { 856, 22 }, { 856, 5 }, { 0, 0 } };
    for (auto size : sizes)
    {
        SCOPED_TRACE (juce::String (size.x) + " x " + juce::String (size.y));
        Rig rig;
        setBand (rig.processor, 0, { bell, 1000.0f, 3.0f });
        setBand (rig.processor, 1, { lowCut, 10.0f });
        // Gives the wheel a target over empty space, so its silence is due to the absent plot and
        // not to an absent selection.
        rig.display->selected = 0;
        rig.display->setSize (size.x, size.y);
        ASSERT_FALSE (rig.display->hasPlotArea());

        gesture::Ledger ledger (rig.processor);
        everyMouseAction (rig);
        EXPECT_EQ (ledger.totalChanges(), 0);
        // Not even an empty gesture, which a host would still be told about.
        EXPECT_EQ (ledger.totalBegins(), 0);
        EXPECT_TRUE (allFinite (rig.processor));
        EXPECT_EQ (rig.display->getTooltip(), juce::String());

        // The picture is the background and nothing else.
        const auto image = pixels::snapshot (*rig.display);
        // Cleared to transparent and of the same size and format, so pixels the background leaves
        // alone, such as any outside rounded edges, compare equal as well.
        juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (expected);
            ui::displayBackground (g, rig.display->getLocalBounds().toFloat());
        }
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB()) << x << ", " << y;
    }
}

TEST (EqDisplaySmallSizes, LevelScaleWithoutExtentWritesNothingNotFinite)
{
    // 50 px high: a plot 28 px high, whose +-S dB rows both fall on its middle line.
    Rig rig;
    setBand (rig.processor, 0, { bell, 1000.0f, 3.0f });
    rig.display->setSize (856, 50);
    ASSERT_TRUE (rig.display->hasPlotArea());
    // The middle line is y = 1 + 28 / 2 = 15 and the +-S rows are 28 / 2 - 14 = 0 px away from it,
    // so the level there is zero divided by zero.
    ASSERT_FALSE (std::isfinite (rig.display->levelAtY (15.0f)));

    gesture::Ledger ledger (rig.processor);
    // A bell would need the clicked level: none is made. (Near 10 Hz a low cut needs none.)
    rig.doubleClick ({ 400.0f, 15.0f });
    EXPECT_EQ (ledger.totalChanges(), 0);
    // Its points at the left edge lie below 30 Hz, x = 20 being about 12 Hz, so low cuts may
    // appear here; the loop below accepts no other type.
    everyMouseAction (rig);
    const auto node = rig.node (0);
    // Level without frequency does not count as a fault of the whole drag: the 40 px across still
    // raise the frequency while the gain keeps its 3 dB.
    rig.drag (node, node + juce::Point<float> (40.0f, 0.0f));
    EXPECT_TRUE (allFinite (rig.processor));
    EXPECT_EQ (rig.get (0, "gain"), 3.0f);
    EXPECT_GT (rig.get (0, "freq"), 1000.0f); // the frequency still follows
    for (int b = 1; b < kEqBands; ++b)
    {
        if (rig.get (b, "used") > 0.5f)
        {
            EXPECT_EQ (rig.get (b, "type"), (float) lowCut) << b;
        }
    }
    EXPECT_TRUE (ledger.balanced()) << ledger.report();
    // Nothing is compared; drawing a plot whose level axis has no extent just has to run through.
    pixels::snapshot (*rig.display);
}

// Each ending interrupts a drag whose gestures are open. Whatever happens, the host must see every
// begin closed, or it would go on treating the parameter as held.
TEST (EqDisplayGestures, OpenDragGesturesCloseWhateverEndsTheDrag)
{
    struct Ending
    {
        const char* name;
        bool dynamics;
        std::function<void (Rig&)> end;
    };
    // The functions run after a press on band 0 and one move. The first two leave the rig without
    // a display, so after them only the processor and the ledger may be used.
    const Ending endings[] = {
        { "display destroyed mid-drag", false, [] (Rig& r) { r.display.reset(); } },
        { "display destroyed mid alt-drag", true, [] (Rig& r) { r.display.reset(); } },
        { "plot collapses mid-drag, then the release", false,
          [] (Rig& r)
          {
              // The plot vanishes under the open drag; the move and release that follow have no
              // axis to work with but still have to close the gestures.
              r.display->setSize (30, 0);
              const juce::Point<float> p (5.0f, 5.0f);
              r.display->mouseDrag (mouse::event (*r.display, p, p));
              r.display->mouseUp (mouse::event (*r.display, p, p, {}));
          } },
        { "a second press without a release", false,
          [] (Rig& r)
          {
              const auto other = r.node (3);
              r.display->mouseDown (mouse::event (*r.display, other, other));
              r.display->mouseDrag (mouse::event (*r.display, other + juce::Point<float> (5.0f, 5.0f), other));
              r.display->mouseUp (mouse::event (*r.display, other, other, {}));
          } },
        { "a double-click while dragging", false,
          [] (Rig& r)
          {
              const auto p = r.node (0);
              // Lands on the node being dragged, which a double-click deletes, so the band goes
              // out of use while its gestures are open.
              r.display->mouseDoubleClick (mouse::event (*r.display, p, p, juce::ModifierKeys::leftButtonModifier, 2));
              r.display->mouseUp (mouse::event (*r.display, p, p, {}));
          } },
    };

    for (auto& e : endings)
    {
        SCOPED_TRACE (e.name);
        Rig rig;
        setBand (rig.processor, 0, { bell, 1000.0f, 3.0f });
        setBand (rig.processor, 3, { bell, 5000.0f, -3.0f });
        gesture::Ledger ledger (rig.processor);

        const auto from = rig.node (0);
        const auto mods = e.dynamics ? alt.withFlags (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        rig.display->mouseDown (mouse::event (*rig.display, from, from, mods));
        rig.display->mouseDrag (mouse::event (*rig.display, from + juce::Point<float> (25.0f, -20.0f), from, mods));
        // Makes sure the drag is really under way; without an open gesture the ending would have
        // nothing to close and the check below would pass for nothing.
        ASSERT_EQ (ledger.of (VelkProcessor::bandId (0, e.dynamics ? "range" : "freq")).open, 1);

        e.end (rig);
        EXPECT_TRUE (ledger.balanced()) << ledger.report();
        EXPECT_TRUE (allFinite (rig.processor));
    }
}

TEST (EqGestureLedger, RejectsAGestureBegunInsideAnotherOfTheSameParameter)
{
    // The ledger the mouse cases are checked with: a begin while the same parameter's gesture is
    // open is a fault even when every begin is ended in the end.
    VelkProcessor processor;
    auto& range = *processor.parameters.getParameter (VelkProcessor::bandId (0, "range"));
    auto& q = *processor.parameters.getParameter (VelkProcessor::bandId (0, "q"));
    {
        gesture::Ledger ledger (processor);
        range.beginChangeGesture();
        q.beginChangeGesture(); // another parameter's inside it is fine
        q.endChangeGesture();
        range.endChangeGesture();
        EXPECT_TRUE (ledger.balanced()) << ledger.report();
        // A separate question from balance: gestures of two parameters may overlap and still be
        // balanced.
        EXPECT_FALSE (ledger.oneAtATime()) << "two gestures were open at once";
    }
    {
        gesture::Ledger ledger (processor);
        range.setValueNotifyingHost (0.5f); // a change outside any gesture
        EXPECT_FALSE (ledger.balanced());
        // The ledger can be asked by parameter as here, or by id as in the mouse cases.
        EXPECT_EQ (ledger.of (range).changesOutsideGesture, 1);
        EXPECT_TRUE (ledger.oneAtATime());
    }
    {
        gesture::Ledger ledger (processor);
        range.beginChangeGesture();
        range.beginChangeGesture();
        range.endChangeGesture();
        range.endChangeGesture();
        // Two begins and two ends match in number, so a mere count would accept this; the ledger
        // has to notice the second begin while the first is open.
        EXPECT_FALSE (ledger.balanced());
    }
}
