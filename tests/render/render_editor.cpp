// Renders the editor into PNG files: every registered scene at 825, 1100 and 2200 wide.
// Usage: zarnholt_render [output folder] [part of a scene name], or --docs [folder] for the
// README's pictures.

#include "tests/render/Scenes.h"

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace render
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
} // namespace

std::vector<Scene>& scenes()
{
    static std::vector<Scene> all;
    return all;
}

void feed (VelkProcessor& processor, VelkEditor& editor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (11);
    double phase = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float tone = 0.3f * (float) std::sin (phase);
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0;
            buffer.setSample (0, i, tone + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            buffer.setSample (1, i, tone + 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        }
        processor.processBlock (buffer, midi);
        editor.tick();
    }
}

namespace
{
/** A scene's other instance; it deletes itself, and the instance with it, as the scene's editor goes. */
struct Companion : juce::ComponentListener
{
    VelkProcessor processor;

    void componentBeingDeleted (juce::Component& component) override
    {
        component.removeComponentListener (this);
        delete this;
    }
};
} // namespace

VelkProcessor& companion (VelkEditor& editor)
{
    auto* added = new Companion();
    added->processor.prepareToPlay (sampleRate, blockSize);
    editor.addComponentListener (added);
    return added->processor;
}

namespace
{
const char* const pageNames[] = { "gate", "eq", "comp", "transient", "saturation", "unmask", "output", "mix" };

// One scene per page, and the track assistant over the equaliser page.
struct BuiltIn
{
    BuiltIn()
    {
        for (int page = 0; page < modules::count; ++page)
            scenes().push_back ({ "page" + juce::String (page) + "_" + pageNames[page],
                                  [page] (VelkProcessor&, VelkEditor& e) { e.selectModule (page); } });
        scenes().push_back ({ "overlay", [] (VelkProcessor&, VelkEditor& e)
                              {
                                  e.selectModule (modules::eq);
                                  e.getTrackButton().onClick();
                              } });
    }
} builtIn;
} // namespace
} // namespace render

namespace
{
/** Renders one scene at one size into a PNG file; false when it could not. A height of 0 is the
    editor's own for the width, as its constrainer makes it; any other is forced, as a host may. */
bool renderScene (const render::Scene& scene, int width, const juce::File& file, int forcedHeight = 0)
{
    // Every instance registers itself for the mix and Unmask pages, which list and count them
    // all: one left by an earlier scene would show in this one's picture.
    if (const int left = mix::Registry::get().instanceCount(); left != 0)
    {
        std::cerr << scene.name << " would start with " << left << " instance(s) of earlier scenes\n";
        return false;
    }

    VelkProcessor processor;
    processor.prepareToPlay (render::sampleRate, render::blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VelkEditor*> (created.get());
    if (editor == nullptr)
        return false;
    render::feed (processor, *editor, 8);
    scene.setup (processor, *editor);
    if (forcedHeight > 0)
        editor->setBounds (0, 0, width, forcedHeight);
    else
        editor->setBoundsConstrained ({ 0, 0, width, width * 760 / 1100 });
    render::feed (processor, *editor, 4);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

/** The README's pictures: scene and file name, rendered at three quarters of the design width. */
struct DocPicture
{
    const char* scene;
    const char* file;
};
const DocPicture docPictures[] = {
    { "eq_four_bands", "equaliser.png" },
    { "overlay_proposal_kick", "track_assistant.png" },
    { "mix_stage_bass_hovered", "mix_stage.png" },
};
constexpr int docWidth = 825;

int renderDocs (const juce::File& folder)
{
    int written = 0;
    for (const auto& picture : docPictures)
        for (const auto& scene : render::scenes())
            if (scene.name == picture.scene)
            {
                if (! renderScene (scene, docWidth, folder.getChildFile (picture.file)))
                    return 1;
                ++written;
            }
    std::cout << written << " pictures in " << folder.getFullPathName() << "\n";
    return written == (int) std::size (docPictures) ? 0 : 1;
}
} // namespace

// zarnholt_render [folder] [part of a scene name]   every scene at 825, 1100 and 2200 wide
// zarnholt_render --docs [folder]                   the README's pictures (by default into docs/)
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const bool docs = argc > 1 && juce::String (argv[1]) == "--docs";
    if (docs)
    {
        ++argv;
        --argc;
    }
    const juce::File folder (argc > 1 ? juce::String (argv[1])
                                      : juce::String (docs ? ZARNHOLT_DOCS_DIR : ZARNHOLT_RENDER_DIR));
    const juce::String only (argc > 2 ? argv[2] : "");
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    if (docs)
        return renderDocs (folder);

    int written = 0;
    for (const auto& scene : render::scenes())
    {
        if (only.isNotEmpty() && ! scene.name.contains (only))
            continue;
        for (const auto& size : scene.sizes)
        {
            const auto name = scene.name + "_" + juce::String (size.width) + "x" + juce::String (size.height) + ".png";
            if (! renderScene (scene, size.width, folder.getChildFile (name), size.height))
                return 1;
            ++written;
        }
        if (! scene.sizes.empty())
            continue;
        for (int width : { 825, 1100, 2200 })
        {
            if (! renderScene (scene, width, folder.getChildFile (scene.name + "_" + juce::String (width) + ".png")))
                return 1;
            ++written;
        }
    }
    std::cout << written << " pictures in " << folder.getFullPathName() << "\n";
    if (const int left = mix::Registry::get().instanceCount(); left != 0)
    {
        std::cerr << "the last scene left " << left << " instance(s) behind\n";
        return 1;
    }
    return written > 0 ? 0 : 1;
}
