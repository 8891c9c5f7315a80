#pragma once

// A hosted editor in a top-level window at a size the test chose, as a host shows it.

#include "tests/host/PluginHost.h"
#include "tests/host/XScreen.h"

#include <cmath>
#include <memory>

namespace hosttest
{
/** The editor's height at a width, as its fixed ratio makes it. */
inline int heightFor (int width) { return (int) std::lround (width * (double) layout::designHeight / layout::designWidth); }

/** A hosted editor on the screen, at a place and size the test chose, as a host shows it. */
struct ShownEditor
{
    ShownEditor (Format format, juce::AudioPluginInstance& instance, juce::Point<int> topLeft, int width)
        : editor (instance.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        // JUCE's LV2 host now and then leaves the window it embeds the plugin's window in at
        // 1 x 1 until its editor is first resized (the plugin's own window has the right size:
        // xwininfo shows it), so it is given one resize, as a user would.
        if (format == Format::lv2 && editor->getWidth() == width)
        {
            editor->setSize (width + 10, heightFor (width + 10));
            pumpUntil ([&] { return editor->getWidth() == width + 10; });
        }
        editor->setSize (width, heightFor (width));
        pumpUntil ([&] { return editor->getWidth() == width; });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    ~ShownEditor()
    {
        // Hidden first; the events still queued for the embedding are delivered before it goes.
        if (editor != nullptr)
        {
            editor->setVisible (false);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            deliverPendingMessages();
        }
    }

    ScreenMapping mapping() const { return ScreenMapping::of (*editor); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace hosttest
