#pragma once

// Points in the editor's design space that the hosted tests click. The editor's own layout
// numbers come from ui/EditorLayout.h; the few places inside pages (the equaliser's plot, the
// rows of the mix list) are derived here once, and the component test DesignPoints.* checks
// them against a real editor, so a moved control fails there by name instead of here by a
// click into nothing. Plain C++: the host test links no engine and no editor.

#include "ui/EditorLayout.h"
#include "ui/assistants/MixListLayout.h"

#include <cmath>

namespace design
{
struct Point
{
    double x, y;
};

/** Inside a tile, right of its switch: a click there selects the tile's page. */
inline Point tileBody (int index)
{
    using namespace layout;
    const double w = tiles::width (strip.w);
    return { strip.x + tiles::left (index, strip.w) + tiles::switchRight + (w - tiles::switchRight) * 0.5, strip.centreY() };
}

/** The middle of a tile's power switch. */
inline Point tileSwitch (int index)
{
    using namespace layout;
    return { strip.x + tiles::left (index, strip.w) + (tiles::switchLeft + tiles::switchRight) * 0.5, strip.centreY() };
}

/** Near the top of a tile, where its fill shows whether it is the selected one. */
inline Point tileTop (int index)
{
    using namespace layout;
    return { strip.x + tiles::left (index, strip.w) + tiles::width (strip.w) * 0.5, strip.y + 5.0 };
}

inline Point centreOf (layout::Box b) { return { b.centreX(), b.centreY() }; }

/** The middle of the dial of a knob in the row of a knob page with room for full-width knobs (the
    gate, transient shaper, saturation and output pages): knobs 110 units wide side by side from
    8 units in and 400 below the page's top; in each, a 16-unit name over the dial, whose 96
    units are what the 18-unit value box leaves of the knob's 130. */
inline Point pageKnobDial (int index)
{
    return { layout::page.x + 8 + index * 110 + 55.0, layout::page.y + 400 + 16 + 48.0 };
}

/** The whole of that knob: its name, its dial and its value box. */
inline layout::Box pageKnob (int index) { return { layout::page.x + 8 + index * 110, layout::page.y + 400, 110, 130 }; }

/** The equaliser's plot on its page: the display spans the page's width and its top 340 units;
    the plot leaves a 1-unit border, 40 units for the level scale and 20 for the frequency scale. */
inline constexpr layout::Box eqPlot { layout::page.x + 1, layout::page.y + 1, layout::page.w - 42, 340 - 22 };

/** The plot spans 10 Hz to 30 kHz on a logarithmic axis. */
inline constexpr double eqLowestHz = 10.0, eqHighestHz = 30000.0;

inline double eqX (double hz) { return eqPlot.x + eqPlot.w * std::log (hz / eqLowestHz) / std::log (eqHighestHz / eqLowestHz); }
inline double eqHz (double x) { return eqLowestHz * std::pow (eqHighestHz / eqLowestHz, (x - eqPlot.x) / eqPlot.w); }

/** The mix page's list: its rows and columns are placed by ui/assistants/MixListLayout.h. The
    middle of a row's switch "in the mix assistant". */
inline constexpr int mixRowHeight = layout::mixList::rowHeight;
inline Point mixIncludeSwitch (int row)
{
    using namespace layout::mixList;
    const auto& c = columns[include];
    return { layout::page.x + rowsLeft + c.cellX + c.cellWidth * 0.5,
             layout::page.y + cardTop + rowsTop + row * rowHeight + rowHeight * 0.5 };
}
/** The mix page's button that shows its instances on the stage instead of the list. */
inline constexpr layout::Box mixStageButton { layout::page.x + layout::page.w - 104, layout::page.y + 32, 90, 28 };

/** The Unmask page's target list ("Platz machen für"): the knob page's extras, its last 300 units
    with a 16-unit margin, start 14 units into them at 400 below the page's top, under their
    20-unit label; the box is 30 units high over the extras' width less 12. */
inline constexpr layout::Box unmaskTargetBox { layout::page.x + (layout::page.w - 16 - 300) + 14, layout::page.y + 420, 300 - 12, 30 };

/** Where the mix page writes how many instances it lists, right-aligned in its header. */
inline constexpr layout::Box mixCountText { layout::page.x + layout::page.w - 254, layout::page.y + 8, 240, 16 };

/** The equaliser display's level scale: four buttons (6, 12, 24 and 30 dB) of 50 units side by
    side, 200 wide and 22 high, 46 units in from the page's right edge and 8 below its top. */
inline constexpr layout::Box eqScaleButton (int index)
{
    return { layout::page.x + layout::page.w - 246 + 50 * index, layout::page.y + 8, 50, 22 };
}
} // namespace design
