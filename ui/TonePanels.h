#pragma once

#include "ui/ModulePanel.h"

/** The transient shaper's page. Stand-in: its knob row and an empty graph. */
class TransientPanel : public KnobPanel
{
public:
    TransientPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~TransientPanel() override;
};

/** The saturation page. Stand-in: its knob row, room for the mode selector, an empty graph. */
class SaturationPanel : public KnobPanel
{
public:
    SaturationPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~SaturationPanel() override;
};
