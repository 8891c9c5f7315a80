#pragma once

// The message loop run by hand on the test's own (the message) thread: posted messages, async
// updates, timer callbacks and, with a display, the X server's events. The tests of the editor
// and the host tests (whose plugin copies of JUCE take their events on this thread too) share it.

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its message loop, which no header of JUCE declares: the library the tests
// link is built without modal loops, so MessageManager::runDispatchLoopUntil is not there, and
// runDispatchLoop cannot be run twice (its stop message is kept for good). Timers, posted
// messages and the X connection's events all arrive through this step.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace messages
{
/** Delivers every message that is due now. */
inline void deliverDue()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** Delivers what is due until done() holds or the time is up; whether done() came to hold. */
template <typename Done>
bool pumpUntil (Done&& done, int milliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        deliverDue();
        juce::Thread::sleep (1);
    }
    return true;
}

/** Delivers what is due for a while, at least once. */
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        deliverDue();
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}
} // namespace messages
