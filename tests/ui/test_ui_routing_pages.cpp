// The output and Unmask pages with real instances in one process: the stereo picture, the
// buttons that reach into the mix assistant and other instances, the proposal line, the target
// list, the live band graph and its working range.

#include "tests/support/PageTestSupport.h"
#include "ui/EditorLayout.h"
#include "engine/Utf8.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/SharedChoices.h"
#include "ui/GateAndCompressorPanels.h"
#include "ui/OutputAndUnmaskPanels.h"
#include "ui/Theme.h"
#include "ui/TransientAndSaturationPanels.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

using namespace pagetest;

namespace
{
using text::utf8;

juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

/** The stage of the output graph, from the graph's inner rectangle: left 55 %, inset 10 and 30. */
juce::Rectangle<float> stageOf (juce::Rectangle<float> r)
{
    const float sw = 0.55f * r.getWidth();
    return { r.getX() + 10.0f, r.getY() + 30.0f, sw - 20.0f, r.getHeight() - 60.0f };
}

/** The blob on the stage's centre row: its white centre dot and its radius, found where its
    colour (pure red here) has fallen to half of its strength at the centre. */
struct Blob
{
    float centre = -1.0f, radius = -1.0f;
};

Blob findBlob (const juce::Image& image, int row)
{
    Blob blob;
    double sum = 0.0;
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, row).getBrightness() > 0.92f && image.getPixelAt (x, row).getSaturation() < 0.15f)
            sum += x + 0.5, ++n;
    if (n == 0)
        return blob;
    blob.centre = (float) (sum / n);

    // Red over the dark background: with the blob's alpha a, r - g = b + a (255 - b) where b is
    // the background's r - g (read left of the graph's inner area, which the blob never covers).
    // a is 0.65 at the centre and 0 at the rim, linearly in between: half of it lies at half the radius.
    const auto redness = [&] (int x) { return (float) image.getPixelAt (x, row).getRed() - (float) image.getPixelAt (x, row).getGreen(); };
    const float background = redness (7), half = background + 0.5f * 0.65f * (255.0f - background);
    for (int x = (int) blob.centre + 5; x < image.getWidth(); ++x)
        if (redness (x) < half)
        {
            // Between x - 1 and x, where it crosses.
            const float a = redness (x - 1), b = redness (x);
            const float crossing = (float) x - 0.5f + (a - half) / juce::jmax (a - b, 1.0f);
            blob.radius = 2.0f * (crossing - blob.centre);
            break;
        }
    return blob;
}
} // namespace

TEST (UiRoutingPages, StereoPictureFromPanWidthAndChannels)
{
    const struct
    {
        float pan, width;
        bool stereo;
        float spread; // the blob's radius over the stage width
    } cases[] = {
        { 0.0f, 100.0f, true, 0.45f },   // unchanged: 0.9 of the stage
        { 100.0f, 100.0f, true, 0.45f }, // far right: centre 0.45 of the stage right of its middle
        { -60.0f, 20.0f, true, 0.09f },
        { 0.0f, 0.0f, true, 0.04f },     // mono sum: the smallest spread
        { 30.0f, 5.0f, true, 0.04f },
        { 0.0f, 200.0f, false, 0.04f },  // a mono track, whatever the width
        { -100.0f, 100.0f, false, 0.04f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pan " + std::to_string (c.pan) + " width " + std::to_string (c.width) + (c.stereo ? " stereo" : " mono"));
        VelkProcessor processor;
        if (! c.stereo)
        {
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }
        rig::prepare (processor, kRate, kBlock);
        processor.updateTrackProperties ({ "Bass", juce::Colour (0xffff0000) });
        ui::AnalyzerData data (processor);
        OutputPanel panel (processor, data);
        panel.setSize (layout::page.w, layout::page.h);
        processor.setParam ("pan", c.pan);
        processor.setParam ("width", c.width);

        const auto stage = stageOf (inner (panel));
        const auto blob = findBlob (paintGraph (panel), (int) stage.getCentreY());
        EXPECT_NEAR (blob.centre, stage.getCentreX() + c.pan / 100.0f * 0.45f * stage.getWidth(), 1.0f);
        EXPECT_NEAR (blob.radius, c.spread * stage.getWidth(), 1.0f + 0.015f * c.spread * stage.getWidth());
    }
}

TEST (UiRoutingPages, StereoPictureStaysInsideTheGraph)
{
    // Wide and far left, the blob runs past the stage, but not past the graph's inner area into
    // its rounded frame or beyond.
    Page<OutputPanel> page;
    page.processor.updateTrackProperties ({ "Bass", juce::Colour (0xffff0000) });
    page.processor.setParam ("pan", -100.0f);
    page.processor.setParam ("width", 200.0f);
    const auto r = inner (*page.panel);
    const auto stage = stageOf (r);
    const auto image = paintGraph (*page.panel);
    const int row = (int) stage.getCentreY();
    const auto redness = [&] (int x) { return (int) image.getPixelAt (x, row).getRed() - (int) image.getPixelAt (x, row).getGreen(); };
    EXPECT_GT (redness ((int) r.getX() + 2), 100); // the blob is there, just inside
    for (int x = 0; x < (int) r.getX(); ++x)
        EXPECT_LT (redness (x), 0) << x;         // and nothing of it outside
}

TEST (UiRoutingPages, OutputButtonsAndRoleAreCompleteGestures)
{
    Page<OutputPanel> page;
    auto& p = page.processor;
    auto& panel = *page.panel;
    EXPECT_EQ (panel.roleChoice.getHeight(), 30);
    EXPECT_EQ (panel.phaseButton.getY(), panel.roleChoice.getBottom() + 10);
    EXPECT_EQ (panel.phaseButton.getWidth(), (panel.roleChoice.getWidth() - 16) / 3);
    EXPECT_EQ (panel.focusButton.getRight(), panel.roleChoice.getRight());

    for (auto [button, id, after] : { std::make_tuple (&panel.phaseButton, "phase", 1.0f),
                                      std::make_tuple (&panel.includeButton, "mix_include", 0.0f) })
    {
        SCOPED_TRACE (id);
        gesture::Ledger ledger (p);
        const auto& gestures = ledger.of (param (p, id));
        mouse::click (*button);
        EXPECT_EQ (raw (p, id), after);
        EXPECT_EQ (button->getToggleState(), after > 0.5f);
        mouse::click (*button);
        EXPECT_EQ (raw (p, id), 1.0f - after);
        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 2);
        EXPECT_EQ (gestures.changesOutsideGesture, 0);
    }

    // The role list is the parameter's own, and picking a role is one gesture.
    EXPECT_EQ (itemsOf (panel.roleChoice.box), mix::roleNames());
    gesture::Ledger ledger (p);
    const auto& gestures = ledger.of (param (p, "role"));
    panel.roleChoice.box.setSelectedItemIndex (9, juce::sendNotificationSync);
    EXPECT_EQ (raw (p, "role"), 9.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
}

TEST (UiRoutingPages, FocusTrackIsOneAcrossAllInstancesOrNone)
{
    Page<OutputPanel> a, b, c;
    Page<OutputPanel>* pages[] = { &a, &b, &c };
    std::vector<std::unique_ptr<gesture::Ledger>> ledgers;
    std::vector<const gesture::Count*> counters;
    for (auto* page : pages)
    {
        ledgers.push_back (std::make_unique<gesture::Ledger> (page->processor));
        counters.push_back (&ledgers.back()->of ("mix_focus"));
    }

    const auto focusOf = [&] { return juce::String (raw (a.processor, "mix_focus")) + juce::String (raw (b.processor, "mix_focus"))
                                      + juce::String (raw (c.processor, "mix_focus")); };
    const auto buttonsShow = [&] (const char* expected)
    {
        juce::String shown;
        for (auto* page : pages)
        {
            page->panel->refresh();
            shown << (page->panel->focusButton.getToggleState() ? "1" : "0");
        }
        return shown == expected;
    };

    mouse::click (a.panel->focusButton);
    EXPECT_EQ (focusOf(), "100");
    EXPECT_TRUE (buttonsShow ("100"));
    mouse::click (c.panel->focusButton); // another track takes the focus over
    EXPECT_EQ (focusOf(), "001");
    EXPECT_TRUE (buttonsShow ("001"));
    mouse::click (c.panel->focusButton); // the focus track again: no focus anywhere
    EXPECT_EQ (focusOf(), "000");
    EXPECT_TRUE (buttonsShow ("000"));
    EXPECT_EQ (c.panel->focusButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffff7a2a));

    for (auto& counter : counters)
    {
        EXPECT_EQ (counter->begins, counter->ends);
        EXPECT_TRUE (counter->balancedThroughout);
        EXPECT_EQ (counter->changesOutsideGesture, 0);
    }
    EXPECT_EQ (counters[0]->begins, 2);
    EXPECT_EQ (counters[2]->begins, 2);
}

TEST (UiRoutingPages, ProposalLineOnlyForAChangedProposal)
{
    auto& registry = mix::Registry::get();
    const SharedChoices choices (0, 0); // Pop, the anchor keeps its level
    Page<OutputPanel> vox, kick;
    vox.processor.updateTrackProperties ({ "Lead Vox", juce::Colour() });
    kick.processor.updateTrackProperties ({ "Kick", juce::Colour() });
    vox.processor.setParam ("role", 16.0f);
    kick.processor.setParam ("role", 1.0f);

    const auto plainHelp = kick.panel->helpText();
    EXPECT_TRUE (plainHelp.startsWith ("Der Ausgangspegel ist der Regler"));
    EXPECT_TRUE (plainHelp.endsWith (utf8 ("sonst aus dem Klang.")));

    registry.startListening();
    long long vp = 0, kp = 0;
    for (int i = 0; i < 60; ++i)
    {
        feed (vox.processor, 0.05, sine (-20.0f), vp);
        feed (kick.processor, 0.05, sine (-26.0f), kp);
    }
    registry.stopListening();

    mix::TrackResult v, k;
    ASSERT_TRUE (registry.getProposalFor (&vox.processor, v));
    ASSERT_TRUE (registry.getProposalFor (&kick.processor, k));
    ASSERT_FALSE (v.changed); // the anchor
    ASSERT_TRUE (k.changed);
    EXPECT_EQ (vox.panel->helpText(), plainHelp);
    EXPECT_EQ (kick.panel->helpText(), "Vorschlag des Assistenten: " + ui::db (k.gainDb, 1) + "\n\n" + plainHelp);
    EXPECT_TRUE (ui::db (k.gainDb, 1).startsWith ("+"));
}

TEST (UiRoutingPages, UnmaskTargetListFollowsTheInstancesInTheProcess)
{
    const auto none = utf8 ("\u2013 keine \u2013");
    Page<UnmaskPanel> page;
    auto& p = page.processor;
    auto& panel = *page.panel;

    // Alone in the process: only "– keine –", selected.
    EXPECT_EQ (itemsOf (panel.targetBox), juce::StringArray (none));
    EXPECT_EQ (panel.targetBox.getSelectedItemIndex(), 0);

    // Two instances: the other one after "– keine –", by name and recognised role.
    auto x = std::make_unique<VelkProcessor>();
    x->updateTrackProperties ({ "Bass DI", juce::Colour() });
    panel.refresh();
    const auto bass = "Bass DI (" + mix::roleName (9) + ")";
    EXPECT_EQ (itemsOf (panel.targetBox), juce::StringArray (none, bass));
    EXPECT_EQ (panel.targetIds, (std::vector<juce::int64> { x->getInstanceId() }));
    EXPECT_EQ (panel.targetBox.getSelectedItemIndex(), 0);

    // Three: in registration order.
    auto y = std::make_unique<VelkProcessor>();
    y->updateTrackProperties ({ "Bass DI", juce::Colour() }); // the same name twice: both listed
    y->setParam ("role", 12.0f);
    panel.refresh();
    EXPECT_EQ (itemsOf (panel.targetBox), juce::StringArray (none, bass, "Bass DI (" + mix::roleName (12) + ")"));
    EXPECT_EQ (panel.targetIds, (std::vector<juce::int64> { x->getInstanceId(), y->getInstanceId() }));

    // A target saved with the project whose track is not loaded here.
    p.setUnmaskTarget (0x5eed5eed5eedLL);
    panel.refresh();
    EXPECT_EQ (panel.targetBox.getText(), utf8 ("(Ziel nicht geladen)"));
    EXPECT_EQ (panel.targetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (panel.status().text, utf8 ("Zielspur nicht gefunden \u2013 rechts neu w\u00e4hlen"));

    // Picking a track links it and switches the module on, as one gesture.
    gesture::Ledger ledger (p);
    const auto& gestures = ledger.of (param (p, "unmask_on"));
    ASSERT_FALSE (p.isModuleOn (modules::unmask));
    panel.targetBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (p.getUnmaskTargetId(), y->getInstanceId());
    EXPECT_GE (p.getTargetSlot(), 0);
    EXPECT_TRUE (p.isModuleOn (modules::unmask));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
    panel.refresh();
    EXPECT_EQ (panel.targetBox.getSelectedItemIndex(), 2);

    // "– keine –" ends the link and leaves the module as it is, on or off.
    panel.targetBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (p.getUnmaskTargetId(), 0);
    EXPECT_EQ (p.getTargetSlot(), -1);
    EXPECT_TRUE (p.isModuleOn (modules::unmask));
    p.setParam ("unmask_on", 0.0f);
    panel.refresh();
    panel.targetBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    panel.targetBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_TRUE (p.isModuleOn (modules::unmask)); // the pick of x switched it on again; "– keine –" did not touch it
    p.setParam ("unmask_on", 0.0f);
    panel.targetBox.setSelectedItemIndex (1, juce::dontSendNotification);
    panel.targetBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (p.getUnmaskTargetId(), 0);
    EXPECT_FALSE (p.isModuleOn (modules::unmask));
    EXPECT_EQ (gestures.begins, gestures.ends);
    EXPECT_TRUE (gestures.balancedThroughout);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
}

TEST (UiRoutingPages, UnmaskListIsNotRebuiltWhileOpenAndSurvivesALostInstance)
{
    Page<UnmaskPanel> page;
    auto& p = page.processor;
    auto& panel = *page.panel;
    auto x = std::make_unique<VelkProcessor>();
    auto y = std::make_unique<VelkProcessor>();
    panel.refresh();
    ASSERT_EQ (panel.targetBox.getNumItems(), 3);

    // A new instance while the list is open: the list stays as the user sees it.
    auto z = std::make_unique<VelkProcessor>();
    panel.refreshTargets (true);
    EXPECT_EQ (panel.targetBox.getNumItems(), 3);
    panel.refreshTargets (false);
    EXPECT_EQ (panel.targetBox.getNumItems(), 4);

    // The same through the box's own popup state: a press opens it (its menu comes later, from
    // the message loop, which this test never runs while the box exists).
    auto w = std::make_unique<VelkProcessor>();
    const auto centre = panel.targetBox.getLocalBounds().toFloat().getCentre();
    panel.targetBox.mouseDown (mouse::event (panel.targetBox, centre, centre));
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
    ASSERT_TRUE (panel.targetBox.isPopupActive());
    panel.refresh();
    EXPECT_EQ (panel.targetBox.getNumItems(), 4);
    panel.targetBox.hidePopup();
    panel.refresh();
    EXPECT_EQ (panel.targetBox.getNumItems(), 5);

    // An instance removed while the page lists it: picking its stale entry links nothing, and
    // the next tick lists the rest and says the target is not loaded.
    const auto zId = z->getInstanceId();
    ASSERT_EQ (panel.targetIds[2], zId);
    z.reset();
    panel.targetBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (p.getUnmaskTargetId(), zId);
    EXPECT_EQ (p.getTargetSlot(), -1);
    panel.refresh();
    EXPECT_EQ (panel.targetIds, (std::vector<juce::int64> { x->getInstanceId(), y->getInstanceId(), w->getInstanceId() }));
    EXPECT_EQ (panel.targetBox.getText(), utf8 ("(Ziel nicht geladen)"));
    long long position = 0;
    feed (p, 0.05, sine (-20.0f), position); // the stage runs without a target
    EXPECT_FALSE (p.meters.unmaskLive.load());
}

TEST (UiRoutingPages, UnmaskStatusLines)
{
    Page<UnmaskPanel> page;
    auto& p = page.processor;
    VelkProcessor target;
    const auto white = juce::Colours::white;

    EXPECT_EQ (page.panel->status().text, utf8 ("Rechts unten die Spur w\u00e4hlen, f\u00fcr die hier Platz gemacht wird"));
    EXPECT_EQ (page.panel->status().colour, oskel::cardText);
    p.setUnmaskTarget (target.getInstanceId());
    EXPECT_EQ (page.panel->status().text, utf8 ("Zielspur spielt gerade nicht \u2013 keine Absenkung"));
    EXPECT_EQ (page.panel->status().colour, oskel::cardText);

    // The meters as the stage leaves them (no audio runs here, so nothing overwrites them).
    p.meters.unmaskLive.store (true);
    const struct
    {
        std::vector<std::pair<int, float>> cuts;
        const char* text;
    } cases[] = {
        { {}, "Keine Verdeckung \u2013 beide Spuren haben Platz" },
        { { { 5, -0.1f } }, "Keine Verdeckung \u2013 beide Spuren haben Platz" },
        { { { 0, -3.0f } }, "Am st\u00e4rksten verdeckt: 62 Hz (-3.0 dB)" },
        { { { 1, -2.0f }, { 3, -4.04f } }, "Am st\u00e4rksten verdeckt: 177 Hz (-4.0 dB)" },
        { { { 8, -1.0f } }, "Am st\u00e4rksten verdeckt: 1.00 kHz (-1.0 dB)" },
        { { { 9, -5.26f }, { 2, -5.0f } }, "Am st\u00e4rksten verdeckt: 1.41 kHz (-5.3 dB)" },
        { { { 15, -12.0f } }, "Am st\u00e4rksten verdeckt: 11.3 kHz (-12.0 dB)" },
        { { { 6, -2.5f }, { 4, -2.5f } }, "Am st\u00e4rksten verdeckt: 250 Hz (-2.5 dB)" }, // equal cuts: the lower band
    };
    for (const auto& c : cases)
    {
        for (auto& g : p.meters.unmaskGainDb)
            g.store (0.0f);
        for (auto [band, db] : c.cuts)
            p.meters.unmaskGainDb[band].store (db);
        EXPECT_EQ (page.panel->status().text, utf8 (c.text));
        EXPECT_EQ (page.panel->status().colour, white);
    }
}

TEST (UiRoutingPages, UnmaskGraphFollowsTheLiveMeters)
{
    Page<UnmaskPanel> page;
    auto& p = page.processor;
    VelkProcessor target;
    rig::prepare (target, kRate, kBlock);
    p.setUnmaskTarget (target.getInstanceId());
    p.setParam ("unmask_on", 1.0f);
    p.setParam ("unmask_amount", 12.0f);

    // Both play noise; this track 6 dB louder, so it covers the target in every band of its range.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    long long own = 0, other = 0;
    for (int i = 0; i < 90; ++i)
    {
        feed (target, 512.0 / kRate, [&] (long long, int) { return 0.1f * noise (rng); }, other);
        feed (p, 512.0 / kRate, [&] (long long, int) { return 0.2f * noise (rng); }, own);
    }
    ASSERT_TRUE (p.meters.unmaskLive.load());

    const auto r = inner (*page.panel);
    const float plotY = r.getY() + 26.0f, ph = r.getHeight() - 34.0f - 26.0f, pw = r.getWidth() - 34.0f;
    const auto yOf = [&] (float d) { return juce::jlimit (plotY, plotY + ph, plotY - ph * d / 72.0f); };
    const auto xOf = [&] (double f) { return r.getX() + pw * (float) (std::log (f / 50.0) / std::log (16000.0 / 50.0)); };
    const auto topOf = [&] (const juce::Image& image, int x, auto isBar)
    {
        for (int y = (int) plotY; y < (int) (plotY + ph); ++y)
            if (isBar (image.getPixelAt (x, y)))
                return (float) y;
        return plotY + ph;
    };

    for (bool on : { true, false })
    {
        SCOPED_TRACE (on ? "module on" : "module off");
        p.setParam ("unmask_on", on ? 1.0f : 0.0f);
        const auto image = paintGraph (*page.panel);
        int cuts = 0;
        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (i);
            const double fc = 62.5 * std::pow (2.0, i / 2.0);
            const float l = xOf (fc / std::pow (2.0, 0.25)) + 2.0f, rg = xOf (fc * std::pow (2.0, 0.25)) - 2.0f;
            const float mid = (l + rg) * 0.5f;
            const int ownColumn = (int) ((l + mid - 1.0f) * 0.5f), targetColumn = (int) ((mid + rg) * 0.5f);

            // This track's level in grey on the left half, the target's in blue on the right, from the bottom.
            const float ownTop = topOf (image, ownColumn, [] (juce::Colour c) { return c.getRed() > 60 && c.getBlue() > c.getRed(); });
            const float targetTop = topOf (image, targetColumn, [] (juce::Colour c) { return c.getBlue() > 180 && c.getRed() < 110; });
            const float cut = p.meters.unmaskGainDb[i].load();
            const float depth = cut < -0.1f ? juce::jmin (cut / -12.0f, 1.0f) * ph * 0.35f : 0.0f;
            if (yOf (p.meters.unmaskOwnDb[i].load()) > plotY + depth + 2.0f)
            {
                EXPECT_NEAR (ownTop, yOf (p.meters.unmaskOwnDb[i].load()), 1.5f);
            }
            if (yOf (p.meters.unmaskTargetDb[i].load()) > plotY + depth + 2.0f)
            {
                EXPECT_NEAR (targetTop, yOf (p.meters.unmaskTargetDb[i].load()), 1.5f);
            }

            // The cut hangs from the top, amber into orange (a dimmed orange with the module off).
            int cutRows = 0;
            for (int y = (int) plotY; y < (int) (plotY + ph); ++y)
                cutRows += amber (image.getPixelAt ((int) mid, y)) > 0.0f || image.getPixelAt ((int) mid, y).getRed() > 70 ? 1 : 0;
            if (depth > 0.0f)
            {
                ++cuts;
                EXPECT_NEAR ((float) cutRows, depth, on ? 1.5f : 4.0f);
                const auto end = image.getPixelAt ((int) mid, (int) (plotY + depth) - 1);
                EXPECT_EQ (end.getRed() > 180, on);
            }
            else
            {
                EXPECT_EQ (cutRows, 0);
            }
        }
        EXPECT_GT (cuts, 8);
    }
}

TEST (UiRoutingPages, UnmaskRangeIsShadedOnlyWhenItsLowEndIsBelowItsHighEnd)
{
    // Scaled as an editor wider or narrower than its design size paints it: there a rectangle of
    // negative width comes out mirrored instead of empty.
    Page<UnmaskPanel> page;
    auto& p = page.processor;
    const float scale = 1.5f;
    const auto r = inner (*page.panel);
    const float plotY = r.getY() + 26.0f, ph = r.getHeight() - 60.0f, pw = r.getWidth() - 34.0f;
    const auto xOf = [&] (double f) { return r.getX() + pw * (float) (std::log (f / 50.0) / std::log (16000.0 / 50.0)); };
    const auto picture = [&] (float low, float high)
    {
        p.setParam ("unmask_low", low);
        p.setParam ("unmask_high", high);
        EXPECT_NEAR (raw (p, "unmask_low"), low, 0.01f);
        EXPECT_NEAR (raw (p, "unmask_high"), high, 0.01f);
        return paintGraph (*page.panel, scale);
    };
    const auto sameBetween = [&] (const juce::Image& a, const juce::Image& b)
    {
        // Between 1.2 and 1.8 kHz, clear of the grid lines at 1 and 2 kHz.
        for (int x = (int) (xOf (1200.0) * scale); x < (int) (xOf (1800.0) * scale); ++x)
            for (int y = (int) ((plotY + 4.0f) * scale); y < (int) ((plotY + ph - 4.0f) * scale); ++y)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto unshaded = picture (40.0f, 1000.0f);   // the range ends below the probed stretch
    const auto shaded = picture (1000.0f, 2000.0f);   // the range covers it
    const auto inverted = picture (2000.0f, 1000.0f); // automation set low above high
    EXPECT_FALSE (sameBetween (shaded, unshaded));    // the probe sees the shading
    EXPECT_TRUE (sameBetween (inverted, unshaded));
}

TEST (UiRoutingPages, EveryKnobDragOnEveryPageIsOneGesture)
{
    VelkProcessor processor;
    ui::AnalyzerData data (processor);
    std::vector<std::unique_ptr<KnobPanel>> pages;
    pages.push_back (std::make_unique<GatePanel> (processor, data));
    pages.push_back (std::make_unique<CompPanel> (processor, data));
    pages.push_back (std::make_unique<TransientPanel> (processor, data));
    pages.push_back (std::make_unique<SaturationPanel> (processor, data));
    pages.push_back (std::make_unique<UnmaskPanel> (processor, data));
    pages.push_back (std::make_unique<OutputPanel> (processor, data));
    int knobs = 0;
    for (auto& page : pages)
    {
        page->setSize (layout::page.w, layout::page.h);
        for (auto& knob : page->knobs)
        {
            auto& s = knob->slider;
            // Every parameter listened to: the drag must move exactly one, in one gesture.
            gesture::Ledger ledger (processor);
            std::vector<const gesture::Count*> counters;
            for (auto* any : processor.getParameters())
                counters.push_back (&ledger.of (*any));

            // Up, or down from a knob at its top end.
            const float direction = s.getValue() < s.getMaximum() ? -1.0f : 1.0f;
            const juce::Point<float> start (s.getWidth() * 0.5f, s.getHeight() * 0.4f);
            s.mouseDown (mouse::event (s, start, start));
            for (float dy : { 5.0f, 20.0f, 45.0f })
                s.mouseDrag (mouse::event (s, start.translated (0.0f, direction * dy), start));
            s.mouseUp (mouse::event (s, start.translated (0.0f, direction * 45.0f), start));

            int moved = 0;
            for (auto& c : counters)
            {
                EXPECT_EQ (c->begins, c->ends) << knob->label.getText();
                EXPECT_TRUE (c->balancedThroughout);
                EXPECT_EQ (c->changesOutsideGesture, 0) << knob->label.getText();
                if (c->changes > 0)
                {
                    ++moved;
                    EXPECT_EQ (c->begins, 1) << knob->label.getText();
                }
            }
            EXPECT_EQ (moved, 1) << knob->label.getText();
            ++knobs;
        }
    }
    EXPECT_EQ (knobs, 5 + 8 + 2 + 2 + 5 + 3);
}
