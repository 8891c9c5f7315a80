// Pictures of the mix page with three tracks (the rendered instance sings the lead, two more
// play kick and bass) after a listening period, so that the list and the stage show a proposal.

#include "tests/support/Signals.h"
#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"
#include "ui/assistants/MixPanel.h"

#include <vector>

namespace
{
void setUpMix (VelkProcessor& lead, VelkEditor& editor, bool onStage, int hover = 0)
{
    struct Spec
    {
        VelkProcessor* p;
        const char* name;
        juce::uint32 colour;
        mixtest::Sound sound;
        float amplitude, pan, width;
    };
    auto& kick = render::companion (editor);
    auto& bass = render::companion (editor);
    const Spec specs[] = {
        { &lead, "Lead Vox", 0xffe0503c, mixtest::Sound::voice, 0.2f, 0.0f, 60.0f },
        { &kick, "Kick", 0xff3cb4e0, mixtest::Sound::kick, 0.8f, -20.0f, 20.0f },
        { &bass, "Bass", 0xff8c5ae6, mixtest::Sound::bass, 0.15f, 35.0f, 120.0f },
    };
    std::vector<mixtest::Source> sources (3);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& s = specs[i];
        s.p->updateTrackProperties ({ s.name, juce::Colour (s.colour) });
        s.p->setParam ("pan", s.pan);
        s.p->setParam ("width", s.width);
        sources[i].sound = s.sound;
        sources[i].amplitude = s.amplitude;
    }
    lead.setParam ("out_gain", -2.0f);
    auto& registry = mix::Registry::get();
    registry.setFocus (&lead);

    const auto play = [&] (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, mixtest::kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < (int) (seconds * mixtest::kRate / mixtest::kBlock); ++b)
            for (size_t i = 0; i < 3; ++i)
            {
                for (int k = 0; k < mixtest::kBlock; ++k)
                {
                    const float v = sources[i].next();
                    buffer.setSample (0, k, v);
                    buffer.setSample (1, k, v);
                }
                specs[i].p->processBlock (buffer, midi);
            }
    };
    registry.startListening();
    play (4.0);
    registry.stopListening();
    play (0.5); // the stage's glow shows the loudness now

    editor.selectModule (modules::mix);
    if (auto* panel = dynamic_cast<MixPanel*> (&editor.getPanel (modules::mix)))
    {
        panel->showStage (onStage);
        panel->stage.hover = hover; // the mouse over a track (the kick by default): its readout shows
    }
    for (int i = 0; i < 6; ++i) // the status line and the rows follow every sixth tick
        editor.tick();
}

render::AddScene mixList ("mix_list_three_tracks", [] (VelkProcessor& p, VelkEditor& e) { setUpMix (p, e, false); });
render::AddScene mixStage ("mix_stage_three_tracks", [] (VelkProcessor& p, VelkEditor& e) { setUpMix (p, e, true); });
// The README's picture: the mouse over the bass, whose readout has the room to its side.
render::AddScene mixStageDocs ("mix_stage_bass_hovered", [] (VelkProcessor& p, VelkEditor& e) { setUpMix (p, e, true, 1); });
} // namespace
