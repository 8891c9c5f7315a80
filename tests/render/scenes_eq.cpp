// Scenes of the equaliser page: four bands over a mix-like signal, and the page as a new
// instance opens it.

#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/EqPanel.h"
#include "ui/VelkEditor.h"

#include <cmath>

namespace
{
void setBand (VelkProcessor& p, int b, int type, float freq, float gain, float q, float range = 0.0f, float thresh = -24.0f)
{
    p.setParam (VelkProcessor::bandId (b, "type"), (float) type);
    p.setParam (VelkProcessor::bandId (b, "freq"), freq);
    p.setParam (VelkProcessor::bandId (b, "gain"), gain);
    p.setParam (VelkProcessor::bandId (b, "q"), q);
    p.setParam (VelkProcessor::bandId (b, "range"), range);
    p.setParam (VelkProcessor::bandId (b, "thresh"), thresh);
    p.setParam (VelkProcessor::bandId (b, "attack"), 2.0f);
    p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
}

/** Something like a mix: pink noise for the cymbals and room, a bass line, a few chord tones,
    and a vocal-like partial series around 2.5 kHz that comes and goes. */
void feedMusic (VelkProcessor& processor, VelkEditor& editor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (23);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, t = 0.0;
    const double dt = 1.0 / 48000.0, twoPi = juce::MathConstants<double>::twoPi;
    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < 512; ++i, t += dt)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const double pink = 0.04 * (b0 + b1 + b2 + white * 0.1848);
            const double bass = 0.25 * std::sin (twoPi * 55.0 * t) + 0.1 * std::sin (twoPi * 110.0 * t);
            const double chord = 0.05 * (std::sin (twoPi * 261.6 * t) + std::sin (twoPi * 329.6 * t) + std::sin (twoPi * 392.0 * t));
            const double voice = (0.5 + 0.5 * std::sin (twoPi * 0.7 * t))
                                 * 0.06 * (std::sin (twoPi * 2500.0 * t) + 0.6 * std::sin (twoPi * 2750.0 * t));
            const auto v = (float) (pink + bass + chord + voice);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v * 0.95f);
        }
        processor.processBlock (buffer, midi);
        editor.tick();
    }
}

EqPanel& eqPage (VelkEditor& e) { return dynamic_cast<EqPanel&> (e.getPanel (modules::eq)); }

render::AddScene fourBands ("eq_four_bands", [] (VelkProcessor& p, VelkEditor& e)
{
    e.selectModule (modules::eq);
    setBand (p, 0, 3, 45.0f, 0.0f, 0.707f);                 // low cut
    setBand (p, 1, 0, 320.0f, -4.0f, 1.4f);                 // bell
    setBand (p, 2, 0, 2500.0f, 3.0f, 1.2f, -6.0f, -40.0f);  // dynamic bell
    setBand (p, 3, 2, 9000.0f, 2.5f, 0.707f);               // high shelf
    feedMusic (p, e, 120);
    auto& page = eqPage (e);
    page.display.selected = 2;
    page.display.onSelect (2);
    page.display.hover = 2;
    page.refresh();
});

// A node under the level scale's buttons, hovered: drawn over them, its bubble below them.
render::AddScene nodeUnderScale ("eq_node_under_scale", [] (VelkProcessor& p, VelkEditor& e)
{
    e.selectModule (modules::eq);
    p.setParam ("eq_scale", 0.0f);                   // +-6 dB
    setBand (p, 0, 1, 120.0f, -2.0f, 0.707f);        // low shelf
    setBand (p, 1, 2, 8000.0f, 6.0f, 0.707f);        // high shelf at the top of the scale
    feedMusic (p, e, 60);
    auto& page = eqPage (e);
    page.display.selected = 1;
    page.display.onSelect (1);
    page.display.hover = 1;
    page.refresh();
});

render::AddScene newPage ("eq_new_instance", [] (VelkProcessor& p, VelkEditor& e)
{
    e.selectModule (modules::eq);
    feedMusic (p, e, 60);
});
} // namespace
