// The transient and saturation pages: the simulated hit through the shaper and what it shows,
// the saturation curves against the textbook curves of the four modes, and the mode selector.

#include "tests/support/PageTestSupport.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "engine/dsp/TransientShaper.h"
#include "ui/TransientAndSaturationPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pagetest;

namespace
{
constexpr size_t kOnset = 40; // the hit starts after 50 ms, at the 40th shown value

/** after / before at shown value i. */
float gainAt (const TransientPanel& panel, size_t i) { return panel.after[i] / panel.before[i]; }

/** The four modes' curves as their textbook definitions give them. */
double modeCurve (int mode, double u)
{
    switch (mode)
    {
        case 0: return std::tanh (u + 0.25) - std::tanh (0.25); // shifted so that 0 stays 0
        case 1: return u / std::sqrt (u * u + 1.0);
        case 2: return std::tanh (u);
        default: return u / std::pow (1.0 + std::pow (std::abs (u), 6.0), 1.0 / 6.0);
    }
}

/** The drawn curve for input X in -1 ... 1: shaped at drive k, normalised so that its larger end
    reaches the edge, mixed with the unity line. */
double drawnCurve (int mode, float driveDb, float mixPct, double x)
{
    const double k = std::pow (10.0, (double) driveDb / 20.0);
    const double norm = std::max (std::abs (modeCurve (mode, -k)), std::abs (modeCurve (mode, k)));
    return x + (double) mixPct / 100.0 * (modeCurve (mode, k * x) / norm - x);
}
} // namespace

TEST (UiTonePages, TransientHitBeforeAndAfterTheShaper)
{
    Page<TransientPanel> page;
    auto& p = page.processor;
    auto& panel = *page.panel;
    ASSERT_EQ (panel.before.size(), 320u);
    ASSERT_EQ (panel.after.size(), 320u);

    // 50 ms of silence, then the hit: up within a few ms, a quarter of it still there after 150 ms.
    for (size_t i = 0; i < kOnset; ++i)
        EXPECT_EQ (panel.before[i], 0.0f);
    const auto peak = std::max_element (panel.before.begin(), panel.before.end());
    EXPECT_NEAR ((double) (peak - panel.before.begin()) * 1.25, 55.0, 3.0);
    EXPECT_NEAR (*peak, 0.42f, 0.04f);

    // Both amounts 0: nothing changes.
    EXPECT_EQ (panel.simAttack, 0.0f);
    EXPECT_EQ (panel.after, panel.before);

    const float limit = std::pow (10.0f, 18.0f / 20.0f) * 1.0001f;
    const auto withinLimit = [&]
    {
        for (size_t i = kOnset + 1; i < 320; ++i)
            if (panel.before[i] > 0.0f && (gainAt (panel, i) > limit || gainAt (panel, i) < 1.0f / limit))
                return false;
        return true;
    };

    // Attack +100 %: the onset comes out louder, by at most the shaper's +18 dB; -100 % softens it.
    p.setParam ("trans_attack", 100.0f);
    panel.refresh();
    EXPECT_GT (gainAt (panel, kOnset + 2), 2.0f);
    EXPECT_TRUE (withinLimit());
    p.setParam ("trans_attack", -100.0f);
    panel.refresh();
    EXPECT_LT (gainAt (panel, kOnset + 2), 0.5f);
    EXPECT_TRUE (withinLimit());

    // Sustain +100 %: the tail 100 to 300 ms after the hit comes out louder; -100 % shorter.
    p.setParam ("trans_attack", 0.0f);
    p.setParam ("trans_sustain", 100.0f);
    panel.refresh();
    for (size_t i = kOnset + 80; i < kOnset + 240; i += 20)
        EXPECT_GT (gainAt (panel, i), 1.2f) << i;
    p.setParam ("trans_sustain", -100.0f);
    panel.refresh();
    for (size_t i = kOnset + 80; i < kOnset + 240; i += 20)
        EXPECT_LT (gainAt (panel, i), 0.8f) << i;

    // Everything at the extremes together still stays within +-18 dB.
    p.setParam ("trans_attack", 100.0f);
    p.setParam ("trans_sustain", 100.0f);
    panel.refresh();
    EXPECT_TRUE (withinLimit());
    EXPECT_GT (*std::max_element (panel.after.begin(), panel.after.end()), *peak);
}

TEST (UiTonePages, TransientAfterIsTheEnginesShaperOnTheHit)
{
    // The hit as the page describes it, built here on its own: 50 ms of silence, a 1.5 ms rise into
    // a 30 ms decay with a quarter of it decaying over 0.25 s, at 8 kHz.
    std::vector<float> hit (3200);
    for (size_t n = 0; n < hit.size(); ++n)
    {
        const double t = ((double) n - 400.0) / 8000.0;
        hit[n] = t < 0.0 ? 0.0f : (float) (0.5 * (1.0 - std::exp (-t / 0.0015)) * (0.75 * std::exp (-t / 0.03) + 0.25 * std::exp (-4.0 * t)));
    }

    Page<TransientPanel> page;
    auto& panel = *page.panel;
    const struct
    {
        float attack, sustain;
    } amounts[] = { { 0.0f, 0.0f }, { 100.0f, 0.0f }, { -100.0f, 0.0f }, { 0.0f, 100.0f },
                    { 0.0f, -100.0f }, { 100.0f, 100.0f }, { -100.0f, -100.0f }, { 37.0f, -62.0f } };
    float loudestGainDb = 0.0f;
    for (const auto& a : amounts)
    {
        SCOPED_TRACE ("attack " + std::to_string (a.attack) + " sustain " + std::to_string (a.sustain));
        page.processor.setParam ("trans_attack", a.attack);
        page.processor.setParam ("trans_sustain", a.sustain);
        panel.refresh();

        // The shaper that runs in the chain, on its own at the model's rate.
        auto shaped = hit;
        auto model = std::make_unique<ch::TransientShaper>();
        model->prepare (8000.0);
        model->process (shaped.data(), nullptr, (int) shaped.size(), a.attack, a.sustain);

        ASSERT_EQ (panel.after.size(), 320u);
        for (size_t i = 0; i < 320; ++i)
        {
            EXPECT_FLOAT_EQ (panel.before[i], hit[i * 10]) << i;
            EXPECT_FLOAT_EQ (panel.after[i], shaped[i * 10]) << i;
            if (panel.before[i] > 1.0e-4f)
                loudestGainDb = std::max (loudestGainDb, 20.0f * std::log10 (panel.after[i] / panel.before[i]));
        }
    }
    // The full amounts drive the onset into the shaper's limit, and no further.
    EXPECT_GT (loudestGainDb, 17.0f);
    EXPECT_LE (loudestGainDb, 18.0f + 1.0e-3f);
}

TEST (UiTonePages, TransientSimulatesOnlyWhenAnAmountMovedByMoreThanAThousandth)
{
    Page<TransientPanel> page;
    auto& panel = *page.panel;
    const int start = panel.simulations;
    panel.refresh();
    panel.refresh();
    EXPECT_EQ (panel.simulations, start); // the page's own refresh already simulated at 0

    // The knob stands at 0; the curves as if last simulated a little off it. The parameter moves
    // in whole percent, so a difference this small only comes from rounding, never from the user.
    for (float simulated : { 0.0005f, 0.001f, -0.001f })
    {
        panel.simAttack = simulated;
        panel.refresh();
        EXPECT_EQ (panel.simulations, start) << simulated;
        EXPECT_EQ (panel.simAttack, simulated);
    }
    panel.simSustain = 0.0011f;
    panel.refresh();
    EXPECT_EQ (panel.simulations, start + 1);
    EXPECT_EQ (panel.simAttack, 0.0f);
    EXPECT_EQ (panel.simSustain, 0.0f);
    page.processor.setParam ("trans_attack", 1.0f);
    panel.refresh();
    EXPECT_EQ (panel.simulations, start + 2);
    EXPECT_EQ (panel.simAttack, 1.0f);

    // The curves are rebuilt with the simulation, not on every paint.
    paintGraph (panel);
    const int builds = panel.afterCache.builds;
    paintGraph (panel);
    EXPECT_EQ (panel.afterCache.builds, builds);
    page.processor.setParam ("trans_sustain", 40.0f);
    panel.refresh();
    paintGraph (panel);
    EXPECT_EQ (panel.afterCache.builds, builds + 1);
    EXPECT_EQ (panel.beforeCache.builds, 1);
}

TEST (UiTonePages, SaturationDrawsEachModesCurveAtItsDriveAndMix)
{
    Page<SaturationPanel> page;
    auto& p = page.processor;
    const auto plot = SaturationPanel::plotArea (inner (*page.panel));
    EXPECT_EQ (plot, juce::Rectangle<float> (24.0f, 24.0f, 302.0f, 312.0f));
    const float midY = plot.getCentreY();

    const struct
    {
        float drive, mix;
    } settings[] = { { 0.0f, 100.0f }, { 12.0f, 100.0f }, { 24.0f, 50.0f }, { 12.0f, 0.0f } };
    for (int mode = 0; mode < 4; ++mode)
        for (const auto& s : settings)
        {
            SCOPED_TRACE ("mode " + std::to_string (mode) + " drive " + std::to_string (s.drive) + " mix " + std::to_string (s.mix));
            p.setParam ("sat_mode", (float) mode);
            p.setParam ("sat_drive", s.drive);
            p.setParam ("sat_mix", s.mix);
            const auto image = paintGraph (*page.panel);
            for (int px = (int) plot.getX() + 2; px < (int) plot.getRight() - 2; px += 4)
            {
                const double x = ((double) px + 0.5 - (double) plot.getX()) / (double) plot.getWidth() * 2.0 - 1.0;
                // Where the curve runs steeper than 3 rows a column, a column's centre is not precise.
                const double step = 2.0 / (double) plot.getWidth();
                const double slope = std::abs (drawnCurve (mode, s.drive, s.mix, x + step) - drawnCurve (mode, s.drive, s.mix, x))
                                     / 2.0 * (double) plot.getHeight();
                if (slope > 3.0)
                    continue;
                const float expected = midY - (float) (drawnCurve (mode, s.drive, s.mix, x) / 2.0) * plot.getHeight();
                EXPECT_NEAR (curveRowAt (image, px, (int) plot.getY() - 3, (int) plot.getBottom() + 3), expected, 1.0f)
                    << "column " << px;
            }
        }

    // "Warm" at full mix and 0 dB drive is tanh (X) / tanh (1); at 0 % mix every mode is the unity line.
    EXPECT_NEAR (drawnCurve (2, 0.0f, 100.0f, 0.5), std::tanh (0.5) / std::tanh (1.0), 1.0e-12);

    // "Roehre" is lopsided: its negative end reaches the bottom edge, its positive end stays well below the top.
    p.setParam ("sat_mode", 0.0f);
    p.setParam ("sat_drive", 0.0f);
    p.setParam ("sat_mix", 100.0f);
    const auto image = paintGraph (*page.panel);
    const int left = (int) plot.getX() + 1, right = (int) plot.getRight() - 2;
    EXPECT_NEAR (curveRowAt (image, left, 0, image.getHeight() - 1), plot.getBottom(), 1.5f);
    EXPECT_GT (curveRowAt (image, right, 0, image.getHeight() - 1), plot.getY() + 0.1f * plot.getHeight());
}

TEST (UiTonePages, SaturationModeButtonsAreTheParametersChoicesUnderArt)
{
    Page<SaturationPanel> page;
    auto& panel = *page.panel;
    ASSERT_NE (panel.modeSelector, nullptr);
    const auto choices = page.processor.parameters.getParameter ("sat_mode")->getAllValueStrings();
    ASSERT_EQ (panel.modeSelector->buttons.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.modeSelector->buttons[(size_t) i]->getButtonText(), choices[i]);
    EXPECT_EQ (panel.modeSelector->buttons[0]->getButtonText(), juce::String::fromUTF8 ("R\u00f6hre"));
    EXPECT_EQ (panel.modeLabel.getText(), "ART");
    EXPECT_EQ (panel.modeLabel.getBottom(), panel.modeSelector->getY());
    EXPECT_EQ (panel.modeLabel.getX(), panel.modeSelector->getX());
    EXPECT_EQ (panel.modeLabel.getHeight(), 20);
    EXPECT_EQ (panel.modeSelector->getHeight(), 30);

    gesture::Ledger ledger (page.processor);
    const auto& gestures = ledger.of (param (page.processor, "sat_mode"));
    mouse::click (*panel.modeSelector->buttons[2]);
    EXPECT_EQ (raw (page.processor, "sat_mode"), 2.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
    EXPECT_TRUE (panel.modeSelector->buttons[2]->getToggleState());
    EXPECT_EQ (panel.statusText(), "Warm");
    EXPECT_TRUE (panel.helpText().startsWith ("Warm: symmetrische"));
    EXPECT_TRUE (panel.helpText().endsWith ("damit lauter nicht mit besser verwechselt wird."));
}

TEST (UiTonePages, SaturationCurveIsBuiltOnlyWhenModeDriveMixOrSizeChange)
{
    Page<SaturationPanel> page;
    auto& panel = *page.panel;
    auto& p = page.processor;
    paintGraph (panel);
    int builds = panel.curveCache.builds;
    const std::function<void()> steps[] = {
        [&] { p.setParam ("sat_mode", 3.0f); },
        [&] { p.setParam ("sat_drive", 18.0f); },
        [&] { p.setParam ("sat_mix", 40.0f); },
        [&] { panel.setBounds (0, 0, 300, 574); }, // narrower than the square plot
    };
    for (const auto& step : steps)
    {
        for (int i = 0; i < 3; ++i)
            paintGraph (panel); // ticks with nothing changed reuse it
        EXPECT_EQ (panel.curveCache.builds, builds);
        step();
        paintGraph (panel);
        EXPECT_EQ (panel.curveCache.builds, ++builds);
    }
    p.setParam ("sat_on", 1.0f); // the switch is not part of the curve
    paintGraph (panel);
    EXPECT_EQ (panel.curveCache.builds, builds);
}
