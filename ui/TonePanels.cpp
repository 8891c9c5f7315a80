/*
 * Builds two knob pages by handing the base panel a title and a table of knobs, each row holding a
 * parameter id, a caption and a help text. Neither class adds drawing or state, so whatever the
 * pages do beyond this comes from KnobPanel.
 */
#include "ui/TonePanels.h"

namespace
{
const KnobSpec transientKnobSpecs[] = {
    { "trans_attack", "Anschlag", "Positiv: Anschl\u00e4ge betonen (mehr Punch). Negativ: weicher" },
    { "trans_sustain", "Ausklang", "Positiv: mehr Raum und Ausklang. Negativ: trockener, k\u00fcrzer" },
};

const KnobSpec saturationKnobSpecs[] = {
    { "sat_drive", "Drive", "St\u00e4rke der S\u00e4ttigung. Der Pegel wird automatisch ausgeglichen" },
    { "sat_mix", "Mix", "Anteil des ges\u00e4ttigten Signals" },
};
} // namespace

TransientPanel::TransientPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Transienten",
                 { std::begin (transientKnobSpecs), std::end (transientKnobSpecs) })
{
}

TransientPanel::~TransientPanel() = default;

SaturationPanel::SaturationPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, juce::String::fromUTF8 ("S\u00e4ttigung"),
                 { std::begin (saturationKnobSpecs), std::end (saturationKnobSpecs) })
{
    // Set in the body because the field belongs to the base; the transient page keeps the base's
    // value.
    extrasWidth = 380;
}

SaturationPanel::~SaturationPanel() = default;
