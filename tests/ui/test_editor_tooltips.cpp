// The editor's tips at the window's size: the tooltip window is the editor's own child, beside the
// scaled content, and must still show each tip at the content's scale, box and letters alike.

#include "tests/support/EditorRig.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** What a shown tip looks like in the window's pixels. */
struct ShownTip
{
    juce::Rectangle<int> box;   // the tip's box in the editor
    juce::Point<int> mouse;     // where the tip was asked for
    juce::Rectangle<int> ink;   // the rows and columns its letters cover, inside the box
};

/** Shows a tip for the mouse at a design point of the editor at a width (at the design's ratio),
    and reads its box and its letters back from a picture of the editor. */
ShownTip showTip (VelkEditor& editor, int width, juce::Point<double> designPoint, const juce::String& text)
{
    const double scale = width / 1100.0; // the design is 1100 wide; at its ratio it fills the window
    editor.setBounds (0, 0, width, (int) std::lround (width * 760.0 / 1100.0));

    ShownTip tip;
    tip.mouse = (designPoint * scale).roundToInt();
    auto& window = editor.getTooltipWindow();
    window.displayTip (editor.localPointToGlobal (tip.mouse), text);
    tip.box = window.getBoundsInParent();

    // The letters, in the text's colour, far from the box's fill and outline. The rounded corners
    // and the edge rows, where the box covers only part of a pixel and the editor shows through,
    // are left out: the letters keep 3 and 7 units from the box's edges.
    const auto picture = editor.createComponentSnapshot (tip.box, true, 1.0f);
    const int inset = (int) std::ceil (6.0 * scale), edge = (int) std::ceil (scale);
    int top = picture.getHeight(), bottom = -1, left = picture.getWidth(), right = -1;
    for (int y = edge; y < picture.getHeight() - edge; ++y)
        for (int x = inset; x < picture.getWidth() - inset; ++x)
            if (picture.getPixelAt (x, y).getRed() > 110) // the fill and outline have under 50 of red, the text over 200
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    if (bottom >= 0)
        tip.ink = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    window.hideTip();
    return tip;
}
} // namespace

TEST (EditorTooltips, TipBoxAndLettersFollowTheContentsScale)
{
    rig::EditorRig r;
    auto& editor = r.editor();
    // A real tip of two lines, asked for over the header's track assistant button.
    const auto text = editor.getTrackButton().getTooltip();
    const juce::Point<double> overTheButton (650.0, 30.0);

    // At the design's own width the tip is JUCE's at its size; every other width shows the
    // same tip scaled as the content is: box, gap to the mouse and letters.
    const auto design = showTip (editor, 1100, overTheButton, text);
    ASSERT_FALSE (design.ink.isEmpty()) << "no letters found in the tip";
    ASSERT_GT (design.ink.getHeight(), 20) << "the tip is expected to run over two lines";

    for (int width : { 825, 1100, 2200 })
    {
        SCOPED_TRACE (width);
        const double scale = width / 1100.0;
        const auto tip = showTip (editor, width, overTheButton, text);

        // The box: its size within a pixel of the design's scaled (rounded both ways, at most one
        // pixel each), its place beside the mouse (the mouse rounded into design units and back).
        EXPECT_NEAR (tip.box.getWidth(), design.box.getWidth() * scale, 1.0 + scale);
        EXPECT_NEAR (tip.box.getHeight(), design.box.getHeight() * scale, 1.0 + scale);
        EXPECT_NEAR (tip.mouse.x - tip.box.getRight(), (design.mouse.x - design.box.getRight()) * scale, 1.0 + scale);
        EXPECT_NEAR (tip.box.getY() - tip.mouse.y, (design.box.getY() - design.mouse.y) * scale, 1.0 + scale);

        // The letters: as high and as wide as the design's, scaled (the edges of anti-aliased
        // letters found to within about a pixel at each end).
        ASSERT_FALSE (tip.ink.isEmpty());
        EXPECT_NEAR (tip.ink.getHeight(), design.ink.getHeight() * scale, 2.5);
        EXPECT_NEAR (tip.ink.getWidth(), design.ink.getWidth() * scale, 3.0);
    }

    // A window of no size keeps a finite, invertible scale for its tips.
    editor.setBounds (0, 0, 0, 0);
    const auto t = editor.getTooltipWindow().getTransform();
    EXPECT_TRUE (std::isfinite (t.mat00) && std::isfinite (t.mat11) && t.mat00 > 0.0f && t.mat11 > 0.0f);
    editor.getTooltipWindow().displayTip (editor.localPointToGlobal (juce::Point<int>()), text);
    const auto box = editor.getTooltipWindow().getBounds();
    EXPECT_TRUE (std::abs (box.getX()) < 100000 && std::abs (box.getY()) < 100000) << box.toString();
    editor.getTooltipWindow().hideTip();
}
