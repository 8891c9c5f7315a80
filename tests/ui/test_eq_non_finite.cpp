// A host can write any value at any time, and a fault can leave NaN or infinity in a value the
// equaliser page reads: in a band's parameters, in the level scale, or in the band offsets the
// audio thread publishes. The page must then look, and the mouse act, exactly as with a sound
// value: the parameter's default where it holds none (a band offset at rest), never a position,
// size or text that is not finite.

#include "tests/support/EqBands.h"
#include "ui/EditorLayout.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "engine/ParameterTypes.h"

#include "ui/Analyzer.h"
#include "ui/EqPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

using namespace eqtest;

namespace
{
/** Puts a value where a typed parameter reads it back, past what checks a host's value: once the
    parameters make a host's value sound where it enters, only this still reaches the views. */
template <typename Parameter>
void storeStraight (Parameter& p, float plain)
{
    param::heldValue (p).store (plain);
}

/** The page with three bands: band 0 selected (the knobs bound to it), band 2 a dynamic bell
    acting by 2 dB, hovered, so its node, marker, curve and bubble all show, and band 3 beside. */
struct PageRig
{
    PageRig()
    {
        setBand (processor, 0, { bell, 200.0f, -3.0f, 1.0f });
        setBand (processor, 2, { bell, 2500.0f, 3.0f, 1.2f, 3, -6.0f, -30.0f, true, 5.0f, 200.0f });
        setBand (processor, 3, { highShelf, 9000.0f, 2.5f, 0.707f });
        processor.meters.eqBandDynDb[2].store (-2.0f);
        panel.setSize (layout::page.w, layout::page.h);
        panel.display.selected = 0; // as a click on band 0 selects it: the controls are bound to it
        panel.display.onSelect (0);
        panel.display.hover = 2;
        panel.refresh();
    }

    /** The page where the band shows: the display and what lies over it, at half the pixels of
        the page's design size (an editor at 550 wide; the tests are many). */
    juce::Image picture()
    {
        panel.refresh();
        const auto area = panel.display.getBounds();
        juce::Image image (juce::Image::ARGB, area.getWidth() / 2, area.getHeight() / 2, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()).scaled (0.5f));
        g.reduceClipRegion (area);
        panel.paintEntireComponent (g, true);
        return image;
    }

    /** What the mouse does to band 2: a drag of its node, the wheel and the alt-wheel over it.
        The band controls stay on band 0: what a knob shows of such a value is the knob's own. */
    void actOnBand()
    {
        auto& d = panel.display;
        const auto select = std::move (d.onSelect);
        d.onSelect = nullptr;
        const auto node = d.nodePosition (2);
        ASSERT_TRUE (std::isfinite (node.x) && std::isfinite (node.y));
        ASSERT_EQ (d.bandAt (node), 2);
        d.mouseMove (mouse::event (d, node, node, {}));
        const auto to = node + juce::Point<float> (23.0f, -11.0f);
        d.mouseDown (mouse::event (d, node, node));
        d.mouseDrag (mouse::event (d, to, node));
        d.mouseUp (mouse::event (d, to, node, {}));
        const auto now = d.nodePosition (2);
        d.mouseWheelMove (mouse::event (d, now, now, {}), mouse::wheel (0.3f));
        d.mouseWheelMove (mouse::event (d, now, now, juce::ModifierKeys::altModifier), mouse::wheel (0.25f));
        d.onSelect = select;
    }

    VelkProcessor processor;
    ui::AnalyzerData analyzer { processor };
    EqPanel panel { processor, analyzer };
};

/** How many rows of two pictures of one size differ anywhere. */
int differingRows (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        n += std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0 ? 1 : 0;
    return n;
}

float plainDefault (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }
} // namespace

TEST (NonFiniteValues, EqPageShowsAndActsAsTheDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float faults[] = { nan, inf, -inf };

    struct Case
    {
        juce::String name;
        std::function<void (PageRig&, float)> put;                 // the fault, into the faulty page
        std::function<float (PageRig& faulty)> shown;              // the sound value it must show instead
        std::function<void (PageRig& sound, float value)> setSound; // that value, into a sound page
    };
    std::vector<Case> cases;
    for (auto* suffix : { "freq", "gain", "q", "range", "thresh", "attack", "release" })
    {
        const auto id = VelkProcessor::bandId (2, suffix);
        auto parameterOf = [id] (PageRig& r) { return dynamic_cast<juce::AudioParameterFloat*> (r.processor.parameters.getParameter (id)); };
        // What the parameter holds afterwards where that is finite (a host's infinity is the
        // range's end), else its default.
        auto holdsOrDefault = [parameterOf] (PageRig& faulty)
        {
            auto* p = parameterOf (faulty);
            return std::isfinite (p->get()) ? p->get() : plainDefault (*p);
        };
        auto setSound = [id] (PageRig& sound, float value) { sound.processor.setParam (id, value); };
        cases.push_back ({ id + " from the host", [parameterOf] (PageRig& r, float v) { parameterOf (r)->setValueNotifyingHost (v); },
                           holdsOrDefault, setSound });
        cases.push_back ({ id + " stored straight", [parameterOf] (PageRig& r, float v) { storeStraight (*parameterOf (r), v); },
                           holdsOrDefault, setSound });
    }
    cases.push_back ({ "band offset", [] (PageRig& r, float v) { r.processor.meters.eqBandDynDb[2].store (v); },
                       [] (PageRig&) { return 0.0f; }, // at rest
                       [] (PageRig& sound, float value) { sound.processor.meters.eqBandDynDb[2].store (value); } });
    // The level scale shows what its buttons show: the choice the parameter reports.
    cases.push_back ({ "eq_scale from the host", [] (PageRig& r, float v) { r.processor.params().eqScale->setValueNotifyingHost (v); },
                       [] (PageRig& faulty) { return (float) juce::jlimit (0, 3, faulty.processor.params().eqScale->getIndex()); },
                       [] (PageRig& sound, float value) { sound.processor.setParam ("eq_scale", value); } });

    for (auto& c : cases)
    {
        std::map<float, juce::Image> soundPictures; // by the value shown
        for (float fault : faults)
        {
            SCOPED_TRACE (c.name + " " + juce::String (fault));
            PageRig faulty, sound;
            if (std::isnan (fault))
                faulty.picture(); // painted before, as a window would have it
            c.put (faulty, fault);
            const float shown = c.shown (faulty);
            c.setSound (sound, shown);
            if (soundPictures.count (shown) == 0)
                soundPictures[shown] = sound.picture();

            auto& display = faulty.panel.display;
            const auto text = display.bubbleText (2);
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
            EXPECT_EQ (text, sound.panel.display.bubbleText (2));
            const auto bubble = display.bubbleBounds (2);
            EXPECT_TRUE (std::isfinite (bubble.getX()) && std::isfinite (bubble.getY()) && std::isfinite (bubble.getWidth()));
            for (float v : display.updateCurves().liveSum)
                ASSERT_TRUE (std::isfinite (v));
            EXPECT_EQ (differingRows (faulty.picture(), soundPictures[shown]), 0);

            // The mouse writes only finite values, and the same as on the sound page.
            gesture::Ledger ledger (faulty.processor);
            faulty.actOnBand();
            sound.actOnBand();
            EXPECT_TRUE (ledger.balanced()) << ledger.report();
            EXPECT_FALSE (display.getTooltip().containsIgnoreCase ("nan"));
            for (auto* suffix : { "freq", "gain", "q", "range" })
            {
                EXPECT_TRUE (std::isfinite (raw (faulty.processor, 2, suffix))) << suffix;
                EXPECT_EQ (raw (faulty.processor, 2, suffix), raw (sound.processor, 2, suffix)) << suffix;
            }
        }
    }
}
