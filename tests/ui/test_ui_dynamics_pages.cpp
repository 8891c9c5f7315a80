// The gate and compressor pages: their transfer curves against the gate and the compressor
// themselves (a steady level run through the DSP until it settles) and against the textbook
// curves, what the pages draw, and their status lines and bars from a processor fed with audio.

#include "tests/support/PageTestSupport.h"
#include "ui/EditorLayout.h"
#include "ui/Drawing.h"
#include "ui/GateAndCompressorPanels.h"
#include "ui/KnobPageGraphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pagetest;

namespace
{
/** The transfer diagram's area in the graph's coordinates, and its level-to-row mapping. */
struct Diagram
{
    explicit Diagram (juce::Rectangle<float> r)
    {
        const float s = juce::jmin (r.getWidth(), r.getHeight() - 30.0f);
        area = { r.getX() + 30.0f, r.getY(), s - 30.0f, r.getHeight() - 30.0f };
    }
    float xOf (float d) const { return area.getX() + (d + 60.0f) / 60.0f * area.getWidth(); }
    float yOf (float o) const
    {
        return o < -60.0f ? area.getBottom() : area.getBottom() - area.getHeight() * (juce::jmin (o, 0.0f) + 60.0f) / 60.0f;
    }
    /** The input level at the middle of pixel column px. */
    float levelAt (int px) const { return ((float) px + 0.5f - area.getX()) / area.getWidth() * 60.0f - 60.0f; }

    juce::Rectangle<float> area;
};

/** Where the gate settles for a steady input level: a constant of that level run through it
    from a closed gate until its ramps are done. */
double gateSettlesAt (double inDb, float thresh, float range)
{
    ch::Gate gate;
    gate.prepare (kRate);
    ch::Gate::Params p;
    p.thresh = thresh;
    p.range = range;
    p.attack = 0.1f;
    p.hold = 0.0f;
    p.release = 1.0f;
    const auto a = (float) std::pow (10.0, 0.05 * inDb);
    std::vector<float> x (9600, a);
    gate.process (x.data(), nullptr, (int) x.size(), p);
    return inDb + 20.0 * std::log10 ((double) x.back() / (double) a);
}

/** Where the compressor settles for a steady detector level: a constant reads 3 dB above its
    peak (as a sine of the same mean square would read its peak), so a constant of amplitude
    10^((level - 3) / 20) has that level, in and out. */
double compressorSettlesAt (double levelDb, ch::Compressor::Params p)
{
    auto comp = std::make_unique<ch::Compressor>();
    comp->prepare (kRate);
    p.attack = 0.1f;
    p.release = 1.0f;
    p.mix = 100.0f;
    p.sidechainHz = 20.0f;
    const auto a = (float) std::pow (10.0, 0.05 * (levelDb - 3.0));
    std::vector<float> x (12000, a);
    comp->process (x.data(), nullptr, (int) x.size(), p);
    return 20.0 * std::log10 ((double) x.back()) + 3.0;
}

/** The textbook soft-knee compressor curve (Giannoulis, Massberg and Reiss 2012) with make-up. */
double textbookCompressor (float inDb, float threshDb, float ratioValue, float kneeDb, float makeupDb)
{
    const double in = (double) inDb, t = (double) threshDb, ratio = (double) ratioValue, knee = (double) kneeDb,
                 makeup = (double) makeupDb;
    const double over = in - t;
    double out = in;
    if (2.0 * over > knee)
        out = t + over / ratio;
    else if (2.0 * std::abs (over) <= knee && knee > 0.0)
        out = in + (1.0 / ratio - 1.0) * (over + knee / 2.0) * (over + knee / 2.0) / (2.0 * knee);
    return out + makeup;
}

struct GateCase
{
    float thresh, range;
};

struct CompCase
{
    float thresh, ratio, knee, makeup;
};

const CompCase compCases[] = {
    { -18.0f, 4.0f, 0.0f, 0.0f },   // hard knee: a sharp corner at the threshold
    { -18.0f, 4.0f, 6.0f, 0.0f },   // bends from 3 dB below to 3 dB above it
    { -30.0f, 2.0f, 12.0f, 6.0f },
    { -10.0f, 20.0f, 0.0f, 0.0f },
    { -40.0f, 1.0f, 0.0f, 24.0f },  // no reduction: above -24 dB everything is on the top edge
    { -24.0f, 10.0f, 24.0f, -12.0f },
    { -50.0f, 3.0f, 6.0f, 10.0f },
};

/** The number of rows of column x, y0 ... y1, that the bar's amber to orange fills. */
float filledRows (const juce::Image& image, int x, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        if (image.getPixelAt (x, y).getRed() > 150)
            ++count;
    return (float) count;
}
} // namespace

TEST (UiDynamicsPages, GateCurveIsTheGatesOwnAtEverySampledLevel)
{
    Page<GatePanel> page;
    const GateCase cases[] = { { -50.0f, 40.0f }, { -30.0f, 80.0f }, { -12.0f, 6.0f }, { -40.0f, 0.0f }, { -75.0f, 20.0f } };
    const Diagram diagram (inner (*page.panel));
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("threshold " + juce::String (c.thresh).toStdString() + " range " + juce::String (c.range).toStdString());
        page.processor.setParam ("gate_thresh", c.thresh);
        page.processor.setParam ("gate_range", c.range);

        for (float in = -60.0f; in <= 0.0f; in += 1.25f)
        {
            // Exactly at the threshold the level is the gate's own float rounding: one side of the jump or the other.
            if (std::abs (in - c.thresh) < 0.01f)
                continue;
            const float drawn = page.panel->transfer (in);
            const double measured = gateSettlesAt ((double) in, c.thresh, c.range);
            const double textbook = in < c.thresh ? (double) in - (double) c.range : (double) in;
            EXPECT_NEAR (drawn, textbook, 1.0e-3) << "at " << in;
            EXPECT_NEAR (diagram.yOf (drawn), diagram.yOf ((float) measured), 1.0f) << "at " << in;
        }
    }

    // The jump at the threshold: -55 dB maps to -95 dB (on the bottom edge), -50 dB stays -50 dB.
    page.processor.setParam ("gate_thresh", -50.0f);
    page.processor.setParam ("gate_range", 40.0f);
    EXPECT_NEAR (page.panel->transfer (-55.0f), -95.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (page.panel->transfer (-50.0f), -50.0f);
    EXPECT_NEAR (page.panel->transfer (-50.01f), -90.01f, 1.0e-3f);

    // What the page draws: on the bottom edge left of the jump, on the unity line right of it.
    const auto image = paintGraph (*page.panel);
    const int top = (int) diagram.area.getY() - 3, bottom = (int) diagram.area.getBottom() + 3;
    int probed = 0;
    for (int px = (int) diagram.area.getX() + 1; px < (int) diagram.area.getRight() - 1; px += 7)
    {
        const float in = diagram.levelAt (px);
        if (std::abs (diagram.xOf (-50.0f) - ((float) px + 0.5f)) < 3.0f)
            continue; // the jump itself, and the threshold line
        const float expected = diagram.yOf ((float) gateSettlesAt ((double) in, -50.0f, 40.0f));
        EXPECT_NEAR (curveRowAt (image, px, top, bottom), expected, 1.0f) << "column " << px << " level " << in;
        ++probed;
    }
    EXPECT_GT (probed, 30);
}

TEST (UiDynamicsPages, CompressorCurveIsTheCompressorsOwnAtEverySampledLevel)
{
    Page<CompPanel> page;
    const Diagram diagram (inner (*page.panel));
    for (const auto& c : compCases)
    {
        SCOPED_TRACE ("threshold " + juce::String (c.thresh).toStdString() + " ratio " + juce::String (c.ratio).toStdString()
                      + " knee " + juce::String (c.knee).toStdString() + " make-up " + juce::String (c.makeup).toStdString());
        page.processor.setParam ("comp_thresh", c.thresh);
        page.processor.setParam ("comp_ratio", c.ratio);
        page.processor.setParam ("comp_knee", c.knee);
        page.processor.setParam ("comp_makeup", c.makeup);
        ASSERT_FLOAT_EQ (raw (page.processor, "comp_ratio"), c.ratio);

        ch::Compressor::Params p;
        p.thresh = c.thresh;
        p.ratio = c.ratio;
        p.knee = c.knee;
        p.makeup = c.makeup;
        std::vector<float> levels;
        for (float in = -60.0f; in <= 0.0f; in += 1.25f)
            levels.push_back (in);
        for (float d : { -3.5f, -3.0f, -1.0f, 0.0f, 1.0f, 3.0f, 3.5f }) // around the knee
            if (c.thresh + d >= -60.0f && c.thresh + d <= 0.0f)
                levels.push_back (c.thresh + d);

        for (float in : levels)
        {
            const float drawn = page.panel->transfer (in);
            EXPECT_NEAR (drawn, textbookCompressor (in, c.thresh, c.ratio, c.knee, c.makeup), 2.0e-3) << "at " << in;
            const double measured = compressorSettlesAt ((double) in, p);
            EXPECT_NEAR (diagram.yOf (drawn), diagram.yOf ((float) measured), 1.0f) << "at " << in;
        }

        // The picture: the drawn curve in every 5th column lies on the compressor's own level.
        const auto image = paintGraph (*page.panel);
        const int top = (int) diagram.area.getY() - 3, bottom = (int) diagram.area.getBottom() + 3;
        for (int px = (int) diagram.area.getX() + 1; px < (int) diagram.area.getRight() - 1; px += 5)
        {
            if (std::abs (diagram.xOf (c.thresh) - ((float) px + 0.5f)) < 2.0f)
                continue; // the threshold line
            const float in = diagram.levelAt (px);
            const float expected = diagram.yOf ((float) compressorSettlesAt ((double) in, p));
            EXPECT_NEAR (curveRowAt (image, px, top, bottom), expected, 1.0f) << "column " << px << " level " << in;
        }
    }

    // Ratio 1 with +24 dB make-up: from -24 dB up the curve runs along the top edge.
    page.processor.setParam ("comp_ratio", 1.0f);
    page.processor.setParam ("comp_makeup", 24.0f);
    const auto image = paintGraph (*page.panel);
    for (float in : { -23.0f, -12.0f, -1.0f })
    {
        const int px = (int) diagram.xOf (in);
        EXPECT_NEAR (curveRowAt (image, px, 0, (int) diagram.area.getBottom()), diagram.area.getY(), 1.0f) << in;
    }
}

TEST (UiDynamicsPages, CurvesAreBuiltOnceUntilTheirParametersOrSizeChange)
{
    Page<CompPanel> comp;
    Page<GatePanel> gate;
    for (auto* panel : std::initializer_list<KnobPanel*> { comp.panel.get(), gate.panel.get() })
    {
        StrokedPath& cache = dynamic_cast<CompPanel*> (panel) != nullptr
                                 ? static_cast<StrokedPath&> (dynamic_cast<CompPanel*> (panel)->curveCache)
                                 : dynamic_cast<GatePanel*> (panel)->curveCache;
        auto& processor = panel->processor;
        paintGraph (*panel);
        const int first = cache.builds;
        EXPECT_EQ (first, 1);
        for (int i = 0; i < 5; ++i)
            paintGraph (*panel);
        EXPECT_EQ (cache.builds, first); // ticks with nothing changed reuse the curve

        processor.setParam (panel == comp.panel.get() ? "comp_knee" : "gate_range", 12.0f);
        paintGraph (*panel);
        paintGraph (*panel);
        EXPECT_EQ (cache.builds, first + 1);

        panel->setBounds (0, 0, 300, 574); // narrower than the square the diagram takes
        paintGraph (*panel);
        EXPECT_EQ (cache.builds, first + 2);

        // A meter moving under the curve changes nothing of it.
        processor.setParam (panel == comp.panel.get() ? "comp_attack" : "gate_attack", 20.0f);
        paintGraph (*panel);
        EXPECT_EQ (cache.builds, first + 2);
    }
}

TEST (UiDynamicsPages, GainBarsFillByValueOverRange)
{
    // area (20, 40, 40, 200): a negative range fills down from the top, a positive one from the middle.
    const struct
    {
        float value, range;
        float top, length;
    } cases[] = {
        { -6.0f, -24.0f, 40.0f, 50.0f },   // a quarter
        { -24.0f, -24.0f, 40.0f, 200.0f }, // full
        { -40.0f, -24.0f, 40.0f, 200.0f }, // more than the range: still full
        { -80.0f, -80.0f, 40.0f, 200.0f },
        { -40.0f, -80.0f, 40.0f, 100.0f },
        { 0.0f, -80.0f, 40.0f, 0.0f },
        { 6.0f, 12.0f, 90.0f, 50.0f },     // boost: up from the middle (140)
        { -6.0f, 12.0f, 140.0f, 50.0f },   // cut: down from it
        { 30.0f, 12.0f, 40.0f, 100.0f },   // half the bar at most
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value).toStdString() + " of " + juce::String (c.range).toStdString());
        juce::Image image (juce::Image::RGB, 100, 300, true);
        {
            juce::Graphics g (image);
            drawGainBar (g, { 20.0f, 40.0f, 40.0f, 200.0f }, c.value, c.range, "GR");
        }
        int first = -1, count = 0;
        for (int y = 40; y < 240; ++y)
            if (image.getPixelAt (40, y).getRed() > 150)
            {
                first = first < 0 ? y : first;
                ++count;
            }
        EXPECT_NEAR ((float) count, c.length, 1.0f);
        if (c.length > 0.0f)
        {
            EXPECT_NEAR ((float) first, c.top, 1.0f);
        }
    }
}

TEST (UiDynamicsPages, GateStatusDotAndBarFollowTheRunningGate)
{
    Page<GatePanel> page;
    auto& p = page.processor;
    p.setParam ("gate_on", 1.0f);
    p.setParam ("gate_thresh", -50.0f);
    p.setParam ("gate_range", 40.0f);
    p.setParam ("gate_release", 20.0f);
    long long position = 0;

    // A tone above the threshold: open, no reduction, the dot at the tone's peak on the curve.
    feed (p, 0.3, sine (-20.0f), position);
    page.panel->refresh();
    EXPECT_EQ (page.panel->statusText(), "Gate offen");
    EXPECT_NEAR (p.meters.gateGrDb.load(), 0.0f, 0.01f);
    EXPECT_NEAR (p.meters.inPeakNow.load(), -20.0f, 0.1f);

    const auto r = inner (*page.panel);
    const Diagram diagram (r);
    const auto bar = GatePanel::barArea (r);
    const auto dotAt = [&] (const juce::Image& image)
    {
        // The dot's white core: the mean of the white pixels in the diagram.
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (int y = (int) diagram.area.getY(); y < (int) diagram.area.getBottom(); ++y)
            for (int x = (int) diagram.area.getX(); x < (int) diagram.area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.95f && image.getPixelAt (x, y).getSaturation() < 0.1f)
                    sx += x + 0.5, sy += y + 0.5, ++n;
        return n > 0 ? juce::Point<float> ((float) (sx / n), (float) (sy / n)) : juce::Point<float> (-1.0f, -1.0f);
    };
    auto image = paintGraph (*page.panel);
    const auto dot = dotAt (image);
    EXPECT_NEAR (dot.x, diagram.xOf (p.meters.inPeakNow.load()), 1.0f);
    EXPECT_NEAR (dot.y, diagram.yOf (p.meters.inPeakNow.load()), 1.0f);
    EXPECT_EQ (filledRows (image, (int) bar.getCentreX(), (int) bar.getY(), (int) bar.getBottom()), 0.0f);

    // Silence: the gate closes to its range, the bar fills half of its -80 dB scale.
    feed (p, 0.5, [] (long long, int) { return 0.0f; }, position);
    page.panel->refresh();
    EXPECT_NEAR (p.meters.gateGrDb.load(), -40.0f, 0.01f);
    EXPECT_EQ (page.panel->statusText(), "Gate zu");
    image = paintGraph (*page.panel);
    EXPECT_NEAR (filledRows (image, (int) bar.getCentreX(), (int) bar.getY(), (int) bar.getBottom()),
                 bar.getHeight() * 0.5f, 1.0f);
    EXPECT_LT (dotAt (image).x, 0.0f); // the level of silence has no dot

    // Switched off while closed: the meter returns to 0, the status to open, and there is no dot.
    feed (p, 0.1, sine (-20.0f), position);
    p.setParam ("gate_on", 0.0f);
    feed (p, 0.05, sine (-20.0f), position);
    page.panel->refresh();
    EXPECT_EQ (p.meters.gateGrDb.load(), 0.0f);
    EXPECT_EQ (page.panel->statusText(), "Gate offen");
    EXPECT_LT (dotAt (paintGraph (*page.panel)).x, 0.0f);

    // The boundaries of the status: -1 dB still reads open, a little below it closed.
    p.meters.gateGrDb.store (-1.0f);
    EXPECT_EQ (page.panel->statusText(), "Gate offen");
    p.meters.gateGrDb.store (-1.01f);
    EXPECT_EQ (page.panel->statusText(), "Gate zu");
}

TEST (UiDynamicsPages, CompressorStatusAndBarFollowTheRunningCompressor)
{
    Page<CompPanel> page;
    auto& p = page.processor;
    p.setParam ("comp_on", 1.0f);
    p.setParam ("comp_thresh", -18.0f);

    const struct
    {
        float ratio;
        const char* status;
    } texts[] = { { 4.0f, "4.0:1 ab -18.0 dB" }, { 20.0f, "20:1 ab -18.0 dB" }, { 1.0f, "1.0:1 ab -18.0 dB" } };
    for (const auto& t : texts)
    {
        p.setParam ("comp_ratio", t.ratio);
        EXPECT_EQ (page.panel->statusText(), t.status);
    }
    p.setParam ("comp_ratio", 4.0f);
    p.setParam ("comp_thresh", -30.5f);
    EXPECT_EQ (page.panel->statusText(), "4.0:1 ab -30.5 dB");

    // A loud tone: the bar shows the compressor's own reduction meter on its -24 dB scale.
    long long position = 0;
    feed (p, 0.3, sine (-6.0f), position);
    const float gr = p.meters.compGrDb.load();
    EXPECT_LT (gr, -10.0f);
    EXPECT_GT (gr, -24.0f);
    const auto bar = GatePanel::barArea (inner (*page.panel));
    const auto image = paintGraph (*page.panel);
    EXPECT_NEAR (filledRows (image, (int) bar.getCentreX(), (int) bar.getY(), (int) bar.getBottom()),
                 bar.getHeight() * gr / -24.0f, 1.0f);
}

TEST (UiDynamicsPages, GraphBackgroundLooksLikeTheDisplayGradient)
{
    // The graph fills its background in bands of solid colour; the display gradient is the look.
    // Compared inside the outline, at the design scale and at scales that put band edges between
    // device rows; the outline's own smoothed pixels are left out (each band's reach over the next
    // lays those twice, a trace more opaque).
    GraphDisplay graph;
    graph.setSize (856, 360);
    for (float scale : { 1.0f, 0.8f, 2.0f })
    {
        SCOPED_TRACE (scale);
        const int w = juce::roundToInt (856.0f * scale) + 2, h = juce::roundToInt (360.0f * scale) + 2;
        const auto transform = juce::AffineTransform::scale (scale).translated (0.4f, 0.7f);
        juce::Image banded (juce::Image::RGB, w, h, true), gradient (juce::Image::RGB, w, h, true);
        {
            juce::Graphics g (banded);
            g.addTransform (transform);
            graph.paintEntireComponent (g, true);
        }
        {
            juce::Graphics g (gradient);
            g.addTransform (transform);
            ui::displayBackground (g, { 0.0f, 0.0f, 856.0f, 360.0f });
        }
        // Two device pixels inside the rounded outline (corner radius 12).
        const float m = 2.0f / scale;
        const auto inside = [&] (int x, int y)
        {
            const float px = ((float) x + 0.5f - 0.4f) / scale, py = ((float) y + 0.5f - 0.7f) / scale;
            if (px < m || py < m || px > 856.0f - m || py > 360.0f - m)
                return false;
            const float cx = juce::jlimit (m + 12.0f, 856.0f - m - 12.0f, px), cy = juce::jlimit (m + 12.0f, 360.0f - m - 12.0f, py);
            return juce::square (px - cx) + juce::square (py - cy) <= 144.0f;
        };
        int worst = 0, compared = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (! inside (x, y))
                    continue;
                const auto a = banded.getPixelAt (x, y), b = gradient.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()) });
                ++compared;
            }
        EXPECT_LE (worst, 2);
        EXPECT_GT (compared, (int) (0.95f * 856.0f * 360.0f * scale * scale));
    }
}

TEST (UiDynamicsPages, BarsShowTheRunningModulesReductionOnTheirScales)
{
    // Real processors fed through processBlock: the gate closed on silence at its range, the
    // compressor on a steady tone above its threshold. Each bar fills |reduction| / scale of its
    // height, full from the scale on.
    const struct
    {
        bool gate;
        float thresh, setting; // gate: range; compressor: ratio
        float toneDb;          // the compressor's input tone
        float reductionDb;     // what the module reduces by, from its own settings
    } cases[] = {
        { true, -50.0f, 6.0f, 0.0f, -6.0f },
        { true, -50.0f, 24.0f, 0.0f, -24.0f },
        { true, -50.0f, 80.0f, 0.0f, -80.0f },   // the gate's whole scale
        { false, -18.0f, 4.0f, -10.0f, -6.0f },  // 8 dB over at 4:1: a quarter of the bar
        { false, -42.0f, 4.0f, -10.0f, -24.0f }, // 32 dB over: the whole bar
        { false, -40.0f, 20.0f, 0.0f, -38.0f },  // past the scale: still the whole bar
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.gate ? "gate " : "compressor ") + std::to_string (c.reductionDb));
        VelkProcessor processor;
        rig::prepare (processor, kRate, kBlock);
        ui::AnalyzerData data (processor);
        std::unique_ptr<KnobPanel> panel;
        if (c.gate)
            panel = std::make_unique<GatePanel> (processor, data);
        else
            panel = std::make_unique<CompPanel> (processor, data);
        panel->setSize (layout::page.w, layout::page.h);

        long long position = 0;
        if (c.gate)
        {
            processor.setParam ("gate_on", 1.0f);
            processor.setParam ("gate_thresh", c.thresh);
            processor.setParam ("gate_range", c.setting);
            processor.setParam ("gate_release", 20.0f);
            feed (processor, 0.5, [] (long long, int) { return 0.0f; }, position);
        }
        else
        {
            processor.setParam ("comp_on", 1.0f);
            processor.setParam ("comp_thresh", c.thresh);
            processor.setParam ("comp_ratio", c.setting);
            processor.setParam ("comp_knee", 0.0f);
            processor.setParam ("comp_attack", 1.0f);
            feed (processor, 0.5, sine (c.toneDb), position);
        }
        panel->refresh();

        const float meter = c.gate ? processor.meters.gateGrDb.load() : processor.meters.compGrDb.load();
        EXPECT_NEAR (meter, c.reductionDb, 0.5f);
        const float scale = c.gate ? -80.0f : -24.0f;
        const auto bar = GatePanel::barArea (inner (*panel));
        const auto image = paintGraph (*panel);
        EXPECT_NEAR (filledRows (image, (int) bar.getCentreX(), (int) bar.getY(), (int) bar.getBottom()),
                     bar.getHeight() * juce::jmin (meter / scale, 1.0f), 1.0f);
    }
}

TEST (UiDynamicsPages, CompressorDotSitsOnTheCurveAtTheInputLevel)
{
    // The dot at the compressor's input peak, on the curve; above 0 dB it stays on the right
    // edge, at -60 dB and below there is none; with the module off there is none either.
    Page<CompPanel> page;
    auto& p = page.processor;
    p.setParam ("comp_thresh", -30.0f);
    p.setParam ("comp_ratio", 4.0f);
    p.setParam ("comp_knee", 0.0f);
    const Diagram diagram (inner (*page.panel));
    const auto dotAt = [&] (const juce::Image& image)
    {
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (int y = (int) diagram.area.getY() - 6; y < (int) diagram.area.getBottom() + 6; ++y)
            for (int x = (int) diagram.area.getX() - 6; x < (int) diagram.area.getRight() + 6; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.95f && image.getPixelAt (x, y).getSaturation() < 0.1f)
                    sx += x + 0.5, sy += y + 0.5, ++n;
        return n > 0 ? juce::Point<float> ((float) (sx / n), (float) (sy / n)) : juce::Point<float> (-1.0f, -1.0f);
    };

    const struct
    {
        bool on;
        float level;
        bool dot;
        float drawnAt; // the input level the dot stands on
    } cases[] = {
        { true, -12.0f, true, -12.0f },
        { true, -45.0f, true, -45.0f },
        { true, 3.0f, true, 0.0f },
        { true, -59.5f, true, -59.5f },
        { true, -60.0f, false, 0.0f },
        { true, -120.0f, false, 0.0f },
        { false, -12.0f, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.on ? "on " : "off ") + std::to_string (c.level));
        p.setParam ("comp_on", c.on ? 1.0f : 0.0f);
        p.meters.compInPeak.store (c.level); // as the audio thread leaves it; no audio runs here
        const auto dot = dotAt (paintGraph (*page.panel));
        if (! c.dot)
        {
            EXPECT_LT (dot.x, 0.0f);
            continue;
        }
        EXPECT_NEAR (dot.x, diagram.xOf (c.drawnAt), 1.0f);
        EXPECT_NEAR (dot.y, diagram.yOf (page.panel->transfer (c.drawnAt)), 1.0f);
    }
}
