// Pictures of the track assistant: before and while listening, and with a proposal for a role with and without a
// target curve. Each plays a short song through the processor while the editor polls, as a host
// would, and presses the overlay's own buttons.

#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "tests/support/Signals.h"
#include "ui/VelkEditor.h"

namespace
{
void play (VelkProcessor& processor, VelkEditor& editor, tracksignal::Pattern& song, double seconds)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int blocks = (int) std::ceil (seconds * tracksignal::kRate / 512.0);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float s = song.next();
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor.processBlock (buffer, midi);
        editor.tick();
    }
}

/** Opens the overlay, listens to this much of the song and, when asked, ends listening. */
void listen (VelkProcessor& p, VelkEditor& e, tracksignal::Pattern song, double signalSeconds, bool finish)
{
    e.getTrackButton().onClick();
    auto& overlay = e.getOverlay();
    overlay.listenButton.onClick();
    song.restart (signalSeconds);
    play (p, e, song, song.lengthFor (signalSeconds));
    if (finish)
        overlay.listenButton.onClick();
}

// Opened, nothing heard yet: the how-to and the empty preview.
const render::AddScene idle ("overlay_before_listening", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Kick In", juce::Colour() });
    e.getTrackButton().onClick();
});

const render::AddScene listening ("overlay_listening", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Kick In", juce::Colour() });
    listen (p, e, tracksignal::kick(), 2.0, false);
    // The seconds heard are the wall clock's since "Zuhören": shown once as many have passed as
    // the song played, the picture does not depend on how fast this machine rendered it.
    while (juce::Time::getMillisecondCounterHiRes() - p.getTrackListenStartMs() < 2000.0)
        juce::Thread::sleep (5);
    e.tick();
});

const render::AddScene kickProposal ("overlay_proposal_kick", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Kick In", juce::Colour() });
    listen (p, e, tracksignal::kick(), 6.0, true);
});

// Applied: the strip shows the modules the proposal switched on, and undo is offered.
const render::AddScene kickApplied ("overlay_applied_kick", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Kick In", juce::Colour() });
    listen (p, e, tracksignal::kick(), 6.0, true);
    e.getOverlay().applyButton.onClick();
});

const render::AddScene vocalProposal ("overlay_proposal_vocal", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Lead Vox", juce::Colour() });
    listen (p, e, tracksignal::vocal(), 6.0, true);
});

// "Effekte" has no target: two legend entries, no dashed curve; and a name too long for its place.
const render::AddScene withoutTarget ("overlay_proposal_without_target", [] (VelkProcessor& p, VelkEditor& e)
{
    p.updateTrackProperties ({ "Atmo Riser, zweiter Take vom Dienstagabend, mit Hall und Delay", juce::Colour() });
    p.setParam ("role", 18.0f);
    listen (p, e, tracksignal::bass(), 6.0, true);
});
} // namespace
