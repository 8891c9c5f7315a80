// The display's mouse editing: hover and tooltip, selecting, dragging a node for frequency and
// gain (or with alt its dynamic range), the wheel for Q (or the range), and double-clicks that
// set and delete bands. Every change goes to the band's parameters as host gestures.

#include "ui/EqDisplay.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/eqdisplay/Bands.h"

#include <cmath>

namespace
{
using ui::utf8;

/** v below lo becomes lo, otherwise it is at most hi; a NaN stays NaN. */
float limit (float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
double limit (double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

// Finds the used band whose node is nearest to p within 14 px, or -1. On equal distances the
// higher index wins, because the loop runs downwards and a later node must be strictly nearer. The
// selected band wins every tie, matching paintNodes, which draws it on top; at exactly 14 px it
// alone is hit.
int EqDisplay::bandAt (juce::Point<float> p) const
{
    const auto axes = makeAxes();
    float best = 14.0f;
    int result = -1;
    for (int b = kEqBands - 1; b >= 0; --b)
    {
        const auto v = band (b);
        if (! v.used)
            continue;
        const float d = p.getDistanceFrom (ui::eqcurves::nodePosition (axes, v));
        if (d < best || (b == selected && d <= best))
        {
            result = b;
            best = d;
        }
    }
    return result;
}

// selected already holds the new index when onSelect runs, and choosing the same band again calls
// nothing.
void EqDisplay::select (int index)
{
    if (index == selected)
        return;
    selected = index;
    if (onSelect)
        onSelect (index);
    repaint();
}

// Ends the gesture of each parameter the drag holds and clears the slots, so a second call ends
// nothing twice. mouseDown relies on both slots being null afterwards, since an alt drag fills
// only the first.
void EqDisplay::endDrag()
{
    for (auto*& p : dragParams)
    {
        if (p != nullptr)
            p->endChangeGesture();
        p = nullptr;
    }
    dragBand = -1;
}

// Being the dragged band is not enough: a frequency and gain drag holds no gesture on that band's
// range, so asking for the range then gives null.
juce::RangedAudioParameter* EqDisplay::heldByDrag (int index, const char* suffix) const
{
    if (index != dragBand)
        return nullptr;
    auto* p = ui::eqbands::parameter (*processor, index, suffix);
    return p != nullptr && (p == dragParams[0] || p == dragParams[1]) ? p : nullptr;
}

void EqDisplay::writeBand (int index, const char* suffix, float value) { ui::eqbands::write (*processor, index, suffix, value); }

//==============================================================================
void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto axes = makeAxes();
    if (! axes.hasPlot())
    {
        setTooltip ({});
        return;
    }

    const int b = bandAt (e.position);
    if (b != hover)
    {
        hover = b;
        repaint();
    }

    if (b >= 0)
        setTooltip (utf8 ("Ziehen: Frequenz/Gain \u00b7 \u2325 ziehen: Dynamik \u00b7 Mausrad: Q \u00b7 Doppelklick: l\u00f6schen"));
    else if (axes.inPlot (e.position))
    {
        const float level = axes.levelAt (e.position.y);
        setTooltip (describeFrequency ((float) axes.frequencyAt (e.position.x)) + utf8 (" \u00b7 ")
                    + (std::isfinite (level) ? ui::eqNumber ((double) level, 1) + " dB" + utf8 (" \u00b7 ") : juce::String())
                    + "Doppelklick: Band setzen");
    }
    else
        setTooltip ({});
}

void EqDisplay::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A press while a drag is still open (a second button) must not leave its gestures behind.
    endDrag();
    if (! hasPlotArea())
        return;

    const int b = bandAt (e.position);
    if (b < 0)
        return;

    select (b);
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        showBandMenu (b);
        return;
    }

    const auto v = band (b);
    dragBand = b;
    // Alt is read once, at the press, and decides the whole drag; shift is read again on every
    // move in mouseDrag.
    dragDynamics = e.mods.isAltDown();
    downPos = e.position;
    startFreq = v.settings.freq;
    startGain = v.settings.gain;
    startRange = v.settings.range;

    if (dragDynamics)
        dragParams[0] = ui::eqbands::parameter (*processor, b, pid::band::range);
    else
    {
        dragParams[0] = ui::eqbands::parameter (*processor, b, pid::band::freq);
        dragParams[1] = ui::eqbands::parameter (*processor, b, pid::band::gain);
    }
    for (auto* p : dragParams)
        if (p != nullptr)
            p->beginChangeGesture();
}

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto axes = makeAxes();
    if (dragBand < 0 || ! axes.hasPlot())
        return;

    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    // Distances count from the press and are applied to the start values, so clamping in one move
    // does not carry into the next. Screen y grows downwards, hence the minus signs below.
    const float dy = (e.position.y - downPos.y) * k;
    const auto v = band (dragBand);
    const float levelStep = axes.levelOfDistance (dy);

    if (dragDynamics)
    {
        if (v.hasGain())
            ui::eqbands::setInGesture (dragParams[0], limit (startRange - levelStep, -30.0f, 30.0f));
    }
    else
    {
        // The move is added in pixels to where the start frequency lies on the axis, then turned
        // back into a frequency, so grabbing a node off its centre does not make it jump. With
        // shift, 50 px of travel count as 10.
        const float x = axes.xOf ((double) startFreq) + (e.position.x - downPos.x) * k;
        ui::eqbands::setInGesture (dragParams[0], (float) limit (axes.frequencyAt (x), 10.0, 30000.0));
        if (v.hasGain())
            ui::eqbands::setInGesture (dragParams[1], limit (startGain - levelStep, -30.0f, 30.0f));
    }
    repaint();
}

void EqDisplay::mouseUp (const juce::MouseEvent&)
{
    if (dragBand < 0)
        return;
    endDrag();
    repaint();
}

void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    endDrag();
    const auto axes = makeAxes();
    if (! axes.hasPlot())
        return;

    const int b = bandAt (e.position);
    if (b >= 0)
    {
        // Deleting clears only the used flag; the band's other values are left as they are.
        writeBand (b, pid::band::used, 0.0f);
        if (b == selected)
        {
            selected = -1;
            if (onSelect)
                onSelect (-1);
            repaint();
        }
        hover = -1;
        repaint();
        return;
    }

    const auto pos = e.position;
    if (! axes.inPlot (pos))
        return;

    int target = -1;
    // Takes the lowest free index; with all bands in use the double-click changes nothing.
    for (int i = 0; i < kEqBands && target < 0; ++i)
        if (! band (i).used)
            target = i;
    if (target < 0)
        return;

    const float freq = (float) limit (axes.frequencyAt (pos.x), 10.0, 30000.0);
    // The ends of the range make cuts: 20 Hz gives a low cut and 18000 Hz a high cut, both with
    // gain 0 and Q 0.707. Exactly 30 or 15000 Hz is still a bell.
    const int type = freq < 30.0f ? eq::lowCut : (freq > 15000.0f ? eq::highCut : eq::bell);
    float gain = 0.0f, q = 0.707f;
    if (type == eq::bell)
    {
        q = 1.0f;
        // A bell takes its gain from the click height, rounded to 0.1 dB: 3.27 becomes 32.7, then
        // 33, then 3.3.
        gain = std::round (limit (axes.levelAt (pos.y), -30.0f, 30.0f) * 10.0f) / 10.0f;
    }
    // limit passes a NaN through, so it is caught here, before the first parameter is written.
    if (! std::isfinite (freq) || ! std::isfinite (gain))
        return;

    // The used flag goes last, so the band comes into use only after the values left in its slot
    // are replaced.
    writeBand (target, pid::band::type, (float) type);
    writeBand (target, pid::band::freq, freq);
    writeBand (target, pid::band::gain, gain);
    writeBand (target, pid::band::q, q);
    writeBand (target, pid::band::range, 0.0f);
    writeBand (target, pid::band::on, 1.0f);
    writeBand (target, pid::band::place, 0.0f);
    writeBand (target, pid::band::used, 1.0f);
    select (target);
}

void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! hasPlotArea())
        return;

    int b = bandAt (e.position);
    if (b < 0)
        b = selected;
    if (b < 0 || b >= kEqBands || ! band (b).used)
        return;

    const float d = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const auto v = band (b);
    // The range moves by addition, so d = 0.25 adds 3 dB. Q is multiplied instead: the same d
    // scales it by exp(0.375), about 1.45, and the opposite turn undoes that unless a limit cuts
    // in.
    if (e.mods.isAltDown())
    {
        const float range = limit (v.settings.range + 12.0f * d, -30.0f, 30.0f);
        if (auto* held = heldByDrag (b, pid::band::range))
        {
            // The band's range is being dragged: a gesture of its own would open inside the
            // drag's. The step goes into the drag's gesture, and the drag goes on from it.
            ui::eqbands::setInGesture (held, range);
            // Adds the change as read back, not the one asked for: from 29 dB a step of 3 is
            // clamped to 30, so startRange moves by 1.
            startRange += band (b).settings.range - v.settings.range;
        }
        else
            writeBand (b, pid::band::range, range);
    }
    else
        writeBand (b, pid::band::q, limit (v.settings.q * std::exp (1.5f * d), 0.1f, 30.0f));
    repaint();
}
