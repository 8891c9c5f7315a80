// Scenes of the module strip and the meter panel with signal running: every module on with
// its status, a named and coloured host track, levels and loudness; then the same driven over
// full scale with the gate off (red peak mark, "aus" on the gate's tile).

#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

namespace
{
void busyTrack (VelkProcessor& p, VelkEditor& e)
{
    juce::AudioProcessor::TrackProperties track;
    track.name = "Snare Top";
    track.colour = juce::Colour (0xffe0533d);
    p.updateTrackProperties (track);
    for (const char* id : { "gate_on", "comp_on", "trans_on", "sat_on", "unmask_on" })
        p.setParam (id, 1.0f);
    p.setParam ("gate_thresh", -40.0f);
    p.setParam ("comp_thresh", -24.0f);
    p.setParam ("sat_drive", 12.5f);
    p.setParam ("out_gain", -1.5f);
    p.setParam (VelkProcessor::bandId (0, "used"), 1.0f);
    p.setParam (VelkProcessor::bandId (1, "used"), 1.0f);
    p.setParam ("analyzer", (float) analyzerMode::both);
    render::feed (p, e, 40);
}

render::AddScene signal ("meters_signal", busyTrack);

render::AddScene hot ("meters_hot", [] (VelkProcessor& p, VelkEditor& e)
{
    busyTrack (p, e);
    p.setParam ("in_gain", 18.0f);
    p.setParam ("gate_on", 0.0f);
    render::feed (p, e, 20);
});
} // namespace
