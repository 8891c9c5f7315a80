// A host can write any value at any time, NaN and infinity included, and a faulty input can put
// them into a meter. The knob pages, the meter panel, the module strip and the track assistant's
// overlay must show a parameter that holds no number as at its default and a meter as at its
// floor: the same picture and the same texts, never a position, size or text made of it (and no
// report of the sanitizers while they paint). Each value reaches the view twice: as a host writes
// it (setValueNotifyingHost), and stored straight into what the view reads (the value member of
// the typed parameter, the meter's atomic), so the views' own guard is exercised however the
// parameters treat a host's value.

#include "engine/ParameterTypes.h"
#include "tests/support/EditorRig.h"
#include "engine/VelkProcessor.h"
#include "ui/GateAndCompressorPanels.h"
#include "ui/OutputAndUnmaskPanels.h"
#include "ui/TransientAndSaturationPanels.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kStrays[] = { kNaN, kInf, -kInf };

juce::String nameOf (float stray) { return std::isnan (stray) ? "NaN" : (stray > 0.0f ? "+inf" : "-inf"); }

/** How a stray value reaches what a view reads. */
enum class Route
{
    host,    // the host writes it, as a normalised value
    straight // it lands in the value the parameter holds, past whatever checks the host's value
};

juce::RangedAudioParameter& param (VelkProcessor& p, const char* id) { return *p.parameters.getParameter (id); }

/** The value member the views read, of a float or a choice parameter. */
std::atomic<float>& heldValue (VelkProcessor& p, const char* id)
{
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&param (p, id)))
        return param::heldValue (*f);
    return param::heldValue (dynamic_cast<juce::AudioParameterChoice&> (param (p, id)));
}

/** Puts a parameter at a normalised value, as a host does. */
void put (VelkProcessor& p, const char* id, float normalised) { param (p, id).setValueNotifyingHost (normalised); }

/** Writes a stray value one way; returns the normalised value the views must show instead: what
    the parameter made of a host's value where that is a number (the end of its range for
    infinity, a choice's first entry for NaN as JUCE rounds it), and else its default. */
float writeStray (VelkProcessor& p, const char* id, float stray, Route route)
{
    auto& parameter = param (p, id);
    if (route == Route::straight)
    {
        heldValue (p, id).store (stray);
        return parameter.getDefaultValue();
    }
    parameter.setValueNotifyingHost (stray);
    const float kept = parameter.getValue();
    return std::isfinite (kept) ? kept : parameter.getDefaultValue();
}

int differing (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight() + 1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

juce::Image picture (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

/** The editor open on its prepared processor, at the design size, and every module on. */
struct Open : rig::EditorRig
{
    Open()
    {
        editor().setSize (1100, 760);
        for (const char* id : { "gate_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
            put (processor, id, 1.0f);
    }
};

/** Checks, for every stray value and both routes, that a view shows a parameter as it shows the
    value the parameter must stand for. `show` brings the view up to date and paints it. */
void expectParameterShownAsItsStandIn (VelkProcessor& p, const char* id, const std::function<juce::Image()>& show,
                                       const std::function<juce::String()>& texts = {})
{
    const float byDefault = param (p, id).getDefaultValue();
    for (const auto route : { Route::host, Route::straight })
        for (const float stray : kStrays)
        {
            SCOPED_TRACE (juce::String (id) + " " + nameOf (stray) + (route == Route::host ? " from the host" : " stored straight"));
            put (p, id, byDefault);
            const float standIn = writeStray (p, id, stray, route);
            const auto shown = show();
            const auto shownTexts = texts ? texts() : juce::String();

            put (p, id, standIn);
            const auto expected = show();
            EXPECT_EQ (differing (shown, expected), 0);
            if (texts)
                EXPECT_EQ (shownTexts, texts());
            put (p, id, byDefault);
        }
}

/** The same for a meter, whose stand-in is its floor (a level) or no change (a gain). */
void expectMeterShownAsItsFloor (std::atomic<float>& meter, float floor, const char* name, const std::function<juce::Image()>& show,
                                 const std::function<juce::String()>& texts = {})
{
    for (const float stray : kStrays)
    {
        SCOPED_TRACE (juce::String (name) + " " + nameOf (stray));
        meter.store (stray);
        const auto shown = show();
        const auto shownTexts = texts ? texts() : juce::String();
        meter.store (floor);
        const auto expected = show();
        EXPECT_EQ (differing (shown, expected), 0);
        if (texts)
            EXPECT_EQ (shownTexts, texts());
    }
}
} // namespace

TEST (NonFiniteValues, KnobPagesShowParametersAtTheirDefaultAndMetersAtTheirFloor)
{
    Open o;
    auto& p = o.processor;
    auto& m = p.meters;
    m.unmaskLive.store (true);
    for (int band = 0; band < kUnmaskBands; ++band)
    {
        m.unmaskOwnDb[band].store (-30.0f);
        m.unmaskTargetDb[band].store (-36.0f);
        m.unmaskGainDb[band].store (-2.0f);
    }
    m.inPeakNow.store (-20.0f);
    m.compInPeak.store (-20.0f);

    const auto page = [&] (int index) -> KnobPanel& { return dynamic_cast<KnobPanel&> (o.editor().getPanel (index)); };
    const auto shows = [&] (int index)
    {
        return [&, index]
        {
            o.editor().selectModule (index);
            page (index).refresh();
            return picture (page (index));
        };
    };
    // What each page prints, besides its picture.
    const auto texts = [&] (int index) -> std::function<juce::String()>
    {
        switch (index)
        {
            case modules::gate: return [&] { return dynamic_cast<GatePanel&> (page (modules::gate)).statusText(); };
            case modules::comp: return [&] { return dynamic_cast<CompPanel&> (page (modules::comp)).statusText(); };
            case modules::sat: return [&] { auto& s = dynamic_cast<SaturationPanel&> (page (modules::sat)); return s.statusText() + s.helpText(); };
            case modules::unmask: return [&] { return dynamic_cast<UnmaskPanel&> (page (modules::unmask)).status().text; };
            default: return {};
        }
    };

    struct ParameterRow
    {
        int page;
        const char* id;
    };
    const ParameterRow parameters[] = {
        { modules::gate, "gate_thresh" },    { modules::gate, "gate_range" },      { modules::gate, "gate_release" },
        { modules::comp, "comp_thresh" },    { modules::comp, "comp_ratio" },      { modules::comp, "comp_knee" },
        { modules::comp, "comp_makeup" },    { modules::comp, "comp_mix" },        { modules::trans, "trans_attack" },
        { modules::trans, "trans_sustain" }, { modules::sat, "sat_drive" },        { modules::sat, "sat_mix" },
        { modules::sat, "sat_mode" },        { modules::unmask, "unmask_low" },    { modules::unmask, "unmask_high" },
        { modules::unmask, "unmask_amount" }, { modules::out, "pan" },             { modules::out, "width" },
        { modules::out, "out_gain" },
    };
    for (const auto& row : parameters)
        expectParameterShownAsItsStandIn (p, row.id, shows (row.page), texts (row.page));

    struct MeterRow
    {
        int page;
        std::atomic<float>& meter;
        float floor;
        const char* name;
    };
    const MeterRow meters[] = {
        { modules::gate, m.inPeakNow, kFloorDb, "inPeakNow" },
        { modules::gate, m.gateGrDb, 0.0f, "gateGrDb" },
        { modules::comp, m.compInPeak, kFloorDb, "compInPeak" },
        { modules::comp, m.compGrDb, 0.0f, "compGrDb" },
        { modules::trans, m.transGainDb, 0.0f, "transGainDb" },
        { modules::unmask, m.unmaskOwnDb[4], kFloorDb, "unmaskOwnDb" },
        { modules::unmask, m.unmaskTargetDb[4], kFloorDb, "unmaskTargetDb" },
        { modules::unmask, m.unmaskGainDb[4], 0.0f, "unmaskGainDb" },
    };
    for (const auto& row : meters)
    {
        const float was = row.meter.load();
        expectMeterShownAsItsFloor (row.meter, row.floor, row.name, shows (row.page), texts (row.page));
        row.meter.store (was);
    }
}

TEST (NonFiniteValues, MeterPanelShowsParametersAtTheirDefaultAndMetersAtTheirFloor)
{
    Open o;
    auto& p = o.processor;
    auto& panel = o.editor().getMeters();
    // The timer takes the meters and runs the ballistics; a few ticks at the floor settle them.
    const auto shows = [&]
    {
        for (int tick = 0; tick < 3; ++tick)
            o.editor().tick();
        return picture (panel);
    };
    const auto texts = [&] { return panel.roleText() + "|" + ui::MeterPanel::loudnessText (panel.lufs); };

    for (const char* id : { "in_gain", "out_gain", "role" })
        expectParameterShownAsItsStandIn (p, id, shows, texts);

    // Peaks are taken by exchange with the floor, so each stray is written before every tick.
    struct Row
    {
        std::atomic<float>& meter;
        const char* name;
    };
    for (const Row& row : { Row { p.meters.inPeakHold, "inPeakHold" }, Row { p.meters.outPeakHold, "outPeakHold" },
                            Row { p.meters.outShortTerm, "outShortTerm" } })
        for (const float stray : kStrays)
        {
            SCOPED_TRACE (juce::String (row.name) + " " + nameOf (stray));
            const auto showsWith = [&] (float value)
            {
                for (int tick = 0; tick < 3; ++tick)
                {
                    row.meter.store (value);
                    o.editor().tick();
                }
                return std::make_pair (picture (panel), texts());
            };
            const auto shown = showsWith (stray);
            const auto expected = showsWith (kFloorDb);
            EXPECT_EQ (differing (shown.first, expected.first), 0);
            EXPECT_EQ (shown.second, expected.second);
            EXPECT_TRUE (std::isfinite (panel.levelIn) && std::isfinite (panel.levelOut) && std::isfinite (panel.peakIn)
                         && std::isfinite (panel.peakOut) && std::isfinite (panel.lufs));
        }
}

TEST (NonFiniteValues, ModuleStripShowsParametersAtTheirDefaultAndMetersAsNoChange)
{
    Open o;
    auto& p = o.processor;
    // A target, so that the Unmask tile shows its deepest cut.
    VelkProcessor target;
    p.setUnmaskTarget (target.getInstanceId());
    ASSERT_GE (p.getTargetSlot(), 0);
    auto& strip = o.editor().getStrip();
    const auto shows = [&] { return picture (strip); };
    const auto texts = [&]
    {
        juce::String all;
        for (int module = 0; module < modules::count; ++module)
            all << strip.activity (module) << "|";
        return all;
    };

    for (const char* id : { "sat_drive", "out_gain" })
        expectParameterShownAsItsStandIn (p, id, shows, texts);

    auto& m = p.meters;
    struct Row
    {
        std::atomic<float>& meter;
        const char* name;
    };
    for (const Row& row : { Row { m.gateGrDb, "gateGrDb" }, Row { m.compGrDb, "compGrDb" }, Row { m.transGainDb, "transGainDb" },
                            Row { m.unmaskGainDb[2], "unmaskGainDb" } })
        expectMeterShownAsItsFloor (row.meter, 0.0f, row.name, shows, texts);
}

TEST (NonFiniteValues, TrackAssistantOverlayShowsParametersAtTheirDefaultAndLevelsAtTheFloor)
{
    Open o;
    auto& p = o.processor;
    auto& overlay = o.editor().getOverlay();
    o.editor().getTrackButton().onClick();
    ASSERT_TRUE (overlay.isVisible());

    // A proposal on show: a spectrum, a target, one band of equaliser, five lines.
    track::Suggestion s;
    s.role = 9;
    s.hasTarget = true;
    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        s.spectrum[i] = -20.0f - 0.3f * (float) i;
        s.target[i] = -24.0f - 0.2f * (float) i;
    }
    s.settings = { { "eq_b1_used", 1.0f }, { "eq_b1_on", 1.0f }, { "eq_b1_type", 3.0f }, { "eq_b1_freq", 80.0f },
                   { "eq_b1_slope", 3.0f }, { "eq_b1_q", 0.707f } };
    for (int i = 0; i < 5; ++i)
        s.lines.push_back ({ "Zeile " + juce::String (i), "Text der Zeile " + juce::String (i), i % 2 == 0 });
    overlay.suggestion = s;
    overlay.hasData = true;

    const auto shows = [&] { return picture (overlay); };
    for (const char* id : { "role", "ta_intensity" })
        expectParameterShownAsItsStandIn (p, id, shows);

    // Band levels measured from the track: one that is no number lies on the floor.
    for (auto* level : { &overlay.suggestion.spectrum[12], &overlay.suggestion.spectrum[20], &overlay.suggestion.target[12] })
    {
        const float was = *level;
        for (const float stray : kStrays)
        {
            SCOPED_TRACE (nameOf (stray));
            *level = stray;
            const auto shown = shows();
            *level = kFloorDb;
            EXPECT_EQ (differing (shown, shows()), 0);
        }
        *level = was;
    }
}
