// The Unmask page's target picked from its list and the module's switch in the strip clicked at
// once, through the X server, in the built plugin as a host shows it: the click on the switch
// must reach the module like any other click. Runs under xvfb-run (ctest HostPlugin.Editors).

#include "engine/Modules.h"
#include "tests/host/AudioThread.h"
#include "tests/host/HostedParameters.h"
#include "tests/host/PluginHost.h"
#include "tests/host/ShownEditor.h"
#include "tests/host/XScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace hosttest;

namespace
{
class EditorsPickingAnUnmaskTarget : public testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (EditorsPickingAnUnmaskTarget, SwitchClickedRightAfterThePickTurnsTheModule)
{
    // Registered only under xvfb-run: without a display this must fail, not pass unseen.
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs an X server";
    XScreen screen;
    ASSERT_TRUE (screen.isUsable());
    const auto format = GetParam();

    // Two instances in one process: the second is the target this one's list offers.
    auto own = PluginHost::get().create (format);
    auto other = PluginHost::get().create (format);
    ASSERT_NE (own, nullptr);
    ASSERT_NE (other, nullptr);
    for (auto* i : { own.get(), other.get() })
        prepare (*i);
    auto byId = parametersById (format, *own);
    auto& unmaskOn = *byId.at ("unmask_on");
    const auto isOn = [&] { return unmaskOn.getValue() > 0.5f; };
    ASSERT_FALSE (isOn());

    AudioThread ownBlocks (*own), otherBlocks (*other);
    ShownEditor shown (format, *own, { 10, 10 }, layout::designWidth);
    ASSERT_NE (shown.editor, nullptr);
    const auto map = shown.mapping();
    const auto box = map.toScreen (design::unmaskTargetBox);
    const auto sw = map.toScreen (design::tileSwitch (modules::unmask));

    // The Unmask page, with its list.
    const auto listArea = box.reduced (4);
    const auto before = screen.grab (listArea);
    screen.click (map.toScreen (design::tileBody (modules::unmask)));
    ASSERT_TRUE (pumpUntil ([&] { return screen.grab (listArea).differenceTo (before) > 0.2; })) << "the Unmask page did not show";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // The list opens as a window of its own: two entries, "– keine –" and the other instance.
    juce::Rectangle<int> menu;
    const auto listOpened = [&] { return ! (menu = screen.listOpenedFrom (box)).isEmpty(); };
    // What this test guards is the switch: a list that did not open (seen once in three repeated
    // runs in JUCE's LV2 host) is asked for a second time.
    screen.click (box.getCentre());
    if (! pumpUntil (listOpened, 3000))
    {
        std::cout << "the list did not open on the first click; clicked again" << std::endl;
        screen.click (box.getCentre());
    }
    ASSERT_TRUE (pumpUntil (listOpened))
        << "the list did not open";
    // Once it is drawn (the pointer passes over it to the entry, as a hand does).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    const juce::Point<int> otherEntry (menu.getCentreX(), menu.getY() + menu.getHeight() * 3 / 4);
    screen.moveTo (otherEntry);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The pick switches the module on (the host is told at once); right then the switch is
    // clicked, which must switch it off again, as any click on it does.
    screen.click (otherEntry);
    ASSERT_TRUE (pumpUntil ([&] { return isOn(); }, 3000)) << "picking the target did not switch the module on";
    screen.click (sw);
    EXPECT_TRUE (pumpUntil ([&] { return ! isOn(); }, 3000)) << "the click on the switch right after the pick was lost";

    // And it stays as the click left it: nothing that the pick set off comes back later to undo it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_FALSE (isOn()) << "the module came back on after the click";
    EXPECT_NE (screen.innermostWindowAt (otherEntry), menu) << "the list did not close";

    // The switch itself works a while later.
    screen.click (sw);
    EXPECT_TRUE (pumpUntil ([&] { return isOn(); }, 3000)) << "a later click on the switch did nothing either";
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorsPickingAnUnmaskTarget, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& cell) { return std::string (formatName (cell.param)); });
