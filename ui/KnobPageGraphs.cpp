/*
 * Draws a transfer curve, a gain bar and a status text into rectangles the caller hands over; the
 * only state kept is in StrokedPath. transferPath samples a curve into an open path, build turns
 * that path and a stroke into a fillable outline, and drawTransfer merely fills the outline, so a
 * repaint need not stroke again. The outline must therefore be built before drawing, from the same
 * area. graphSide only calculates rectangles.
 */
#include "ui/KnobPageGraphs.h"

#include "ui/Drawing.h"
#include "ui/FiniteOr.h"

void StrokedPath::build (juce::Path path, const juce::PathStrokeType& stroke)
{
    source = std::move (path);
    stroked.clear();
    // Made from the stored source, so source has to be set first. The empty transform keeps both
    // paths in the same coordinates.
    stroke.createStrokedPath (stroked, source, {}, 2.0f);
    ++builds;
}

// Takes widths off in the order gap, bar, spacing, each capped at what is left, so a narrow rest
// loses its text first. The bar ends flush with the right edge: a rest from x 0, 300 wide, gives
// text from 30 to 240 and the bar from 260 to 300.
GraphSide graphSide (juce::Rectangle<float> rest)
{
    const float x = rest.getX(), y = rest.getY(), h = rest.getHeight();
    float w = rest.getWidth();
    const float gap = juce::jmin (w, 30.0f);
    w -= gap;
    const float bw = juce::jmin (w, 40.0f);
    const float right = x + gap + w;
    GraphSide side;
    // The 30 px above and below hold the value and caption that drawGainBar draws outside its
    // area. Under 60 px of height the bar is 0 high.
    side.bar = { right - bw, y + 30.0f, bw, juce::jmax (juce::jmax (h - 30.0f, 0.0f) - 30.0f, 0.0f) };
    w -= bw;
    w -= juce::jmin (w, 20.0f);
    side.text = { x + gap, y, juce::jmax (w, 0.0f), h };
    return side;
}

void drawStatusAndHelp (juce::Graphics& g, juce::Rectangle<float> column, const juce::String& status,
                        const juce::String& help, juce::Colour statusColour)
{
    // A column lower than 28 px goes wholly to the status, and the help's height below is floored
    // at 0.
    const float t = juce::jmin (column.getHeight(), 28.0f);
    g.setColour (statusColour);
    g.setFont (oskel::font (20.0f, 1));
    g.drawText (status, juce::Rectangle<float> (column.getX(), column.getY(), column.getWidth(), t),
                juce::Justification::centredLeft, true);
    ui::hint (g, help, { column.getX(), column.getY() + t + 4.0f, column.getWidth(),
                         juce::jmax (column.getHeight() - t - 4.0f, 0.0f) });
}

void drawGainBar (juce::Graphics& g, juce::Rectangle<float> area, float value, float range, const juce::String& caption)
{
    // A gain that is not a number changes nothing: no bar, 0 dB.
    value = ui::finiteOr (value, 0.0f);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (oskel::darkest);
    g.fillRoundedRectangle (area, 4.0f);

    const bool centred = range > 0.0f;
    const float avail = centred ? h * 0.5f : h;
    const float share = std::abs (value / range);
    // A value beyond the range fills the available length and no more.
    const float length = share < 1.0f ? share * avail : avail;
    // With h = 200, a value of -3 in a range of 12 gives 25 px down from the centre; in a range of
    // -12 it gives 50 px down from the top.
    const float top = centred ? (value >= 0.0f ? y + h * 0.5f - length : y + h * 0.5f) : y;
    if (length > 0.0f)
    {
        // The gradient spans the whole area, not the bar, so a given height keeps its colour
        // whatever the length.
        g.setGradientFill (juce::ColourGradient (oskel::amber, 0.0f, y, oskel::orange, 0.0f, y + h, false));
        g.fillRoundedRectangle ({ x + 3.0f, top, juce::jmax (w - 6.0f, 0.0f), length }, 2.0f);
    }
    if (centred)
    {
        g.setColour (oskel::cardLine2);
        g.fillRect (juce::Rectangle<float> (x, y + h * 0.5f, w, 1.0f));
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    g.drawText (caption, juce::Rectangle<float> (x - 20.0f, y + h + 4.0f, w + 40.0f, 12.0f), juce::Justification::centred, true);
    g.setColour (oskel::strongText);
    g.setFont (oskel::font (12.0f, 1));
    g.drawText (ui::db (value, 1), juce::Rectangle<float> (x - 30.0f, y - 18.0f, w + 60.0f, 14.0f),
                juce::Justification::centred, true);
}

juce::PathStrokeType transferStroke()
{
    return juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

juce::Path transferPath (juce::Rectangle<float> area, const std::function<float (float)>& curve)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = y + h;
    const auto xOf = [&] (float d) { return x + (d + 60.0f) / 60.0f * w; };
    // Outputs outside the scale are held at its edges; -12 dB lies at 0.8 of the height.
    const auto yOf = [&] (float o) { return o < -60.0f ? bottom : bottom - h * (juce::jmin (o, 0.0f) + 60.0f) / 60.0f; };
    juce::Path p;
    p.startNewSubPath (x, yOf (curve (-60.0f)));
    for (int i = 1; i <= 240; ++i)
    {
        // Quarter steps are exact in a float, so step 240 lands exactly on 0 dB, the right edge.
        const float in = -60.0f + 0.25f * (float) i;
        p.lineTo (xOf (in), yOf (curve (in)));
    }
    return p;
}

void drawTransfer (juce::Graphics& g, juce::Rectangle<float> area, const std::function<float (float)>& curve, float level,
                   float threshold, const juce::Path& stroked)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float bottom = y + h;
    const auto xOf = [&] (float d) { return x + (d + 60.0f) / 60.0f * w; };
    // Both mappings must stay the same as in transferPath, or the grid and dot no longer match the
    // curve.
    const auto yOf = [&] (float o) { return o < -60.0f ? bottom : bottom - h * (juce::jmin (o, 0.0f) + 60.0f) / 60.0f; };

    g.setFont (oskel::font (10.0f, 0));
    for (int d = -60; d <= 0; d += 12)
    {
        const float fd = (float) d;
        g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0xb2));
        g.fillRect (juce::Rectangle<float> (xOf (fd), y, 1.0f, h));
        g.fillRect (juce::Rectangle<float> (x, yOf (fd), w, 1.0f));
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0xbf));
        g.drawText (juce::String (d), juce::Rectangle<float> (xOf (fd) - 16.0f, bottom + 2.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
        g.drawText (juce::String (d), juce::Rectangle<float> (x - 30.0f, yOf (fd) - 6.0f, 26.0f, 12.0f),
                    juce::Justification::centredRight, true);
    }

    g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x59));
    const float dashes[] = { 4.0f, 4.0f };
    g.drawDashedLine (juce::Line<float> (x, bottom, x + w, y), dashes, 2, 1.0f);

    g.setColour (oskel::orange.withAlpha ((juce::uint8) 0x80));
    g.fillRect (juce::Rectangle<float> (xOf (threshold), y, 1.0f, h));

    g.setColour (oskel::amber);
    // Filled, not stroked: the path is already the line's outline.
    g.fillPath (stroked);

    if (level > -60.0f)
    {
        // Above 0 dB the dot stays at the right edge, with the curve read at 0 dB too, so that it
        // still sits on the line.
        const float l = juce::jmin (level, 0.0f);
        const juce::Point<float> centre (xOf (l), yOf (curve (l)));
        g.setColour (oskel::softBlue.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (centre));
        g.setColour (oskel::strongText);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre));
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    g.drawText ("EINGANG", juce::Rectangle<float> (x, bottom + 14.0f, w, 12.0f), juce::Justification::centred, true);
}
