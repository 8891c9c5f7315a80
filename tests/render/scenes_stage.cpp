// The mix stage of a fresh project: every instance at the centre at 0 dB, nothing heard yet, the
// mouse over none, so the names stand one under the other below the one figure. Its file sorts
// after every other scene's: the instances it makes would otherwise change the numbers in the
// default track names ("Kanal" and a number) of every scene drawn after it.

#include "tests/MixSignals.h"
#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"
#include "ui/assistants/MixPanel.h"

#include <memory>
#include <vector>

namespace
{
/** The scene's other instances; they go when the scene's editor goes. */
struct OtherTracks : juce::ComponentListener
{
    std::vector<std::unique_ptr<VelkProcessor>> tracks;

    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        delete this;
    }
};

void setUpFreshStage (VelkProcessor& lead, VelkEditor& editor)
{
    auto* others = new OtherTracks();
    editor.addComponentListener (others);
    for (const char* name : { "Kick", "Snare", "Bass DI" })
    {
        others->tracks.push_back (std::make_unique<VelkProcessor>());
        others->tracks.back()->prepareToPlay (mixtest::kRate, mixtest::kBlock);
        others->tracks.back()->updateTrackProperties ({ name, juce::Colour() });
    }
    lead.updateTrackProperties ({ "Lead Vox", juce::Colour (0xffe0503c) });
    editor.selectModule (7);
    if (auto* panel = dynamic_cast<MixPanel*> (&editor.getPanel (7)))
        panel->showStage (true);
    for (int i = 0; i < 6; ++i)
        editor.tick();
}

render::AddScene freshStage ("mix_stage_fresh_project", [] (VelkProcessor& p, VelkEditor& e) { setUpFreshStage (p, e); });
} // namespace
