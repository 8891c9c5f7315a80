#include "ui/Analyzer.h"

#include "engine/VelkProcessor.h"
#include "engine/dsp/FastMath.h"
#include "ui/PixelCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ui
{
AnalyzerData::AnalyzerData (VelkProcessor& processorToUse)
    : processor (processorToUse),
      inputWindow ((size_t) fftSize, 0.0f),
      outputWindow ((size_t) fftSize, 0.0f),
      fftData ((size_t) fftSize * 2, 0.0f),
      window ((size_t) fftSize, 0.0f),
      tiltDb ((size_t) numBins, 0.0f)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos (twoPi * (float) n / (float) (fftSize - 1));

    // A spectrum is switched off by emptying it; its storage stays, so switching it on again
    // allocates nothing.
    inputSpectrum.reserve ((size_t) numBins);
    outputSpectrum.reserve ((size_t) numBins);
}

double AnalyzerData::sampleRate() const
{
    const double sr = processor.getSampleRate();
    return sr > 0.0 ? sr : 48000.0;
}

void AnalyzerData::updateTilt (double rate)
{
    if (rate == tiltRate)
        return;
    tiltRate = rate;
    // 0 dB at 1 kHz, 4.5 dB per octave: bin k lies at k x rate / 4096.
    const double binWidth = rate / (double) fftSize;
    for (int k = 1; k < numBins; ++k)
        tiltDb[(size_t) k] = (float) (4.5 * std::log2 ((double) k * binWidth / 1000.0));
}

void AnalyzerData::compute (std::vector<float>& sampleWindow, std::vector<float>& spectrum)
{
    jassert (sampleWindow.size() >= (size_t) fftSize);
    if (spectrum.size() != (size_t) numBins)
        spectrum.assign ((size_t) numBins, floorDb);

    std::fill (fftData.begin(), fftData.end(), 0.0f);
    const size_t available = std::min (sampleWindow.size(), (size_t) fftSize);
    for (size_t i = 0; i < available; ++i)
        fftData[i] = sampleWindow[i] * window[i];

    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    updateTilt (sampleRate());

    // A full-scale sine centred on a bin reads 4096 x 0.5 (Hann) / 2 (one side) = 1024 there.
    // 20 log10 (m) as 20 log10 (2) x log2 (m), with a log2 that needs no library call.
    constexpr double dbPerOctave = 6.0205999132796239; // 20 log10 (2)
    const double floorMagnitude = 1.0e-10;              // -200 dB
    for (int k = 1; k < numBins; ++k)
    {
        const double m = (double) (fftData[(size_t) k] / 1024.0f);
        const float level = m > floorMagnitude ? (float) (dbPerOctave * fastmath::log2ToFloat (m)) : floorDb;
        const float target = level + tiltDb[(size_t) k];

        float& v = spectrum[(size_t) k];
        v = target > v ? v + 0.7f * (target - v) : std::max (v - 1.6f, target);
    }
}

bool spectrumOutline (const FreqMap& map, const AnalyzerData& data, bool output, std::vector<float>& ys)
{
    ys.clear();
    const auto& s = output ? data.outputSpectrum : data.inputSpectrum;
    const int n = (int) s.size();
    // Interpolation reads two neighbours above the DC bin.
    if (n < 3)
        return false;
    // A collapsed page has no width: every column would be 0 / 0 and its bin index undefined.
    if (! (map.width > 0.0f && map.height > 0.0f && std::isfinite (map.x + map.y + map.width + map.height)))
        return false;
    // Columns x, x + 1, ... up to x + width, counted as integers so the walk always ends.
    const int lastColumn = (int) std::min (map.width, 65536.0f);

    const double sr = data.sampleRate();
    const double nyquist = sr * 0.5;
    const double binWidth = sr / (double) AnalyzerData::fftSize;
    const int cmax = n - 2;
    const float bottom = map.y + map.height;

    auto levelBetween = [&] (double f0, double f1)
    {
        if (f0 > nyquist)
            return AnalyzerData::floorDb;

        const double b0 = f0 / binWidth, b1 = f1 / binWidth;
        if (b1 - b0 < 1.0)
        {
            const double c = juce::jlimit (1.0, (double) cmax, (b0 + b1) * 0.5);
            const int i = (int) c;
            const auto q = (float) (c - (double) i);
            return (1.0f - q) * s[(size_t) i] + q * s[(size_t) i + 1];
        }

        // Many bins share the column: the loudest of them, so a narrow peak does not vanish.
        const int lo = std::max ((int) b0, 1);
        const int hi = (int) std::min (b1, (double) cmax);
        float level = AnalyzerData::floorDb;
        for (int i = lo; i <= hi; ++i)
            level = std::max (level, s[(size_t) i]);
        return level;
    };

    ys.reserve ((size_t) lastColumn + 1);
    double f0 = map.freqAt (map.x);
    for (int column = 0; column <= lastColumn; ++column)
    {
        const float px = map.x + (float) column;
        const double f1 = map.freqAt (px + 1.0f); // a column's right edge is the next one's left
        const float level = levelBetween (f0, f1);
        f0 = f1;
        ys.push_back (juce::jlimit (map.y, bottom, map.y + (6.0f - level) / 96.0f * map.height));
    }
    return true;
}

void addSpectrumChanges (const FreqMap& map, const std::vector<float>& before, const std::vector<float>& after, int stripe,
                         juce::RectangleList<int>& area)
{
    const auto plot = juce::Rectangle<float> (map.x, map.y, map.width, map.height).expanded (1.0f).getSmallestIntegerContainer();
    if ((before.empty() && after.empty()) || plot.isEmpty())
        return;
    if (before.size() != after.size() || stripe < 1)
    {
        area.add (plot);
        return;
    }

    // The rows each stripe must show again, from the top down.
    const float bottom = map.y + map.height;
    const int first = plot.getX() / stripe, stripes = plot.getRight() / stripe - first + 1;
    constexpr float none = std::numeric_limits<float>::infinity();
    std::vector<float> highest ((size_t) stripes, none), lowest ((size_t) stripes, -none);
    auto add = [&] (float left, float right, float upper, float lower)
    {
        if (! (std::isfinite (upper) && std::isfinite (lower)))
            upper = map.y, lower = bottom; // an outline that is no number: its whole height
        const int from = juce::jlimit (0, stripes - 1, (int) std::floor (left) / stripe - first);
        const int to = juce::jlimit (0, stripes - 1, (int) std::floor (right) / stripe - first);
        for (int s = from; s <= to; ++s)
        {
            highest[(size_t) s] = std::min (highest[(size_t) s], upper);
            lowest[(size_t) s] = std::max (lowest[(size_t) s], lower);
        }
    };

    // A pixel column between corners k and k + 1 is drawn from those two alone: the area under
    // them and the line along them, which reaches half a pixel beyond the column each way (the
    // lines down the plot's sides too).
    const int n = (int) after.size();
    auto same = [&] (int k) { return before[(size_t) k] == after[(size_t) k]; };
    for (int k = 0; k + 1 < n; ++k)
        if (! same (k) || ! same (k + 1))
        {
            const float x = map.x + (float) k;
            add (x - 0.5f, x + 1.5f, std::min ({ before[(size_t) k], before[(size_t) k + 1], after[(size_t) k], after[(size_t) k + 1] }),
                 std::max ({ before[(size_t) k], before[(size_t) k + 1], after[(size_t) k], after[(size_t) k + 1] }));
        }
    // On a map whose width is no whole number the edge runs on from the last corner down to the
    // bottom right corner.
    const float lastX = map.x + (float) (n - 1), foot = map.x + map.width;
    if (! same (n - 1) && foot > lastX)
        add (lastX - 0.5f, foot + 0.5f, std::min (before.back(), after.back()), bottom);

    constexpr float spare = 1.5f; // half the line's width and a pixel
    for (int s = 0; s < stripes; ++s)
        if (highest[(size_t) s] <= lowest[(size_t) s])
        {
            const int top = (int) std::floor (highest[(size_t) s] - spare), end = (int) std::ceil (lowest[(size_t) s] + spare);
            area.add (juce::Rectangle<int> ((first + s) * stripe, top, stripe, end - top).getIntersection (plot));
        }
}

void drawSpectrum (juce::Graphics& g, const FreqMap& map, const AnalyzerData& data, bool output,
                   juce::Colour fill, juce::Colour line)
{
    std::vector<float> ys;
    if (! spectrumOutline (map, data, output, ys))
        return;

    const float bottom = map.y + map.height;
    juce::Path path;
    path.preallocateSpace (3 * ((int) ys.size() + 4));
    path.startNewSubPath (map.x, bottom);
    for (size_t column = 0; column < ys.size(); ++column)
        path.lineTo (map.x + (float) column, ys[column]);
    path.lineTo (map.x + map.width, bottom);
    path.closeSubPath();

    g.setGradientFill (juce::ColourGradient (fill, 0.0f, map.y, fill.withAlpha ((juce::uint8) 0x05), 0.0f, bottom, false));
    g.fillPath (path);
    g.setColour (line);
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

namespace
{
/** The top edge of the filled area: the outline's corners at x, x + 1, ... and last the
    bottom right corner of the map, straight lines between them. */
struct Outline
{
    const std::vector<float>& ys;
    float x0, x1, bottom;

    /** The edge's height at x (x0 <= x <= x1); at a corner shared by the last column and the
        right edge, the column's. */
    float at (float x) const noexcept
    {
        const float u = x - x0;
        const int last = (int) ys.size() - 1;
        const int k = (int) u;
        if (k < last)
            return ys[(size_t) k] + (u - (float) k) * (ys[(size_t) k + 1] - ys[(size_t) k]);
        const float lastX = x0 + (float) last, span = x1 - lastX;
        if (! (span > 0.0f) || x <= lastX)
            return ys[(size_t) last];
        return ys[(size_t) last] + (x - lastX) / span * (bottom - ys[(size_t) last]);
    }

    /** Walks the corners inside (a, b) and both ends: the edge's mean height and its extent there. */
    void between (float a, float b, float& mean, float& lowest, float& highest) const noexcept
    {
        const int last = (int) ys.size() - 1;
        float p = a, yp = at (a), area = 0.0f;
        lowest = highest = yp;
        while (p < b)
        {
            // The next corner after p: the next whole column, or the right edge's foot.
            const float u = std::floor (p - x0) + 1.0f;
            float next = (int) u <= last ? x0 + u : x1;
            if (next <= p) // p already at the last corner: only the right edge is left
                next = x1;
            next = std::min (next, b);
            const float yn = at (next);
            area += 0.5f * (yp + yn) * (next - p);
            lowest = std::min (lowest, yn);
            highest = std::max (highest, yn);
            if (next <= p)
                break;
            p = next;
            yp = yn;
        }
        mean = b > a ? area / (b - a) : yp;
    }
};

/** How much of [lo, hi) a pixel's [p, p + 1) holds, 0 ... 1. */
inline float overlap (float lo, float hi, float p) noexcept
{
    return juce::jlimit (0.0f, 1.0f, std::min (hi, p + 1.0f) - std::max (lo, p));
}

/** The toolkit's own blend of a premultiplied colour at a coverage of 0 ... 1. Over a pixel with
    alpha (the rounded corners of a panel) the coverage shrinks with it, as a clip to the panel's
    shape would. */
template <typename Pixel>
inline void blendAt (Pixel& d, const juce::PixelARGB& colour, float coverage) noexcept
{
    auto level = (juce::uint32) (coverage * 256.0f);
    if constexpr (std::is_same_v<Pixel, juce::PixelARGB>)
        level = (level * ((juce::uint32) d.getAlpha() + 1u)) >> 8;
    if (level >= 256u)
        d.blend (colour);
    else if (level > 0u)
        d.blend (colour, level);
}

/** The whole pixels of a filled area over pixels without alpha: in rows firstRow ... endRow - 1,
    column firstColumn + i from row fullFrom[i] down, in the row's colour. The toolkit's blend is
    taken byte by byte (overByte) over runs of 16 pixels, which the compiler turns into vector
    code: where a run lies wholly inside the area, each of its rows is one stretch of 48 bytes
    against a pattern of the colour's three bytes. Pixel by pixel this costs several times as
    much. */
void blendWholePixels (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, int firstColumn,
                       const std::vector<int>& fullFrom, int firstRow, int endRow, const std::vector<juce::PixelARGB>& rowColour)
{
    constexpr int run = 16, runBytes = run * 3;
    jassert (pixels.pixelStride == 3);
    const int columns = (int) fullFrom.size();
    const int runs = (columns + run - 1) / run;

    // From which row on every column of a run is inside, and from which row the first one is.
    std::vector<int> allFrom ((size_t) runs), anyFrom ((size_t) runs);
    for (int t = 0; t < runs; ++t)
    {
        const auto from = fullFrom.begin() + t * run, to = fullFrom.begin() + std::min ((t + 1) * run, columns);
        allFrom[(size_t) t] = *std::max_element (from, to);
        anyFrom[(size_t) t] = *std::min_element (from, to);
    }

    for (int Y = firstRow; Y < endRow; ++Y)
    {
        const auto colour = rowColour[(size_t) (Y - part.getY())];
        juce::PixelRGB one;
        one.set (colour);
        juce::uint8 pattern[runBytes];
        for (int k = 0; k < run; ++k)
            std::memcpy (pattern + 3 * k, &one, 3);
        const juce::uint32 keep = 256u - colour.getAlpha();

        juce::uint8* row = pixels.getLinePointer (Y - part.getY()) + (firstColumn - part.getX()) * 3;
        for (int t = 0; t < runs; ++t, row += runBytes)
        {
            const int n = std::min (run, columns - t * run);
            if (Y >= allFrom[(size_t) t] && n == run)
            {
                for (int b = 0; b < runBytes; ++b)
                    row[b] = overByte (row[b], pattern[b], keep);
            }
            else if (Y >= anyFrom[(size_t) t])
            {
                for (int i = 0; i < n; ++i)
                    if (fullFrom[(size_t) (t * run + i)] <= Y)
                        for (int c = 0; c < 3; ++c)
                            row[3 * i + c] = overByte (row[3 * i + c], pattern[c], keep);
            }
        }
    }
}

template <typename Pixel>
void blendSpectrumInto (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, float scaleX, float scaleY, const FreqMap& map,
                        const std::vector<float>& ys, juce::Colour fill, juce::Colour line)
{
    const float x0 = map.x, x1 = map.x + map.width, top = map.y, bottom = map.y + map.height;
    const Outline outline { ys, x0, x1, bottom };
    const float half = 0.5f; // half the line's width

    auto pixel = [&] (int X, int Y) -> Pixel&
    { return *reinterpret_cast<Pixel*> (pixels.getPixelPointer (X - part.getX(), Y - part.getY())); };

    // The fill's colour per pixel row: the gradient from the top of the map to its bottom.
    const juce::ColourGradient gradient (fill, 0.0f, top * scaleY, fill.withAlpha ((juce::uint8) 0x05), 0.0f, bottom * scaleY, false);
    const float gradientTop = top * scaleY, gradientHeight = (bottom - top) * scaleY;
    const auto lineColour = line.getPixelARGB();

    // A rectangle of the line, at the coverage of each pixel it touches.
    auto lineRect = [&] (float left, float right, float upper, float lower)
    {
        const int xa = std::max (part.getX(), (int) std::floor (left * scaleX));
        const int xb = std::min (part.getRight(), (int) std::ceil (right * scaleX));
        const int ya = std::max (part.getY(), (int) std::floor (upper * scaleY));
        const int yb = std::min (part.getBottom(), (int) std::ceil (lower * scaleY));
        for (int Y = ya; Y < yb; ++Y)
        {
            const float v = overlap (upper * scaleY, lower * scaleY, (float) Y);
            for (int X = xa; X < xb; ++X)
                blendAt (pixel (X, Y), lineColour, v * overlap (left * scaleX, right * scaleX, (float) X));
        }
    };

    const int rows = std::max (part.getHeight(), 0);
    std::vector<juce::PixelARGB> rowColour ((size_t) rows);
    for (int Y = part.getY(); Y < part.getBottom(); ++Y)
    {
        const double position = gradientHeight > 0.0f ? ((double) Y - (double) gradientTop) / (double) gradientHeight : 0.0;
        rowColour[(size_t) (Y - part.getY())] = gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, position)).getPixelARGB();
    }

    // Per pixel column: where the area under the edge starts, how much of the pixel's width it
    // spans, and how far the line along the edge reaches up and down.
    const int firstColumn = std::max (part.getX(), (int) std::floor ((x0 - half) * scaleX));
    const int endColumn = std::min (part.getRight(), (int) std::ceil ((x1 + half) * scaleX));
    const int columns = std::max (endColumn - firstColumn, 0);
    struct Column
    {
        float edge = 0.0f, across = 0.0f, upper = 0.0f, lower = 0.0f;
    };
    std::vector<Column> column ((size_t) columns);
    // The first row wholly under the edge, for a column wholly inside; kept apart, as the rows
    // of whole pixels read it column after column.
    std::vector<int> fullFrom ((size_t) columns, std::numeric_limits<int>::max());
    const float foot = bottom * scaleY;
    const int fullTo = std::min (part.getBottom(), (int) std::floor (foot)); // rows above the foot's row
    int firstFull = fullTo;
    for (int X = firstColumn; X < endColumn; ++X)
    {
        auto& c = column[(size_t) (X - firstColumn)];
        // The column's stretch of the map, in the map's units.
        const float a = std::max ((float) X / scaleX, x0), b = std::min ((float) (X + 1) / scaleX, x1);
        if (! (b > a))
            continue;
        float mean, lowest, highest;
        outline.between (a, b, mean, lowest, highest);
        c.across = (b - a) * scaleX;
        c.edge = mean * scaleY;
        c.upper = (lowest - half) * scaleY;
        c.lower = (highest + half) * scaleY;
        if (c.across >= 1.0f)
        {
            auto& from = fullFrom[(size_t) (X - firstColumn)];
            from = std::max ((int) std::ceil (c.edge), part.getY());
            firstFull = std::min (firstFull, from);
        }
    }

    // The area under the edge. Most of it is whole pixels, blended row by row.
    if constexpr (std::is_same_v<Pixel, juce::PixelRGB>)
        blendWholePixels (pixels, part, firstColumn, fullFrom, firstFull, fullTo, rowColour);
    else
        for (int Y = firstFull; Y < fullTo; ++Y)
        {
            const auto colour = rowColour[(size_t) (Y - part.getY())];
            auto* row = pixels.getLinePointer (Y - part.getY()) + (firstColumn - part.getX()) * pixels.pixelStride;
            for (int i = 0; i < columns; ++i, row += pixels.pixelStride)
                if (fullFrom[(size_t) i] <= Y)
                    blendAt (*reinterpret_cast<Pixel*> (row), colour, 1.0f);
        }

    // Its edges: the pixel under the edge, the foot's row and columns cut by the sides.
    for (int X = firstColumn; X < endColumn; ++X)
    {
        const auto& c = column[(size_t) (X - firstColumn)];
        if (! (c.across > 0.0f))
            continue;
        const int from = std::max (part.getY(), (int) std::floor (c.edge));
        const int to = std::min (part.getBottom(), (int) std::ceil (foot));
        for (int Y = from; Y < to; ++Y)
            if (! (Y >= fullFrom[(size_t) (X - firstColumn)] && Y < fullTo))
                blendAt (pixel (X, Y), rowColour[(size_t) (Y - part.getY())], c.across * overlap (c.edge, foot, (float) Y));
    }

    // The line along the edge, as tall as the edge runs within the column, and half its width
    // above and below.
    for (int X = firstColumn; X < endColumn; ++X)
    {
        const auto& c = column[(size_t) (X - firstColumn)];
        if (! (c.across > 0.0f))
            continue;
        for (int Y = std::max (part.getY(), (int) std::floor (c.upper)); Y < std::min (part.getBottom(), (int) std::ceil (c.lower)); ++Y)
            blendAt (pixel (X, Y), lineColour, c.across * overlap (c.upper, c.lower, (float) Y));
    }

    // The line down the left side, down the right side from the last column, and along the bottom.
    lineRect (x0 - half, x0 + half, ys.front(), bottom + half);
    if (x1 - (x0 + (float) (ys.size() - 1)) < 1.0f)
        lineRect (x1 - half, x1 + half, outline.at (x1), bottom + half);
    lineRect (x0 - half, x1 + half, bottom - half, bottom + half);
}
} // namespace

void blendSpectrum (const juce::Image::BitmapData& pixels, juce::Rectangle<int> part, juce::Point<float> scale,
                    const FreqMap& map, const std::vector<float>& outline, juce::Colour fill, juce::Colour line)
{
    const bool usableScale = scale.x > 0.0f && scale.y > 0.0f && std::isfinite (scale.x) && std::isfinite (scale.y);
    if (outline.empty() || part.isEmpty() || ! usableScale)
        return;
    if (pixels.pixelFormat == juce::Image::RGB)
        blendSpectrumInto<juce::PixelRGB> (pixels, part, scale.x, scale.y, map, outline, fill, line);
    else if (pixels.pixelFormat == juce::Image::ARGB)
        blendSpectrumInto<juce::PixelARGB> (pixels, part, scale.x, scale.y, map, outline, fill, line);
}
} // namespace ui
