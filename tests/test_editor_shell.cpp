// The editor window: its size and scaling, page selection, the header buttons, the link, the
// badge, and its lifetime beside a running audio thread.

#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

TEST (EditorShell, OpensAtDesignSize)
{
    VelkProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VelkEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 760);
}
