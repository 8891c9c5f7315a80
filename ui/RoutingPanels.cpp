/*
 * Builds two knob pages from constant tables: each constructor hands its title and its whole table
 * to KnobPanel, then sets the width for its extras.
 */
#include "ui/RoutingPanels.h"

namespace
{
// The constructor passes this table from begin to end, so a row added here reaches KnobPanel with
// no count to update.
const KnobSpec outputKnobSpecs[] = {
    { "out_gain", "Pegel", "Ausgangspegel. Den stellt auch der Mix-Assistent ein" },
    { "pan", "Panorama", "Links/rechts (bei Stereospuren als Balance)" },
    { "width", "Breite", "Stereobreite: 0 % mono, 100 % unver\u00e4ndert, 200 % doppelt so breit" },
};

const KnobSpec unmaskKnobSpecs[] = {
    { "unmask_amount", "Menge", "Gr\u00f6\u00dfte Absenkung je Band" },
    { "unmask_sens", "Empfindlichkeit",
      "Wie fr\u00fch diese Spur als verdeckend gilt: 0 % nur wenn sie lauter ist als das Ziel, 100 % schon 20 dB darunter" },
    { "unmask_speed", "Tempo", "Wie schnell die Absenkung greift (losgelassen wird viermal langsamer)" },
    { "unmask_low", "Von", "Unterste Frequenz, in der Platz gemacht wird" },
    { "unmask_high", "Bis", "Oberste Frequenz, in der Platz gemacht wird" },
};
} // namespace

OutputPanel::OutputPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Ausgang", { std::begin (outputKnobSpecs), std::end (outputKnobSpecs) })
{
    // Assigned once KnobPanel's constructor has finished, so nothing that constructor does can
    // depend on the 470.
    extrasWidth = 470;
}

OutputPanel::~OutputPanel() = default;

UnmaskPanel::UnmaskPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Unmask", { std::begin (unmaskKnobSpecs), std::end (unmaskKnobSpecs) })
{
    extrasWidth = 300;
}

UnmaskPanel::~UnmaskPanel() = default;
