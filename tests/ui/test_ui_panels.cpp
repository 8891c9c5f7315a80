// The frame of the module pages: graph, card, title and knob row at the editor's page size and
// at sizes down to nothing.

#include "engine/VelkProcessor.h"
#include "ui/EditorLayout.h"
#include "ui/Analyzer.h"
#include "ui/Drawing.h"
#include "tests/support/EditorRig.h"
#include "tests/support/Gestures.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Three knobs over gate parameters. The counts and sums in the tests build on that three: 3 * 110
// = 330 px is the full row, so a 300 px reservation on the 856 px page leaves the knobs at full
// width.
const KnobSpec kTestKnobs[] = {
    { "gate_thresh", "Schwelle", "Tipp" },
    { "gate_range", "Bereich", "Tipp" },
    { "gate_attack", "Attack", "Tipp" },
};

/** A knob page of its own, to see what the frame hands its extras. */
class TestPanel : public KnobPanel
{
public:
    // The panel has no size yet when the constructor ends. The tests call setSize afterwards, and
    // that is what runs the layout.
    TestPanel (VelkProcessor& p, ui::AnalyzerData& a, const juce::String& panelTitle, int reserved)
        : KnobPanel (p, a, panelTitle, { std::begin (kTestKnobs), std::end (kTestKnobs) })
    {
        // Must be set before the first setSize, because the layout run by that resize already
        // depends on the reservation.
        extrasWidth = reserved;
    }
    // Stores the area instead of placing anything, so a test can compare the rectangle the frame
    // worked out. With nothing reserved the frame is expected not to call this at all.
    void layoutExtras (juce::Rectangle<int> area) override
    {
        extras = area;
        ++extrasCalls;
    }
    // Starts at -1 throughout, which no expected area equals, so a layout that never hands out an
    // area cannot pass for one that gave an empty rectangle.
    juce::Rectangle<int> extras { -1, -1, -1, -1 };
    int extrasCalls = 0;
};

// Paints the component with its children into an image of its own, without a window. The image
// starts out transparent, so pixels nobody paints compare equal between two results.
juce::Image paintInto (juce::Component& c, int w, int h)
{
    // An image needs at least one pixel each way, while the components under test may be 0 wide or
    // high, hence the minimum of 1.
    juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Exact comparison with no tolerance. The region has to lie inside both images: JUCE gives a
// transparent colour for pixels outside, which would count as equal, and an empty region is the
// same by definition.
bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Pins the page geometry in pixels. The graph takes 360 of the 574 px, a gap of 10 follows, and
// the knob area fills the remaining 204. Knobs start 30 px below the top of that area, at y = 400,
// and 8 px from the left.
TEST (UiPanels, PagesAtTheEditorsPageSize)
{
    rig::EditorRig r;
    auto& processor = r.processor;
    auto& editor = r.editor();

    // Knob widths on the editor's six knob pages: 110 unless the row is full.
    const struct
    {
        int page;
        size_t knobs;
        // The row has 856 - 16 = 840 px. Eight knobs get 840 / 8 = 105 each, while two would get
        // 420 and are held at 110. Five knobs at 108 take 540 px, which is what a reservation of
        // 300 leaves.
        int knobWidth;
    } pages[] = { { 0, 5, 110 }, { 2, 8, 105 }, { 3, 2, 110 }, { 4, 2, 110 }, { 5, 5, 108 }, { 6, 3, 110 } };
    for (const auto& p : pages)
    {
        SCOPED_TRACE (p.page);
        auto* panel = dynamic_cast<KnobPanel*> (&editor.getPanel (p.page));
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (16, 170, 856, 574));
        EXPECT_EQ (panel->graph.getBounds(), juce::Rectangle<int> (0, 0, 856, 360));
        EXPECT_EQ (panel->knobArea, juce::Rectangle<int> (0, 370, 856, 204));
        // Fatal on purpose: the loop below indexes the knobs by the expected count and would read
        // past the end of a shorter row.
        ASSERT_EQ (panel->knobs.size(), p.knobs);
        for (size_t i = 0; i < p.knobs; ++i)
            EXPECT_EQ (panel->knobs[i]->getBounds(), juce::Rectangle<int> (8 + (int) i * p.knobWidth, 400, p.knobWidth, 130));
    }

    // What the frame gives the extras: right of the knobs, 12 px narrower than reserved.
    ui::AnalyzerData data (processor);
    TestPanel withExtras (processor, data, "Test", 300);
    withExtras.setSize (layout::page.w, layout::page.h);
    // 856 - 16 - 300 = 540 px are left for the knobs, and the extras start 14 px further on. Their
    // right edge is 554 + 288 = 842, again 14 px from the page's edge, and 400 + 164 = 564 leaves
    // 10 px below.
    EXPECT_EQ (withExtras.extras, juce::Rectangle<int> (540 + 14, 400, 288, 164));
    EXPECT_EQ (withExtras.knobs[0]->getWidth(), 110);

    TestPanel without (processor, data, "Test", 0);
    without.setSize (layout::page.w, layout::page.h);
    // Counts calls rather than looking at the area, since a call with an empty rectangle would be
    // wrong here too.
    EXPECT_EQ (without.extrasCalls, 0);
}

// Walks the layout's clamps one at a time: each subtraction of a margin must stop at 0 instead of
// giving a negative size, and painting must cope with what is left.
TEST (UiPanels, SurviveEverySizeDownToNothing)
{
    // Declared first so that it is destroyed last, after the analyser data, the panels and the
    // editor built on it.
    VelkProcessor processor;
    ui::AnalyzerData data (processor);
    const struct
    {
        int w, h, extras;
        // Knob height is what remains below y = 400 less 10 px, between 0 and 130: 574 - 410 = 164
        // gives 130, and 409 - 410 gives 0.
        int knobWidth, knobHeight;
        // A reservation of 2000 is cut to the 840 px there are, less 12 = 828, and leaves the
        // knobs no width. One of 10 less 12 stops at 0, but its x still follows from the 10
        // reserved. The entry stays empty and is not compared where nothing is reserved.
        juce::Rectangle<int> extrasArea;
    } cases[] = {
        { 15, 574, 0, 0, 130, {} },                          // narrower than 16: knobs 0 wide
        { 856, 409, 0, 110, 0, {} },                         // lower than 410: knobs 0 high
        { 856, 574, 2000, 0, 130, { 14, 400, 828, 164 } },   // extras take all there is
        { 400, 574, 10, 110, 130, { 384 - 10 + 14, 400, 0, 164 } }, // extras below 12: 0 wide
        { 0, 0, 300, 0, 0, { 14, 400, 0, 0 } },
        { 1, 1, 0, 0, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        TestPanel panel (processor, data, "Test", c.extras);
        // JUCE lays a component out only when its size changes, so without this detour the 0 x 0
        // case would never reach the layout and its extras would still hold -1.
        panel.setSize (c.w + 1, c.h + 1); // a new component is 0 x 0 already
        panel.setSize (c.w, c.h);
        for (auto& k : panel.knobs)
        {
            EXPECT_EQ (k->getWidth(), c.knobWidth);
            EXPECT_EQ (k->getHeight(), c.knobHeight);
        }
        if (c.extras > 0)
        {
            EXPECT_EQ (panel.extras, c.extrasArea);
        }
        // The area starts at y = 370, below the bottom of the smallest panels here, so a plain
        // difference would be negative.
        EXPECT_GE (panel.knobArea.getHeight(), 0);
        paintInto (panel, c.w, c.h);
    }

    // The editor's own pages, squeezed the same way, paint without failing.
    VelkEditor editor (processor);
    // Runs over every module's page, including the one at index 1 that the knob page tables leave
    // out. There are no expectations on the picture: the loop passes if resizing, refreshing and
    // painting get through.
    for (int page = 0; page < modules::count; ++page)
        for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 5, 3 }, std::pair { 300, 200 } })
        {
            auto& panel = editor.getPanel (page);
            panel.setSize (w, h);
            panel.refresh();
            paintInto (panel, w, h);
        }
}

TEST (UiPanels, TitleInCapitalsWithCapitalUmlautsAndGraphCallbackArea)
{
    VelkProcessor processor;
    ui::AnalyzerData data (processor);
    auto render = [&] (const juce::String& title)
    {
        TestPanel panel (processor, data, title, 0);
        panel.setSize (layout::page.w, layout::page.h);
        return paintInto (panel, layout::page.w, layout::page.h);
    };
    // The title's strip starts 8 px below the knob area's top at 370. Only this strip is compared,
    // so the rest of the page has no say in the result.
    const juce::Rectangle<int> titleArea (14, 378, 300, 16);
    // The escapes are encoded in the compiler's execution character set, which has to be UTF-8 for
    // fromUTF8 to read them correctly.
    const auto saettigung = render (juce::String::fromUTF8 ("S\u00e4ttigung"));
    EXPECT_TRUE (sameRegion (saettigung, render (juce::String::fromUTF8 ("S\u00c4TTIGUNG")), titleArea));
    // The comparison tells a small from a capital umlaut (the toolkit's upper-casing does not).
    auto heading = [] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 300, 16, true);
        juce::Graphics g (image);
        ui::heading (g, text, { 0.0f, 0.0f, 300.0f, 16.0f }, juce::Justification::centredLeft);
        return image;
    };
    // Control for the check above. The first text is what upper-casing gives when it misses the
    // umlaut. If both drew alike, equal titles would prove nothing.
    EXPECT_FALSE (sameRegion (heading (juce::String::fromUTF8 ("S\u00e4TTIGUNG")),
                              heading (juce::String::fromUTF8 ("S\u00c4TTIGUNG")), { 0, 0, 300, 16 }));
    EXPECT_TRUE (sameRegion (render ("Gate"), render ("GATE"), titleArea));

    // The graph: its background alone without a callback; the callback gets the inner area.
    GraphDisplay bare, drawn;
    juce::Rectangle<float> given;
    drawn.draw = [&] (juce::Graphics&, juce::Rectangle<float> r) { given = r; };
    bare.setSize (200, 120);
    drawn.setSize (200, 120);
    // The callback here only records its area, so both pictures must match. This paint also fills
    // in the rectangle that the next check reads.
    EXPECT_TRUE (sameRegion (paintInto (bare, 200, 120), paintInto (drawn, 200, 120), { 0, 0, 200, 120 }));
    // 14 px come off each side: 200 - 28 = 172 and 120 - 28 = 92.
    EXPECT_EQ (given, juce::Rectangle<float> (14.0f, 14.0f, 172.0f, 92.0f));
    drawn.setSize (20, 10);
    paintInto (drawn, 20, 10);
    // 20 - 28 and 10 - 28 both stop at 0. The callback still has to run for an empty area, or the
    // rectangle of the earlier paint would remain here.
    EXPECT_EQ (given, juce::Rectangle<float> (14.0f, 14.0f, 0.0f, 0.0f));
    const auto background = paintInto (bare, 200, 120);
    // The designed colours at the gradient's ends, written out here on purpose: the other tests
    // draw their references with oskel::displayTop and displayBottom, so this is where those two
    // are held to the design.
    const std::pair<juce::Point<int>, juce::Colour> ends[] = { { { 100, 1 }, juce::Colour (0xff081a3a) },
                                                               { { 100, 118 }, juce::Colour (0xff040c1e) } };
    // The samples lie one row inside the top and bottom edges. Blue falls from 58 to 30 over 120
    // rows, about 0.23 a row, so a tolerance of 2 covers that offset and rounding but not a
    // different colour.
    for (const auto& [at, want] : ends)
    {
        const auto got = background.getPixelAt (at.x, at.y);
        EXPECT_NEAR (got.getRed(), want.getRed(), 2) << at.toString();
        EXPECT_NEAR (got.getGreen(), want.getGreen(), 2) << at.toString();
        EXPECT_NEAR (got.getBlue(), want.getBlue(), 2) << at.toString();
        EXPECT_EQ (got.getAlpha(), 255) << at.toString();
    }
}

// The texts are repeated here instead of being read from the pages' own tables, so a changed
// label, tooltip, order or binding shows up as a difference.
TEST (UiPanels, KnobTablesOfTheSixKnobPages)
{
    // Name, parameter and tooltip of every knob, in the row's order, as the pages' texts give them.
    struct Knob
    {
        const char* paramId;
        const char* label;
        const char* tooltip;
    };
    struct Page
    {
        int index;
        std::vector<Knob> knobs;
    };
    const Page pages[] = {
        { 0,
          { { "gate_thresh", "Schwelle", "Unter diesem Pegel schließt das Gate" },
            { "gate_range", "Bereich", "So weit wird abgesenkt, wenn das Gate zu ist (wenig dB = sanfter Expander)" },
            { "gate_attack", "Attack", "Wie schnell das Gate öffnet" },
            { "gate_hold", "Hold", "Mindestzeit, die das Gate offen bleibt" },
            { "gate_release", "Release", "Wie schnell das Gate schließt" } } },
        { 2,
          { { "comp_thresh", "Schwelle", "Ab diesem Pegel wird komprimiert" },
            { "comp_ratio", "Ratio", "Verhältnis oberhalb der Schwelle" },
            { "comp_knee", "Knie", "Weicher Übergang um die Schwelle" },
            { "comp_attack", "Attack", "Wie schnell der Kompressor zugreift. Länger lässt Anschläge durch" },
            { "comp_release", "Release", "Wie schnell er wieder loslässt" },
            { "comp_makeup", "Aufholen", "Pegel nach der Kompression anheben" },
            { "comp_mix", "Mix", "Parallelkompression: Anteil des komprimierten Signals" },
            { "comp_sc", "SC-Hochpass", "Bässe im Regelsignal ausblenden, damit sie nicht alles herunterdrücken" } } },
        { 3,
          { { "trans_attack", "Anschlag", "Positiv: Anschläge betonen (mehr Punch). Negativ: weicher" },
            { "trans_sustain", "Ausklang", "Positiv: mehr Raum und Ausklang. Negativ: trockener, kürzer" } } },
        { 4,
          { { "sat_drive", "Drive", "Stärke der Sättigung. Der Pegel wird automatisch ausgeglichen" },
            { "sat_mix", "Mix", "Anteil des gesättigten Signals" } } },
        { 5,
          { { "unmask_amount", "Menge", "Größte Absenkung je Band" },
            { "unmask_sens", "Empfindlichkeit",
              "Wie früh diese Spur als verdeckend gilt: 0 % nur wenn sie lauter ist als das Ziel, 100 % schon 20 dB darunter" },
            { "unmask_speed", "Tempo", "Wie schnell die Absenkung greift (losgelassen wird viermal langsamer)" },
            { "unmask_low", "Von", "Unterste Frequenz, in der Platz gemacht wird" },
            { "unmask_high", "Bis", "Oberste Frequenz, in der Platz gemacht wird" } } },
        { 6,
          { { "out_gain", "Pegel", "Ausgangspegel. Den stellt auch der Mix-Assistent ein" },
            { "pan", "Panorama", "Links/rechts (bei Stereospuren als Balance)" },
            { "width", "Breite", "Stereobreite: 0 % mono, 100 % unverändert, 200 % doppelt so breit" } } },
    };

    rig::EditorRig r;
    auto& processor = r.processor;
    auto& editor = r.editor();
    for (const auto& page : pages)
    {
        auto* panel = dynamic_cast<KnobPanel*> (&editor.getPanel (page.index));
        ASSERT_NE (panel, nullptr) << page.index;
        // Checked before the loop because the expected index is used on the panel's knobs as well.
        ASSERT_EQ (panel->knobs.size(), page.knobs.size()) << "page " << page.index;
        for (size_t k = 0; k < page.knobs.size(); ++k)
        {
            const auto& want = page.knobs[k];
            auto& knob = *panel->knobs[k];
            SCOPED_TRACE (want.paramId);
            EXPECT_EQ (knob.label.getText(), juce::String::fromUTF8 (want.label));
            EXPECT_EQ (knob.slider.getTooltip(), juce::String::fromUTF8 (want.tooltip));

            // Bound to that parameter and no other: moving the knob moves exactly it.
            gesture::Ledger ledger (processor);
            auto& s = knob.slider;
            // Goes to the far side of the slider's travel, so the value is sure to change wherever
            // it stands: from 0.3 to 0.8, from 0.5 to 0.2. Working in proportions keeps this true
            // for skewed ranges.
            const double proportion = s.valueToProportionOfLength (s.getValue()) < 0.5 ? 0.8 : 0.2;
            // Synchronous, so the change has reached the parameter before the ledger is read
            // below. An asynchronous one would wait for the message loop.
            s.setValue (s.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
            // Collects every ranged parameter that changed, not just the wanted one, so a knob
            // tied to a second parameter gives two entries and fails.
            std::vector<juce::String> moved;
            for (auto* any : processor.getParameters())
                if (ledger.of (*any).changes > 0)
                    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (any))
                        moved.push_back (ranged->paramID);
            // Fatal, since the next line reads the first entry and an unbound knob leaves the list
            // empty.
            ASSERT_EQ (moved.size(), 1u);
            EXPECT_EQ (moved[0], want.paramId);
        }
    }
}
