#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VelkProcessor;

namespace ui
{
/** The row of eight module tiles under the header. Stand-in: plain tiles that select a page. */
class ModuleStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit ModuleStrip (VelkProcessor& processorToUse);
    ~ModuleStrip() override;

    /** The status text under a tile's name (not yet: empty). */
    juce::String activity (int module) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void (int)> onSelect;
    VelkProcessor* processor;
    int selected = 1;
    juce::String statusSignature; // the editor timer's, never read here

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleStrip)
};
} // namespace ui
