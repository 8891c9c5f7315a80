#include "ui/assistants/MixPanel.h"

MixPanel::MixPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : ModulePanel (processorToUse, analyzerDataToUse)
{
}

MixPanel::~MixPanel() = default;

void MixPanel::refresh() {}
