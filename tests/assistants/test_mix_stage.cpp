// The mix stage: where each instance's blob sits, which blob the mouse picks, what dragging,
// Alt-dragging, the wheel and a double-click write to the other instances (as balanced host
// gestures), proposal ghosts and the loudness glow, and instances that go away mid-drag.
//
// Reference geometry, worked out by hand for a stage of 888 x 486: W = 888 - 88 = 800,
// H = 486 - 52 - 14 = 420, centre x = 44 + 400 = 444. Level g sits at 26 + 420 (12 - g) / 42
// (+12 dB at y 26, 0 dB at 146, -30 dB at 446); pan p at 444 + 4 p.

#include "tests/support/MixViewsSupport.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"

#include <cmath>
#include <limits>

using namespace mixtest;

namespace
{
constexpr int kStageW = 888, kStageH = 486;

const juce::ModifierKeys kLeft (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

void makeMono (VelkProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
    rig::prepare (p, kRate, kBlock);
}

const MixStage::Blob& blobOf (const MixStage& stage, const VelkProcessor& p)
{
    for (auto& b : stage.blobs)
        if (b.processor == &p)
            return b;
    ADD_FAILURE() << "no blob for the instance";
    return stage.blobs.front();
}

void place (VelkProcessor& p, float pan, float gain, float width)
{
    p.setParam ("pan", pan);
    p.setParam ("out_gain", gain);
    p.setParam ("width", width);
}

/** The gestures of the three parameters the stage writes. */
struct StageCounters
{
    explicit StageCounters (VelkProcessor& p)
        : ledger (p), pan (ledger.of ("pan")), gain (ledger.of ("out_gain")), width (ledger.of ("width"))
    {
    }
    int changes() const { return pan.changes + gain.changes + width.changes; }
    int begins() const { return pan.begins + gain.begins + width.begins; }
    void expectBalanced() const
    {
        for (auto* c : { &pan, &gain, &width })
        {
            EXPECT_EQ (c->begins, c->ends);
            EXPECT_TRUE (c->balancedThroughout);
            EXPECT_EQ (c->changesOutsideGesture, 0);
        }
    }
    gesture::Ledger ledger;
    const gesture::Count &pan, &gain, &width;
};

/** A press at `from`, a drag to `to` and the release there. */
void drag (MixStage& stage, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    stage.mouseDown (mouse::event (stage, from, from, mods));
    stage.mouseDrag (mouse::event (stage, to, from, mods, 1, true));
    stage.mouseUp (mouse::event (stage, to, from, mods, 1, true));
}

juce::Image paintStage (MixStage& stage)
{
    juce::Image image (juce::Image::ARGB, stage.getWidth(), stage.getHeight(), true);
    juce::Graphics g (image);
    stage.paint (g);
    return image;
}
} // namespace

TEST_F (MixViews, StageGeometryOfTheBlobs)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f, 0xff40c060);
    Track mono ("Shaker", Sound::silence, 0.0f);
    makeMono (*mono.proc);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);

    const auto geo = stage.geometry();
    EXPECT_EQ (geo.W, 800.0f);
    EXPECT_EQ (geo.H, 420.0f);
    EXPECT_EQ (geo.cx, 444.0f);

    const struct
    {
        Track* track;
        float pan, gain, width;
        juce::Rectangle<float> bounds;
    } cases[] = {
        { &b, 50.0f, 0.0f, 100.0f, { 644.0f - 55.0f, 146.0f - 15.0f, 110.0f, 30.0f } },  // d = 2 (15 + 40)
        { &b, -100.0f, 12.0f, 200.0f, { 44.0f - 95.0f, 26.0f - 15.0f, 190.0f, 30.0f } }, // d = 2 (15 + 80)
        { &b, 0.0f, -6.0f, 0.0f, { 444.0f - 15.0f, 206.0f - 15.0f, 30.0f, 30.0f } },     // no spread: a mono-sized blob
        { &b, 25.0f, -40.0f, 100.0f, { 544.0f - 55.0f, 446.0f - 15.0f, 110.0f, 30.0f } }, // below -30: on the -30 line
        { &b, 0.0f, 24.0f, 100.0f, { 444.0f - 55.0f, 26.0f - 15.0f, 110.0f, 30.0f } },    // above +12: on the top line
        { &mono, -50.0f, -30.0f, 200.0f, { 244.0f - 15.0f, 446.0f - 15.0f, 30.0f, 30.0f } }, // mono: 30 whatever its width
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + " " + juce::String (c.gain) + " " + juce::String (c.width));
        place (*c.track->proc, c.pan, c.gain, c.width);
        stage.refresh();
        const auto& blob = blobOf (stage, *c.track->proc);
        EXPECT_EQ (geo.bounds (blob), c.bounds);
    }

    // The own blob goes last (drawn on top); the others keep their registration order.
    ASSERT_EQ (stage.blobs.size(), 3u);
    EXPECT_EQ (stage.blobs[0].processor, b.proc.get());
    EXPECT_EQ (stage.blobs[1].processor, mono.proc.get());
    EXPECT_EQ (stage.blobs[2].processor, own.proc.get());
    EXPECT_TRUE (stage.blobs[2].isOwn);
    EXPECT_FALSE (stage.blobs[1].stereo);
    EXPECT_EQ (stage.blobs[0].colour, 0xff40c060u);
    EXPECT_EQ (stage.blobs[2].colour, 0xff2aa7ffu);
    EXPECT_EQ (stage.blobs[0].name, "Kick");

    // The picture: the blob's body where its geometry says, the empty floor beside it.
    place (*b.proc, 50.0f, 0.0f, 100.0f);
    stage.refresh();
    const auto image = paintStage (stage);
    const auto body = image.getPixelAt (644, 146), floor = image.getPixelAt (644, 300);
    EXPECT_GT (body.getGreen(), body.getBlue()) << "the green blob is not at its place";
    EXPECT_LT (floor.getGreen(), floor.getBlue());
}

TEST_F (MixViews, StagePicksTheNearestBlobAndTheOwnFirst)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Snare", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f); // out of the way
    place (*b.proc, 0.0f, 0.0f, 100.0f);      // x 389 ... 499
    place (*c.proc, 10.0f, 0.0f, 100.0f);     // x 429 ... 539
    stage.refresh();
    const int iB = 0, iC = 1, iOwn = 2;

    EXPECT_EQ (stage.blobAt ({ 470.0f, 146.0f }), iC);  // 14 from C, 26 from B
    EXPECT_EQ (stage.blobAt ({ 455.0f, 146.0f }), iB);  // 11 from B, 29 from C
    EXPECT_EQ (stage.blobAt ({ 464.0f, 146.0f }), iC);  // equally near: the one drawn on top
    EXPECT_EQ (stage.blobAt ({ 444.0f, 200.0f }), -1);  // below both
    EXPECT_EQ (stage.blobAt ({ 385.0f, 146.0f }), iB);  // the grown rectangle's left edge belongs to it
    EXPECT_EQ (stage.blobAt ({ 543.0f, 146.0f }), -1);  // its right edge does not
    EXPECT_EQ (stage.blobAt ({ 542.9f, 146.0f }), iC);

    // The own blob wins wherever it is a candidate, even far from its centre.
    place (*own.proc, 30.0f, 0.0f, 100.0f); // x 509 ... 619
    stage.refresh();
    EXPECT_EQ (stage.blobAt ({ 506.0f, 146.0f }), iOwn);
    EXPECT_EQ (stage.blobAt ({ 500.0f, 146.0f }), iC);

    // Hovering names the track in the tooltip.
    stage.mouseMove (mouse::event (stage, { 455.0f, 146.0f }, { 455.0f, 146.0f }, {}));
    EXPECT_EQ (stage.hover, iB);
    EXPECT_EQ (stage.getTooltip(), juce::String::fromUTF8 ("Kick \u2013 ziehen: Panorama und Pegel"));
    stage.mouseMove (mouse::event (stage, { 444.0f, 300.0f }, { 444.0f, 300.0f }, {}));
    EXPECT_EQ (stage.hover, -1);
    EXPECT_TRUE (stage.getTooltip().isEmpty());
}

TEST_F (MixViews, StageDragSetsPanLevelAndWidthAsBalancedGestures)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track mono ("Shaker", Sound::silence, 0.0f);
    makeMono (*mono.proc);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    const juce::Point<float> centre (444.0f, 146.0f); // pan 0, 0 dB
    place (*own.proc, -100.0f, -30.0f, 0.0f);

    const struct
    {
        const char* what;
        bool isMono;
        juce::Point<float> to;
        juce::ModifierKeys mods;
        float pan, gain, width;
    } cases[] = {
        { "100 px right", false, { 544.0f, 146.0f }, kLeft, 25.0f, 0.0f, 100.0f },
        { "100 px right, fine", false, { 544.0f, 146.0f }, kShift, 6.0f, 0.0f, 100.0f }, // 6.25 sent as 6
        { "up to the +12 line", false, { 444.0f, 26.0f }, kLeft, 0.0f, 12.0f, 100.0f },
        { "down 32.6 px", false, { 444.0f, 178.6f }, kLeft, 0.0f, -3.3f, 100.0f },        // -3.26 sent as -3.3
        { "far above the stage", false, { 444.0f, -5000.0f }, kLeft, 0.0f, 24.0f, 100.0f },
        { "far below the stage", false, { 444.0f, 5000.0f }, kLeft, 0.0f, -48.0f, 100.0f },
        { "far right", false, { 5000.0f, 146.0f }, kLeft, 100.0f, 0.0f, 100.0f },
        { "far left and up, fine", false, { -5000.0f, -5000.0f }, kShift, -25.0f, 24.0f, 100.0f },
        { "Alt: width", false, { 544.0f, 146.0f }, kAlt, 0.0f, 0.0f, 160.0f },           // 100 px x 0.6
        { "Alt: width, far left", false, { -5000.0f, 146.0f }, kAlt, 0.0f, 0.0f, 0.0f },
        { "Alt on a mono track: pan and level", true, { 544.0f, 26.0f }, kAlt, 25.0f, 12.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& p = c.isMono ? *mono.proc : *b.proc;
        place (*b.proc, -60.0f, 0.0f, 100.0f);
        place (*mono.proc, 80.0f, -30.0f, 100.0f);
        place (p, 0.0f, 0.0f, 100.0f);
        stage.refresh();
        StageCounters count (p);
        drag (stage, centre, c.to, c.mods);
        EXPECT_NEAR (raw (p, "pan"), c.pan, 1.0e-4f);
        EXPECT_NEAR (raw (p, "out_gain"), c.gain, 1.0e-4f);
        EXPECT_NEAR (raw (p, "width"), c.width, 1.0e-4f);
        count.expectBalanced();
        const bool widthDrag = c.mods.isAltDown() && ! c.isMono;
        EXPECT_EQ (count.width.begins, widthDrag ? 1 : 0);
        EXPECT_EQ (count.pan.begins, widthDrag ? 0 : 1);
        EXPECT_EQ (count.gain.begins, widthDrag ? 0 : 1);
        EXPECT_EQ (stage.pressed, -1);
    }

    // A drag across several moves and a refresh in between stays one gesture per parameter.
    place (*b.proc, 0.0f, 0.0f, 100.0f);
    stage.refresh();
    StageCounters count (*b.proc);
    stage.mouseDown (mouse::event (stage, centre, centre, kLeft));
    stage.mouseDrag (mouse::event (stage, { 494.0f, 146.0f }, centre, kLeft));
    stage.refresh();
    ASSERT_EQ (stage.pressed, 0) << "the refresh lost the dragged blob";
    stage.mouseDrag (mouse::event (stage, { 544.0f, 146.0f }, centre, kLeft));
    stage.mouseUp (mouse::event (stage, { 544.0f, 146.0f }, centre, kLeft));
    EXPECT_EQ (raw (*b.proc, "pan"), 25.0f);
    EXPECT_EQ (count.pan.begins, 1);
    count.expectBalanced();
}

TEST_F (MixViews, StageWheelAndDoubleClick)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track mono ("Shaker", Sound::silence, 0.0f);
    makeMono (*mono.proc);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    place (*b.proc, 0.0f, 0.0f, 100.0f);
    place (*mono.proc, 50.0f, -12.0f, 30.0f); // x 644, y 266
    stage.refresh();

    juce::MouseWheelDetails up {}, down {};
    up.deltaY = 0.1f;
    down.deltaY = -0.1f;
    {
        StageCounters count (*b.proc);
        const auto at = mouse::event (stage, { 444.0f, 146.0f }, { 444.0f, 146.0f }, {});
        stage.mouseWheelMove (at, up);
        EXPECT_EQ (raw (*b.proc, "width"), 105.0f);
        stage.mouseWheelMove (at, down);
        stage.mouseWheelMove (at, down);
        EXPECT_EQ (raw (*b.proc, "width"), 95.0f);
        EXPECT_EQ (count.width.begins, 3);
        count.expectBalanced();
    }
    {
        StageCounters count (*mono.proc);
        stage.mouseWheelMove (mouse::event (stage, { 644.0f, 266.0f }, { 644.0f, 266.0f }, {}), up);
        EXPECT_EQ (count.changes() + count.begins(), 0) << "the wheel over a mono track";
    }

    // A double-click centres and gives full width, a mono track too.
    place (*b.proc, 40.0f, 0.0f, 150.0f);
    stage.refresh();
    for (auto [track, at] : { std::pair<Track*, juce::Point<float>> { &b, { 604.0f, 146.0f } }, { &mono, { 644.0f, 266.0f } } })
    {
        StageCounters count (*track->proc);
        const float gainBefore = raw (*track->proc, "out_gain");
        stage.mouseDoubleClick (mouse::event (stage, at, at, kLeft));
        EXPECT_EQ (raw (*track->proc, "pan"), 0.0f);
        EXPECT_EQ (raw (*track->proc, "width"), 100.0f);
        EXPECT_EQ (raw (*track->proc, "out_gain"), gainBefore);
        EXPECT_EQ (count.pan.begins, 1);
        EXPECT_EQ (count.width.begins, 1);
        count.expectBalanced();
    }
    EXPECT_EQ (blobOf (stage, *mono.proc).pan, 0.0f) << "refreshed after the double-click";
}

TEST_F (MixViews, StageWithoutAreaMovesNothing)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    place (*b.proc, 10.0f, -3.0f, 100.0f);

    // Collapsed before the press: whatever the size, nothing is picked and nothing is written.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (88, 52), juce::Point<int> (888, 66), juce::Point<int> (60, 486) })
    {
        SCOPED_TRACE (size.toString());
        stage.setSize (size.x, size.y);
        stage.refresh();
        StageCounters count (*b.proc);
        for (auto at : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (44.0f, 26.0f), juce::Point<float> (30.0f, 15.0f) })
        {
            drag (stage, at, at + juce::Point<float> (100.0f, -50.0f), kLeft);
            drag (stage, at, at + juce::Point<float> (100.0f, -50.0f), kAlt);
            stage.mouseDoubleClick (mouse::event (stage, at, at, kLeft));
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = 1.0f;
            stage.mouseWheelMove (mouse::event (stage, at, at, {}), wheel);
        }
        EXPECT_EQ (count.changes(), 0);
        paintStage (stage); // and it still paints
    }

    // Collapsed in the middle of a drag: the blob stays where the last real move left it, and
    // the gestures close with finite values.
    stage.setSize (kStageW, kStageH);
    stage.refresh();
    StageCounters count (*b.proc);
    const juce::Point<float> from (484.0f, 176.0f); // pan 10, -3 dB
    stage.mouseDown (mouse::event (stage, from, from, kLeft));
    stage.mouseDrag (mouse::event (stage, { 524.0f, 176.0f }, from, kLeft));
    stage.setSize (0, 0);
    stage.mouseDrag (mouse::event (stage, { 700.0f, 20.0f }, from, kLeft));
    stage.mouseUp (mouse::event (stage, { 700.0f, 20.0f }, from, kLeft));
    EXPECT_EQ (raw (*b.proc, "pan"), 20.0f);
    EXPECT_NEAR (raw (*b.proc, "out_gain"), -3.0f, 1.0e-4f);
    for (auto* id : { "pan", "out_gain", "width" })
        EXPECT_TRUE (std::isfinite (raw (*b.proc, id))) << id;
    EXPECT_EQ (count.pan.begins, 1);
    count.expectBalanced();
}

TEST_F (MixViews, StageGhostsOnlyForAPendingProposal)
{
    auto& reg = mix::Registry::get();
    reg.sumMode.store (0);
    Track own ("Lead Vox", Sound::tone, 0.1f); // the anchor, unchanged
    Track kick ("Kick", Sound::tone, 0.05f);   // proposed +5 dB
    const std::vector<Track*> all { &own, &kick };
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -80.0f, 0.0f, 0.0f);
    reg.startListening();
    play (all, 2.0, 0);
    reg.stopListening();
    stage.refresh();

    const auto& k = blobOf (stage, *kick.proc);
    ASSERT_TRUE (k.hasProposal);
    EXPECT_NEAR (k.proposedGain, 5.0f, 0.15f);
    EXPECT_FALSE (blobOf (stage, *own.proc).hasProposal) << "an unchanged track has no ghost";

    // The ghost circle around the proposed height, above the blob at 0 dB.
    const int ghostY = juce::roundToInt (26.0f + 420.0f * (12.0f - k.proposedGain) / 42.0f);
    const juce::Rectangle<int> ghost (444 - 13, ghostY - 13, 27, 27);
    const auto amberIn = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = ghost.getY(); y < ghost.getBottom(); ++y)
            for (int x = ghost.getX(); x < ghost.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getRed() > 120 && c.getGreen() > 90 && c.getBlue() < 80 ? 1 : 0;
            }
        return n;
    };
    const auto pending = paintStage (stage);
    EXPECT_GT (amberIn (pending), 20);

    // Applied: no ghost. Emptied by a new listening period: none either.
    reg.applyLevels();
    stage.refresh();
    EXPECT_FALSE (blobOf (stage, *kick.proc).hasProposal);
    reg.undoLast();
    stage.refresh();
    EXPECT_TRUE (blobOf (stage, *kick.proc).hasProposal) << "undone: pending again";
    reg.startListening();
    stage.refresh();
    EXPECT_FALSE (blobOf (stage, *kick.proc).hasProposal);
    const auto emptied = paintStage (stage);
    EXPECT_EQ (amberIn (emptied), 0);
    reg.stopListening();

    // The figures themselves are drawn at full strength whether ghosts were drawn before them
    // or not: the kick's body (beside its ghost's line) and the own figure's.
    for (auto probe : { juce::Point<int> (470, 150), juce::Point<int> (130, 150) })
        EXPECT_EQ (pending.getPixelAt (probe.x, probe.y), emptied.getPixelAt (probe.x, probe.y)) << probe.toString();
}

TEST_F (MixViews, StageGlowFollowsShortTermLoudness)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f, 0xff40c060);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    const juce::Point<int> probe (644 + 22, 146); // beside the body (radius 15), inside the glow

    const auto glowAt = [&] (float amplitude)
    {
        b.source.sound = amplitude > 0.0f ? Sound::tone : Sound::silence;
        b.source.amplitude = amplitude;
        play ({ &b }, 3.5, 0);
        place (*b.proc, 50.0f, 0.0f, 0.0f);
        stage.refresh();
        return paintStage (stage).getPixelAt (probe.x, probe.y);
    };
    place (*b.proc, -50.0f, 0.0f, 0.0f);
    stage.refresh();
    const auto empty = paintStage (stage).getPixelAt (probe.x, probe.y); // the blob elsewhere

    EXPECT_EQ (glowAt (0.0f), empty) << "silence glows";
    const auto half = glowAt (0.0316f);  // -30 LUFS: half strength
    const auto full = glowAt (0.5f);     // -6 LUFS
    const auto louder = glowAt (0.7f);   // -3 LUFS
    EXPECT_NE (half, empty);
    EXPECT_NE (full, half);
    EXPECT_GT (full.getGreen(), half.getGreen());
    EXPECT_EQ (louder, full) << "above -10 LUFS the glow is at full strength";
}

TEST_F (MixViews, StageDragOfAnInstanceThatGoesAway)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    auto b = std::make_unique<Track> ("Kick", Sound::silence, 0.0f);
    Track c ("Bass", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    place (*c.proc, 100.0f, -30.0f, 0.0f);
    place (*b->proc, 0.0f, 0.0f, 100.0f);
    stage.refresh();

    // Destroyed while dragged: the rest of the drag goes nowhere.
    {
        StageCounters countOwn (*own.proc), countC (*c.proc);
        const juce::Point<float> from (444.0f, 146.0f);
        stage.mouseDown (mouse::event (stage, from, from, kLeft));
        ASSERT_GE (stage.pressed, 0);
        b.reset();
        stage.mouseDrag (mouse::event (stage, { 544.0f, 100.0f }, from, kLeft));
        stage.mouseUp (mouse::event (stage, { 544.0f, 100.0f }, from, kLeft));
        stage.mouseDoubleClick (mouse::event (stage, from, from, kLeft));
        EXPECT_EQ (countOwn.changes() + countC.changes(), 0);
        stage.refresh();
        EXPECT_EQ (stage.blobs.size(), 2u);
    }

    // Replaced by a new instance at the same address while dragged, with and without a refresh
    // in between: the new instance gets no value and no gesture.
    SameAddress storage;
    auto* old = &storage.build ("Snare");
    place (*old, 0.0f, 0.0f, 100.0f);
    for (bool refreshBetween : { false, true })
    {
        SCOPED_TRACE (refreshBetween ? "refreshed" : "not refreshed");
        place (*storage.get(), 0.0f, 0.0f, 100.0f);
        stage.refresh();
        const juce::Point<float> from (444.0f, 146.0f);
        stage.mouseDown (mouse::event (stage, from, from, kLeft));
        ASSERT_EQ (stage.blobs[(size_t) stage.pressed].processor, old);
        auto& fresh = storage.build ("Toms");
        ASSERT_EQ (&fresh, old);
        place (fresh, 0.0f, 0.0f, 100.0f);
        StageCounters count (fresh);
        if (refreshBetween)
        {
            stage.refresh();
            EXPECT_EQ (stage.pressed, -1) << "the new instance took over the drag";
        }
        stage.mouseDrag (mouse::event (stage, { 544.0f, 100.0f }, from, kLeft));
        stage.mouseUp (mouse::event (stage, { 544.0f, 100.0f }, from, kLeft));
        EXPECT_EQ (count.changes() + count.begins(), 0);
        EXPECT_EQ (count.pan.ends + count.gain.ends, 0);
        EXPECT_EQ (raw (fresh, "pan"), 0.0f);
    }

    // Once refreshed, the new instance is dragged like any other.
    stage.refresh();
    StageCounters count (*storage.get());
    drag (stage, { 444.0f, 146.0f }, { 544.0f, 146.0f }, kLeft);
    EXPECT_EQ (raw (*storage.get(), "pan"), 25.0f);
    count.expectBalanced();
}

TEST_F (MixViews, StageReadoutOfTheHoveredBlobIsNotCoveredByTheFiguresAfterIt)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Snare", Sound::silence, 0.0f, 0xff3060c0);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    place (*b.proc, 0.0f, 0.0f, 0.0f);    // centre 444, 146; its readout in rows 177 to 192
    place (*c.proc, 0.0f, -4.0f, 100.0f); // drawn after B, its wide body over B's readout
    stage.refresh();
    const juce::Rectangle<int> readoutArea (324, 177, 240, 15);
    const juce::Colour amber (0xffffcf3f);

    EXPECT_EQ (pixels::countNear (paintStage (stage), readoutArea, amber, 40), 0) << "no readout without hover";
    stage.mouseMove (mouse::event (stage, { 444.0f, 140.0f }, { 444.0f, 140.0f }, {}));
    ASSERT_EQ (stage.hover, 0);
    const int shown = pixels::countNear (paintStage (stage), readoutArea, amber, 40);
    EXPECT_GT (shown, 150) << shown << " amber pixels: the readout lies under the Snare";
}

namespace
{
/** The stage as the editor lays it out at its design size (the mix page's stage view). */
constexpr int kEditorStageW = 844, kEditorStageH = 410;

/** The near-white pixels of `area`, row by row: a name's ink. */
std::vector<bool> whiteInk (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<bool> mask;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            mask.push_back (pixels::near (image.getPixelAt (x, y), juce::Colours::white, 40));
    return mask;
}

int countOf (const std::vector<bool>& mask) { return (int) std::count (mask.begin(), mask.end(), true); }

/** The smallest rectangle around the pixels of `area` near `colour`; empty when there are none. */
juce::Rectangle<int> extentOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    juce::Rectangle<int> extent;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixels::near (image.getPixelAt (x, y), colour, tolerance))
                extent = extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({ x, y, 1, 1 });
    return extent;
}

void hoverAt (MixStage& stage, juce::Point<float> at) { stage.mouseMove (mouse::event (stage, at, at, {})); }
} // namespace

TEST_F (MixViews, StageReadoutStaysLegibleOverOtherNamesAndFigures)
{
    // The page's scene with three tracks (the render tool's mix_stage_three_tracks): the lead
    // sings at -2 dB in the centre, the kick is hovered at L 20, and its readout lies where the
    // lead's name is.
    Track own ("Lead Vox", Sound::silence, 0.0f, 0xffe0503c);
    Track kick ("Kick", Sound::silence, 0.0f, 0xff3cb4e0);
    Track bass ("Bass", Sound::silence, 0.0f, 0xff8c5ae6);
    place (*own.proc, 0.0f, -2.0f, 60.0f);
    place (*kick.proc, -20.0f, 0.0f, 20.0f);
    place (*bass.proc, 35.0f, 0.0f, 120.0f);
    MixStage stage (*own.proc);
    stage.setSize (kEditorStageW, kEditorStageH);
    stage.refresh();
    const auto geo = stage.geometry();
    const auto kickAt = geo.centre (blobOf (stage, *kick.proc));
    hoverAt (stage, kickAt);
    ASSERT_EQ (stage.blobs[(size_t) stage.hover].processor, kick.proc.get());

    // Where the readout's text lies, from a picture with nothing else near the kick.
    const juce::Colour amber (0xffffcf3f);
    const auto readoutRows = juce::Rectangle<float> (kickAt.x - 120.0f, kickAt.y + 31.0f, 240.0f, 15.0f).getSmallestIntegerContainer();
    place (*own.proc, 100.0f, -30.0f, 60.0f);
    place (*bass.proc, 100.0f, 12.0f, 120.0f);
    stage.refresh();
    const auto alone = paintStage (stage);
    const auto text = extentOf (alone, readoutRows, amber, 40);
    ASSERT_GT (text.getWidth(), 100) << "no readout under the kick";

    // In the scene, the lead's name and figure lie under it: the readout must look just as it
    // does on its own, every pixel of its text's extent.
    place (*own.proc, 0.0f, -2.0f, 60.0f);
    place (*bass.proc, 35.0f, 0.0f, 120.0f);
    stage.refresh();
    ASSERT_EQ (stage.blobs[(size_t) stage.hover].processor, kick.proc.get());
    const auto scene = paintStage (stage);
    int differing = 0;
    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
            differing += scene.getPixelAt (x, y) != alone.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "the readout is mixed with what lies under it";
    EXPECT_EQ (countOf (whiteInk (scene, text)), 0) << "a white name shows inside the readout";
}

TEST_F (MixViews, StageNamesOfFiguresAtOnePlaceStayReadable)
{
    // Every new instance sits at the centre at 0 dB. Each name must show as it does when its
    // figure stands alone: the same white ink, found once, at a row of its own.
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Snare", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    Track* tracks[] = { &own, &b, &c };

    const struct
    {
        const char* what;
        float pan[3], gain[3];
    } cases[] = {
        { "a fresh project", { 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
        { "side by side", { -3.0f, 0.0f, 3.0f }, { 0.0f, 0.5f, 0.0f } },
        { "on the floor's bottom line", { 0.0f, 0.0f, 0.0f }, { -30.0f, -40.0f, -30.0f } },
        { "near the top", { 0.0f, 0.0f, 0.0f }, { 12.0f, 12.0f, 12.0f } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);

        // Each name alone: the others far away in the corners.
        std::vector<juce::Rectangle<int>> inkAreas;
        std::vector<std::vector<bool>> inks;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                place (*tracks[j]->proc, j == i ? k.pan[i] : (j < i ? -100.0f : 100.0f), j == i ? k.gain[i] : 12.0f, 100.0f);
            stage.refresh();
            const auto at = stage.geometry().centre (blobOf (stage, *tracks[i]->proc));
            const auto box = juce::Rectangle<float> (at.x - 80.0f, at.y + 17.0f, 160.0f, 15.0f).getSmallestIntegerContainer();
            const auto image = paintStage (stage);
            const auto area = extentOf (image, box, juce::Colours::white, 40);
            ASSERT_GT (area.getWidth(), 15) << "no name under the lone figure " << i;
            inkAreas.push_back (area);
            inks.push_back (whiteInk (image, area));
        }

        // Together: every name found once, none where another is.
        for (int j = 0; j < 3; ++j)
            place (*tracks[j]->proc, k.pan[j], k.gain[j], 100.0f);
        stage.refresh();
        const auto image = paintStage (stage);
        std::vector<juce::Rectangle<int>> found;
        for (int i = 0; i < 3; ++i)
        {
            std::vector<int> rows;
            for (int y = 0; y + inkAreas[(size_t) i].getHeight() <= kStageH; ++y)
                if (whiteInk (image, inkAreas[(size_t) i].withY (y)) == inks[(size_t) i])
                    rows.push_back (y);
            ASSERT_EQ (rows.size(), 1u) << "name " << i << " found " << rows.size() << " times";
            found.push_back (inkAreas[(size_t) i].withY (rows.front()));
        }
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE (found[(size_t) i].intersects (found[(size_t) j])) << i << " and " << j;
    }

    // A figure drawn just below another (later in the list) does not cover the other's name.
    place (*own.proc, -60.0f, 0.0f, 100.0f);
    place (*b.proc, 0.0f, 0.0f, 100.0f);
    place (*c.proc, 100.0f, 12.0f, 100.0f);
    stage.refresh();
    const auto nameOfB = extentOf (paintStage (stage), { 364, 163, 160, 15 }, juce::Colours::white, 40);
    const int alone = countOf (whiteInk (paintStage (stage), nameOfB));
    ASSERT_GT (alone, 30);
    place (*c.proc, 0.0f, -2.0f, 100.0f); // its body from 15 px above to 15 px below the kick's name
    stage.refresh();
    EXPECT_GE (countOf (whiteInk (paintStage (stage), nameOfB)), alone * 9 / 10) << "the snare's body covers the kick's name";

    // The names do not change what a press picks: the own figure wherever it is a candidate,
    // nothing below the figures where the names are.
    for (auto* t : tracks)
        place (*t->proc, 0.0f, 0.0f, 100.0f);
    stage.refresh();
    EXPECT_EQ (stage.blobAt ({ 444.0f, 146.0f }), 2);
    EXPECT_EQ (stage.blobAt ({ 444.0f, 185.0f }), -1);
}

TEST_F (MixViews, StageClosesTheGesturesOfADragThatIsCutShort)
{
    // A drag holds its track's parameters in a host gesture from the press to the release. When
    // the release never comes (the stage closes, or a lost mouse-up is followed by a new press),
    // every gesture that was opened must still be closed, once.
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Snare", Sound::silence, 0.0f);
    const juce::Point<float> atB (444.0f, 146.0f), atC (644.0f, 266.0f); // pan 0, 0 dB and pan 50, -12 dB

    enum class Cut
    {
        stageDestroyed,
        pressOnAnother,
        pressOnTheSame,
        pressOnTheFloor,
    };
    const struct
    {
        const char* what;
        Cut cut;
        juce::ModifierKeys mods;
    } cases[] = {
        { "stage destroyed mid-drag", Cut::stageDestroyed, kLeft },
        { "stage destroyed mid Alt-drag", Cut::stageDestroyed, kAlt },
        { "a press on another figure mid-drag", Cut::pressOnAnother, kLeft },
        { "a press on another figure mid Alt-drag", Cut::pressOnAnother, kAlt },
        { "a press on the same figure mid-drag", Cut::pressOnTheSame, kLeft },
        { "a press on the empty floor mid-drag", Cut::pressOnTheFloor, kLeft },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        place (*own.proc, -100.0f, -30.0f, 0.0f);
        place (*b.proc, 0.0f, 0.0f, 100.0f);
        place (*c.proc, 50.0f, -12.0f, 100.0f);
        StageCounters countB (*b.proc), countC (*c.proc), countOwn (*own.proc);
        {
            auto stage = std::make_unique<MixStage> (*own.proc);
            stage->setSize (kStageW, kStageH);
            stage->refresh();
            stage->mouseDown (mouse::event (*stage, atB, atB, k.mods));
            stage->mouseDrag (mouse::event (*stage, atB + juce::Point<float> (40.0f, -20.0f), atB, k.mods));
            ASSERT_EQ (countB.begins(), k.mods.isAltDown() ? 1 : 2);

            if (k.cut != Cut::stageDestroyed)
            {
                // The release of the first drag is lost; the next press comes.
                const auto at = k.cut == Cut::pressOnAnother ? atC : (k.cut == Cut::pressOnTheSame ? atB + juce::Point<float> (40.0f, -20.0f)
                                                                                                     : juce::Point<float> (200.0f, 400.0f));
                stage->mouseDown (mouse::event (*stage, at, at, kLeft));
                EXPECT_EQ (countB.pan.open + countB.gain.open + countB.width.open, k.cut == Cut::pressOnTheSame ? 2 : 0)
                    << "the first drag's gestures are still open";
                stage->mouseDrag (mouse::event (*stage, at + juce::Point<float> (-20.0f, 10.0f), at, kLeft));
                stage->mouseUp (mouse::event (*stage, at + juce::Point<float> (-20.0f, 10.0f), at, kLeft));
            }
        }
        for (auto* count : { &countB, &countC, &countOwn })
        {
            count->expectBalanced();
            EXPECT_EQ (count->pan.open + count->gain.open + count->width.open, 0);
        }
        EXPECT_EQ (countOwn.begins(), 0);
        EXPECT_EQ (countC.begins(), k.cut == Cut::pressOnAnother ? 2 : 0);
    }
}

TEST_F (MixViews, StageWheelStepsOnlyForVerticalMovementAndSumsSmoothScrolls)
{
    // A notch as the toolkit reports one on Linux is 50/256 of a unit. A trackpad sends many
    // small smooth deltas instead, and often a sideways part with no vertical movement at all.
    constexpr float notch = 50.0f / 256.0f;
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Snare", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    const juce::Point<float> atB (444.0f, 146.0f), atC (644.0f, 266.0f);

    struct Wheel
    {
        float dx, dy;
        bool smooth;
        int times;
        bool onC = false;
    };
    const struct
    {
        const char* what;
        std::vector<Wheel> events;
        float widthB, widthC;
        int gesturesB;
    } cases[] = {
        { "a notch up", { { 0.0f, notch, false, 1 } }, 105.0f, 100.0f, 1 },
        { "a notch down", { { 0.0f, -notch, false, 1 } }, 95.0f, 100.0f, 1 },
        { "three notches up", { { 0.0f, notch, false, 3 } }, 115.0f, 100.0f, 3 },
        { "a sideways scroll", { { notch, 0.0f, false, 1 }, { -notch, 0.0f, false, 1 } }, 100.0f, 100.0f, 0 },
        { "a trackpad's sideways swipe", { { 0.02f, 0.0f, true, 20 } }, 100.0f, 100.0f, 0 },
        { "twenty small smooth deltas up", { { 0.003f, 0.01f, true, 20 } }, 105.0f, 100.0f, 1 },
        { "twenty small smooth deltas down", { { 0.0f, -0.01f, true, 20 } }, 95.0f, 100.0f, 1 },
        { "ten small smooth deltas: not yet a step", { { 0.0f, 0.01f, true, 10 } }, 100.0f, 100.0f, 0 },
        { "sixty small smooth deltas: three steps", { { 0.0f, 0.01f, true, 60 } }, 115.0f, 100.0f, 3 },
        { "smooth up, then back down", { { 0.0f, 0.01f, true, 15 }, { 0.0f, -0.01f, true, 15 } }, 100.0f, 100.0f, 0 },
        { "a smooth scroll moved to another figure starts anew",
          { { 0.0f, 0.01f, true, 15 }, { 0.0f, 0.01f, true, 15, true } }, 100.0f, 100.0f, 0 },
        { "one large smooth delta", { { 0.0f, 0.45f, true, 1 } }, 110.0f, 100.0f, 1 },
        { "a wheel event of no number", { { 0.0f, std::numeric_limits<float>::quiet_NaN(), false, 1 } }, 100.0f, 100.0f, 0 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        place (*own.proc, -100.0f, -30.0f, 0.0f);
        place (*b.proc, 0.0f, 0.0f, 100.0f);
        place (*c.proc, 50.0f, -12.0f, 100.0f);
        stage.refresh();
        StageCounters countB (*b.proc), countC (*c.proc);
        {
            MixStage fresh (*own.proc); // no sum left over from the case before
            fresh.setSize (kStageW, kStageH);
            fresh.refresh();
            for (const auto& w : k.events)
                for (int i = 0; i < w.times; ++i)
                {
                    juce::MouseWheelDetails wheel {};
                    wheel.deltaX = w.dx;
                    wheel.deltaY = w.dy;
                    wheel.isSmooth = w.smooth;
                    const auto at = w.onC ? atC : atB;
                    fresh.mouseWheelMove (mouse::event (fresh, at, at, {}), wheel);
                }
        }
        EXPECT_EQ (raw (*b.proc, "width"), k.widthB);
        EXPECT_EQ (raw (*c.proc, "width"), k.widthC);
        EXPECT_EQ (countB.width.begins, k.gesturesB);
        EXPECT_EQ (countB.pan.changes + countB.gain.changes + countC.pan.changes + countC.gain.changes, 0);
        countB.expectBalanced();
        countC.expectBalanced();
    }

    // The wheel over a figure whose width is being Alt-dragged would open a gesture inside the
    // drag's: it is ignored until the release.
    place (*b.proc, 0.0f, 0.0f, 100.0f);
    stage.refresh();
    StageCounters count (*b.proc);
    stage.mouseDown (mouse::event (stage, atB, atB, kAlt));
    stage.mouseDrag (mouse::event (stage, atB + juce::Point<float> (10.0f, 0.0f), atB, kAlt));
    juce::MouseWheelDetails up {};
    up.deltaY = notch;
    stage.mouseWheelMove (mouse::event (stage, atB + juce::Point<float> (10.0f, 0.0f), atB + juce::Point<float> (10.0f, 0.0f), kAlt), up);
    stage.mouseUp (mouse::event (stage, atB + juce::Point<float> (10.0f, 0.0f), atB, kAlt));
    EXPECT_EQ (raw (*b.proc, "width"), 106.0f);
    EXPECT_EQ (count.width.begins, 1);
    count.expectBalanced();
}

TEST_F (MixViews, StageHoverFollowsTheInstanceWhenOthersComeOrGo)
{
    // The mouse rests over one figure while instances are added or removed elsewhere: the ring
    // and the readout stay on that figure's track, and go when it goes.
    Track own ("Lead Vox", Sound::silence, 0.0f);
    auto a = std::make_unique<Track> ("Pad", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    auto c = std::make_unique<Track> ("Snare", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -50.0f, -12.0f, 100.0f); // x 244, y 266
    place (*a->proc, 50.0f, -12.0f, 100.0f);   // x 644, y 266
    place (*b.proc, 0.0f, 0.0f, 100.0f);       // x 444, y 146
    place (*c->proc, 0.0f, -24.0f, 100.0f);    // x 444, y 386
    stage.refresh();
    const juce::Colour amber (0xffffcf3f);
    const auto readoutUnder = [&] (juce::Point<float> centre, const juce::Image& image)
    { return pixels::countNear (image, juce::Rectangle<float> (centre.x - 120.0f, centre.y + 31.0f, 240.0f, 15.0f).toNearestInt(), amber, 40); };
    const auto hovered = [&] { return stage.hover >= 0 && stage.hover < (int) stage.blobs.size() ? stage.blobs[(size_t) stage.hover].processor : nullptr; };

    // Over the kick: a figure in the middle of the list.
    hoverAt (stage, { 444.0f, 146.0f });
    ASSERT_EQ (hovered(), b.proc.get());

    // An instance before it in the list goes.
    a.reset();
    stage.refresh();
    EXPECT_EQ (hovered(), b.proc.get());
    auto image = paintStage (stage);
    EXPECT_GT (readoutUnder ({ 444.0f, 146.0f }, image), 100);
    EXPECT_EQ (readoutUnder ({ 444.0f, 386.0f }, image), 0) << "the readout went to the snare";

    // One comes, after it in the list (and before the own figure).
    Track d ("Bass", Sound::silence, 0.0f);
    place (*d.proc, 80.0f, 6.0f, 100.0f);
    stage.refresh();
    EXPECT_EQ (hovered(), b.proc.get());

    // Over the own figure, the last in the list: another instance comes and the own one moves
    // back one place in the list.
    hoverAt (stage, { 244.0f, 266.0f });
    ASSERT_EQ (hovered(), own.proc.get());
    Track e ("Keys", Sound::silence, 0.0f);
    place (*e.proc, 100.0f, 12.0f, 100.0f);
    stage.refresh();
    EXPECT_EQ (hovered(), own.proc.get());
    EXPECT_TRUE (stage.blobs[(size_t) stage.hover].isOwn);

    // The hovered instance itself goes: nothing is hovered, and no readout shows anywhere.
    hoverAt (stage, { 444.0f, 386.0f });
    ASSERT_EQ (hovered(), c->proc.get());
    c.reset();
    stage.refresh();
    EXPECT_EQ (stage.hover, -1);
    image = paintStage (stage);
    for (const auto& blob : stage.blobs)
        EXPECT_EQ (readoutUnder (stage.geometry().centre (blob), image), 0) << blob.name;
}

TEST_F (MixViews, StageReadoutText)
{
    // Level with one decimal, the panorama as a fader shows it (halves away from zero), and for
    // a stereo track its width.
    const auto u8 = [] (const char* s) { return juce::String::fromUTF8 (s); };
    const struct
    {
        float gain, pan, width;
        bool stereo;
        const char* text;
    } cases[] = {
        { 0.0f, -20.0f, 20.0f, true, "0.0 dB \u00b7 L 20 \u00b7 Breite 20 %" },
        { -2.0f, 0.0f, 60.0f, true, "-2.0 dB \u00b7 Mitte \u00b7 Breite 60 %" },
        { 3.5f, 35.0f, 120.0f, true, "+3.5 dB \u00b7 R 35 \u00b7 Breite 120 %" },
        { -48.0f, -100.0f, 0.0f, true, "-48.0 dB \u00b7 L 100 \u00b7 Breite 0 %" },
        { 24.0f, 100.0f, 200.0f, true, "+24.0 dB \u00b7 R 100 \u00b7 Breite 200 %" },
        { 0.0f, -0.4f, 100.0f, true, "0.0 dB \u00b7 Mitte \u00b7 Breite 100 %" },
        { 0.0f, 0.5f, 99.5f, true, "0.0 dB \u00b7 R 1 \u00b7 Breite 100 %" },
        { 0.0f, -0.5f, 100.4f, true, "0.0 dB \u00b7 L 1 \u00b7 Breite 100 %" },
        { -6.0f, -20.0f, 150.0f, false, "-6.0 dB \u00b7 L 20" },
        { 0.0f, 0.0f, 100.0f, false, "0.0 dB \u00b7 Mitte" },
    };
    for (const auto& c : cases)
    {
        MixStage::Blob blob;
        blob.outGain = c.gain;
        blob.pan = c.pan;
        blob.width = c.width;
        blob.stereo = c.stereo;
        EXPECT_EQ (MixStage::readoutText (blob), u8 (c.text));
    }
}

TEST_F (MixViews, StageHintWithOneFigure)
{
    // The hint about placing the plugin on several tracks lies in the lower part of the floor
    // (its lowest 30 %) while the stage shows one figure only.
    Track own ("Lead Vox", Sound::silence, 0.0f);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, 0.0f, 6.0f, 100.0f); // well above the hint
    const juce::Rectangle<int> hintArea (44, 26 + 294, 800, 126);
    const juce::Colour hintInk (0xffa9bbd6);

    stage.refresh();
    ASSERT_EQ (stage.blobs.size(), 1u);
    const auto alone = paintStage (stage);
    const auto text = extentOf (alone, hintArea, hintInk, 30);
    EXPECT_GT (pixels::countNear (alone, hintArea, hintInk, 30), 300);
    EXPECT_NEAR (text.getCentreX(), 444, 4) << "centred on the floor";
    EXPECT_NEAR (text.getCentreY(), 26 + 294 + 63, 4);
    EXPECT_GT (text.getWidth(), 400);

    Track other ("Kick", Sound::silence, 0.0f);
    place (*other.proc, 0.0f, 6.0f, 100.0f);
    stage.refresh();
    EXPECT_EQ (pixels::countNear (paintStage (stage), hintArea, hintInk, 30), 0) << "a hint with two figures";
}
