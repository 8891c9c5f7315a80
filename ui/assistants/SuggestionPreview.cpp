#include "ui/assistants/SuggestionPreview.h"

#include "engine/Params.h"
#include "engine/Role.h"
#include "engine/VelkProcessor.h"
#include "engine/dsp/EqDesign.h"
#include "ui/Drawing.h"
#include "ui/FiniteOr.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui
{
namespace
{
// The equalised curve is a picture of the suggestion, not of this instance's rate: every band is
// designed at one fixed rate, so the same suggestion always looks the same.
constexpr double kPreviewRate = 48000.0;
constexpr double kLowestHz = 20.0, kHighestHz = 20000.0;

using SettingsMap = std::map<juce::String, float>;

SettingsMap settingsOf (const track::Suggestion& s)
{
    SettingsMap map;
    for (const auto& setting : s.settings)
        map[setting.id] = setting.value;
    return map;
}

/** A setting's value, 0 for an ID the suggestion does not hold. */
float valueOf (const SettingsMap& map, const juce::String& id)
{
    const auto it = map.find (id);
    return it != map.end() ? it->second : 0.0f;
}

/** The suggestion's used equaliser bands, designed as the audio path would at their gains; the
    dynamic part of a band (range, threshold, times) is left out, so a de-esser adds nothing. */
std::vector<eq::Cascade> usedBands (const SettingsMap& map)
{
    std::vector<eq::Cascade> cascades;
    for (int band = 0; band < kEqBands; ++band)
    {
        if (valueOf (map, VelkProcessor::bandId (band, pid::band::used)) < 0.5f)
            continue;
        eq::BandSettings b;
        b.enabled = true;
        b.type = juce::roundToInt (valueOf (map, VelkProcessor::bandId (band, pid::band::type)));
        b.freq = valueOf (map, VelkProcessor::bandId (band, pid::band::freq));
        b.gain = valueOf (map, VelkProcessor::bandId (band, pid::band::gain));
        b.q = valueOf (map, VelkProcessor::bandId (band, pid::band::q));
        b.slope = juce::roundToInt (valueOf (map, VelkProcessor::bandId (band, pid::band::slope)));
        b.range = 0.0f;
        b.thresh = -24.0f;
        b.attack = 10.0f;
        b.release = 120.0f;
        b.place = 0;
        cascades.push_back (eq::design (b, b.gain, kPreviewRate));
    }
    return cascades;
}

double sumDb (const std::vector<eq::Cascade>& cascades, double f)
{
    // Evaluated no higher than just under half the rate, where the prewarp still holds.
    const double x = std::min (f, 0.4999 * kPreviewRate);
    double db = 0.0;
    for (const auto& c : cascades)
        db += c.responseDb (x, kPreviewRate);
    return db;
}

juce::Path openPath (const std::vector<juce::Point<float>>& points)
{
    juce::Path p;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            p.startNewSubPath (points[i]);
        else
            p.lineTo (points[i]);
    }
    return p;
}
} // namespace

juce::Rectangle<float> previewPlot (juce::Rectangle<float> area)
{
    // 14 px margin, and room for the grid's labels on the right and below.
    const float w = juce::jmax (juce::jmax (area.getWidth() - 28.0f, 0.0f) - 30.0f, 0.0f);
    const float h = juce::jmax (juce::jmax (area.getHeight() - 28.0f, 0.0f) - 16.0f, 0.0f);
    return { area.getX() + 14.0f, area.getY() + 14.0f, w, h };
}

double suggestedEqDb (const track::Suggestion& s, double f)
{
    return sumDb (usedBands (settingsOf (s)), f);
}

PreviewCurves previewCurves (const track::Suggestion& s, juce::Rectangle<float> area)
{
    PreviewCurves c;
    c.plot = previewPlot (area);
    const auto& P = c.plot;
    const FreqMap map { P.getX(), P.getY(), P.getWidth(), P.getHeight(), kLowestHz, kHighestHz };

    // Band levels come from what the track measured: a level that is not a number is the floor.
    const auto heard = [&s] (int i) { return finiteOr (s.spectrum[i], kFloorDb); };
    float loudest = -200.0f;
    for (int i = 0; i < kThirdOctaveBands; ++i)
        loudest = juce::jmax (loudest, heard (i));
    c.topDb = loudest + 6.0f;

    const auto yOf = [&] (double level)
    {
        const double y = (double) P.getY() + ((double) c.topDb - level) / 60.0 * (double) P.getHeight();
        // A level that is still not a number (a proposal's filter made of one) lies on the floor.
        return (float) juce::jlimit ((double) P.getY(), (double) P.getBottom(), std::isfinite (y) ? y : (double) P.getBottom());
    };

    const auto cascades = usedBands (settingsOf (s));
    for (int i = 0; i < 31; ++i)
    {
        const double f = track::bandFrequency (i);
        if (f < kLowestHz || f > kHighestHz)
            continue;
        const float x = map.xOf (f);
        c.frequencies.push_back ((float) f);
        c.spectrum.push_back ({ x, yOf ((double) heard (i)) });
        c.equalised.push_back ({ x, yOf ((double) heard (i) + sumDb (cascades, f)) });
        if (s.hasTarget)
            c.target.push_back ({ x, yOf ((double) finiteOr (s.target[i], kFloorDb)) });
    }
    return c;
}

void drawSuggestionPreview (juce::Graphics& g, juce::Rectangle<float> area, const track::Suggestion& s, bool hasData)
{
    displayBackground (g, area);
    const auto P = previewPlot (area);
    const FreqMap map { P.getX(), P.getY(), P.getWidth(), P.getHeight(), kLowestHz, kHighestHz };
    drawFreqGrid (g, map);

    if (! hasData)
    {
        g.setColour (oskel::cardText);
        g.setFont (oskel::font (12.0f, 2));
        g.drawText (juce::String::fromUTF8 ("Hier erscheint das Klangbild der Spur mit dem Ziel f\u00fcr ihre Rolle."),
                    P, juce::Justification::centred, true);
        return;
    }

    const auto c = previewCurves (s, area);

    // The track as heard: a soft area under its spectrum.
    if (! c.spectrum.empty())
    {
        auto heard = openPath (c.spectrum);
        heard.lineTo (map.xOf (kHighestHz), P.getBottom());
        heard.lineTo (map.xOf (kLowestHz), P.getBottom());
        heard.closeSubPath();
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x30));
        g.fillPath (heard);
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x80));
        g.strokePath (heard, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (oskel::headingText);
    g.strokePath (openPath (c.equalised), juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (s.hasTarget && ! c.target.empty())
    {
        const float dashes[] = { 6.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, openPath (c.target), dashes, 2);
        g.setColour (oskel::amber);
        g.fillPath (dashed);
    }

    // Legend, right-aligned over the plot.
    struct Entry
    {
        juce::String label;
        juce::Colour colour;
    };
    std::vector<Entry> entries { { "Spur jetzt", oskel::cardText }, { "mit EQ", oskel::headingText } };
    if (s.hasTarget)
        entries.push_back ({ "Ziel " + mix::roleName (s.role), oskel::amber });

    const auto font = oskel::font (11.0f, 1);
    g.setFont (font);
    // A role's name can be longer than a label's place ("Ziel Drums (Summe/Loop)"): the target's
    // label, the last, takes the room it needs and moves the whole legend left by as much, so it
    // is read in full and the legend still ends at the plot's right edge.
    const float lastWidth = juce::jmax (91.0f, std::ceil (font.getStringWidthFloat (entries.back().label)) + 1.0f);
    float x = P.getX() + P.getWidth() - 330.0f - (s.hasTarget ? lastWidth - 91.0f : 0.0f);
    const float y0 = P.getY() + 4.0f;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const bool longTarget = s.hasTarget && i + 1 == entries.size();
        g.setColour (e.colour);
        g.fillRoundedRectangle (x, y0 + 5.5f, 14.0f, 3.0f, 1.5f);
        g.setColour (oskel::mainText);
        g.drawText (e.label, juce::Rectangle<float> (x + 19.0f, y0, longTarget ? lastWidth : 91.0f, 14.0f),
                    juce::Justification::centredLeft, true);
        x += 110.0f;
    }
}
} // namespace ui
