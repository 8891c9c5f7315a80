#pragma once

#include "ui/ModulePanel.h"

/** The equaliser page. Stand-in: an empty display. */
class EqPanel : public ModulePanel
{
public:
    EqPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~EqPanel() override;

    void paint (juce::Graphics& g) override;
    void refresh() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqPanel)
};
