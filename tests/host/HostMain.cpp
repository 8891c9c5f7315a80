// The host tests run on JUCE's message thread, as a plugin host's own code does.
#include "tests/host/PluginHost.h"
#include "tests/support/SkipExitCode.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
void* windowManagerDisplay = nullptr; // kept open: an X server without clients resets and forgets its atoms

/** JUCE looks up the window manager atoms (WM_STATE, WM_PROTOCOLS, ...) without creating them; on an X server
    without a window manager (Xvfb in CI) they do not exist yet and the lookup of a hosted
    editor's window fails with BadAtom. Creating the atoms first is what a window manager would do. */
void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return;
    using Open = void* (*) (const char*);
    using Intern = unsigned long (*) (void*, const char*, int);
    auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<Intern> (dlsym (x11, "XInternAtom"));
    if (open != nullptr && intern != nullptr)
        if (void* display = windowManagerDisplay = open (nullptr))
        {
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                intern (display, name, 0);
        }
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The LV2 host always scans ~/.lv2 first and ignores a second bundle with the same URI, so a
    // plugin installed there by scripts/run would be tested instead of this build. An empty home
    // of our own keeps the scan to the build folder (and keeps JUCE's settings out of the real one).
    const auto home = juce::File::createTempFile ("zarnholt-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    createWindowManagerAtoms();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        hosttest::PluginHost::release();
    }
    home.deleteRecursively();
    return testrun::exitCode (result);
}
