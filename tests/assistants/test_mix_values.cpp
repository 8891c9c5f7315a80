// What the mix views make of values no parameter or meter should hold: a host may write NaN or
// infinity to another instance's pan, level or width, and a faulty input can put them into a
// meter. No position, size or text of the list, the stage or the page may come of them; a
// value that is not finite shows as the parameter's default, or as nothing measured.

#include "tests/support/MixViewsSupport.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"
#include "engine/ParameterTypes.h"

#include <cmath>
#include <limits>

using namespace mixtest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

juce::Image paintWhole (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}


bool readable (const juce::String& text)
{
    return ! text.containsIgnoreCase ("nan") && ! text.containsIgnoreCase ("inf") && text.isNotEmpty();
}

std::atomic<float>& analysisValue (VelkProcessor& p, bool seconds)
{
    auto& analysis = const_cast<MixAnalysis&> (p.getMixAnalysis());
    return seconds ? analysis.gatedSeconds : analysis.integratedLufs;
}

enum class Via
{
    host,      // the parameter's normalised value, as a host sets it
    held,      // straight into the value the typed parameter keeps and the views read
    meter,     // into a meter the audio thread writes
};
} // namespace

TEST_F (MixViews, NonFiniteValuesShowAsDefaultsInStageRowsAndPage)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track kick ("Kick", Sound::silence, 0.0f);
    auto& editor = own.open();
    auto& panel = own.panel();
    auto& stage = panel.stage;
    const auto u8 = [] (const char* s) { return juce::String::fromUTF8 (s); };

    const auto reset = [&]
    {
        own.proc->setParam ("pan", -80.0f);
        own.proc->setParam ("out_gain", -24.0f);
        kick.proc->setParam ("pan", 0.0f);
        kick.proc->setParam ("out_gain", 0.0f);
        kick.proc->setParam ("width", 100.0f);
        kick.proc->meters.outShortTerm.store (-120.0f);
        analysisValue (*kick.proc, false).store (-20.0f);
        analysisValue (*kick.proc, true).store (5.0f);
    };
    const auto show = [&] (bool onStage)
    {
        panel.showStage (onStage);
        settle (editor);
        stage.refresh();
    };

    // The pictures of the kick at its defaults (pan 0, 0 dB, width 100 %, no loudness), hovered
    // on the stage, and the list.
    reset();
    show (true);
    const auto kickCentre = stage.geometry().centre (stage.blobs.front());
    ASSERT_EQ (kickCentre, juce::Point<float> (stage.geometry().cx, stage.geometry().yOf (0.0f)));
    stage.mouseMove (mouse::event (stage, kickCentre, kickCentre, {}));
    const auto stageAtDefaults = paintWhole (stage);
    show (false);
    const auto kickRow = [&]() -> MixPanel::Row& { return rowOf (panel, *kick.proc); };
    ASSERT_EQ (kickRow().levelText, "0.0 dB");
    ASSERT_EQ (kickRow().heardText, "-20.0 LUFS");

    const struct
    {
        const char* what;
        Via via;
        const char* id; // a parameter, or "short-term", "heard LUFS", "heard seconds"
        float value;
    } cases[] = {
        { "host NaN to pan", Via::host, "pan", notANumber },
        { "host +inf to pan", Via::host, "pan", inf },
        { "host -inf to pan", Via::host, "pan", -inf },
        { "host NaN to out_gain", Via::host, "out_gain", notANumber },
        { "host +inf to out_gain", Via::host, "out_gain", inf },
        { "host -inf to out_gain", Via::host, "out_gain", -inf },
        { "host NaN to width", Via::host, "width", notANumber },
        { "host +inf to width", Via::host, "width", inf },
        { "host -inf to width", Via::host, "width", -inf },
        { "raw NaN in pan", Via::held, "pan", notANumber },
        { "raw +inf in pan", Via::held, "pan", inf },
        { "raw -inf in pan", Via::held, "pan", -inf },
        { "raw NaN in out_gain", Via::held, "out_gain", notANumber },
        { "raw +inf in out_gain", Via::held, "out_gain", inf },
        { "raw -inf in out_gain", Via::held, "out_gain", -inf },
        { "raw NaN in width", Via::held, "width", notANumber },
        { "raw +inf in width", Via::held, "width", inf },
        { "raw -inf in width", Via::held, "width", -inf },
        { "NaN short-term loudness", Via::meter, "short-term", notANumber },
        { "+inf short-term loudness", Via::meter, "short-term", inf },
        { "-inf short-term loudness", Via::meter, "short-term", -inf },
        { "NaN heard loudness", Via::meter, "heard LUFS", notANumber },
        { "+inf heard loudness", Via::meter, "heard LUFS", inf },
        { "NaN heard seconds", Via::meter, "heard seconds", notANumber },
        { "+inf heard seconds", Via::meter, "heard seconds", inf },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reset();
        const juce::String id (c.id);
        if (c.via == Via::host)
            kick.proc->parameters.getParameter (id)->setValueNotifyingHost (c.value);
        else if (c.via == Via::held)
            param::heldValue (*dynamic_cast<juce::AudioParameterFloat*> (kick.proc->parameters.getParameter (id))).store (c.value);
        else if (id == "short-term")
            kick.proc->meters.outShortTerm.store (c.value);
        else
            analysisValue (*kick.proc, id == "heard seconds").store (c.value);

        // The list: every text of the row readable; the level the default where the value the
        // row reads is not finite, nothing heard where what was heard is not.
        show (false);
        auto& row = kickRow();
        for (const auto& text : { row.levelText, row.heardText, row.proposalText })
            EXPECT_TRUE (readable (text)) << text;
        if (c.via == Via::held && id == "out_gain")
            EXPECT_EQ (row.levelText, "0.0 dB");
        if (id == "heard LUFS" || id == "heard seconds")
            EXPECT_EQ (row.heardText, u8 ("\u2013"));
        paintWhole (panel);

        // The stage: a figure of finite place and size, and a readable readout; where the value
        // the stage reads is not finite, the very picture of the defaults.
        show (true);
        ASSERT_EQ (stage.blobs.size(), 2u);
        const auto& blob = stage.blobs.front();
        ASSERT_EQ (blob.processor, kick.proc.get());
        const auto bounds = stage.geometry().bounds (blob);
        for (float v : { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), blob.liveLufs })
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_TRUE (readable (MixStage::readoutText (blob))) << MixStage::readoutText (blob);
        const auto centre = stage.geometry().centre (blob);
        stage.mouseExit (mouse::event (stage, centre, centre, {}));
        stage.mouseMove (mouse::event (stage, centre, centre, {}));
        const auto picture = paintWhole (stage);
        if (c.via != Via::host)
            EXPECT_EQ (pixels::differing (picture, stageAtDefaults), 0) << "not drawn as at the defaults";
        paintWhole (panel);
    }

    // A proposal made from such values: a host's NaN in a level, or a loudness meter stuck at
    // infinity on the focus track (with the focus track's level kept, the balance proposes a
    // level of no number for it). Neither the list nor the stage shows one as a number or a place.
    auto& reg = mix::Registry::get();
    for (bool meterAtInfinity : { false, true })
    {
        SCOPED_TRACE (meterAtInfinity ? "heard loudness +inf on the focus track" : "host NaN to out_gain");
        reset();
        analysisValue (*own.proc, false).store (-20.0f);
        analysisValue (*own.proc, true).store (5.0f);
        if (meterAtInfinity)
        {
            analysisValue (*kick.proc, false).store (inf);
            reg.setFocus (kick.proc.get());
        }
        else
        {
            kick.proc->parameters.getParameter ("out_gain")->setValueNotifyingHost (notANumber);
        }
        reg.computeProposal (reg.genre.load(), 0); // "Fokus-Spur bleibt"
        show (false);
        for (auto* p : { own.proc.get(), kick.proc.get() })
        {
            EXPECT_TRUE (readable (rowOf (panel, *p).proposalText)) << rowOf (panel, *p).proposalText;
            EXPECT_TRUE (readable (rowOf (panel, *p).levelText)) << rowOf (panel, *p).levelText;
        }
        show (true);
        for (const auto& b : stage.blobs)
            EXPECT_TRUE (! b.hasProposal || std::isfinite (b.proposedGain));
        paintWhole (panel);
    }
    reg.startListening(); // empties the proposal for the tests after this one
    reg.stopListening();
}
