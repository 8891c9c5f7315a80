#pragma once

#include "ui/ModulePanel.h"

/** The mix assistant's page. Stand-in: nothing on it yet. */
class MixPanel : public ModulePanel
{
public:
    MixPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~MixPanel() override;

    void refresh() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixPanel)
};
