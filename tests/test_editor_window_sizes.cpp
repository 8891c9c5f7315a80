// Window sizes at which a real window showed a fault that the design sizes do not: the editor
// painted whole at widths where a stroked rounded rectangle (a combo box's frame, a text button's
// background) made JUCE's scan converter overflow an int, a report under UBSan in the checked
// build. Found by the standalone window check (tests/standalone) resized to 1363 x 1000.

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

TEST (EditorWindowSizes, PaintsWholeAtWidthsThatOverflowedTheScanConverter)
{
    VelkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<VelkEditor*> (created.get());
    ASSERT_NE (editor, nullptr);
    editor->selectModule (1);
    for (int width : { 1355, 1564 })
    {
        SCOPED_TRACE (width);
        editor->setBounds (0, 0, width, juce::roundToInt (width * 760.0 / 1100.0));
        // In the checked build the paint itself is the check: UBSan ends the run on the overflow.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getWidth(), width);
    }
}
