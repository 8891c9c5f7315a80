// Pictures of the gate, compressor, transient, saturation, Unmask and output pages with their
// modules switched on and audio running, including a second instance where a page reaches
// into others (the Unmask target, the mix assistant's proposal).

#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <cmath>

namespace
{
/** Both instances play, block by block: this one the tool's tone over noise, the other noise. */
void playTogether (VelkProcessor& processor, VelkEditor& editor, VelkProcessor& other, float otherLevel, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, otherLevel * (random.nextFloat() * 2.0f - 1.0f));
        other.processBlock (buffer, midi);
        render::feed (processor, editor, 1);
    }
}

render::AddScene gateOpen ("pages_gate_open", [] (VelkProcessor& p, VelkEditor& e)
{
    p.setParam ("gate_on", 1.0f);
    p.setParam ("gate_thresh", -30.0f);
    p.setParam ("gate_range", 40.0f);
    e.selectModule (modules::gate);
    render::feed (p, e, 20);
});

render::AddScene gateClosed ("pages_gate_closed", [] (VelkProcessor& p, VelkEditor& e)
{
    // The tool's signal peaks near -8 dB: a threshold above it keeps the gate shut.
    p.setParam ("gate_on", 1.0f);
    p.setParam ("gate_thresh", -4.0f);
    p.setParam ("gate_range", 30.0f);
    e.selectModule (modules::gate);
    render::feed (p, e, 40);
});

render::AddScene comp ("pages_comp", [] (VelkProcessor& p, VelkEditor& e)
{
    p.setParam ("comp_on", 1.0f);
    p.setParam ("comp_thresh", -30.0f);
    p.setParam ("comp_ratio", 4.0f);
    p.setParam ("comp_knee", 12.0f);
    p.setParam ("comp_makeup", 6.0f);
    e.selectModule (modules::comp);
    render::feed (p, e, 20);
});

render::AddScene transient ("pages_transient", [] (VelkProcessor& p, VelkEditor& e)
{
    p.setParam ("trans_on", 1.0f);
    p.setParam ("trans_attack", 60.0f);
    p.setParam ("trans_sustain", -40.0f);
    e.selectModule (modules::trans);

    // Loud drum-like hits every quarter second, so that the tool's quieter tone after them is
    // still a tail to the shaper and its gain bar shows the cut.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);
    for (int b = 0, n = 0; b < 48; ++b)
    {
        for (int i = 0; i < 512; ++i, ++n)
        {
            const double t = (double) (n % 12000) / 48000.0;
            const auto hit = (float) (0.9 * std::exp (-t / 0.04) * (double) (random.nextFloat() * 2.0f - 1.0f));
            buffer.setSample (0, i, hit);
            buffer.setSample (1, i, hit);
        }
        p.processBlock (buffer, midi);
        e.tick();
    }
});

render::AddScene saturation ("pages_saturation", [] (VelkProcessor& p, VelkEditor& e)
{
    p.setParam ("sat_on", 1.0f);
    p.setParam ("sat_mode", 0.0f);
    p.setParam ("sat_drive", 12.0f);
    p.setParam ("sat_mix", 80.0f);
    e.selectModule (modules::sat);
    render::feed (p, e, 10);
});

render::AddScene unmask ("pages_unmask", [] (VelkProcessor& p, VelkEditor& e)
{
    auto& target = render::companion (e);
    target.updateTrackProperties ({ "Lead Vox", juce::Colour (0xffff7a2a) });
    p.updateTrackProperties ({ "Gitarre", juce::Colour (0xff3fd07f) });
    p.setUnmaskTarget (target.getInstanceId());
    p.setParam ("unmask_on", 1.0f);
    e.selectModule (modules::unmask);
    playTogether (p, e, target, 0.15f, 120);
});

render::AddScene unmaskRangeInverted ("pages_unmask_range_inverted", [] (VelkProcessor& p, VelkEditor& e)
{
    // Automation left the low end above the high end: no band is in range, and no range is shaded.
    auto& target = render::companion (e);
    p.setUnmaskTarget (target.getInstanceId());
    p.setParam ("unmask_on", 1.0f);
    p.setParam ("unmask_low", 2000.0f);
    p.setParam ("unmask_high", 1000.0f);
    e.selectModule (modules::unmask);
    playTogether (p, e, target, 0.15f, 60);
});

render::AddScene output ("pages_output", [] (VelkProcessor& p, VelkEditor& e)
{
    // A listening period with a second, louder track, so that the page shows a proposal.
    auto& other = render::companion (e);
    other.updateTrackProperties ({ "Lead Vox", juce::Colour() });
    p.updateTrackProperties ({ "Akustik links", juce::Colour (0xff3fd07f) });
    p.setParam ("pan", -35.0f);
    p.setParam ("width", 140.0f);
    auto& registry = mix::Registry::get();
    registry.startListening();
    playTogether (p, e, other, 0.6f, 300);
    registry.stopListening();
    registry.setFocus (&p);
    e.selectModule (modules::out);
    render::feed (p, e, 2);
});
} // namespace
