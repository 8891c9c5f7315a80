// Clicks through the X server on the editor in a window of its own, in this process: the events
// travel to JUCE's connection as a user's do. Needs an X server with XTest (the suite runs it
// under xvfb-run, ctest EditorClicksOnScreen); without a display it is skipped.

#include "engine/VelkProcessor.h"
#include "tests/host/XScreen.h"
#include "tests/support/XErrors.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

using hosttest::pumpUntil;

namespace
{
void deliverFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

/** The message loop run as a host's idle loop can run it, at its worst for input: before each
    turn a reply (where the pointer is) reads whatever the server sent into Xlib's queue, so the
    connection never looks readable when the loop asks. Whether done() came to hold in time. */
template <typename Done>
bool deliverWithEventsReadAhead (Done&& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::ignoreUnused (juce::Desktop::getMousePosition());
        juce::dispatchNextMessageOnSystemQueue (true);
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

// Picking a target under "Platz machen für" switches Unmask on; the switch clicked right after
// must take effect. In a host that runs the plugin's messages from its idle loop (Ardour), a
// reply that JUCE waits for (the tooltip asking where the pointer is, a repaint asking whether its
// picture was shown) can read the click's events off the connection before JUCE's loop looks at
// it; JUCE then finds nothing to read, and the click waited in Xlib's queue until some other
// event came, which in Ardour took seconds. The click on the switch is read ahead that way on
// purpose, before every turn of the loop, so that no later event can bring it in.
TEST (EditorClicksOnScreen, SwitchClickedRightAfterPickingAnUnmaskTargetTakesEffect)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    xerrors::letPass();
    hosttest::XScreen screen;
    ASSERT_TRUE (screen.isUsable()) << "no XTest on this display";

    VelkProcessor own, other;
    const auto isOn = [&] { return own.isModuleOn (modules::unmask); };
    ASSERT_FALSE (isOn());

    std::unique_ptr<juce::AudioProcessorEditor> editor (own.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (10, 10);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 3000));
    deliverFor (300);

    const auto map = hosttest::ScreenMapping::of (*editor);
    const auto box = map.toScreen (design::unmaskTargetBox);
    const auto sw = map.toScreen (design::tileSwitch (modules::unmask));

    screen.click (map.toScreen (design::tileBody (modules::unmask)));
    deliverFor (300);

    // The list opens as a window of its own: "– keine –", then the other instance.
    juce::Rectangle<int> list;
    screen.click (box.getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return ! (list = screen.listOpenedFrom (box)).isEmpty(); }, 3000)) << "the list did not open";
    deliverFor (300);
    screen.click ({ list.getCentreX(), list.getY() + list.getHeight() * 3 / 4 });
    ASSERT_TRUE (pumpUntil (isOn, 3000)) << "picking the target did not switch Unmask on";
    EXPECT_EQ (own.getUnmaskTargetId(), other.getInstanceId());

    // At once the switch, its events read ahead by a reply.
    screen.moveTo (sw);
    deliverFor (150);
    screen.press (true);
    screen.press (false);
    ASSERT_TRUE (deliverWithEventsReadAhead ([&] { return ! isOn(); }, 1000)) << "the click waited in the queue";
    deliverWithEventsReadAhead ([] { return false; }, 1000);
    EXPECT_FALSE (isOn()) << "the module came back on after the click";

    // And once more, in the plain way: the module is on again.
    screen.click (sw);
    EXPECT_TRUE (pumpUntil (isOn, 1000));

    editor->removeFromDesktop();
    editor.reset();
    deliverFor (50);
}
