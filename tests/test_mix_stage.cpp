// The mix stage: where each instance's blob sits, which blob the mouse picks, what dragging,
// Alt-dragging, the wheel and a double-click write to the other instances (as balanced host
// gestures), proposal ghosts and the loudness glow, and instances that go away mid-drag.
//
// Reference geometry, worked out by hand for a stage of 888 x 486: W = 888 - 88 = 800,
// H = 486 - 52 - 14 = 420, centre x = 44 + 400 = 444. Level g sits at 26 + 420 (12 - g) / 42
// (+12 dB at y 26, 0 dB at 146, -30 dB at 446); pan p at 444 + 4 p.

#include "tests/MixViewsSupport.h"

#include <cmath>

using namespace mixtest;

namespace
{
// Each case builds a few processors, sets their parameters with place(), calls refresh() so that
// the stage takes them into its list of blobs, and then hands synthetic mouse events straight to
// the stage's handlers. Results are read back from the processors' parameters, from the stage's
// public state (blobs, hover, pressed) and from single pixels of a painted image. Counters are
// attached only after place(), so the set-up itself is never counted. Positions in the cases
// follow from the reference geometry: 4 px per step of pan and 10 px per dB.
constexpr int kStageW = 888, kStageH = 486;

const juce::ModifierKeys kLeft (juce::ModifierKeys::leftButtonModifier);
// A mouse event carries the held button among its modifiers, so the Shift and Alt sets include the
// left button too.
const juce::ModifierKeys kShift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kAlt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
// calling test runs on with the failure recorded.
void makeMono (VelkProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
    // Prepared after the layout change, so that the processor is set up for the mono buses.
    p.prepareToPlay (kRate, kBlock);
}

// Finds the blob by the instance's address. The result refers into stage.blobs, so take it anew
// after a refresh instead of keeping it.
const MixStage::Blob& blobOf (const MixStage& stage, const VelkProcessor& p)
{
    for (auto& b : stage.blobs)
        if (b.processor == &p)
            return b;
    // ADD_FAILURE records the failure without returning, which is what a function with a return
    // value needs. The front blob then only gives the reference something to bind to, so the list
    // must not be empty.
    ADD_FAILURE() << "no blob for the instance";
    return stage.blobs.front();
}

void place (VelkProcessor& p, float pan, float gain, float width)
{
    p.setParam ("pan", pan);
    p.setParam ("out_gain", gain);
    p.setParam ("width", width);
}

// Reads the value in the parameter's own units (25 for a pan of 25, not a 0 to 1 position). The id
// must exist, since the pointer is dereferenced unchecked.
float raw (const VelkProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

/** Gesture counters on the three parameters the stage writes. */
struct StageCounters
{
    // Counting starts here and ends with this object, whose counters then unregister from the
    // parameters. The processor must therefore outlive it.
    explicit StageCounters (VelkProcessor& p)
        : pan (*p.parameters.getParameter ("pan")), gain (*p.parameters.getParameter ("out_gain")),
          width (*p.parameters.getParameter ("width"))
    {
    }
    int changes() const { return pan.changes + gain.changes + width.changes; }
    int begins() const { return pan.begins + gain.begins + width.begins; }
    // Equal totals alone are not enough: an end followed by a begin gives 1 and 1, but takes the
    // open count to -1, which balancedThroughout remembers. With no gesture at all this passes, so
    // the tests check the expected number of begins separately.
    void expectBalanced() const
    {
        for (auto* c : { &pan, &gain, &width })
        {
            EXPECT_EQ (c->begins, c->ends);
            EXPECT_TRUE (c->balancedThroughout);
            EXPECT_EQ (c->changesOutsideGesture, 0);
        }
    }
    uitest::GestureCounter pan, gain, width;
};

/** A press at `from`, a drag to `to` and the release there. */
void drag (MixStage& stage, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    stage.mouseDown (uitest::mouseAt (stage, from, from, false, mods));
    // The later events keep `from` as their press position, as in a real drag. The whole way is
    // covered by a single move.
    stage.mouseDrag (uitest::mouseAt (stage, to, from, true, mods));
    stage.mouseUp (uitest::mouseAt (stage, to, from, true, mods));
}

// Calls paint() directly, so no window is needed. The image is unscaled and a pixel has the same
// coordinates as a point on the stage.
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
    // Declared after the tracks and so destroyed before them, while the processors it refers to
    // still exist.
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);

    const auto geo = stage.geometry();
    EXPECT_EQ (geo.W, 800.0f);
    EXPECT_EQ (geo.H, 420.0f);
    EXPECT_EQ (geo.cx, 444.0f);

    // Expected rectangles: a stereo blob's half width is 15 + 0.4 x width, a mono one's is 15, and
    // the height is 30 for both. Third row: -6 dB gives y = 26 + 10 x 18 = 206, and width 0 leaves
    // 15 px on each side.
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
    // The own track was created first, so its place at index 2 comes from the stage's ordering and
    // not from the order of creation.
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
    // Both probes share x 644. The first is the blob's centre, the second lies well below its
    // lower edge at 161. Comparing green with blue, not exact colours, leaves room for shading.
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
    // Others in order of creation, the own one last.
    const int iB = 0, iC = 1, iOwn = 2;

    // Candidates are the blobs whose rectangle, grown by 4 px, contains the point: B covers x 385
    // to 543 minus C's offset, that is 385 to 503, and C covers 425 to 543. Among them the nearest
    // centre wins, B's at 444 or C's at 484.
    EXPECT_EQ (stage.blobAt ({ 470.0f, 146.0f }), iC);  // 14 from C, 26 from B
    EXPECT_EQ (stage.blobAt ({ 455.0f, 146.0f }), iB);  // 11 from B, 29 from C
    // 20 px from either centre.
    EXPECT_EQ (stage.blobAt ({ 464.0f, 146.0f }), iC);  // equally near: the one drawn on top
    EXPECT_EQ (stage.blobAt ({ 444.0f, 200.0f }), -1);  // below both
    EXPECT_EQ (stage.blobAt ({ 385.0f, 146.0f }), iB);  // the grown rectangle's left edge belongs to it
    EXPECT_EQ (stage.blobAt ({ 543.0f, 146.0f }), -1);  // its right edge does not
    EXPECT_EQ (stage.blobAt ({ 542.9f, 146.0f }), iC);

    // The own blob wins wherever it is a candidate, even far from its centre.
    place (*own.proc, 30.0f, 0.0f, 100.0f); // x 509 ... 619
    stage.refresh();
    // The own centre at 564 is 58 px away and C's only 22, yet the own blob is picked, because its
    // grown rectangle starts at 505.
    EXPECT_EQ (stage.blobAt ({ 506.0f, 146.0f }), iOwn);
    EXPECT_EQ (stage.blobAt ({ 500.0f, 146.0f }), iC);

    // Hovering names the track in the tooltip.
    stage.mouseMove (uitest::mouseAt (stage, { 455.0f, 146.0f }, { 455.0f, 146.0f }, false, {}));
    EXPECT_EQ (stage.hover, iB);
    EXPECT_EQ (stage.getTooltip(), juce::String::fromUTF8 ("Kick \u2013 ziehen: Panorama und Pegel"));
    // Moving onto the empty floor must clear both the index and the tooltip left by the previous
    // hover.
    stage.mouseMove (uitest::mouseAt (stage, { 444.0f, 300.0f }, { 444.0f, 300.0f }, false, {}));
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
    // Every case starts with its blob here, so the pointer's way translates directly into the new
    // values.
    const juce::Point<float> centre (444.0f, 146.0f); // pan 0, 0 dB
    place (*own.proc, -100.0f, -30.0f, 0.0f);

    // Plain drags: 100 px / 4 = 25 of pan, 120 px / 10 = 12 dB. Shift takes a quarter. Level may
    // go past the drawn lines, up to +24 and down to -48 dB. In the fine drag to the far left, pan
    // ends at -25, a quarter of its full 100, while level still reaches +24. On a mono track Alt
    // has no width to change and the drag acts as a plain one.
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
        // Both tracks are parked away from the centre first and the tested one is then moved
        // there. In the other order the parking would move it away again, and the press would miss
        // it.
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
        // Pan and level each open a gesture even if the drag changes only one of them. A width
        // drag opens the width gesture alone.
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
    stage.mouseDown (uitest::mouseAt (stage, centre, centre, false, kLeft));
    stage.mouseDrag (uitest::mouseAt (stage, { 494.0f, 146.0f }, centre, true, kLeft));
    stage.refresh();
    // Index 0 is the Kick, the first of the other tracks.
    ASSERT_EQ (stage.pressed, 0) << "the refresh lost the dragged blob";
    // This point is 100 px from the press, so pan must end at 25. Adding that way to the pan
    // already reached by the first move would give more.
    stage.mouseDrag (uitest::mouseAt (stage, { 544.0f, 146.0f }, centre, true, kLeft));
    stage.mouseUp (uitest::mouseAt (stage, { 544.0f, 146.0f }, centre, true, kLeft));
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

    // The braces zero the remaining fields, so only deltaY tells the two events apart.
    juce::MouseWheelDetails up {}, down {};
    up.deltaY = 0.1f;
    down.deltaY = -0.1f;
    {
        StageCounters count (*b.proc);
        // One event serves for all three turns: width grows around the centre, so the blob stays
        // under the pointer.
        const auto at = uitest::mouseAt (stage, { 444.0f, 146.0f }, { 444.0f, 146.0f }, false, {});
        // A deltaY of 0.1 is worth 5 of width: 100 to 105, then two turns down to 95. Each turn is
        // a complete gesture of its own, hence three begins.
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
        stage.mouseWheelMove (uitest::mouseAt (stage, { 644.0f, 266.0f }, { 644.0f, 266.0f }, false, {}), up);
        EXPECT_EQ (count.changes() + count.begins(), 0) << "the wheel over a mono track";
    }

    // A double-click centres and gives full width, a mono track too.
    place (*b.proc, 40.0f, 0.0f, 150.0f);
    stage.refresh();
    for (auto [track, at] : { std::pair<Track*, juce::Point<float>> { &b, { 604.0f, 146.0f } }, { &mono, { 644.0f, 266.0f } } })
    {
        StageCounters count (*track->proc);
        const float gainBefore = raw (*track->proc, "out_gain");
        // The double-click is sent alone, without a press before it, so the counted gestures are
        // its own.
        stage.mouseDoubleClick (uitest::mouseAt (stage, at, at, false, kLeft));
        EXPECT_EQ (raw (*track->proc, "pan"), 0.0f);
        EXPECT_EQ (raw (*track->proc, "width"), 100.0f);
        EXPECT_EQ (raw (*track->proc, "out_gain"), gainBefore);
        EXPECT_EQ (count.pan.begins, 1);
        EXPECT_EQ (count.width.begins, 1);
        count.expectBalanced();
    }
    // The test has not called refresh() since the double-click, so the new pan in the blob shows
    // that the stage did so itself.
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
        // W and H come out as -88 and -66, 0 and -14, 800 and 0, -28 and 420: in each size at
        // least one of them is not above zero, and pixels cannot be turned into values.
        SCOPED_TRACE (size.toString());
        stage.setSize (size.x, size.y);
        stage.refresh();
        StageCounters count (*b.proc);
        for (auto at : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (44.0f, 26.0f), juce::Point<float> (30.0f, 15.0f) })
        {
            drag (stage, at, at + juce::Point<float> (100.0f, -50.0f), kLeft);
            drag (stage, at, at + juce::Point<float> (100.0f, -50.0f), kAlt);
            stage.mouseDoubleClick (uitest::mouseAt (stage, at, at, false, kLeft));
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = 1.0f;
            stage.mouseWheelMove (uitest::mouseAt (stage, at, at, false, {}), wheel);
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
    stage.mouseDown (uitest::mouseAt (stage, from, from, false, kLeft));
    // 40 px to the right add 10 to the pan of 10, which gives the 20 expected at the end.
    stage.mouseDrag (uitest::mouseAt (stage, { 524.0f, 176.0f }, from, true, kLeft));
    stage.setSize (0, 0);
    // At full size this point would mean pan 64 and about +12.6 dB, so a move that still counted
    // would show in the values below.
    stage.mouseDrag (uitest::mouseAt (stage, { 700.0f, 20.0f }, from, true, kLeft));
    // The release has to close the open gestures even though the stage has no area left.
    stage.mouseUp (uitest::mouseAt (stage, { 700.0f, 20.0f }, from, true, kLeft));
    EXPECT_EQ (raw (*b.proc, "pan"), 20.0f);
    EXPECT_NEAR (raw (*b.proc, "out_gain"), -3.0f, 1.0e-4f);
    for (auto* id : { "pan", "out_gain", "width" })
        EXPECT_TRUE (std::isfinite (raw (*b.proc, id))) << id;
    EXPECT_EQ (count.pan.begins, 1);
    count.expectBalanced();
}

TEST_F (MixViews, StageGhostsOnlyForAPendingProposal)
{
    // The registry is reached through get() and is not local to this test, so the mode is set here
    // and listening is stopped again at the end.
    auto& reg = mix::Registry::get();
    reg.sumMode.store (0);
    Track own ("Lead Vox", Sound::tone, 0.1f); // the anchor, unchanged
    // Half the anchor's amplitude, about 6 dB less.
    Track kick ("Kick", Sound::tone, 0.05f);   // proposed +5 dB
    const std::vector<Track*> all { &own, &kick };
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -80.0f, 0.0f, 0.0f);
    // The tracks must play between start and stop, and the stage shows the resulting proposal only
    // after the refresh.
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
    // 27 x 27 pixels centred on the ghost. At +5 dB its centre is at y 96 and the square ends at
    // 109, clear of the blob's body, which starts at 131.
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
    EXPECT_GT (amberIn (paintStage (stage)), 20);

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
    // Zero here also shows that the floor alone does not pass as amber, which gives the count
    // above its meaning.
    EXPECT_EQ (amberIn (paintStage (stage)), 0);
    reg.stopListening();
}

TEST_F (MixViews, StageGlowFollowsShortTermLoudness)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f, 0xff40c060);
    MixStage stage (*own.proc);
    stage.setSize (kStageW, kStageH);
    place (*own.proc, -100.0f, -30.0f, 0.0f);
    // Width 0 keeps the body at a radius of 15, so 22 px from the centre is 7 px outside it.
    const juce::Point<int> probe (644 + 22, 146); // beside the body (radius 15), inside the glow

    const auto glowAt = [&] (float amplitude)
    {
        b.source.sound = amplitude > 0.0f ? Sound::tone : Sound::silence;
        b.source.amplitude = amplitude;
        // Short-term loudness covers the last 3 s, so after 3.5 s nothing of the previous
        // amplitude remains in it.
        play ({ &b }, 3.5, 0);
        place (*b.proc, 50.0f, 0.0f, 0.0f);
        stage.refresh();
        return paintStage (stage).getPixelAt (probe.x, probe.y);
    };
    // The reference is the same pixel with the blob 400 px to the left, so a difference comes from
    // the glow and not from the floor.
    place (*b.proc, -50.0f, 0.0f, 0.0f);
    stage.refresh();
    const auto empty = paintStage (stage).getPixelAt (probe.x, probe.y); // the blob elsewhere

    EXPECT_EQ (glowAt (0.0f), empty) << "silence glows";
    // 20 log10 (0.0316) is -30, 0.5 gives -6 and 0.7 about -3.
    const auto half = glowAt (0.0316f);  // -30 LUFS: half strength
    const auto full = glowAt (0.5f);     // -6 LUFS
    const auto louder = glowAt (0.7f);   // -3 LUFS
    EXPECT_NE (half, empty);
    EXPECT_NE (full, half);
    // The blob is green, so a stronger glow means more green. Inequality alone would also accept a
    // weaker one.
    EXPECT_GT (full.getGreen(), half.getGreen());
    EXPECT_EQ (louder, full) << "above -10 LUFS the glow is at full strength";
}

TEST_F (MixViews, StageDragOfAnInstanceThatGoesAway)
{
    Track own ("Lead Vox", Sound::silence, 0.0f);
    // Held by pointer so that it can be destroyed in the middle of the test.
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
        // No counters on the Kick: they would unregister from parameters that are already gone.
        StageCounters countOwn (*own.proc), countC (*c.proc);
        const juce::Point<float> from (444.0f, 146.0f);
        stage.mouseDown (uitest::mouseAt (stage, from, from, false, kLeft));
        ASSERT_GE (stage.pressed, 0);
        b.reset();
        stage.mouseDrag (uitest::mouseAt (stage, { 544.0f, 100.0f }, from, true, kLeft));
        stage.mouseUp (uitest::mouseAt (stage, { 544.0f, 100.0f }, from, true, kLeft));
        // Sent before the next refresh, at the spot where the destroyed track's blob was.
        stage.mouseDoubleClick (uitest::mouseAt (stage, from, from, false, kLeft));
        EXPECT_EQ (countOwn.changes() + countC.changes(), 0);
        stage.refresh();
        // The Bass and the own track remain.
        EXPECT_EQ (stage.blobs.size(), 2u);
    }

    // Replaced by a new instance at the same address while dragged, with and without a refresh
    // in between: the new instance gets no value and no gesture.
    SameAddress storage;
    // From the first build() on, `old` serves as an address to compare with. The instance itself
    // is reached through storage.get().
    auto* old = &storage.build ("Snare");
    place (*old, 0.0f, 0.0f, 100.0f);
    for (bool refreshBetween : { false, true })
    {
        SCOPED_TRACE (refreshBetween ? "refreshed" : "not refreshed");
        place (*storage.get(), 0.0f, 0.0f, 100.0f);
        stage.refresh();
        const juce::Point<float> from (444.0f, 146.0f);
        stage.mouseDown (uitest::mouseAt (stage, from, from, false, kLeft));
        ASSERT_EQ (stage.blobs[(size_t) stage.pressed].processor, old);
        auto& fresh = storage.build ("Toms");
        // Only with equal addresses does the case test anything: comparing pointers cannot tell
        // the new instance from the pressed one.
        ASSERT_EQ (&fresh, old);
        place (fresh, 0.0f, 0.0f, 100.0f);
        // Lives until the end of this pass, so it has unregistered before the next pass replaces
        // the instance.
        StageCounters count (fresh);
        if (refreshBetween)
        {
            stage.refresh();
            EXPECT_EQ (stage.pressed, -1) << "the new instance took over the drag";
        }
        stage.mouseDrag (uitest::mouseAt (stage, { 544.0f, 100.0f }, from, true, kLeft));
        stage.mouseUp (uitest::mouseAt (stage, { 544.0f, 100.0f }, from, true, kLeft));
        EXPECT_EQ (count.changes() + count.begins(), 0);
        // An end without a begin would mean that the release closed a gesture the new instance
        // never opened.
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
    // At -4 dB the centre is at y 186, so the body spans rows 171 to 201 and x 389 to 499, across
    // the readout's middle.
    place (*c.proc, 0.0f, -4.0f, 100.0f); // drawn after B, its wide body over B's readout
    stage.refresh();
    const juce::Rectangle<int> readoutArea (324, 177, 240, 15);
    const juce::Colour amber (0xffffcf3f);

    // The baseline: nothing else painted in this area comes near amber, so the later count can
    // only come from the readout.
    EXPECT_EQ (uitest::countNear (paintStage (stage), readoutArea, amber, 40), 0) << "no readout without hover";
    // At y 140 only the Kick is hit, since the Snare's grown rectangle starts at 167.
    stage.mouseMove (uitest::mouseAt (stage, { 444.0f, 140.0f }, { 444.0f, 140.0f }, false, {}));
    ASSERT_EQ (stage.hover, 0);
    const int shown = uitest::countNear (paintStage (stage), readoutArea, amber, 40);
    EXPECT_GT (shown, 150) << shown << " amber pixels: the readout lies under the Snare";
}
