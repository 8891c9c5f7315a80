#pragma once

// Named pictures of the editor for zarnholt_render. A scene sets up a fresh processor and its
// editor (parameters, pages, audio already fed); the tool renders it at every width into
// <scene>_<width>.png. Add scenes from any tests/render/*.cpp file:
//
//     static render::AddScene eqBands ("eq_three_bands", [] (VelkProcessor& p, VelkEditor& e) { ... });

#include <functional>
#include <vector>

#include <juce_core/juce_core.h>

class VelkProcessor;
class VelkEditor;

namespace render
{
using Setup = std::function<void (VelkProcessor&, VelkEditor&)>;

struct Scene
{
    juce::String name;
    Setup setup;
};

/** Every registered scene, in registration order (within one file, as written). */
std::vector<Scene>& scenes();

struct AddScene
{
    AddScene (const char* name, Setup setup) { scenes().push_back ({ name, std::move (setup) }); }
};

/** Feeds the processor some blocks of a test signal and lets the editor poll once per block. */
void feed (VelkProcessor& processor, VelkEditor& editor, int blocks);
} // namespace render
