#pragma once

#include "ui/ModulePanel.h"

/** The output page. Stand-in: its knob row, room for its buttons and role, an empty graph. */
class OutputPanel : public KnobPanel
{
public:
    OutputPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~OutputPanel() override;
};

/** The Unmask page. Stand-in: its knob row, room for the target list, an empty graph. */
class UnmaskPanel : public KnobPanel
{
public:
    UnmaskPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~UnmaskPanel() override;
};
