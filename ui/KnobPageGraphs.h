#pragma once

// The graphs every knob page draws: the kept stroked curve, the column layout right of a graph,
// the status line with help, the gain bar and the transfer graph.

#include "ui/Drawn.h"
#include "ui/Theme.h"

#include <functional>

/** A stroked path and the path it was stroked from; how often it was built, which the graphs'
    tests read. */
class StrokedPath
{
public:
    /** The path as it was built, for a fill under the stroke. */
    const juce::Path& unstroked() const noexcept { return source; }

    int builds = 0;

protected:
    void build (juce::Path path, const juce::PathStrokeType& stroke);

    juce::Path source, stroked;
};

/** A stroked path kept until what it is drawn from changes. The graphs repaint 30 times a
    second while their curves change only when a knob moves or the window is resized, and
    building and stroking a curve costs more than filling it. */
template <typename Values>
class CachedStroke : public StrokedPath
{
public:
    /** The stroked path for `values` (everything the curve is drawn from, its area too):
        make (values) returns the unstroked path, drawn from the values it is given alone, and is
        called only when they differ from those of the last path. */
    template <typename Make>
    const juce::Path& get (const Values& values, const juce::PathStrokeType& stroke, Make&& make)
    {
        if (drawn.update (values))
            build (make (drawn.shown()), stroke);
        return stroked;
    }

private:
    ui::Drawn<Values> drawn;
};

/** Right of a graph's left part: a gap, the gain bar's column and the text column. */
struct GraphSide
{
    juce::Rectangle<float> bar, text;
};

/** Lays out the rest of a graph right of its left part (rest = that part's right edge to the
    graph's right edge, full height): 30 px gap, a 40 px bar column trimmed by 30 px at top and
    bottom, 20 px, and the text column. */
GraphSide graphSide (juce::Rectangle<float> rest);

/** The status line (large, one line, ellipsis) on top of a text column and the help text below it. */
void drawStatusAndHelp (juce::Graphics& g, juce::Rectangle<float> column, const juce::String& status,
                        const juce::String& help, juce::Colour statusColour = oskel::strongText);

/** A gain bar with caption and value. A negative range grows the bar down from the top
    (reduction, full at the range); a positive range centres it: up for boosts, down for cuts. */
void drawGainBar (juce::Graphics& g, juce::Rectangle<float> area, float value, float range, const juce::String& caption);

/** Input level against output level, both -60 ... 0 dB, with grid, unity line, threshold, the
    curve (`stroked`, as transferPath built it for the same curve and area) and the input level as
    a dot on it (none at -60 dB and below). */
void drawTransfer (juce::Graphics& g, juce::Rectangle<float> area, const std::function<float (float)>& curve, float level,
                   float threshold, const juce::Path& stroked);

/** The curve of a transfer graph in `area`, from -60 to 0 dB in quarter dB steps, and the stroke
    it is drawn with. */
juce::Path transferPath (juce::Rectangle<float> area, const std::function<float (float)>& curve);
juce::PathStrokeType transferStroke();
