// The editor in windows a host forced off the design's ratio (Ardour's VST3 window can be dragged
// to any shape): the design fits inside, on the header's background.

#include "tests/render/Scenes.h"

#include "ui/VelkEditor.h"

namespace
{
render::AddScene gatePage ("window_forced", { { 1500, 760 }, { 1100, 900 }, { 825, 1000 } },
                           [] (VelkProcessor&, VelkEditor& e) { e.selectModule (modules::gate); });
render::AddScene eqPage ("window_forced_eq", { { 1500, 760 }, { 1100, 900 } },
                         [] (VelkProcessor&, VelkEditor& e) { e.selectModule (modules::eq); });
} // namespace
