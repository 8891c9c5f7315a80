#pragma once

// Named pictures of the editor for zarnholt_render. A scene sets up a fresh processor and its
// editor (parameters, pages, audio already fed); the tool renders it at every width into
// <scene>_<width>.png. Add scenes from any tests/render/*.cpp file:
//
//     static render::AddScene eqBands ("eq_three_bands", [] (VelkProcessor& p, VelkEditor& e) { ... });
//
// or, for sizes a host forces whatever their ratio, with a list of { width, height } before the setup.

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

class VelkProcessor;
class VelkEditor;

namespace render
{
using Setup = std::function<void (VelkProcessor&, VelkEditor&)>;

/** A window size a host forces on the editor, whatever its ratio. */
struct Size
{
    int width, height;
};

struct Scene
{
    juce::String name;
    Setup setup;
    /** Empty: the usual widths at the editor's own ratio (<scene>_<width>.png). Otherwise these
        sizes as they are (<scene>_<width>x<height>.png). */
    std::vector<Size> sizes {};
};

/** Every registered scene, in registration order (within one file, as written). */
std::vector<Scene>& scenes();

struct AddScene
{
    AddScene (const char* name, Setup setup) { scenes().push_back ({ name, std::move (setup) }); }
    AddScene (const char* name, std::vector<Size> sizes, Setup setup)
    {
        scenes().push_back ({ name, std::move (setup), std::move (sizes) });
    }
};

/** Feeds the processor some blocks of a test signal and lets the editor poll once per block. */
void feed (VelkProcessor& processor, VelkEditor& editor, int blocks);

/** Another instance for a scene, prepared as the scene's own is. It goes with the scene's editor,
    so that the next scene starts with only the instances it makes itself: an instance left in
    the registry would be counted and listed by every later scene. */
VelkProcessor& companion (VelkEditor& editor);
} // namespace render
