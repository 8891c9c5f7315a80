// Analyser ring: pushes from the audio thread, pulls into a sliding window on the message thread.

#include "engine/dsp/ScopeFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
std::vector<float> ramp (int n, float from)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), from);
    return v;
}

std::unique_ptr<ScopeFifo> makeFifo() { return std::make_unique<ScopeFifo>(); }
} // namespace

TEST (ScopeFifo, PushStoresTheMonoSumAndDropsWhatDoesNotFit)
{
    auto f = makeFifo();
    const auto l = ramp (40000, 0.0f);
    f->push (l.data(), nullptr, 40000);
    EXPECT_EQ (f->getNumReady(), ScopeFifo::capacity - 1); // 32767 stored, 7233 dropped

    std::vector<float> window (40000, -1.0f);
    f->pull (window);
    // The window holds the 32767 stored samples, newest last: the first ones of the slice.
    for (int i = 0; i < 32767; ++i)
        ASSERT_EQ (window[(size_t) (40000 - 32767 + i)], (float) i) << i;
    EXPECT_EQ (window[40000 - 32768], -1.0f);
    EXPECT_EQ (f->getNumReady(), 0);

    // Left alone, or the average of left and right.
    const float left[] = { 1.0f, -2.0f, 0.5f, 3.0f };
    const float right[] = { 3.0f, 2.0f, -0.5f, 0.0f };
    f->push (left, nullptr, 4);
    f->push (left, right, 4);
    std::vector<float> w (8);
    f->pull (w);
    EXPECT_EQ (w, (std::vector<float> { 1.0f, -2.0f, 0.5f, 3.0f, 2.0f, 0.0f, 0.0f, 1.5f }));
}

TEST (ScopeFifo, PullSlidesTheWindow)
{
    auto f = makeFifo();
    std::vector<float> window (4096);
    std::iota (window.begin(), window.end(), -4096.0f); // -4096 .. -1

    // Nothing ready: unchanged.
    auto before = window;
    f->pull (window);
    EXPECT_EQ (window, before);

    // 100 new samples: shift left by 100, append them.
    auto a = ramp (100, 0.0f);
    f->push (a.data(), nullptr, 100);
    f->pull (window);
    EXPECT_EQ (window, ramp (4096, -3996.0f));

    // 5000 new samples: the newest 4096 replace the whole window.
    auto b = ramp (5000, 100.0f);
    f->push (b.data(), nullptr, 5000);
    f->pull (window);
    EXPECT_EQ (window, ramp (4096, 100.0f + 5000.0f - 4096.0f));
    EXPECT_EQ (f->getNumReady(), 0);
}

TEST (ScopeFifo, PushAndPullAcrossTheWrapAround)
{
    auto f = makeFifo();
    std::vector<float> window (4096);
    float next = 0.0f;
    // Chunk sizes chosen so pushes and pulls straddle the end of the ring many times.
    for (int round = 0; round < 40; ++round)
    {
        for (int chunk : { 3000, 1, 511, 4097 })
        {
            auto r = ramp (chunk, next);
            f->push (r.data(), nullptr, chunk);
            next += (float) chunk;
        }
        f->pull (window);
        EXPECT_EQ (window, ramp (4096, next - 4096.0f)) << "round " << round;
    }
    // A pull of fewer samples than the window after a wrap keeps the older ones in order.
    auto r = ramp (30, next);
    f->push (r.data(), nullptr, 30);
    next += 30.0f;
    f->pull (window);
    EXPECT_EQ (window, ramp (4096, next - 4096.0f));
}

TEST (ScopeFifo, ReaderOnAnotherThreadSeesAnUnbrokenRamp)
{
    auto f = makeFifo();
    constexpr int total = 1 << 20; // exact in float
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        std::vector<float> chunk (512);
        int next = 0;
        while (next < total)
        {
            // Only what fits, so nothing is dropped and the ramp must arrive whole.
            const int n = std::min ({ 1 + (next % 509), f->fifo.getFreeSpace(), total - next });
            if (n <= 0)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < n; ++i)
                chunk[(size_t) i] = (float) (next + i);
            f->push (chunk.data(), nullptr, n);
            next += n;
        }
        done = true;
    });

    std::vector<float> window (4096, -1.0f);
    float last = -1.0f;
    bool broken = false;
    for (;;)
    {
        const bool finished = done.load();
        f->pull (window);
        if (broken)
        {
            // Keep draining so the writer can finish.
            if (finished && f->getNumReady() == 0)
                break;
            continue;
        }
        // Every sample in the window follows the one before it; the newest never goes back.
        for (size_t i = 1; i < window.size(); ++i)
            if (window[i - 1] >= 0.0f && window[i] != window[i - 1] + 1.0f)
                broken = true;
        if (window.back() < last)
            broken = true;
        last = window.back();
        if (finished && f->getNumReady() == 0)
            break;
    }
    writer.join();
    EXPECT_FALSE (broken);
    EXPECT_EQ (last, (float) (total - 1));
}
