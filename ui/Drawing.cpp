/*
 * Paints the small pieces that displays share (headings, help texts, cards, graph backgrounds and
 * frequency grids) and formats the numbers written beside them. Colours and fonts come from oskel,
 * and nothing is kept between calls. A caller with a narrow heading first asks
 * headingTrackingToFit for a spacing and passes it to heading, so both must use the same font. The
 * grid takes its lines from forEachFreqGridLine, their places from the FreqMap and their texts
 * from freqLabel.
 */
#include "ui/Drawing.h"
#include "ui/Theme.h"

namespace ui
{
void heading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
              float tracking)
{
    g.setColour (oskel::headingText);
    g.setFont (oskel::font (11.5f, 1).withExtraKerningFactor (tracking));
    g.drawText (text, area, justification, true);
}

float headingTrackingToFit (const juce::String& text, float width)
{
    constexpr float usual = 0.3f, height = 11.5f;
    const auto font = oskel::font (height, 1);
    const float tight = font.getStringWidthFloat (text);
    const int letters = text.length();
    // An empty text would make the divisor below zero.
    if (letters == 0)
        return usual;
    // Every letter's advance grows by the tracking times the height; a little room is left so
    // that rounding in the layout never tips the text into its ellipsis.
    const float fitting = (width - 0.5f - tight) / ((float) letters * height);
    // Ten letters measuring 97 in a width of 120.5 leave 23 to share over 10 * 11.5 = 115, a
    // tracking of 0.2. Text too wide even without spacing gives a negative value, held at 0.
    return juce::jlimit (0.0f, usual, fitting);
}

void hint (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    g.setColour (oskel::cardText);
    g.setFont (oskel::font (12.0f, 2));
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::topLeft, 8, 1.0f);
}

juce::String db (float value, int decimals)
{
    if (value <= -119.0f)
        return juce::String::fromUTF8 ("\u2013");

    auto number = juce::String ((double) value, decimals);
    // -0.04 with one decimal prints "-0.0": a reading of zero carries no sign.
    if (! number.containsAnyOf ("123456789"))
        return number.trimCharactersAtStart ("-") + " dB";
    // A negative number already brings its own minus sign from the conversion.
    return (value > 0.05f ? "+" : "") + number + " dB";
}

void card (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (oskel::darkest.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (oskel::darkLine);
    // The stroke is centred on its path, so the half-pixel inset keeps the 1 px line inside the
    // area. The limits stop an area under one pixel from getting a negative size.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                            juce::jmax (area.getHeight() - 1.0f, 0.0f), 12.0f, 1.0f);
}

void displayBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;
    g.setGradientFill (juce::ColourGradient (oskel::displayTop, 0.0f, area.getY(), oskel::displayBottom, 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, 12.0f);
}

juce::String freqLabel (double f)
{
    if (f >= 1000.0)
    {
        // As many decimals as the value needs: 1k, 2.5k, 20k.
        auto text = juce::String (f / 1000.0, 3);
        // Zeros may go only after a decimal point: "2.500" becomes "2.5" and "20.000" becomes
        // "20", while a bare "20" would shrink to "2".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text + "k";
    }
    return juce::String (juce::roundToInt (f));
}

void drawFreqGrid (juce::Graphics& g, const FreqMap& map)
{
    g.setFont (oskel::font (10.5f, 0));
    const auto decadeLine = oskel::darkLine.withAlpha ((juce::uint8) 0xe6), minorLine = oskel::darkLine.withAlpha ((juce::uint8) 0x73),
               label = oskel::cardText.withAlpha ((juce::uint8) 0xbf);
    const float labelY = map.y + map.height + 3.0f;

    // From 20 to 20000 the line at 20 stays bare, as labels start above 26, so the first label is
    // 50 and the last 20k.
    forEachFreqGridLine (map.fMin, map.fMax, [&] (double f, bool decade, bool labelled)
    {
        const float xf = map.xOf (f);
        // Set anew for each line, since a label drawn before it leaves its own colour behind.
        g.setColour (decade ? decadeLine : minorLine);
        g.fillRect (juce::Rectangle<float> (xf, map.y, 1.0f, map.height));
        if (labelled)
        {
            g.setColour (label);
            g.drawText (freqLabel (f), juce::Rectangle<float> (xf - 20.0f, labelY, 40.0f, 14.0f),
                        juce::Justification::centred, true);
        }
    });
}
} // namespace ui
