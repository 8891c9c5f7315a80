#include "ui/EqPanel.h"

#include "ui/Drawing.h"

EqPanel::EqPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : ModulePanel (processorToUse, analyzerDataToUse)
{
}

EqPanel::~EqPanel() = default;

void EqPanel::paint (juce::Graphics& g)
{
    ui::displayBackground (g, { 0.0f, 0.0f, (float) getWidth(), juce::jmin (360.0f, (float) getHeight()) });
}

void EqPanel::refresh() {}
