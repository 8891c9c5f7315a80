#pragma once

#include "engine/Modules.h"
#include "ui/Drawn.h"
#include "ui/ParamReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VelkProcessor;

namespace ui
{
/** The row of eight module tiles under the header: name, a one-line status and, on the six
    switchable modules, a power switch. A click on a switch turns its module on or off; a click
    elsewhere on a tile selects the tile's page. The strip does not poll: the editor timer
    gathers the tiles' statuses and repaints the strip only when they differ from those last
    shown (shownStatus); the strip paints from the same statuses. */
class ModuleStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ModuleStrip (VelkProcessor& processorToUse);
    ~ModuleStrip() override;

    /** The status text under a tile's name; empty while the module is off, and for an index
        outside 0 ... 7. */
    juce::String activity (int module) const;

    /** What the tiles show of their modules: on or off, and the status text. */
    struct Status
    {
        std::array<bool, modules::count> on {};
        std::array<juce::String, modules::count> activity;

        /** Each module's switch (1 or 0) and status text, each closed by '|'. */
        juce::String line() const;
    };
    Status status() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onSelect;
    VelkProcessor* processor;
    int selected = modules::eq;
    Drawn<Status> shownStatus; // kept by the editor's timer; paint only tells what it drew
    ParamReader drive, outGain;   // the saturation's and the output's tiles show them

private:
    float tileWidth() const noexcept;
    float tileX (int index) const noexcept;
    /** The tile under a point, or -1 in a gap or outside. */
    int tileAt (juce::Point<float> p) const noexcept;
    bool inSwitchBox (int index, juce::Point<float> p) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleStrip)
};
} // namespace ui
