/*
 * Draws two knob pages whose graphs run the engine's own shaper and saturation curve at the
 * present knob values. On the transient page refresh() compares the knobs with the last simulated
 * amounts, simulate() fills the two point lists when they differ, and drawGraph() only turns those
 * lists into paths. The saturation page has no such step: its drawGraph() reads the parameters and
 * evaluates the curve itself. Both go through stroke caches whose keys hold the values and the
 * plot rectangle.
 */
#include "ui/TransientAndSaturationPanels.h"

#include "engine/Params.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
// The ids are the ones the attack and sustain readers take, so the knobs and the simulated hit
// follow the same parameters.
const KnobSpec transientKnobSpecs[] = {
    { pid::transAttack, "Anschlag", "Positiv: Anschl\u00e4ge betonen (mehr Punch). Negativ: weicher" },
    { pid::transSustain, "Ausklang", "Positiv: mehr Raum und Ausklang. Negativ: trockener, k\u00fcrzer" },
};

const KnobSpec saturationKnobSpecs[] = {
    { pid::satDrive, "Drive", "St\u00e4rke der S\u00e4ttigung. Der Pegel wird automatisch ausgeglichen" },
    { pid::satMix, "Mix", "Anteil des ges\u00e4ttigten Signals" },
};

using ui::utf8;

// The simulated hit: 50 ms of silence, then a 1.5 ms rise into a 30 ms decay, a quarter of it
// decaying over 0.25 s; 400 ms at 8 kHz, shown every 10th sample.
constexpr double kSimRate = 8000.0;
// 3200 / 10 gives 320 points; the last reads sample 3190, inside the buffer.
constexpr int kSimLength = 3200, kSimStep = 10, kSimPoints = kSimLength / kSimStep;

/** An envelope as a closed area over the plot's bottom edge, on a -48 ... +6 dB scale. */
juce::Path envelopePath (const std::vector<float>& values, juce::Rectangle<float> plot)
{
    juce::Path p;
    const size_t n = values.size();
    // No values, no outline: the caller gets an empty path.
    if (n == 0)
        return p;
    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const auto yOf = [&] (float v)
    {
        // Zero, negative and NaN values fail the test and count as -60 dB, so the logarithm sees
        // only positive input.
        const float level = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -60.0f) : -60.0f;
        // Below -48 dB the point rests on the bottom edge, above +6 dB it stops at the top. An
        // amplitude of 0.5 is about -6 dB and lies 42 / 54 of the height above the bottom.
        return level < -48.0f ? y + h : y + h - h * (juce::jmin (level, 6.0f) + 48.0f) / 54.0f;
    };
    p.startNewSubPath (x, y + h);
    // Dividing by n - 1 puts the last point on the right edge; a single value would divide by zero
    // and is placed at the left instead.
    for (size_t i = 0; i < n; ++i)
        p.lineTo (n > 1 ? x + (float) i * w / (float) (n - 1) : x, yOf (values[i]));
    p.lineTo (x + w, y + h);
    p.closeSubPath();
    return p;
}
} // namespace

//==============================================================================
TransientPanel::TransientPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Transienten",
                 { std::begin (transientKnobSpecs), std::end (transientKnobSpecs) }),
      attack (processorToUse.parameters, pid::transAttack),
      sustain (processorToUse.parameters, pid::transSustain)
{
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
    simulate();
}

TransientPanel::~TransientPanel() = default;

void TransientPanel::simulate()
{
    std::vector<float> hit ((size_t) kSimLength);
    for (int n = 0; n < kSimLength; ++n)
    {
        // Sample 400 is time zero: 400 / 8000 s is the 50 ms of silence.
        const double t = (double) (n - 400) / kSimRate;
        // The rise starts from 0, so the hit joins the silence without a step, and the decay
        // weights add up to 1, which keeps the peak below 0.5. At 5 ms (sample 440) the value is
        // about 0.42.
        hit[(size_t) n] = t < 0.0 ? 0.0f
                                  : (float) (0.5 * (1.0 - std::exp (-t / 0.0015))
                                             * (0.75 * std::exp (-t / 0.03) + 0.25 * std::exp (-4.0 * t)));
    }

    // The engine's own shaper, on its own at the model rate: what the page shows is what it does.
    auto shaped = hit;
    // A new shaper for each run, so nothing left from an earlier simulation colours this one. It
    // works on the copy; hit stays as the unprocessed curve.
    auto shaper = std::make_unique<ch::TransientShaper>();
    shaper->prepare (kSimRate);
    shaper->process (shaped.data(), nullptr, kSimLength, simAttack, simSustain);

    before.resize ((size_t) kSimPoints);
    after.resize ((size_t) kSimPoints);
    for (size_t i = 0; i < (size_t) kSimPoints; ++i)
    {
        before[i] = hit[i * kSimStep];
        after[i] = shaped[i * kSimStep];
    }
    ++simulations;
}

void TransientPanel::refresh()
{
    const float a = attack.get(), s = sustain.get();
    // The comparison is with the amounts last simulated, not last seen, so a slow drift adds up
    // until it passes 0.001. The start values of 1.0e9 make the first refresh() simulate.
    if (std::abs (a - simAttack) > 0.001f || std::abs (s - simSustain) > 0.001f)
    {
        simAttack = a;
        simSustain = s;
        simulate();
    }
    // Repainted even when the hit is unchanged, because the gain bar shows a live meter value.
    graph.repaint();
}

void TransientPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float pw = juce::jmin (r.getWidth(), 0.62f * r.getWidth());
    // The 20 units kept free below the plot hold the caption: 4 of distance and 14 of text.
    const juce::Rectangle<float> plot (r.getX(), r.getY(), pw, juce::jmax (r.getHeight() - 20.0f, 0.0f));
    const juce::PathStrokeType line (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    // The key holds the amounts and the plot, not the values, so a and s must be the amounts that
    // values was computed with.
    const auto draw = [&] (CachedStroke<Hit>& cache, const std::vector<float>& values, float a, float s, juce::Colour fill,
                           juce::Colour outline)
    {
        // get() runs before unstroked(), so that the fill and the outline come from the same path.
        const auto& stroked = cache.get ({ a, s, plot }, line, [&values] (const Hit& hit) { return envelopePath (values, hit.plot); });
        g.setColour (fill);
        g.fillPath (cache.unstroked());
        g.setColour (outline);
        g.fillPath (stroked);
    };
    if (! before.empty())
    {
        // The hit before the shaper never changes; the one after follows the simulated amounts.
        draw (beforeCache, before, 0.0f, 0.0f, oskel::cardText.withAlpha ((juce::uint8) 0x30), oskel::cardText.withAlpha ((juce::uint8) 0x80));
        draw (afterCache, after, simAttack, simSustain, oskel::orange.withAlpha ((juce::uint8) 0x40), oskel::amber);
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    g.drawText ("BEISPIEL: EIN SCHLAG, GRAU VORHER, GELB NACHHER",
                juce::Rectangle<float> (r.getX(), plot.getBottom() + 4.0f, pw, 14.0f), juce::Justification::centredLeft, true);

    const auto side = graphSide ({ r.getX() + pw, r.getY(), r.getWidth() - pw, r.getHeight() });
    drawGainBar (g, side.bar, processor.meters.transGainDb.load(), 12.0f, "GAIN");
    // Converted once and shared by all instances, not rebuilt at each paint.
    static const juce::String help = utf8 ("Formt jeden Schlag unabh\u00e4ngig vom Pegel. Mehr Anschlag l\u00e4sst Kick, Snare "
                                           "und Akustikgitarre durch den Mix schneiden, weniger Ausklang macht "
                                           "Raumanteile trockener.");
    drawStatusAndHelp (g, side.text, "Anschlag & Ausklang", help);
}

//==============================================================================
SaturationPanel::SaturationPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, utf8 ("S\u00e4ttigung"),
                 { std::begin (saturationKnobSpecs), std::end (saturationKnobSpecs) }),
      drive (processorToUse.parameters, pid::satDrive),
      mix (processorToUse.parameters, pid::satMix),
      modeValue (processorToUse.parameters, pid::satMode)
{
    extrasWidth = 380;
    // layoutExtras() dereferences the selector without a test, so it has to exist before the page
    // is first laid out.
    modeSelector = std::make_unique<ui::Segmented> (*processor.params().satMode, juce::StringArray());
    addAndMakeVisible (*modeSelector);
    modeLabel.setText ("ART", juce::dontSendNotification);
    modeLabel.setFont (oskel::font (11.5f, 1).withExtraKerningFactor (0.3f));
    addAndMakeVisible (modeLabel);
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

SaturationPanel::~SaturationPanel() = default;

void SaturationPanel::layoutExtras (juce::Rectangle<int> area)
{
    // The limits let a low area shrink the controls from the bottom up: 40 units give label and
    // selector 20 each, 15 give the label 15 and the selector none.
    modeLabel.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 20)));
    modeSelector->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 30)));
}

// Limited to 0 ... 3 because the result indexes the four help texts and the parameter's choices; a
// further mode needs a wider limit and another text.
int SaturationPanel::mode() const { return juce::jlimit (0, 3, modeValue.index()); }

juce::String SaturationPanel::statusText() const { return processor.params().satMode->choices[mode()]; }

juce::String SaturationPanel::helpText() const
{
    // Indexed by mode(), so the order has to match the parameter's choices.
    static const char* const texts[] = {
        "R\u00f6hre: asymmetrisch, vor allem gerade Obert\u00f6ne. Macht Gesang und Bass dichter und w\u00e4rmer.",
        "Band: weiche Rundung der Spitzen wie bei einer Bandmaschine. Klebt Drums und Gitarren zusammen.",
        "Warm: symmetrische, sanfte S\u00e4ttigung mit ungeraden Obert\u00f6nen. Unauff\u00e4llig, gut f\u00fcr Keys und Fl\u00e4chen.",
        "Kristall: hartes Knie, deutliche ungerade Obert\u00f6ne. F\u00fcr Biss bei Synths, Snare oder verzerrtem Gesang.",
    };
    return utf8 (texts[mode()])
           + utf8 ("\n\nDer Pegel wird nach der S\u00e4ttigung automatisch ausgeglichen, damit lauter nicht mit "
                   "besser verwechselt wird.");
}

juce::Rectangle<float> SaturationPanel::plotArea (juce::Rectangle<float> r)
{
    // An area of 600 by 200 gives s = 190 and a plot of 170 by 180, inset by 10 at the left and
    // top.
    const float s = juce::jmin (r.getWidth(), r.getHeight() - 10.0f);
    return { r.getX() + 10.0f, r.getY() + 10.0f, juce::jmax (s - 20.0f, 0.0f), juce::jmax (r.getHeight() - 20.0f, 0.0f) };
}

void SaturationPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    const int m = mode();
    const float driveDb = drive.get(), mixPct = mix.get();
    const auto plot = plotArea (r);
    const float px = plot.getX(), py = plot.getY(), pw = plot.getWidth(), ph = plot.getHeight();
    const float midX = px + pw * 0.5f, midY = py + ph * 0.5f;

    g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0xb2));
    g.fillRect (juce::Rectangle<float> (midX, py, 1.0f, ph));
    g.fillRect (juce::Rectangle<float> (px, midY, pw, 1.0f));
    g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x59));
    // The diagonal is output equal to input, the reference the curve is read against.
    g.drawLine (px, py + ph, px + pw, py, 1.0f);

    // The lambda captures nothing and works from the key alone, so a value the curve is to depend
    // on has to become a field of Curve.
    const auto& stroked = curveCache.get (
        { m, driveDb, mixPct, plot },
        juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
        [] (const Curve& c)
        {
            // The engine's curve of the mode, normalised so that its larger end touches the edge.
            const float x = c.plot.getX(), w = c.plot.getWidth(), h = c.plot.getHeight();
            const float mid = c.plot.getY() + h * 0.5f;
            // Decibels to a factor: 20 dB of drive multiplies the input by 10.
            const double k = std::pow (10.0, 0.05 * (double) c.driveDb);
            const double wet = (double) c.mixPercent / 100.0;
            // Both ends are tried because a curve may be asymmetric; the 1.0e-6 keeps the division
            // below from meeting zero.
            const double norm = juce::jmax (std::abs (ch::Saturator::curve (c.mode, -k)), std::abs (ch::Saturator::curve (c.mode, k)), 1.0e-6);
            juce::Path p;
            // 201 points, the input running from -1 to 1 in steps of 0.01.
            for (int i = 0; i <= 400; i += 2)
            {
                const double xv = (double) i / 200.0 - 1.0;
                // A mix of 0 leaves the diagonal, 100 the normalised curve. With a mix of 50, an
                // input of 0.5 and a normalised output of 0.8, the result is 0.65.
                const double out = xv + wet * (ch::Saturator::curve (c.mode, k * xv) / norm - xv);
                // Subtracted from mid because y grows downwards.
                const juce::Point<float> point (x + (float) ((1.0 + xv) / 2.0) * w, mid - (float) (out / 2.0) * h);
                if (i == 0)
                    p.startNewSubPath (point);
                else
                    p.lineTo (point);
            }
            return p;
        });
    g.setColour (oskel::amber);
    g.fillPath (stroked);

    // The same s as in plotArea(), so the text starts to the right of the plot; change both
    // together. For 600 by 200, 410 units remain: 30 of gap, 360 of text and 20 free at the right.
    const float s = juce::jmin (r.getWidth(), r.getHeight() - 10.0f);
    float restWidth = r.getWidth() - s;
    const float gap = juce::jmin (restWidth, 30.0f);
    restWidth = juce::jmax (restWidth - gap - 20.0f, 0.0f);
    drawStatusAndHelp (g, { r.getX() + s + gap, r.getY(), restWidth, r.getHeight() }, statusText(), helpText());
}
