// Each input a view draws reaches its picture: changed alone, it asks for a repaint that covers
// what it changes, and the picture shows it. The cases follow the fields the views gather what
// they draw into; a field added there fails the count below until it has its case.

#include "tests/support/Pixels.h"
#include "ui/EditorLayout.h"
#include "tests/support/EditorRig.h"

#include "engine/VelkProcessor.h"
#include "ui/MeterPanel.h"
#include "ui/ModuleStrip.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Name and colour travel in one TrackProperties, as a host reports them. To change one alone, a
// caller passes the other as it was: the host colour case repeats "Kick In", the track name case
// repeats 0xffff2000.
void setTrack (VelkProcessor& p, const juce::String& name, juce::Colour colour)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = name;
    properties.colour = colour;
    p.updateTrackProperties (properties);
}

} // namespace

TEST (DrawnViews, EveryMeterReadingInputAloneIsRepaintedAndShown)
{
    using Panel = ui::MeterPanel;
    struct Case
    {
        const char* input;
        std::function<void (VelkProcessor&, Panel&)> change;
    };
    // The last track case writes the role that was already recognised from the name. The effective
    // role stays the same, and only whether it was recognised or chosen changes.
    const Case cases[] = {
        // The track line.
        { "host colour", [] (VelkProcessor& p, Panel&) { setTrack (p, "Kick In", juce::Colour (0xff33cc66)); } },
        { "track name", [] (VelkProcessor& p, Panel&) { setTrack (p, "Kick Out", juce::Colour (0xffff2000)); } },
        { "effective role", [] (VelkProcessor& p, Panel&) { p.setParam ("role", 9.0f); } },
        { "recognised or chosen", [] (VelkProcessor& p, Panel&) { p.setParam ("role", (float) p.getEffectiveRole()); } },
        // The level columns.
        { "input level", [] (VelkProcessor&, Panel& m) { m.levelIn = 0.9f; } },
        { "input peak", [] (VelkProcessor&, Panel& m) { m.peakIn = 0.9f; } },
        { "output level", [] (VelkProcessor&, Panel& m) { m.levelOut = 0.9f; } },
        { "output peak", [] (VelkProcessor&, Panel& m) { m.peakOut = 0.9f; } },
        // The loudness: a dash, and a value as its one decimal rounds it (-14.25 reads -14.2, a
        // tie rounded to even; -14.3 reads -14.3, where both round to -143 tenths half away from 0).
        { "loudness to a dash", [] (VelkProcessor&, Panel& m) { m.lufs = -80.0f; } },
        { "loudness's decimal", [] (VelkProcessor&, Panel& m) { m.lufs = -14.3f; } },
    };
    static_assert (ui::drawn::fieldCount<Panel::TrackReading>() + ui::drawn::fieldCount<Panel::LevelReading>()
                       + ui::drawn::fieldCount<Panel::LoudnessReading>()
                   == 10, "a reading's new field needs its case here");
    // Four track cases, four level cases and two loudness cases make the 10 fields counted above.
    ASSERT_EQ (std::size (cases), 10u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        VelkProcessor p;
        setTrack (p, "Kick In", juce::Colour (0xffff2000));
        // If the role were still automatic, the "recognised or chosen" case would write automatic
        // back and change nothing.
        ASSERT_NE (p.getEffectiveRole(), (int) mix::automatic) << "recognised from the name";
        Panel panel (p);
        panel.setSize (layout::meters.w, layout::meters.h);
        // Levels and peaks start well below the 0.9 that the cases set, so each change moves
        // visibly.
        panel.levelIn = panel.levelOut = 0.25f;
        panel.peakIn = panel.peakOut = 0.5f;
        // -14.25 is exact in binary, so it is a true tie between -14.2 and -14.3 and the rounding
        // rule decides the text.
        panel.lufs = -14.25f;
        ASSERT_EQ (Panel::loudnessText (panel.lufs), "-14.2");

        pixels::WindowPicture window (panel, 1.0f);
        // The whole panel has to be painted once, since later only the reported area is redrawn
        // over this picture.
        window.repaint (panel.getLocalBounds());
        // The result is dropped: the call is made so that the panel takes the present readings as
        // drawn, and the next call reports the case's change alone.
        panel.areaToRepaint(); // what the first paint showed
        // A plain copy of a juce::Image shares its pixels, so without createCopy() the later
        // repaint would alter this picture too.
        const auto before = window.image.createCopy();

        c.change (p, panel);
        const auto area = panel.areaToRepaint();
        EXPECT_FALSE (area.isEmpty());
        // Only the reported area is redrawn. An area that is too small leaves old pixels behind,
        // and the comparison with a whole paint counts them.
        window.repaint (area);
        EXPECT_EQ (window.differingFromWholePaint(), 0) << "the repaint covers all that changed";
        EXPECT_GT (pixels::differing (before, window.image), 0) << "the picture shows the change";
        EXPECT_TRUE (panel.areaToRepaint().isEmpty()) << "and asks for nothing more";
    }
}

TEST (DrawnViews, EveryModuleStatusInputAloneRepaintsTheStripAndShows)
{
    // The editor's timer decides the strip's repaint from the statuses the strip paints.
    struct Case
    {
        juce::String input;
        std::function<void (VelkProcessor&)> change;
    };
    std::vector<Case> cases;
    // The lambda captures k by value because it runs long after this loop has ended.
    for (int k = 0; k < 6; ++k)
        cases.push_back ({ juce::String ("switch of module ") + juce::String (k),
                           [k] (VelkProcessor& p) { p.setParam (pid::kModuleSwitches[k], 0.0f); } });
    cases.push_back ({ "gate's reduction", [] (VelkProcessor& p) { p.meters.gateGrDb.store (-12.0f); } });
    cases.push_back ({ "bands in use", [] (VelkProcessor& p) { p.setParam (VelkProcessor::bandId (3, pid::band::used), 1.0f); } });
    cases.push_back ({ "compressor's reduction", [] (VelkProcessor& p) { p.meters.compGrDb.store (-3.5f); } });
    cases.push_back ({ "transient gain", [] (VelkProcessor& p) { p.meters.transGainDb.store (2.0f); } });
    cases.push_back ({ "drive", [] (VelkProcessor& p) { p.setParam (pid::satDrive, 12.0f); } });
    cases.push_back ({ "output level", [] (VelkProcessor& p) { p.setParam (pid::outGain, -2.0f); } });

    // Calls paint() directly, which draws the component without its children and without a repaint
    // request that the counter could see. The image starts cleared, so pixels left unpainted
    // compare equal.
    auto picture = [] (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        // Every module is switched on first, so setting a switch to 0 is a real change in each of
        // the six switch cases.
        rig::EditorRig r ([] (VelkProcessor& p)
                          {
                              for (int k = 0; k < 6; ++k)
                                  p.setParam (pid::kModuleSwitches[k], 1.0f);
                          });
        auto& p = r.processor;
        auto& editor = r.editor();
        auto& strip = editor.getStrip();
        // This tick brings the strip up to date before its picture is taken. The next one, with
        // the counter attached, must ask for nothing, or the single repaint counted later could
        // not be put down to the change.
        editor.tick();
        const auto before = picture (strip);
        // Held by reference, so the number read below follows the later ticks.
        int& repaints = pixels::RepaintCounter::attach (strip);
        editor.tick();
        ASSERT_EQ (repaints, 0);

        c.change (p);
        editor.tick();
        EXPECT_EQ (repaints, 1);
        EXPECT_GT (pixels::differing (before, picture (strip)), 0) << "the strip shows the change";
        editor.tick();
        EXPECT_EQ (repaints, 1) << "and asks for nothing more";
    }

    {
        rig::EditorRig r;
        auto& editor = r.editor();
        auto& strip = editor.getStrip();
        editor.tick();
        const auto before = picture (strip);
        int& repaints = pixels::RepaintCounter::attach (strip);
        // Its existence is the whole change. Declared after the rig, it is also destroyed before
        // it.
        VelkProcessor another; // the mix tile counts the instances
        editor.tick();
        EXPECT_EQ (repaints, 1);
        EXPECT_GT (pixels::differing (before, picture (strip)), 0);
    }
}
