#pragma once

#include "ui/Drawn.h"
#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

class VelkProcessor;

/** Every instance of the process as a blob on a stage: panorama left to right, output level from
    +12 dB at the top to -30 dB at the bottom, a stereo track as wide as its stereo width. Dragging
    sets pan and level, Alt-drag and the wheel the width, a double-click centres. Writes go to the
    other instances only through the registry, to the instance a blob was made for (address and id). */
class MixStage : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** One instance's figure, copied at the last refresh. */
    struct Blob
    {
        VelkProcessor* processor = nullptr; // not owned; only through the registry's withInstance
        juce::int64 instanceId = 0;         // with the address, tells the instance from a later one there
        juce::String name;
        juce::uint32 colour = oskel::softBlue.getARGB();
        float pan = 0.0f, outGain = 0.0f, width = 100.0f;
        float liveLufs = -120.0f;
        float proposedGain = 0.0f;
        bool stereo = true, isOwn = false, focus = false, hasProposal = false;
    };

    /** The stage's coordinates for its present size. */
    struct Geometry
    {
        float w = 0.0f, h = 0.0f, W = 0.0f, H = 0.0f, cx = 44.0f;

        /** No floor to place anything on (a collapsed window): nothing can be picked or moved. */
        bool hasArea() const noexcept { return W > 0.0f && H > 0.0f; }
        float yOf (float gainDb) const noexcept;
        float xOf (float pan) const noexcept;
        float diameter (const Blob& b) const noexcept;
        juce::Rectangle<float> bounds (const Blob& b) const noexcept;
        juce::Point<float> centre (const Blob& b) const noexcept;
    };

    explicit MixStage (const VelkProcessor& ownProcessor);
    ~MixStage() override;

    /** Rebuilds the blobs from every registered instance. */
    void refresh();

    /** Sets one parameter of the blob's instance from its plain value, opening and closing the
        host gesture as asked; nothing when the instance is gone or another one has its address. */
    static void setParameter (const Blob& blob, const char* paramId, float value, bool beginGesture, bool endGesture);

    Geometry geometry() const noexcept;
    /** Index of the blob under q, or -1. */
    int blobAt (juce::Point<float> q) const;

    /** The hovered or dragged blob's readout: level, panorama and, for a stereo track, width. */
    static juce::String readoutText (const Blob& blob);
    /** Where each blob's name is drawn, in the order of `blobs` (empty for a blob without a
        name): under its figure, and where names would cover each other, one under the other
        (above the figure where the stage ends below it). */
    std::vector<juce::Rectangle<float>> nameAreas (const Geometry& geo) const;

    /** How far a smooth (trackpad) scroll must go for one width step: a wheel notch's worth. */
    static constexpr float smoothStep = 50.0f / 256.0f;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const VelkProcessor* ownProcessor;
    std::vector<Blob> blobs;
    int pressed = -1;
    int hover = -1;
    bool widthMode = false;
    juce::Point<float> downPos;
    float startPan = 0.0f, startGain = 0.0f, startWidth = 100.0f;

private:
    void sendDragValues (const Blob& blob, bool endGesture);
    /** Closes the gestures the open drag holds on its instance, if there is one. */
    void endDrag();
    static bool sameInstance (const Blob& a, const Blob& b) noexcept
    {
        return a.processor == b.processor && a.instanceId == b.instanceId;
    }
    /** The index in `fresh` of the instance that `index` named in `blobs`, or -1. */
    int follow (int index, const std::vector<Blob>& fresh) const;
    /** Everything that only the stage's size decides: background, floor, grids, labels, help line. */
    void paintFloor (juce::Graphics& g, const Geometry& geo) const;

    /** What a blob's figure looks like: glow, body, ring and focus ring (not its texts). A kept
        sprite is drawn from it alone and drawn anew when any of its fields differs. */
    struct Figure
    {
        juce::uint32 colour = 0;
        float diameter = 30.0f;
        int glowStep = 0; // glow strength in 64ths
        int ring = 0;     // 0 plain, 1 own, 2 under the mouse or dragged
        bool focus = false;
        /** The figure's extent around the blob's centre. */
        juce::Rectangle<float> area() const;
    };
    /** What a sprite is drawn from: the figure, at a device scale. */
    struct SpriteLook
    {
        Figure figure;
        float scale = 0.0f;
    };
    struct Sprite
    {
        ui::Drawn<SpriteLook> drawnFrom;
        juce::Rectangle<float> area;
        juce::Image image;
    };
    static void drawFigure (juce::Graphics& g, const Figure& figure, juce::Point<float> centre);
    static void renderSprite (Sprite& sprite, const Figure& figure, float scale);

    // A figure with its glow costs far more to draw than to copy, and most of them look the same
    // from one refresh to the next: each is drawn into an image of its own (by instance id) and
    // drawn again only when its look or the device scale changed.
    std::map<juce::int64, Sprite> sprites;

    // The instance whose gestures the drag holds open, from the press until they are closed: the
    // release, a press that comes while it is still open (the release was lost), or the stage's end.
    Blob dragged;
    bool dragOpen = false;

    // A trackpad's smooth scroll, summed until it makes a step, for the instance it began on.
    Blob wheelTarget;
    float wheelSum = 0.0f;

    /** What the floor's kept picture is drawn from: the stage's coordinates, the device scale
        and the rows at top and bottom that hold its rounded corners. */
    struct FloorLook
    {
        Geometry geo;
        float scale = 0.0f;
        int edge = 0;
    };

    // The floor costs more to draw than all the blobs of a large project and changes only with
    // the size: it is drawn once per size and device scale into an image that paint copies.
    ui::Drawn<FloorLook> floorDrawnFrom;
    juce::Image floorCache, floorBand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixStage)
};
