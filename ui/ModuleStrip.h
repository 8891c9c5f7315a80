#pragma once

#include "engine/Layout.h"
#include "ui/ParamReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelkProcessor;

namespace ui
{
/** The row of eight module tiles under the header: name, a one-line status and, on the six
    switchable modules, a power switch. A click on a switch turns its module on or off; a click
    elsewhere on a tile selects the tile's page. The strip does not poll: the editor timer
    compares the statuses with the last ones it stored in statusSignature and repaints the strip
    only when they changed. */
class ModuleStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ModuleStrip (VelkProcessor& processorToUse);
    ~ModuleStrip() override;

    /** The status text under a tile's name; empty while the module is off, and for an index
        outside 0 ... 7. */
    juce::String activity (int module) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onSelect;
    VelkProcessor* processor;
    int selected = modules::eq;
    juce::String statusSignature; // the editor timer's, never read here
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
