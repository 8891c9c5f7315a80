// The equaliser display draws the filters that run: its band curves and sums are checked against
// the measured response of the designed cascades (an impulse through the per-sample code and its
// spectrum at each column's frequency), its dashed static sum against a processor whose dynamic
// band is driven over its threshold, and its curve cache against the changes that must renew it.

#include "tests/support/EqBands.h"
#include "tests/support/Pixels.h"

#include "ui/Analyzer.h"
#include "ui/EqDisplay.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <complex>

using namespace eqtest;

namespace
{
constexpr double kPi = 3.14159265358979323846;

/** The impulse response of cascades run one after the other, sample by sample. */
std::vector<double> impulseResponse (const std::vector<eq::Cascade>& chain, int length)
{
    std::vector<double> h ((size_t) length, 0.0);
    h[0] = 1.0;
    for (auto& cascade : chain)
    {
        double states[4][2] = {};
        for (auto& x : h)
            x = cascade.process (x, states);
    }
    return h;
}

/** Level in dB of the response h at frequency f (its discrete-time Fourier transform). */
double measuredDb (const std::vector<double>& h, double f, double rate)
{
    const double w = 2.0 * kPi * f / rate;
    const std::complex<double> step (std::cos (w), -std::sin (w));
    std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);
    for (size_t n = 0; n < h.size(); ++n)
    {
        sum += h[n] * phasor;
        phasor *= step;
        if ((n & 1023) == 1023) // keep the rotation on the unit circle
            phasor = std::polar (1.0, -w * (double) (n + 1));
    }
    return 20.0 * std::log10 (std::max (std::abs (sum), 1e-9));
}

/** Screen row of a level on a display of plot height H and scale S, clamped as curves are. */
double rowOf (double db, double H, double S)
{
    const double y = (1.0 + H / 2.0) - db / S * (H / 2.0 - 14.0);
    return std::clamp (y, 1.0 - 4.0, 1.0 + H + 4.0);
}

double rowOf (float db, double H, double S) { return rowOf ((double) db, H, S); }

struct DisplayRig
{
    explicit DisplayRig (double rate = 0.0)
    {
        if (rate > 0.0)
            prepare (processor, rate);
        display.setSize (856, 340);
    }

    double rate() const { return processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0; }

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    EqDisplay display { processor, analyzer };
};

struct CurveCase
{
    const char* name;
    Band band;
};

std::vector<CurveCase> curveCases()
{
    std::vector<CurveCase> cases = {
        { "bell boost", { bell, 1000.0f, 9.0f, 1.4f } },
        { "narrow bell cut", { bell, 150.0f, -12.0f, 4.0f } },
        { "bell near the top", { bell, 19000.0f, 6.0f, 0.8f } },
        { "low shelf", { lowShelf, 200.0f, 6.0f, 0.707f } },
        { "high shelf", { highShelf, 6000.0f, -8.0f, 0.9f } },
        { "high shelf near the top", { highShelf, 18000.0f, 5.0f, 0.707f } },
        { "notch", { notch, 2500.0f, 0.0f, 3.0f } },
        { "band-pass", { bandPass, 800.0f, 0.0f, 2.0f } },
    };
    for (int slope = 0; slope < 6; ++slope)
    {
        cases.push_back ({ "low cut", { lowCut, 80.0f, 0.0f, 0.707f, slope } });
        cases.push_back ({ "resonant high cut", { highCut, 9000.0f, 0.0f, 1.8f, slope } });
    }
    return cases;
}
} // namespace

TEST (EqDisplayCurves, BandCurveIsTheMeasuredResponseOfTheDesignedFilter)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto& c : curveCases())
        {
            DisplayRig rig (rate);
            setBand (rig.processor, 0, c.band);
            const auto& curves = rig.display.updateCurves();
            const double W = (double) rig.display.plotArea().getWidth(), H = (double) rig.display.plotArea().getHeight();
            const double S = (double) rig.display.scaleDb();
            ASSERT_EQ (curves.x.size(), (size_t) std::floor (W / 2.0));

            const auto h = impulseResponse ({ eq::design (designed (rig.processor, 0), raw (rig.processor, 0, "gain"), rate) },
                                            (int) (rate / 2.0));
            for (size_t i = 0; i < curves.x.size(); i += 9)
            {
                // The column stands for the frequency of its place on the 10 Hz ... 30 kHz axis.
                const double f = 10.0 * std::pow (3000.0, ((double) curves.x[i] - 1.0) / W);
                ASSERT_NEAR (curves.freq[i] / f, 1.0, 1e-5) << c.name;
                // Above the Nyquist frequency the curve continues flat from just below it.
                const double shownAt = std::min (f, 0.4999 * rate);
                const double expected = rowOf (measuredDb (h, shownAt, rate), H, S);
                EXPECT_NEAR (rowOf (curves.live[0][i], H, S), expected, 1.0)
                    << c.name << " slope " << c.band.slope << " at " << f << " Hz, " << rate << " Hz";
                EXPECT_NEAR (rowOf (curves.liveSum[i], H, S), expected, 1.0) << c.name;
                EXPECT_NEAR (rowOf (curves.staticSum[i], H, S), expected, 1.0) << c.name;
            }
        }
    }
}

TEST (EqDisplayCurves, SumsAreTheResponseOfAllActiveBandsInSeries)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        DisplayRig rig (rate);
        setBand (rig.processor, 0, { lowCut, 60.0f, 0.0f, 0.9f, 4 });
        setBand (rig.processor, 2, { bell, 400.0f, -5.0f, 2.0f });
        setBand (rig.processor, 3, { bell, 2000.0f, 4.0f, 0.7f });
        setBand (rig.processor, 5, { highShelf, 8000.0f, 3.0f, 0.707f });
        setBand (rig.processor, 6, { highCut, 15000.0f, 0.0f, 0.707f, 1 });
        // In use but switched off: drawn, but no part of the sums.
        setBand (rig.processor, 7, { bell, 1000.0f, 12.0f, 1.0f, 3, 0.0f, -24.0f, false });

        std::vector<eq::Cascade> chain;
        for (int b : { 0, 2, 3, 5, 6 })
            chain.push_back (eq::design (designed (rig.processor, b), raw (rig.processor, b, "gain"), rate));
        const auto h = impulseResponse (chain, (int) rate);

        const auto& curves = rig.display.updateCurves();
        EXPECT_TRUE (curves.inUse[7]);
        EXPECT_FALSE (curves.active[7]);
        EXPECT_FALSE (curves.someDynamic);
        const double H = (double) rig.display.plotArea().getHeight(), S = (double) rig.display.scaleDb();
        for (size_t i = 3; i < curves.x.size(); i += 11)
        {
            const double expected = rowOf (measuredDb (h, std::min (curves.freq[i], 0.4999 * rate), rate), H, S);
            EXPECT_NEAR (rowOf (curves.liveSum[i], H, S), expected, 1.0) << curves.freq[i] << " Hz";
            EXPECT_NEAR (rowOf (curves.staticSum[i], H, S), expected, 1.0) << curves.freq[i] << " Hz";
        }
    }
}

namespace
{
/** Rows of column x whose pixel is close to the colour c (each channel within tol). */
std::vector<int> rowsLike (const juce::Image& image, int x, juce::Colour c, int tol)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto p = image.getPixelAt (x, y);
        if (std::abs (p.getRed() - c.getRed()) <= tol && std::abs (p.getGreen() - c.getGreen()) <= tol
            && std::abs (p.getBlue() - c.getBlue()) <= tol)
            rows.push_back (y);
    }
    return rows;
}

/** Whether some pixel of the columns x0..x1 near row y is much lighter and greyer than the dark
    blue background: the dashed white line over it. */
bool whitishNear (const juce::Image& image, int x0, int x1, double y)
{
    for (int x = x0; x <= x1; ++x)
        for (int row = (int) y - 1; row <= (int) y + 2; ++row)
        {
            const auto p = image.getPixelAt (x, row);
            if (p.getRed() > 60 && p.getGreen() > 70 && p.getBlue() > 90 && p.getBlue() - p.getRed() < 50)
                return true;
        }
    return false;
}
} // namespace

TEST (EqDisplayCurves, DrawnSumLineLiesOnTheMeasuredResponse)
{
    DisplayRig rig (48000.0);
    setBand (rig.processor, 4, { bell, 300.0f, 8.0f, 0.9f });
    setBand (rig.processor, 5, { highCut, 7000.0f, 0.0f, 0.707f, 2 });
    const auto image = pixels::snapshot (rig.display);

    std::vector<eq::Cascade> chain;
    for (int b : { 4, 5 })
        chain.push_back (eq::design (designed (rig.processor, b), raw (rig.processor, b, "gain"), 48000.0));
    const auto h = impulseResponse (chain, 48000);
    const double W = (double) rig.display.plotArea().getWidth(), H = (double) rig.display.plotArea().getHeight(), S = (double) rig.display.scaleDb();

    int probed = 0;
    for (double f : { 40.0, 120.0, 800.0, 2000.0, 5000.0, 9000.0 })
    {
        // The column's centre, and the frequency that centre stands for.
        const int x = (int) std::floor (1.0 + W * std::log (f / 10.0) / std::log (3000.0));
        const double fx = 10.0 * std::pow (3000.0, (x + 0.5 - 1.0) / W);
        const double y = rowOf (measuredDb (h, fx, 48000.0), H, S);
        // The sum is stroked with a gradient from amber to orange: full red, a green between.
        std::vector<int> rows;
        for (int row = 0; row < image.getHeight(); ++row)
        {
            const auto p = image.getPixelAt (x, row);
            if (p.getRed() > 235 && p.getGreen() > 110 && p.getGreen() < 215 && p.getBlue() < 90)
                rows.push_back (row);
        }
        ASSERT_FALSE (rows.empty()) << f << " Hz";
        EXPECT_LE (rows.front(), y + 1.0) << f << " Hz";
        EXPECT_GE (rows.back() + 1, y - 1.0) << f << " Hz";
        EXPECT_LE (rows.back() - rows.front(), 10) << f << " Hz";
        ++probed;
    }
    EXPECT_EQ (probed, 6);
}

TEST (EqDisplayCurves, DashedStaticSumExactlyWhileABandActsDynamically)
{
    DisplayRig rig (48000.0);
    // A dynamic bell cutting by up to 6 dB when 1 kHz rises over -30 dB.
    setBand (rig.processor, 4, { bell, 1000.0f, 6.0f, 1.0f, 3, -6.0f, -30.0f, true, 1.0f, 100.0f });
    const double W = (double) rig.display.plotArea().getWidth(), H = (double) rig.display.plotArea().getHeight(), S = (double) rig.display.scaleDb();
    // An octave above the node, where the static and the live sum lie apart.
    const int x0 = (int) (1.0 + W * std::log (1800.0 / 10.0) / std::log (3000.0));
    const int x1 = x0 + 16;
    auto staticRow = [&]
    {
        const auto& c = rig.display.updateCurves();
        return rowOf (c.staticSum[(size_t) ((x0 + x1) / 2 - 1) / 2], H, S);
    };

    {
        const auto& c = rig.display.updateCurves();
        EXPECT_FALSE (c.someDynamic);
        EXPECT_FALSE (whitishNear (pixels::snapshot (rig.display), x0, x1, staticRow()));
    }

    // A 1 kHz tone at -6 dBFS through the processor.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float v = 0.5f * (float) std::sin (phase);
            phase += 2.0 * kPi * 1000.0 / 48000.0;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        rig.processor.processBlock (buffer, midi);
    }
    const float dyn = rig.processor.meters.eqBandDynDb[4].load();
    ASSERT_LT (dyn, -5.0f);

    const auto& c = rig.display.updateCurves();
    EXPECT_TRUE (c.someDynamic);
    // The live sum follows the band at its momentary gain, the static one at its set gain.
    const auto liveH = impulseResponse ({ eq::design (designed (rig.processor, 4), 6.0f + dyn, 48000.0) }, 48000);
    const auto staticH = impulseResponse ({ eq::design (designed (rig.processor, 4), 6.0f, 48000.0) }, 48000);
    for (size_t i = 0; i < c.x.size(); i += 13)
    {
        EXPECT_NEAR (rowOf (c.liveSum[i], H, S), rowOf (measuredDb (liveH, std::min (c.freq[i], 24000.0 * 0.9998), 48000.0), H, S), 1.0);
        EXPECT_NEAR (rowOf (c.staticSum[i], H, S), rowOf (measuredDb (staticH, std::min (c.freq[i], 24000.0 * 0.9998), 48000.0), H, S), 1.0);
    }
    EXPECT_TRUE (whitishNear (pixels::snapshot (rig.display), x0, x1, staticRow()));

    // The threshold of "dynamic": more than 0.05 dB either way, on an active band of a type with gain.
    struct Edge
    {
        float offset;
        int type;
        bool on;
        bool dynamic;
    };
    const Edge edges[] = {
        { 0.05f, bell, true, false },   { -0.05f, bell, true, false },  { 0.0501f, bell, true, true },
        { -0.06f, highShelf, true, true }, { -3.0f, bell, false, false }, { -3.0f, lowCut, true, false },
        { -3.0f, notch, true, false },
    };
    for (auto& e : edges)
    {
        rig.processor.setParam (VelkProcessor::bandId (4, "type"), (float) e.type);
        rig.processor.setParam (VelkProcessor::bandId (4, "on"), e.on ? 1.0f : 0.0f);
        rig.processor.meters.eqBandDynDb[4].store (e.offset);
        EXPECT_EQ (rig.display.updateCurves().someDynamic, e.dynamic) << e.offset << " type " << e.type;
        // Where the two sums lie apart the dashes show beside the live sum; a hundredth of a dB
        // apart the live sum covers them.
        if (std::abs (e.offset) > 1.0f || ! e.dynamic)
        {
            EXPECT_EQ (whitishNear (pixels::snapshot (rig.display), x0, x1, staticRow()), e.dynamic) << e.offset << " type " << e.type;
        }
    }
}

TEST (EqDisplayCurves, EvaluatedAgainOnlyWhenAFilterOrThePlotChanges)
{
    DisplayRig rig (48000.0);
    for (int b = 0; b < kEqBands; ++b)
        setBand (rig.processor, b, { b == 0 ? lowCut : bell, 60.0f * (float) (b + 1), 2.0f, 1.0f });

    rig.display.updateCurves();
    const int first = rig.display.getEvaluationCount();
    EXPECT_EQ (first, kEqBands); // one per band: without dynamic gain the static curve is the live one

    for (int frame = 0; frame < 30; ++frame)
        pixels::snapshot (rig.display);
    EXPECT_EQ (rig.display.getEvaluationCount(), first) << "frames without a change evaluate nothing";

    // Settings the filter does not read change nothing; those it reads renew that band only.
    rig.processor.setParam (VelkProcessor::bandId (3, "thresh"), -40.0f);
    rig.processor.setParam (VelkProcessor::bandId (3, "place"), 3.0f);
    rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first);

    rig.processor.setParam (VelkProcessor::bandId (3, "gain"), -4.0f);
    const auto& after = rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 1);
    DisplayRig fresh (48000.0);
    for (int b = 0; b < kEqBands; ++b)
        setBand (fresh.processor, b, { b == 0 ? lowCut : bell, 60.0f * (float) (b + 1), b == 3 ? -4.0f : 2.0f, 1.0f });
    const auto& reference = fresh.display.updateCurves();
    EXPECT_EQ (after.live[3], reference.live[3]);
    EXPECT_EQ (after.liveSum, reference.liveSum);

    // A dynamic offset renews the band's live curve only
    // (its static curve is the one it had: no evaluation for that).
    rig.processor.meters.eqBandDynDb[2].store (-2.0f);
    rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 2);
    rig.processor.meters.eqBandDynDb[2].store (-2.5f);
    rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 3);

    // A new width lays out new columns and renews every band; a new height only moves them.
    rig.display.setSize (600, 340);
    EXPECT_EQ (rig.display.updateCurves().x.size(), (size_t) ((600 - 42) / 2));
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 3 + 9);
    rig.display.setSize (600, 200);
    rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 3 + 9);

    // So does a new sample rate.
    prepare (rig.processor, 96000.0);
    rig.processor.meters.eqBandDynDb[2].store (-2.0f);
    rig.display.updateCurves();
    EXPECT_EQ (rig.display.getEvaluationCount(), first + 3 + 9 + 9);
}

TEST (EqDisplayLook, EmptyDisplayShowsTheHintAndAFlatSum)
{
    DisplayRig rig;
    const auto& c = rig.display.updateCurves();
    EXPECT_FALSE (c.someInUse);
    for (float v : c.liveSum)
        ASSERT_EQ (v, 0.0f);

    const auto image = pixels::snapshot (rig.display);
    const double H = (double) rig.display.plotArea().getHeight();
    // The sum is a flat line on the 0 dB row.
    const int x = 500;
    const auto rows = rowsLike (image, x, juce::Colour (0xffff9f34), 40);
    ASSERT_FALSE (rows.empty());
    EXPECT_NEAR ((rows.front() + rows.back()) / 2.0, 1.0 + H / 2.0, 1.5);
    // The first hint line sits just above 42 % of the plot, in light text.
    int light = 0;
    for (int y = (int) (0.30 * H); y < (int) (0.43 * H); ++y)
        for (int px = 300; px < 560; ++px)
            if (image.getPixelAt (px, y).getBrightness() > 0.6f)
                ++light;
    EXPECT_GT (light, 100);
}

TEST (EqDisplayLook, NodesTextsAndGeometry)
{
    EXPECT_EQ (EqDisplay::describeFrequency (1500.0f), "1.50 kHz");
    EXPECT_EQ (EqDisplay::describeFrequency (12500.0f), "12.5 kHz");
    EXPECT_EQ (EqDisplay::describeFrequency (440.0f), "440 Hz");
    EXPECT_EQ (EqDisplay::describeFrequency (999.6f), "1000 Hz");
    EXPECT_EQ (EqDisplay::describeFrequency (1000.0f), "1.00 kHz");
    EXPECT_EQ (EqDisplay::describeFrequency (20.5f), "20 Hz"); // halves to even

    DisplayRig rig;
    auto& p = rig.processor;
    setBand (p, 2, { bell, 1500.0f, 3.5f, 0.71f, 3, -6.0f, -24.0f });
    EXPECT_EQ (rig.display.bubbleText (2),
               juce::String::fromUTF8 ("Band 3 \u00b7 Glocke \u00b7 1.50 kHz \u00b7 +3.5 dB \u00b7 Q 0.71 \u00b7 Dynamik -6.0 dB ab -24.0 dB"));
    setBand (p, 4, { lowCut, 80.0f, 5.0f, 0.707f, 4, 0.0f, -24.0f, false });
    EXPECT_EQ (rig.display.bubbleText (4), juce::String::fromUTF8 ("Band 5 \u00b7 Low Cut \u00b7 80 Hz \u00b7 36 dB/Okt (aus)"));
    setBand (p, 5, { notch, 12000.0f, -3.0f, 4.0f });
    EXPECT_EQ (rig.display.bubbleText (5), juce::String::fromUTF8 ("Band 6 \u00b7 Notch \u00b7 12.0 kHz \u00b7 Q 4.00"));

    // Cut nodes sit on the 0 dB line whatever their gain; gains off the scale stay 9 px inside.
    const double H = (double) rig.display.plotArea().getHeight();
    EXPECT_FLOAT_EQ (rig.display.nodePosition (4).y, (float) (1.0 + H / 2.0));
    setBand (p, 6, { bell, 100.0f, 30.0f, 1.0f });
    EXPECT_FLOAT_EQ (rig.display.nodePosition (6).y, 10.0f);
    setBand (p, 7, { lowShelf, 100.0f, -30.0f, 1.0f });
    EXPECT_FLOAT_EQ (rig.display.nodePosition (7).y, (float) (H - 8.0));

    // Two nodes on one spot: the selected one wins, else the higher index; 14 px counts only for the selected.
    setBand (p, 0, { bell, 500.0f, 0.0f, 1.0f });
    setBand (p, 1, { bell, 500.0f, 0.0f, 1.0f });
    const auto node = rig.display.nodePosition (0);
    EXPECT_EQ (rig.display.bandAt (node), 1);
    rig.display.selected = 0;
    EXPECT_EQ (rig.display.bandAt (node), 0);
    EXPECT_EQ (rig.display.bandAt (node.translated (0.0f, 14.0f)), 0);
    rig.display.selected = -1;
    EXPECT_EQ (rig.display.bandAt (node.translated (0.0f, 14.0f)), -1);
    EXPECT_EQ (rig.display.bandAt (node.translated (0.0f, 13.9f)), 1);

    // The node is painted: band 2's colour at its centre, band 5's with a white ring when selected.
    rig.display.selected = 5;
    const auto image = pixels::snapshot (rig.display);
    const auto n2 = rig.display.nodePosition (2).toInt();
    const auto n5 = rig.display.nodePosition (5);
    EXPECT_TRUE (image.getPixelAt (n2.x + 4, n2.y - 4) == EqDisplay::bandColour (2)) << image.getPixelAt (n2.x + 4, n2.y - 4).toString();
    EXPECT_GT (image.getPixelAt ((int) (n5.x + 10.5f), (int) n5.y).getBrightness(), 0.9f);
    // A node in use but switched off is grey and half transparent.
    const auto n4 = rig.display.nodePosition (4).toInt();
    const auto off = image.getPixelAt (n4.x + 4, n4.y - 4);
    EXPECT_LT (std::abs (off.getRed() - off.getBlue()), 90);
    EXPECT_LT (off.getBrightness(), 0.75f);
}

TEST (EqDisplayLook, SpectraBehindTheCurvesInputGreyOutputBlue)
{
    // Flat spectra: the input at -30 dB, the output at -60 dB (the analyser's axis runs from
    // +6 dB at the top of the plot to -90 dB at its bottom).
    struct Case
    {
        bool input, output;
    };
    const Case cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };
    // A band in use far right, so that no hint text lies where the fills are probed.
    const Band aside { notch, 20000.0f, 0.0f, 30.0f };
    DisplayRig plain;
    setBand (plain.processor, 7, aside);
    const auto background = pixels::snapshot (plain.display);
    const double H = (double) plain.display.plotArea().getHeight();
    const int inputRow = (int) (1.0 + 36.0 / 96.0 * H), outputRow = (int) (1.0 + 66.0 / 96.0 * H);
    const int x = 300; // no grid line there

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("input ") + (c.input ? "on" : "off") + ", output " + (c.output ? "on" : "off"));
        DisplayRig rig;
        setBand (rig.processor, 7, aside);
        if (c.input)
            rig.analyzer.inputSpectrum.assign (2048, -30.0f);
        if (c.output)
            rig.analyzer.outputSpectrum.assign (2048, -60.0f);
        const auto image = pixels::snapshot (rig.display);

        // What each spectrum adds over the empty display, between its line and the next one down.
        auto added = [&] (int row)
        {
            const auto a = image.getPixelAt (x, row), b = background.getPixelAt (x, row);
            return std::array<int, 3> { a.getRed() - b.getRed(), a.getGreen() - b.getGreen(), a.getBlue() - b.getBlue() };
        };
        const auto belowInput = added (inputRow + 6);   // input fill only (above the 0 dB line)
        const auto belowOutput = added (outputRow + 6); // both fills, the output's on top

        const bool grey = belowInput[0] > 3 && std::abs (belowInput[0] - belowInput[2]) <= 3;
        EXPECT_EQ (grey, c.input) << belowInput[0] << " " << belowInput[1] << " " << belowInput[2];
        const bool blue = belowOutput[2] > belowOutput[0] + 8;
        EXPECT_EQ (blue, c.output) << belowOutput[0] << " " << belowOutput[1] << " " << belowOutput[2];
        if (! c.input && ! c.output)
        {
            EXPECT_EQ (belowInput, (std::array<int, 3> {})) << "an empty spectrum draws nothing";
        }
    }
}

TEST (EqDisplayLook, KeptPicturesFollowEverythingTheyShow)
{
    // The background with its grids and the curves with their nodes and texts are kept from
    // frame to frame, the spectra blended between them: after every change a display that has
    // painted before shows exactly what a new one shows.
    struct Step
    {
        const char* name;
        int levelScale, w, h;
        float pixelScale;
        std::function<void (DisplayRig&)> change;
    };
    auto spectra = [] (DisplayRig& rig)
    {
        rig.analyzer.inputSpectrum.resize (2048);
        rig.analyzer.outputSpectrum.resize (2048);
        for (int k = 0; k < 2048; ++k)
        {
            rig.analyzer.inputSpectrum[(size_t) k] = -50.0f + 20.0f * std::sin ((float) k * 0.05f);
            rig.analyzer.outputSpectrum[(size_t) k] = -45.0f + 15.0f * std::cos ((float) k * 0.02f);
        }
    };
    const Step steps[] = {
        { "first picture", 1, 856, 340, 1.0f, {} },
        { "a frame later", 1, 856, 340, 1.0f, {} },
        { "spectra", 1, 856, 340, 1.0f, spectra },
        { "a band's gain", 1, 856, 340, 1.0f, [] (DisplayRig& rig) { rig.processor.setParam ("eq_b2_gain", -6.0f); } },
        { "selected", 1, 856, 340, 1.0f, [] (DisplayRig& rig) { rig.display.selected = 4; } },
        { "hovered", 1, 856, 340, 1.0f, [] (DisplayRig& rig) { rig.display.hover = 1; } },
        { "a dynamic band moving", 1, 856, 340, 1.0f, [] (DisplayRig& rig)
          {
              rig.processor.setParam ("eq_b2_range", -8.0f);
              rig.processor.meters.eqBandDynDb[1].store (-3.5f);
          } },
        { "a band switched off", 1, 856, 340, 1.0f, [] (DisplayRig& rig) { rig.processor.setParam ("eq_b5_on", 0.0f); } },
        { "+-24 dB", 2, 856, 340, 1.0f, {} },
        { "+-6 dB", 0, 856, 340, 1.0f, {} },
        { "smaller", 0, 600, 260, 1.0f, {} },
        { "half the size at twice the pixels (as many pixels as before)", 0, 300, 130, 2.0f, {} },
        { "twice the pixels", 0, 856, 340, 2.0f, {} },
        { "three quarters of the pixels", 0, 856, 340, 0.75f, {} },
    };
    std::vector<const Step*> done;
    auto setUp = [&done] (DisplayRig& rig, const Step& s)
    {
        setBand (rig.processor, 1, { bell, 300.0f, 4.0f, 1.0f });
        setBand (rig.processor, 4, { highShelf, 6000.0f, -3.0f, 0.707f });
        for (auto* earlier : done)
            if (earlier->change)
                earlier->change (rig);
        if (s.change)
            s.change (rig);
        rig.processor.setParam ("eq_scale", (float) s.levelScale);
        rig.display.setSize (s.w, s.h);
    };
    auto picture = [] (EqDisplay& display, float pixelScale)
    {
        juce::Image image (juce::Image::RGB, juce::roundToInt ((float) display.getWidth() * pixelScale),
                           juce::roundToInt ((float) display.getHeight() * pixelScale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        display.paintEntireComponent (g, true);
        return image;
    };

    DisplayRig kept;
    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        setUp (kept, s);
        DisplayRig fresh;
        setUp (fresh, s);
        done.push_back (&s);
        const auto a = picture (kept.display, s.pixelScale), b = picture (fresh.display, s.pixelScale);
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST (EqDisplayLook, RepaintsOnlyWhatWouldLookDifferent)
{
    // The timer asks for a frame only where it would differ from what the window shows: the whole
    // display when what the curves show changed, the plot when a spectrum comes or goes, and
    // where a spectrum moved only the stripes and rows it moved through.
    DisplayRig rig;
    setBand (rig.processor, 1, { bell, 300.0f, 4.0f, 1.0f });
    auto paintOnce = [&rig]
    {
        juce::Image image (juce::Image::RGB, rig.display.getWidth(), rig.display.getHeight(), true);
        juce::Graphics g (image);
        rig.display.paintEntireComponent (g, true);
    };
    const auto whole = rig.display.getLocalBounds();
    const auto plot = rig.display.plotArea().expanded (1.0f).getSmallestIntegerContainer();
    // What the timer asks for, as one rectangle where it is one (else its bounds and a flag).
    auto asked = [&rig] { return rig.display.areaToRepaint(); };
    auto is = [] (const juce::RectangleList<int>& area, juce::Rectangle<int> r)
    {
        juce::RectangleList<int> rest (r);
        rest.subtract (area);
        return rest.isEmpty() && area.getBounds() == r;
    };

    EXPECT_TRUE (is (asked(), whole)); // never painted
    paintOnce();
    EXPECT_TRUE (asked().isEmpty());

    rig.processor.setParam ("eq_b2_gain", -2.0f);
    EXPECT_TRUE (is (asked(), whole));
    paintOnce();
    EXPECT_TRUE (asked().isEmpty());

    rig.display.hover = 1;
    EXPECT_TRUE (is (asked(), whole));
    paintOnce();

    auto& spectrum = rig.analyzer.outputSpectrum;
    spectrum.assign (2048, -30.0f);
    EXPECT_TRUE (is (asked(), plot)); // a spectrum comes
    paintOnce();
    EXPECT_TRUE (asked().isEmpty()) << "a spectrum that stands still is not painted again";

    // A peak rises from -30 to -10 dB over the bins of 900 ... 1100 Hz (at 48 kHz).
    const int from = (int) std::floor (900.0 / 48000.0 * 4096.0), to = (int) std::ceil (1100.0 / 48000.0 * 4096.0);
    for (int k = from; k <= to; ++k)
        spectrum[(size_t) k] = -10.0f;
    const auto moved = asked();
    const auto bounds = moved.getBounds();
    const float H = rig.display.plotArea().getHeight();
    auto rowOfAnalyser = [H] (float db) { return 1.0f + (6.0f - db) / 96.0f * H; };
    EXPECT_FALSE (moved.isEmpty());
    EXPECT_GE (bounds.getX(), (int) rig.display.xForFrequency (880.0) - 16);
    EXPECT_LE (bounds.getRight(), (int) rig.display.xForFrequency (1120.0) + 17);
    EXPECT_GE (bounds.getY(), (int) rowOfAnalyser (-10.0f) - 3);
    EXPECT_LE (bounds.getBottom(), (int) rowOfAnalyser (-30.0f) + 4);
    EXPECT_TRUE (asked().isEmpty()) << "asked for once";

    // A paint that shows newer spectra than were asked for (behind a control over the display)
    // leaves the rest of their change to the next tick.
    for (int k = from; k <= to; ++k)
        spectrum[(size_t) k] = -30.0f;
    paintOnce();
    EXPECT_EQ (asked().getBounds(), bounds);
    EXPECT_TRUE (asked().isEmpty());

    spectrum.clear();
    EXPECT_TRUE (is (asked(), plot)); // the frame without it
    paintOnce();
    EXPECT_TRUE (asked().isEmpty());

    rig.processor.meters.eqBandDynDb[1].store (-1.0f); // a band's momentary gain
    EXPECT_TRUE (is (asked(), whole));
}

TEST (EqDisplayLook, RepaintedPiecesShowWhatAWholeFrameShows)
{
    // The window keeps what it was last shown and repaints only what the timer asks for, the
    // pieces of the plot a spectrum moved through among them. After every tick its picture must
    // be what painting the whole display shows, at every pixel scale. The spectra are the
    // analyser's own, of noise whose level wanders and of a sine, both coming and going. Some
    // changes reach the window first through a piece the display did not ask for (the level
    // scale's button over it repaints itself, and the display paints the piece under it), and
    // then through the tick.
    struct Tick
    {
        float inputGain, outputGain; // 0: that spectrum off
        bool sine = false;
        std::function<void (DisplayRig&)> change = {};
        bool pieceFirst = false;
    };
    std::vector<Tick> ticks;
    for (int t = 0; t < 12; ++t)
        ticks.push_back ({ 0.3f, 0.2f + 0.02f * (float) t });
    ticks.push_back ({ 0.3f, 0.0f });
    ticks.push_back ({ 0.3f, 0.25f, true });
    ticks.push_back ({ 0.3f, 0.25f, true, [] (DisplayRig& rig) { rig.processor.setParam ("eq_b2_gain", 5.0f); } });
    for (int t = 0; t < 4; ++t)
        ticks.push_back ({ 0.05f, 0.25f, t % 2 == 0 });
    ticks.push_back ({ 0.0f, 0.0f });
    ticks.push_back ({ 1.0f, 1.0f }); // up against the top of the plot
    for (const float scale : { 0.0f, 2.0f, 3.0f, 1.0f }) // 6, 24, 30 and 12 dB
        ticks.push_back ({ 0.0f, 0.0f, false, [scale] (DisplayRig& rig) { rig.processor.setParam ("eq_scale", scale); }, true });
    ticks.push_back ({ 0.3f, 0.25f, false, [] (DisplayRig& rig) { rig.processor.setParam ("eq_b2_gain", -4.0f); }, true });

    // At 96 kHz the spectra reach the plot's right edge (30 kHz) and move its side line.
    const std::pair<float, double> cases[] = { { 1.0f, 48000.0 }, { 2.0f, 48000.0 }, { 0.75f, 48000.0 }, { 1.0f, 96000.0 } };
    for (const auto& scaleAndRate : cases)
    {
        const float pixelScale = scaleAndRate.first;
        const double rate = scaleAndRate.second;
        SCOPED_TRACE ("pixel scale " + juce::String (pixelScale) + " at " + juce::String (rate));
        DisplayRig rig (rate);
        setBand (rig.processor, 1, { bell, 300.0f, 4.0f, 1.0f });
        setBand (rig.processor, 4, { highShelf, 6000.0f, -3.0f, 0.707f });
        auto& display = rig.display;
        display.setSize (857, 340); // the plot's right edge on a stripe's, so its side line reaches into the next
        pixels::WindowPicture window (display, pixelScale);
        window.repaint (display.areaToRepaint());

        juce::Random random (7);
        double repaintedShare = 0.0;
        int noiseTicks = 0;
        const double plotPixels = (double) display.plotArea().getWidth() * (double) display.plotArea().getHeight();
        for (size_t t = 0; t < ticks.size(); ++t)
        {
            SCOPED_TRACE ("tick " + juce::String ((int) t));
            const auto& tick = ticks[t];
            if (tick.change)
                tick.change (rig);
            if (tick.pieceFirst)
                window.repaint (juce::Rectangle<int> (display.getWidth() - 246, 8, 50, 22));
            auto feed = [&] (std::vector<float>& samples, std::vector<float>& spectrum, float gain)
            {
                if (gain <= 0.0f)
                {
                    spectrum.clear();
                    return;
                }
                for (size_t n = 0; n < samples.size(); ++n)
                    samples[n] = tick.sine ? gain * (float) std::sin (2.0 * kPi * 1000.0 / 48000.0 * (double) n)
                                           : gain * (random.nextFloat() * 2.0f - 1.0f);
                rig.analyzer.compute (samples, spectrum);
            };
            feed (rig.analyzer.inputWindow, rig.analyzer.inputSpectrum, tick.inputGain);
            feed (rig.analyzer.outputWindow, rig.analyzer.outputSpectrum, tick.outputGain);

            const auto area = display.areaToRepaint();
            if (t > 0 && t < 12)
            {
                double pixels = 0.0;
                for (const auto& r : area)
                    pixels += (double) r.getWidth() * (double) r.getHeight();
                repaintedShare += pixels / plotPixels;
                ++noiseTicks;
            }
            window.repaint (area);
            ASSERT_EQ (window.differingFromWholePaint(), 0);
        }
        // Noise whose level creeps up moves each column by a few pixels at a time, so most of
        // the plot is never asked for.
        EXPECT_LT (repaintedShare / noiseTicks, 0.5);
        std::printf ("pixel scale %.2f: %.1f %% of the plot repainted per tick of noise\n", (double) pixelScale,
                     100.0 * repaintedShare / noiseTicks);
    }
}

namespace
{
/** The display's background at row y of a display h high: a vertical gradient from the
    display's top colour to its bottom colour. */
juce::Colour backgroundAt (double y, double h)
{
    return oskel::displayTop.interpolatedWith (oskel::displayBottom, (float) (y / h));
}

/** `over` with its alpha, covering `coverage` of a pixel of `under`. */
juce::Colour blended (juce::Colour under, juce::Colour over, double coverage)
{
    const double a = (double) over.getFloatAlpha() * coverage;
    auto mix = [a] (int u, int o) { return (juce::uint8) std::lround (u + (o - u) * a); };
    return juce::Colour (mix (under.getRed(), over.getRed()), mix (under.getGreen(), over.getGreen()),
                         mix (under.getBlue(), over.getBlue()));
}

/** How much of the pixel [p, p + 1) a line [from, from + width) covers. */
double coverage (int p, double from, double width)
{
    return std::max (0.0, std::min ((double) p + 1.0, from + width) - std::max ((double) p, from));
}
} // namespace

TEST (EqDisplayLook, LevelScaleAndGridsLieWhereTheirValuesSay)
{
    // Every value here is typed from the display's description, every position worked out here
    // from its formulas: labels and lines are compared with a picture of them drawn apart, and
    // every other pixel of a column and of a row through the plot with the bare background.
    struct Scale
    {
        int choice;
        double S, step;
        std::vector<const char*> labels; // bottom to top
    };
    const Scale scales[] = {
        { 0, 6.0, 2.0, { "-6", "-4", "-2", "0", "+2", "+4", "+6" } },
        { 1, 12.0, 3.0, { "-12", "-9", "-6", "-3", "0", "+3", "+6", "+9", "+12" } },
        { 2, 24.0, 6.0, { "-24", "-18", "-12", "-6", "0", "+6", "+12", "+18", "+24" } },
        { 3, 30.0, 6.0, { "-30", "-24", "-18", "-12", "-6", "0", "+6", "+12", "+18", "+24", "+30" } },
    };
    // The frequency grid: a line at every multiple 1..9 of 10, 100, 1000 and 10000 Hz up to
    // 30 kHz (the decades stronger), labels at 20, 50, 100, ... 20 kHz.
    struct Line
    {
        double hz;
        bool decade;
    };
    std::vector<Line> lines;
    for (double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        for (int m = 1; m <= 9; ++m)
            if (m * decade <= 30000.0)
                lines.push_back ({ m * decade, m == 1 });
    ASSERT_EQ (lines.size(), (size_t) 30);
    const std::pair<double, const char*> frequencyLabels[] = { { 20.0, "20" },   { 50.0, "50" },   { 100.0, "100" }, { 200.0, "200" },
                                                              { 500.0, "500" }, { 1000.0, "1k" }, { 2000.0, "2k" }, { 5000.0, "5k" },
                                                              { 10000.0, "10k" }, { 20000.0, "20k" } };
    const juce::Colour decadeLine (0xe61d3b66), minorLine (0x731d3b66), levelLine (0x8c1d3b66), labelColour (0xbfa9bbd6),
        zeroLabel (0xff8fd0ff);

    for (const auto& sc : scales)
    {
        SCOPED_TRACE ("+-" + juce::String (sc.S) + " dB");
        DisplayRig rig; // no band: nothing but the hint, the flat sum on the 0 dB row and the grids
        rig.processor.setParam ("eq_scale", (float) sc.choice);
        const int w = rig.display.getWidth(), h = rig.display.getHeight();
        const double W = w - 42.0, H = h - 22.0;
        const auto image = pixels::snapshot (rig.display);

        auto x = [W] (double hz) { return 1.0 + W * std::log (hz / 10.0) / std::log (3000.0); };
        auto y = [&sc, H] (double db) { return 1.0 + H / 2.0 - db / sc.S * (H / 2.0 - 14.0); };

        // The labels, drawn apart over the background in their places.
        juce::Image labels (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (labels);
            g.setGradientFill (juce::ColourGradient::vertical (oskel::displayTop, 0.0f, oskel::displayBottom, (float) h));
            g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 12.0f);
            g.setFont (oskel::font (10.5f, 0));
            for (auto* text : sc.labels)
            {
                const double db = juce::String (text).getDoubleValue();
                g.setColour (db == 0.0 ? zeroLabel : labelColour);
                g.drawText (text, juce::Rectangle<float> ((float) (1.0 + W + 2.0), (float) (y (db) - 7.0), 34.0f, 14.0f),
                            juce::Justification::centredLeft, true);
            }
            g.setColour (labelColour);
            for (auto [hz, text] : frequencyLabels)
                g.drawText (text, juce::Rectangle<float> ((float) (x (hz) - 20.0), (float) (1.0 + H + 3.0), 40.0f, 14.0f),
                            juce::Justification::centred, true);
        }
        // Right of the plot only the level labels, below it only the frequency labels (each
        // clear of the rounded corners, where the display's own picture fades out).
        const juce::Rectangle<int> labelAreas[] = { { (int) W + 3, 2, w - 14 - (int) W - 3, (int) H },
                                                    { 14, (int) H + 2, w - 28, h - (int) H - 4 } };
        for (auto area : labelAreas)
        {
            int differing = 0;
            for (int py = area.getY(); py < area.getBottom(); ++py)
                for (int px = area.getX(); px < area.getRight(); ++px)
                {
                    if (px < (int) W + 6 && std::abs (py - y (0.0)) < 4.0)
                        continue; // the round end of the flat sum
                    differing += pixels::near (image.getPixelAt (px, py), labels.getPixelAt (px, py), 2) ? 0 : 1;
                }
            EXPECT_EQ (differing, 0) << "labels in " << area.toString();
        }

        // A column between the 10 Hz and 20 Hz lines, left of the hint: the background and the
        // level lines, 1 px high, except the 0 dB line, which the flat sum covers.
        const int column = 40;
        for (int py = 2; py < (int) H; ++py)
        {
            if (std::abs (py - y (0.0)) < 4.0)
                continue;
            auto expected = backgroundAt (py, h);
            for (double db = -sc.S; db <= sc.S; db += sc.step)
                expected = blended (expected, levelLine, coverage (py, y (db), 1.0));
            ASSERT_TRUE (pixels::near (image.getPixelAt (column, py), expected, 3))
                << "row " << py << ": " << image.getPixelAt (column, py).toString() << " for " << expected.toString();
        }

        // Rows between two level lines, one above the hint and one below the sum: the background
        // and the frequency lines, 1 px wide over the plot's height.
        for (double between : { sc.S - sc.step / 2.0, -sc.S + sc.step / 2.0 })
        {
            const int row = (int) y (between);
            for (int px = 2; px < w - 2; ++px)
            {
                auto expected = backgroundAt (row, h);
                for (auto& line : lines)
                    expected = blended (expected, line.decade ? decadeLine : minorLine, coverage (px, x (line.hz), 1.0));
                if (px >= (int) W + 3)
                    expected = labels.getPixelAt (px, row); // the level labels' column
                ASSERT_TRUE (pixels::near (image.getPixelAt (px, row), expected, 3))
                    << "column " << px << " row " << row << ": " << image.getPixelAt (px, row).toString() << " for "
                    << expected.toString();
            }
        }
    }
}
