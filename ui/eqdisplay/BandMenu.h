#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelkProcessor;

namespace ui
{
/** The band menu: the band's type, slope, channel, on/off switch and delete. Built and answered
    apart from showing it, so both run without a display. Its choice lists are the band's own
    parameters' choices, so a menu item always names what the parameter will hold. */
namespace bandmenu
{
    /** Item ids: each choice list takes the ids from its first one on, in its choices' order. */
    enum ItemId : int
    {
        firstType = 1,   // the band types, 1..7
        firstSlope = 20, // the cut slopes, 20..25
        firstPlace = 30, // the channels, 30..34
        toggleOn = 40,   // "Aktiv"
        remove = 41      // "Band löschen"
    };

    /** What a result of the menu asks of its band. */
    struct Action
    {
        enum class What
        {
            nothing, // dismissed, or an id the menu does not hold
            setType,
            setSlope,
            setPlace,
            toggleOn,
            remove
        };
        What what = What::nothing;
        int value = 0; // the type, slope or channel index to set

        bool operator== (const Action& o) const noexcept { return what == o.what && value == o.value; }
    };

    /** The menu of band `index` as the band is now: ticked are the values it runs with (a choice
        outside its table counts as its nearest end); "Steilheit" only for the cuts. */
    juce::PopupMenu build (const VelkProcessor& processor, int index);
    /** The action a menu result stands for. */
    Action decode (int result);
} // namespace bandmenu
} // namespace ui
