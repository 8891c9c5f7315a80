#include "ui/DynamicsPanels.h"

namespace
{
const KnobSpec gateKnobSpecs[] = {
    { "gate_thresh", "Schwelle", "Unter diesem Pegel schlie\u00dft das Gate" },
    { "gate_range", "Bereich", "So weit wird abgesenkt, wenn das Gate zu ist (wenig dB = sanfter Expander)" },
    { "gate_attack", "Attack", "Wie schnell das Gate \u00f6ffnet" },
    { "gate_hold", "Hold", "Mindestzeit, die das Gate offen bleibt" },
    { "gate_release", "Release", "Wie schnell das Gate schlie\u00dft" },
};

const KnobSpec compKnobSpecs[] = {
    { "comp_thresh", "Schwelle", "Ab diesem Pegel wird komprimiert" },
    { "comp_ratio", "Ratio", "Verh\u00e4ltnis oberhalb der Schwelle" },
    { "comp_knee", "Knie", "Weicher \u00dcbergang um die Schwelle" },
    { "comp_attack", "Attack", "Wie schnell der Kompressor zugreift. L\u00e4nger l\u00e4sst Anschl\u00e4ge durch" },
    { "comp_release", "Release", "Wie schnell er wieder losl\u00e4sst" },
    { "comp_makeup", "Aufholen", "Pegel nach der Kompression anheben" },
    { "comp_mix", "Mix", "Parallelkompression: Anteil des komprimierten Signals" },
    { "comp_sc", "SC-Hochpass", "B\u00e4sse im Regelsignal ausblenden, damit sie nicht alles herunterdr\u00fccken" },
};
} // namespace

GatePanel::GatePanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Gate", { std::begin (gateKnobSpecs), std::end (gateKnobSpecs) })
{
}

GatePanel::~GatePanel() = default;

CompPanel::CompPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Kompressor", { std::begin (compKnobSpecs), std::end (compKnobSpecs) })
{
}

CompPanel::~CompPanel() = default;
