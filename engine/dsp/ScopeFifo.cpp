/*
 * Carries audio to a display window through a lock-free ring: push writes the mono mix and then
 * publishes it, pull drains all that is ready into the window's tail.
 */
#include "engine/dsp/ScopeFifo.h"

#include <algorithm>

void ScopeFifo::push (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    int start1, size1, start2, size2;
    // The two sizes may total less than numSamples when the ring is nearly full; the slice's tail
    // is then lost, not older samples.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    auto fill = [&] (int start, int size, int offset)
    {
        for (int i = 0; i < size; ++i)
        {
            const int src = offset + i;
            data[start + i] = right != nullptr ? (left[src] + right[src]) * 0.5f : left[src];
        }
    };

    fill (start1, size1, 0);
    fill (start2, size2, size1);
    // Must follow both fills, since this makes the samples visible to the reader.
    fifo.finishedWrite (size1 + size2);
}

void ScopeFifo::pull (std::vector<float>& window)
{
    const int ready = fifo.getNumReady();
    if (ready <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToRead (ready, start1, size1, start2, size2);

    const int r = size1 + size2;
    const int n = (int) window.size();

    if (n > 0)
    {
        // Position of ring sample j (0..r-1) in the granted blocks.
        auto sampleAt = [&] (int j) { return j < size1 ? data[start1 + j] : data[start2 + (j - size1)]; };

        if (r < n)
        {
            // With n = 8 and r = 3, entries 3..7 move to 0..4 and the new samples fill 5..7.
            std::move (window.begin() + r, window.end(), window.begin());
            for (int j = 0; j < r; ++j)
                window[(size_t) (n - r + j)] = sampleAt (j);
        }
        else
        {
            for (int j = 0; j < n; ++j)
                window[(size_t) j] = sampleAt (r - n + j);
        }
    }

    // Frees all r samples, including those skipped because the window is shorter or empty.
    fifo.finishedRead (r);
}
