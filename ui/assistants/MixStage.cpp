#include "ui/assistants/MixStage.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Drawn.h"
#include "ui/Theme.h"
#include "ui/assistants/MixReadings.h"

#include <algorithm>
#include <cmath>

namespace
{
using ui::utf8;

// Halves away from zero, as a fader shows them.
float roundWhole (float v) { return std::round (v); }
float roundTenth (float v) { return std::round (v * 10.0f) / 10.0f; }

juce::Font nameFont() { return oskel::font (12.0f, 1); }

juce::String panText (float pan)
{
    const int p = (int) std::round (pan);
    if (p == 0)
        return "Mitte";
    return p > 0 ? "R " + juce::String (p) : "L " + juce::String (-p);
}
} // namespace

//==============================================================================
float MixStage::Geometry::yOf (float gainDb) const noexcept
{
    const float f = gainDb < -30.0f ? 1.0f : (12.0f - std::min (12.0f, gainDb)) / 42.0f;
    return 26.0f + H * f;
}

float MixStage::Geometry::xOf (float pan) const noexcept { return cx + pan / 100.0f * W / 2.0f; }

float MixStage::Geometry::diameter (const Blob& b) const noexcept
{
    return b.stereo ? 2.0f * (15.0f + 0.05f * W * b.width / 100.0f) : 30.0f;
}

juce::Rectangle<float> MixStage::Geometry::bounds (const Blob& b) const noexcept
{
    const float d = diameter (b);
    return { xOf (b.pan) - d / 2.0f, yOf (b.outGain) - 15.0f, d, 30.0f };
}

juce::Point<float> MixStage::Geometry::centre (const Blob& b) const noexcept { return { xOf (b.pan), yOf (b.outGain) }; }

//==============================================================================
MixStage::MixStage (const VelkProcessor& own) : ownProcessor (&own) {}

MixStage::~MixStage()
{
    // Closed with the page or the editor in the middle of a drag: the host must not be left
    // holding the other track's parameters in touch.
    endDrag();
}

MixStage::Geometry MixStage::geometry() const noexcept
{
    Geometry geo;
    geo.w = (float) getWidth();
    geo.h = (float) getHeight();
    geo.W = std::max (0.0f, geo.w - 88.0f);
    geo.H = std::max (0.0f, std::max (0.0f, geo.h - 52.0f) - 14.0f);
    geo.cx = 44.0f + geo.W / 2.0f;
    return geo;
}

void MixStage::refresh()
{
    auto& registry = mix::Registry::get();
    const bool pending = registry.hasProposal() && ! registry.isProposalApplied();

    std::vector<Blob> fresh;
    fresh.reserve (blobs.size() + 1);
    registry.forEach ([&] (VelkProcessor& p)
    {
        Blob b;
        b.processor = &p;
        b.instanceId = p.getInstanceId();
        b.name = p.getTrackName();
        const auto colour = p.getTrackColour();
        b.colour = colour != 0 ? (colour | 0xff000000u) : oskel::softBlue.getARGB();
        b.pan = mixview::pan (p);
        b.outGain = mixview::outGain (p);
        b.width = mixview::width (p);
        b.focus = mixview::focus (p);
        b.liveLufs = mixview::shortTermLufs (p);
        b.stereo = p.getTotalNumOutputChannels() >= 2;
        b.isOwn = &p == ownProcessor;
        mix::TrackResult result;
        if (pending && registry.getProposalFor (&p, result) && result.changed)
        {
            b.hasProposal = true;
            b.proposedGain = result.gainDb;
        }
        fresh.push_back (std::move (b));
    });

    std::stable_partition (fresh.begin(), fresh.end(), [] (const Blob& b) { return ! b.isOwn; });

    // The dragged and the hovered blob stay what they were only while they are the same
    // instance: when another instance comes or goes, the ring and the readout stay on theirs.
    pressed = follow (pressed, fresh);
    hover = follow (hover, fresh);

    blobs = std::move (fresh);
    repaint();
}

int MixStage::follow (int index, const std::vector<Blob>& fresh) const
{
    if (index < 0 || index >= (int) blobs.size())
        return -1;
    const auto& was = blobs[(size_t) index];
    for (size_t i = 0; i < fresh.size(); ++i)
        if (sameInstance (fresh[i], was))
            return (int) i;
    return -1;
}

void MixStage::setParameter (const Blob& blob, const char* paramId, float value, bool beginGesture, bool endGesture)
{
    mix::Registry::get().withInstance (blob.processor, blob.instanceId, [&] (VelkProcessor& p)
    {
        auto* parameter = p.parameters.getParameter (paramId);
        if (parameter == nullptr)
            return;
        if (beginGesture)
            parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        if (endGesture)
            parameter->endChangeGesture();
    });
}

int MixStage::blobAt (juce::Point<float> q) const
{
    const auto geo = geometry();
    if (! geo.hasArea())
        return -1;

    int best = -1;
    float bestDistance = 0.0f;
    for (int i = (int) blobs.size() - 1; i >= 0; --i)
    {
        const auto& b = blobs[(size_t) i];
        if (! geo.bounds (b).expanded (4.0f).contains (q))
            continue;
        const float distance = q.getDistanceFrom (geo.centre (b)) - (b.isOwn ? 1000.0f : 0.0f);
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

//==============================================================================
void MixStage::mouseMove (const juce::MouseEvent& e)
{
    const int over = blobs.empty() ? -1 : blobAt (e.position);
    if (over == hover)
        return;
    hover = over;
    setMouseCursor (over >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    setTooltip (over >= 0 ? blobs[(size_t) over].name + utf8 (" \u2013 ziehen: Panorama und Pegel") : juce::String());
    repaint();
}

void MixStage::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void MixStage::endDrag()
{
    if (! dragOpen)
        return;
    dragOpen = false;
    const bool width = widthMode;
    mix::Registry::get().withInstance (dragged.processor, dragged.instanceId, [width] (VelkProcessor& p)
    {
        const auto end = [&p] (const char* id)
        {
            if (auto* parameter = p.parameters.getParameter (id))
                parameter->endChangeGesture();
        };
        if (width)
        {
            end (pid::width);
        }
        else
        {
            end (pid::pan);
            end (pid::outGain);
        }
    });
}

void MixStage::mouseDown (const juce::MouseEvent& e)
{
    // A press while a drag is still open (its release was lost) must not leave that drag's
    // gestures open on its track.
    endDrag();

    pressed = blobs.empty() ? -1 : blobAt (e.position);
    if (pressed < 0)
        return;

    const auto& b = blobs[(size_t) pressed];
    widthMode = e.mods.isAltDown() && b.stereo;
    downPos = e.position;
    startPan = b.pan;
    startGain = b.outGain;
    startWidth = b.width;
    if (widthMode)
    {
        setParameter (b, pid::width, startWidth, true, false);
    }
    else
    {
        setParameter (b, pid::pan, startPan, true, false);
        setParameter (b, pid::outGain, startGain, true, false);
    }
    dragged = b;
    dragOpen = true;
    repaint();
}

void MixStage::mouseDrag (const juce::MouseEvent& e)
{
    if (pressed < 0 || pressed >= (int) blobs.size())
        return;

    // A window collapsed mid-drag leaves no floor to measure the mouse against: the blob stays
    // where it was, and the gestures still close on release.
    const auto geo = geometry();
    if (! geo.hasArea())
        return;

    auto& b = blobs[(size_t) pressed];
    const float k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    if (widthMode)
    {
        b.width = juce::jlimit (0.0f, 200.0f, startWidth + (e.position.x - downPos.x) * 0.6f * k);
    }
    else
    {
        const auto panAt = [&] (float x) { return juce::jlimit (-100.0f, 100.0f, (x - geo.cx) / (geo.W / 2.0f) * 100.0f); };
        const auto levelAt = [&] (float y) { return 12.0f - 42.0f * (y - 26.0f) / geo.H; };
        b.pan = juce::jlimit (-100.0f, 100.0f, startPan + (panAt (e.position.x) - panAt (downPos.x)) * k);
        b.outGain = juce::jlimit (-48.0f, 24.0f, startGain + (levelAt (e.position.y) - levelAt (downPos.y)) * k);
    }
    sendDragValues (b, false);
    repaint();
}

void MixStage::mouseUp (const juce::MouseEvent&)
{
    if (pressed >= 0 && pressed < (int) blobs.size())
        sendDragValues (blobs[(size_t) pressed], false);
    endDrag();
    pressed = -1;
    repaint();
}

void MixStage::sendDragValues (const Blob& b, bool endGesture)
{
    if (widthMode)
    {
        setParameter (b, pid::width, roundWhole (b.width), false, endGesture);
    }
    else
    {
        setParameter (b, pid::pan, roundWhole (b.pan), false, endGesture);
        setParameter (b, pid::outGain, roundTenth (b.outGain), false, endGesture);
    }
}

void MixStage::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = blobs.empty() ? -1 : blobAt (e.position);
    if (i < 0)
        return;
    const auto b = blobs[(size_t) i];
    setParameter (b, pid::pan, 0.0f, true, true);
    setParameter (b, pid::width, 100.0f, true, true);
    refresh();
}

void MixStage::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A sideways scroll (or a trackpad's sideways part) says nothing about the width.
    if (! std::isfinite (wheel.deltaY) || wheel.deltaY == 0.0f)
        return;

    const int i = blobs.empty() ? -1 : blobAt (e.position);
    if (i < 0 || ! blobs[(size_t) i].stereo)
        return;
    const auto b = blobs[(size_t) i];
    // Its width is being dragged: a step of its own would open a gesture inside the drag's.
    if (dragOpen && widthMode && sameInstance (b, dragged))
        return;

    // A notch is one step. A trackpad sends many small smooth deltas: they are summed, on the
    // figure they began on, until they make a step.
    int steps = wheel.deltaY > 0.0f ? 1 : -1;
    if (wheel.isSmooth)
    {
        if (! sameInstance (b, wheelTarget))
        {
            wheelTarget = b;
            wheelSum = 0.0f;
        }
        wheelSum += wheel.deltaY;
        steps = (int) (wheelSum / smoothStep);
        if (steps == 0)
            return;
        wheelSum -= (float) steps * smoothStep;
    }
    else
    {
        wheelSum = 0.0f;
    }

    const float w = juce::jlimit (0.0f, 200.0f, roundWhole (b.width + 5.0f * (float) steps));
    setParameter (b, pid::width, w, true, true);
    refresh();
}

juce::String MixStage::readoutText (const Blob& b)
{
    auto text = ui::db (b.outGain, 1) + utf8 (" \u00b7 ") + panText (b.pan);
    if (b.stereo)
        text << utf8 (" \u00b7 Breite ") << juce::String ((int) std::round (b.width)) << " %";
    return text;
}

std::vector<juce::Rectangle<float>> MixStage::nameAreas (const Geometry& geo) const
{
    // Every new instance sits at the centre at 0 dB: without this, a fresh project shows one
    // figure with every name printed into the others. A name that would touch one placed before
    // it moves down a line until it is free; one pushed out of the stage goes above its figure.
    const auto font = nameFont();
    std::vector<juce::Rectangle<float>> areas (blobs.size());
    std::vector<juce::Rectangle<float>> taken;
    taken.reserve (blobs.size());
    const auto clash = [&taken] (juce::Rectangle<float> r) -> const juce::Rectangle<float>*
    {
        for (const auto& t : taken)
            if (t.intersects (r))
                return &t;
        return nullptr;
    };

    for (size_t i = 0; i < blobs.size(); ++i)
    {
        const auto& b = blobs[i];
        if (b.name.isEmpty())
            continue;
        const auto c = geo.centre (b);
        // The ink's extent with a little air on either side; the text is centred on the figure.
        const float inkWidth = juce::jmin (font.getStringWidthFloat (b.name), 160.0f) + 6.0f;
        const juce::Rectangle<float> alone (c.x - inkWidth / 2.0f, c.y + 17.0f, inkWidth, 15.0f);

        auto r = alone;
        while (const auto* t = clash (r))
            r.setY (t->getBottom());
        if (r.getY() > alone.getY() && r.getBottom() > geo.h)
        {
            r = alone.withY (c.y - 32.0f);
            while (const auto* t = clash (r))
                r.setY (t->getY() - 15.0f);
            if (r.getY() < 0.0f)
                r = alone; // no room on either side: where it would stand alone
        }
        taken.push_back (r);
        areas[i] = { c.x - 80.0f, r.getY(), 160.0f, 15.0f };
    }
    return areas;
}

//==============================================================================
void MixStage::resized()
{
    floorDrawnFrom.forget();
    floorCache = {};
    floorBand = {};
}

void MixStage::paint (juce::Graphics& g)
{
    const auto geo = geometry();

    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int cw = juce::roundToInt (geo.w * scale), ch = juce::roundToInt (geo.h * scale);
    if (scale > 0.0f && cw > 0 && ch > 0 && cw <= 8192 && ch <= 8192)
    {
        // Between the rounded corners every pixel is opaque: that band is copied without
        // blending, and only the strips with the corners are blended onto what lies behind.
        const FloorLook look { geo, scale, juce::jmin ((int) std::ceil (14.0f * scale), ch / 2) };
        if (floorDrawnFrom.update (look))
        {
            floorCache = juce::Image (juce::Image::ARGB, cw, ch, true);
            {
                juce::Graphics cacheGraphics (floorCache);
                cacheGraphics.addTransform (juce::AffineTransform::scale ((float) cw / geo.w, (float) ch / geo.h));
                paintFloor (cacheGraphics, geo);
            }
            floorBand = floorCache.getClippedImage ({ 0, look.edge, cw, ch - 2 * look.edge }).convertedToFormat (juce::Image::RGB);
        }
        const int edge = look.edge;
        g.setOpacity (1.0f);
        const auto toStage = juce::AffineTransform::scale (geo.w / (float) cw, geo.h / (float) ch);
        g.drawImageTransformed (floorCache.getClippedImage ({ 0, 0, cw, edge }), toStage);
        g.drawImageTransformed (floorCache.getClippedImage ({ 0, ch - edge, cw, edge }),
                                juce::AffineTransform::translation (0.0f, (float) (ch - edge)).followedBy (toStage));
        if (floorBand.isValid())
            g.drawImageTransformed (floorBand, juce::AffineTransform::translation (0.0f, (float) edge).followedBy (toStage));
    }
    else
    {
        paintFloor (g, geo);
    }

    if (blobs.size() <= 1)
    {
        g.setColour (oskel::cardText);
        g.setFont (oskel::font (12.0f, 2));
        g.drawText (utf8 ("Auf der B\u00fchne erscheinen alle Spuren mit Zarnholt. Ziehen setzt Panorama und Pegel."),
                    juce::Rectangle<float> (44.0f, 26.0f + 0.7f * geo.H, geo.W, 0.3f * geo.H), juce::Justification::centred, true);
    }

    // Ghosts where a pending proposal would move a track.
    const float dashes[] = { 3.0f, 3.0f };
    for (const auto& b : blobs)
    {
        if (! b.hasProposal)
            continue;
        const float x = geo.xOf (b.pan), yNow = geo.yOf (b.outGain), yNew = geo.yOf (b.proposedGain);
        g.setColour (oskel::amber.withAlpha ((juce::uint8) 0xb2));
        g.drawDashedLine ({ x, yNow, x, yNew }, dashes, 2, 1.2f);
        juce::Path circle, dashed;
        circle.addEllipse (x - 12.0f, yNew - 12.0f, 24.0f, 24.0f);
        juce::PathStrokeType (1.4f).createDashedStroke (dashed, circle, dashes, 2);
        g.fillPath (dashed);
    }

    // A kept figure is copied at the context's opacity, which the ghosts' colour left at theirs.
    g.setOpacity (1.0f);
    const bool cached = scale > 0.0f && scale <= 8.0f;
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        const auto& b = blobs[i];
        const bool active = (int) i == pressed || (int) i == hover;
        const auto c = geo.centre (b);
        Figure figure;
        figure.colour = b.colour;
        figure.diameter = geo.diameter (b);
        // The glow's strength in steps of 1/64: far below what the eye tells apart, and a
        // loudness that drifts by a fraction of a dB keeps the figure as it was drawn.
        figure.glowStep = juce::roundToInt (juce::jlimit (0.0f, 1.0f, (b.liveLufs + 50.0f) / 40.0f) * 64.0f);
        figure.ring = active ? 2 : (b.isOwn ? 1 : 0);
        figure.focus = b.focus;

        if (cached)
        {
            auto& sprite = sprites[b.instanceId];
            if (sprite.image.isNull() || sprite.drawnFrom.differs ({ figure, scale }))
                renderSprite (sprite, figure, scale);
            // Placed on whole device pixels, so the copy needs no resampling.
            const float px = std::round ((c.x + sprite.area.getX()) * scale), py = std::round ((c.y + sprite.area.getY()) * scale);
            g.drawImageTransformed (sprite.image, juce::AffineTransform::scale (1.0f / scale).translated (px / scale, py / scale));
        }
        else
        {
            drawFigure (g, figure, c);
        }
    }

    // The names after every figure, so that no figure covers one; each where nameAreas puts it.
    const auto names = nameAreas (geo);
    g.setColour (oskel::strongText);
    g.setFont (nameFont());
    for (size_t i = 0; i < blobs.size(); ++i)
        if (! names[i].isEmpty())
            g.drawText (blobs[i].name, names[i], juce::Justification::centred, true);

    // The readouts of the hovered and the dragged figure come after every figure and every name,
    // each on a backing of its own: it lies where other figures and names may be, and must stay
    // legible over them.
    const auto readoutFont = oskel::font (11.0f, 1);
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        if ((int) i != pressed && (int) i != hover)
            continue;
        const auto& b = blobs[i];
        const auto c = geo.centre (b);
        // Under the figure's name, where that was moved down below other names.
        const float y = names[i].getY() > c.y ? names[i].getY() + 14.0f : c.y + 31.0f;
        const auto text = readoutText (b);
        const float textWidth = juce::jmin (readoutFont.getStringWidthFloat (text), 240.0f);
        const juce::Rectangle<float> backing (c.x - textWidth / 2.0f - 5.0f, y, textWidth + 10.0f, 15.0f);
        g.setColour (oskel::darkest);
        g.fillRoundedRectangle (backing, 4.0f);
        g.setColour (oskel::darkLine);
        g.drawRoundedRectangle (backing.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (oskel::amber);
        g.setFont (readoutFont);
        g.drawText (text, juce::Rectangle<float> (c.x - 120.0f, y, 240.0f, 15.0f), juce::Justification::centred, true);
    }

    // Figures of instances that are gone.
    for (auto it = sprites.begin(); it != sprites.end();)
    {
        const bool shown = std::any_of (blobs.begin(), blobs.end(), [&] (const Blob& b) { return b.instanceId == it->first; });
        it = shown ? std::next (it) : sprites.erase (it);
    }

    g.setColour (oskel::cardText);
    g.setFont (oskel::font (11.0f, 2));
    g.drawText (utf8 ("Ziehen: Panorama und Pegel \u00b7 Umschalt: fein \u00b7 Mausrad oder \u2325-Ziehen: Breite \u00b7 Doppelklick: Mitte"),
                juce::Rectangle<float> (14.0f, 4.0f, geo.w - 28.0f, 16.0f), juce::Justification::centredRight, true);
}

void MixStage::paintFloor (juce::Graphics& g, const Geometry& geo) const
{
    const float W = geo.W, H = geo.H, cx = geo.cx;

    ui::displayBackground (g, { 0.0f, 0.0f, geo.w, geo.h });

    g.setGradientFill (juce::ColourGradient (oskel::softBlue.withAlpha ((juce::uint8) 0x14), cx, 26.0f, juce::Colours::transparentBlack, cx,
                                             26.0f + H, false));
    g.fillRoundedRectangle ({ 44.0f, 26.0f, W, H }, 10.0f);

    // Level grid with its labels right of the floor.
    g.setFont (oskel::font (10.0f, 0));
    for (int level : { 12, 6, 0, -6, -12, -18, -24, -30 })
    {
        const float y = geo.yOf ((float) level);
        const bool zero = level == 0;
        g.setColour (zero ? oskel::cardLine2 : oskel::darkLine.withAlpha ((juce::uint8) 0x80));
        g.fillRect (juce::Rectangle<float> (44.0f, y, W, zero ? 1.5f : 1.0f));
        g.setColour (zero ? oskel::headingText : oskel::cardText.withAlpha ((juce::uint8) 0xb2));
        g.drawText ((level > 0 ? "+" : "") + juce::String (level), juce::Rectangle<float> (44.0f + W + 4.0f, y - 6.0f, 36.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }

    // Panorama grid.
    for (int p : { -100, -50, 50, 100, 0 })
    {
        g.setColour (p == 0 ? oskel::cardLine2 : oskel::darkLine.withAlpha ((juce::uint8) 0x73));
        g.fillRect (juce::Rectangle<float> (geo.xOf ((float) p), 26.0f, 1.0f, H));
    }

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (11.0f, 1));
    g.drawText ("L", juce::Rectangle<float> (14.0f, 30.0f + H, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("MITTE", juce::Rectangle<float> (cx - 40.0f, 30.0f + H, 80.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (44.0f + W - 30.0f, 30.0f + H, 60.0f, 14.0f), juce::Justification::centred, false);
    g.drawText ("LAUTER", juce::Rectangle<float> (4.0f, 24.0f, 40.0f, 14.0f), juce::Justification::centredLeft, false);
    g.drawText ("LEISER", juce::Rectangle<float> (4.0f, 14.0f + H, 40.0f, 14.0f), juce::Justification::centredLeft, false);
}

//==============================================================================
juce::Rectangle<float> MixStage::Figure::area() const
{
    // Glow, focus ring and body around the blob's centre, 2 px more for the edges' shading.
    const float grow = juce::jmax (glowStep > 0 ? 4.0f + 14.0f * (float) glowStep / 64.0f : 0.0f, 4.8f) + 2.0f;
    return { -diameter / 2.0f - grow, -15.0f - grow, diameter + 2.0f * grow, 30.0f + 2.0f * grow };
}

void MixStage::drawFigure (juce::Graphics& g, const Figure& f, juce::Point<float> c)
{
    const juce::Rectangle<float> r (c.x - f.diameter / 2.0f, c.y - 15.0f, f.diameter, 30.0f);
    const juce::Colour colour (f.colour);

    if (f.glowStep > 0)
    {
        const float a = (float) f.glowStep / 64.0f;
        const float radius = f.diameter / 2.0f + 14.0f;
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.45f * a), c.x, c.y, colour.withAlpha (0.0f), c.x + radius, c.y, true));
        g.fillEllipse (r.expanded (4.0f + 14.0f * a));
    }

    g.setGradientFill (juce::ColourGradient (colour.brighter (0.3f).withAlpha ((juce::uint8) 0x9e), c.x, r.getY(),
                                             colour.darker (0.5f).withAlpha ((juce::uint8) 0x9e), c.x, r.getBottom(), false));
    g.fillEllipse (r);

    if (f.ring == 2)
    {
        g.setColour (oskel::strongText);
        g.drawEllipse (r, 2.0f);
    }
    else if (f.ring == 1)
    {
        g.setColour (oskel::amber);
        g.drawEllipse (r, 2.0f);
    }
    else
    {
        g.setColour (colour.brighter (0.6f));
        g.drawEllipse (r, 1.0f);
    }

    if (f.focus)
    {
        g.setColour (oskel::orange);
        g.drawEllipse (r.expanded (4.0f), 1.6f);
    }

}

void MixStage::renderSprite (Sprite& sprite, const Figure& figure, float scale)
{
    sprite.drawnFrom.update ({ figure, scale });
    sprite.area = figure.area();
    const int w = (int) std::ceil (sprite.area.getWidth() * scale) + 1, h = (int) std::ceil (sprite.area.getHeight() * scale) + 1;
    if (sprite.image.isNull() || sprite.image.getWidth() != w || sprite.image.getHeight() != h)
        sprite.image = juce::Image (juce::Image::ARGB, w, h, true);
    else
        sprite.image.clear (sprite.image.getBounds());
    juce::Graphics g (sprite.image);
    g.addTransform (juce::AffineTransform::scale (scale));
    drawFigure (g, figure, { -sprite.area.getX(), -sprite.area.getY() });
}
