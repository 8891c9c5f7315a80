// The band menu opened for real by a right click on a node, on a screen: an item and an item of a
// submenu picked as a user would, their results applied as one host gesture each. Needs an X
// server (the test suite runs it under xvfb-run); without a display it is skipped.

#include "tests/support/EqBands.h"
#include "tests/support/Gestures.h"
#include "tests/support/Messages.h"
#include "tests/support/Mouse.h"
#include "tests/support/XErrors.h"

#include "ui/Analyzer.h"
#include "ui/EqDisplay.h"

#include <gtest/gtest.h>

using namespace eqtest;

namespace
{
/** The menu item with this title in any open menu window, or nullptr. */
juce::AccessibilityHandler* findMenuItem (const juce::String& title)
{
    std::function<juce::AccessibilityHandler* (juce::Component&)> search = [&] (juce::Component& c) -> juce::AccessibilityHandler*
    {
        if (auto* handler = c.getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == title)
                return handler;
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            if (auto* found = search (*c))
                return found;
    return nullptr;
}

void pick (const juce::String& title)
{
    juce::AccessibilityHandler* item = nullptr;
    ASSERT_TRUE (messages::pumpUntil ([&] { return (item = findMenuItem (title)) != nullptr; }, 3000)) << title.toStdString();
    ASSERT_TRUE (item->getActions().invoke (juce::AccessibilityActionType::press)) << title.toStdString();
}
} // namespace

TEST (EqBandMenuOnScreen, RightClickOpensTheMenuAndPickedItemsApply)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    xerrors::letPass();

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    EqDisplay display (processor, analyzer);
    display.setSize (856, 340);
    display.addToDesktop (0);
    display.setVisible (true);

    setBand (processor, 2, { bell, 1000.0f, 3.0f });
    gesture::Ledger ledger (processor);
    const auto node = display.nodePosition (2);
    auto rightClick = [&]
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        display.mouseDown (mouse::event (display, node, node, mods));
        display.mouseUp (mouse::event (display, node, node, {}));
    };

    rightClick();
    EXPECT_EQ (display.selected, 2);
    EXPECT_EQ (display.dragBand, -1) << "a menu press starts no drag";
    pick ("Aktiv");
    EXPECT_TRUE (messages::pumpUntil ([&] { return raw (processor, 2, "on") < 0.5f; }, 3000));

    rightClick();
    pick ("Kanal");
    pick ("Side");
    EXPECT_TRUE (messages::pumpUntil ([&] { return raw (processor, 2, "place") == 4.0f; }, 3000));

    EXPECT_EQ (ledger.totalChanges(), 2);
    EXPECT_TRUE (ledger.balanced()) << ledger.report();

    juce::PopupMenu::dismissAllActiveMenus();
    messages::pumpUntil ([] { return false; }, 50);
    display.removeFromDesktop();
}
