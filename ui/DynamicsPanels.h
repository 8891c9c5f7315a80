#pragma once

#include "ui/ModulePanel.h"

/** The gate page. Stand-in: its knob row and an empty graph. */
class GatePanel : public KnobPanel
{
public:
    GatePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~GatePanel() override;
};

/** The compressor page. Stand-in: its knob row and an empty graph. */
class CompPanel : public KnobPanel
{
public:
    CompPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~CompPanel() override;
};
