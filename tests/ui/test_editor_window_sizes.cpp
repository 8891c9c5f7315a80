// Window sizes at which a real window showed a fault that the design sizes do not: the editor
// painted whole at widths where a stroked rounded rectangle (a combo box's frame, a text button's
// background) made JUCE's scan converter overflow an int, a report under UBSan in the checked
// build. Found by the standalone window check (tests/standalone) resized to 1363 x 1000. And
// shapes a host forces off the design's ratio, sizes of nothing, and who may resize the window.

#include "engine/VelkProcessor.h"
#include "tests/support/EditorRig.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (EditorWindowSizes, PaintsWholeAtWidthsThatOverflowedTheScanConverter)
{
    rig::EditorRig r;
    auto* editor = dynamic_cast<VelkEditor*> (r.created.get());
    ASSERT_NE (editor, nullptr);
    editor->selectModule (modules::eq);
    for (int width : { 1355, 1564 })
    {
        SCOPED_TRACE (width);
        editor->setBounds (0, 0, width, juce::roundToInt (width * 760.0 / 1100.0));
        // In the checked build the paint itself is the check: UBSan ends the run on the overflow.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), width);
    }
}

namespace
{
juce::Image snapshot (VelkEditor& editor, int w, int h)
{
    editor.setBounds (0, 0, w, h);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** The resize corner the editor draws over its bottom right (18 px square), where it has one. */
juce::Rectangle<int> cornerOf (const juce::Image& image) { return { image.getWidth() - 18, image.getHeight() - 18, 18, 18 }; }

/** Pixels of b that differ (by more than a tolerance per channel) from the same-sized part of
    a at inA, the corners of both left out. */
int differingIn (const juce::Image& a, juce::Rectangle<int> inA, const juce::Image& b, int tolerance)
{
    int n = 0;
    for (int y = 0; y < inA.getHeight(); ++y)
        for (int x = 0; x < inA.getWidth(); ++x)
        {
            const juce::Point<int> pa (inA.getX() + x, inA.getY() + y), pb (x, y);
            if (! cornerOf (a).contains (pa) && ! cornerOf (b).contains (pb))
                n += pixels::near (a.getPixelAt (pa.x, pa.y), b.getPixelAt (pb.x, pb.y), tolerance) ? 0 : 1;
        }
    return n;
}

} // namespace

TEST (EditorWindowSizes, HostForcedShapesShowTheWholeDesignOnTheBackground)
{
    // A host may give the window any shape. The design (1100 x 760) is scaled to fit inside
    // both the width and the height, centred across, at the top; what is left shows the
    // header's background, the outermost colour of which is the darkest blue.
    struct Case
    {
        int w, h;
        double scale;  // the smaller of w / 1100 and h / 760
        int left;      // half the width left over, in whole pixels
        int fitW, fitH; // the design's size at that scale
    };
    const Case cases[] = {
        { 1500, 760, 1.0, 200, 1100, 760 },
        { 1100, 900, 1.0, 0, 1100, 760 },
        { 825, 1000, 0.75, 0, 825, 570 },
        { 1650, 570, 0.75, 412, 825, 570 },
    };
    const juce::Colour darkest (0xff061430);

    rig::EditorRig r;
    auto* editor = dynamic_cast<VelkEditor*> (r.created.get());
    ASSERT_NE (editor, nullptr);
    editor->selectModule (modules::gate); // knobs along the page's bottom

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto forced = snapshot (*editor, c.w, c.h);
        const auto& content = editor->getContent();
        const auto placed = content.getBounds().toFloat().transformedBy (content.getTransform());
        EXPECT_FLOAT_EQ (placed.getX(), (float) c.left);
        EXPECT_FLOAT_EQ (placed.getY(), 0.0f);
        EXPECT_NEAR (placed.getWidth(), 1100.0 * c.scale, 1e-3);
        EXPECT_NEAR (placed.getHeight(), 760.0 * c.scale, 1e-3);

        // Every control on the screen: the design's far corner (the meters, the page's knobs)
        // lies inside the window.
        for (auto* child : content.getChildren())
            if (child->isVisible())
                EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (child, child->getLocalBounds())))
                    << child->getName() << " " << editor->getLocalArea (child, child->getLocalBounds()).toString();

        // The design drawn as in a window of its own ratio at that scale: the same pixels where it
        // is not moved across. Where it is, the toolkit rounds a few gradient, edge and glyph
        // pixels differently (a step or two of a channel, a handful of pixels of a glyph's edge):
        // a misplaced or misscaled design would differ in most of them.
        const auto own = snapshot (*editor, c.fitW, c.fitH);
        if (c.left == 0)
            EXPECT_EQ (differingIn (forced, { c.left, 0, c.fitW, c.fitH }, own, 0), 0);
        else
            EXPECT_LE (differingIn (forced, { c.left, 0, c.fitW, c.fitH }, own, 6), c.fitW * c.fitH / 10000);

        // What is left: the background, never black, running on from the design's edge.
        int black = 0, notBackground = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
            {
                if ((x >= c.left && x < c.left + c.fitW && y < c.fitH) || cornerOf (forced).contains (x, y))
                    continue;
                const auto p = forced.getPixelAt (x, y);
                black += p.getBrightness() < 0.02f ? 1 : 0;
                // Far from the header's centre the background is the darkest blue itself.
                const double dx = x - (c.left + c.fitW * 0.5), dy = y;
                if (std::hypot (dx, dy) > 0.8 * c.fitH + 2.0)
                    notBackground += pixels::near (p, darkest, 0) ? 0 : 1;
            }
        EXPECT_EQ (black, 0);
        EXPECT_EQ (notBackground, 0);
        if (c.left > 0)
            for (int y = 4; y < c.fitH; y += 7) // below the accent bar, across the design's left edge
                EXPECT_TRUE (pixels::near (forced.getPixelAt (c.left - 1, y), forced.getPixelAt (c.left, y), 3)) << y;
    }
}

TEST (EditorWindowSizes, CollapsedOrEmptyWindowsKeepAFiniteScale)
{
    rig::EditorRig r;
    auto* editor = dynamic_cast<VelkEditor*> (r.created.get());
    ASSERT_NE (editor, nullptr);
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (0, 760), juce::Point<int> (1100, 0),
                              juce::Point<int> (1, 1), juce::Point<int> (3000, 2) })
    {
        SCOPED_TRACE (size.toString());
        editor->setBounds (0, 0, size.x, size.y);
        const auto t = editor->getContent().getTransform();
        for (float v : { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 })
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_GT (t.getDeterminant(), 0.0f);
        EXPECT_FALSE (t.inverted().isSingularity());
        editor->createComponentSnapshot ({ 0, 0, juce::jmax (size.x, 1), juce::jmax (size.y, 1) }, true, 1.0f);
    }
}

TEST (EditorWindowSizes, ResizeCornerOnlyWhereItCanResizeTheWindow)
{
    // An LV2 host owns the window: the wrapper can only ask it for another size, so the corner
    // is not offered there, and the editor takes the size the host gives it as it is. Elsewhere
    // (VST3, the standalone window) the corner resizes the editor in the design's ratio.
    const auto cornerOf = [] (juce::Component& editor) -> juce::ResizableCornerComponent*
    {
        for (auto* child : editor.getChildren())
            if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
                return corner;
        return nullptr;
    };
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool corner;
    };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, true }, Case { juce::AudioProcessor::wrapperType_Standalone, true },
                           Case { juce::AudioProcessor::wrapperType_LV2, false } })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        VelkProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor.wrapperType, c.wrapper);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isResizable()) << "the host may resize it in every format";
        EXPECT_EQ (editor->getWidth(), 1100);
        EXPECT_EQ (editor->getHeight(), 760);

        auto* corner = cornerOf (*editor);
        ASSERT_EQ (corner != nullptr, c.corner);
        if (corner != nullptr)
        {
            // Dragged 220 to the right and 10 down: the ratio follows the width.
            const juce::Point<float> start (9.0f, 9.0f);
            auto& handle = static_cast<juce::Component&> (*corner); // its handlers are public there
            handle.mouseDown (mouse::event (*corner, start, start));
            handle.mouseDrag (mouse::event (*corner, start + juce::Point<float> (220.0f, 10.0f), start));
            handle.mouseUp (mouse::event (*corner, start + juce::Point<float> (220.0f, 10.0f), start));
            EXPECT_EQ (editor->getWidth(), 1320);
            EXPECT_EQ (editor->getHeight(), 912);
        }

        // The host's own resize: LV2's wrapper passes the host's size through the constrainer.
        editor->setBoundsConstrained ({ 0, 0, 1500, 760 });
        if (c.corner)
            EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1100.0 / 760.0, 0.002);
        else
        {
            EXPECT_EQ (editor->getWidth(), 1500);
            EXPECT_EQ (editor->getHeight(), 760);
        }
    }
}
