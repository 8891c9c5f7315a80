// The editor window: its size and scaling, page selection, the header buttons, the link, the
// header and its badge, and its lifetime beside a running audio thread.

#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include "tests/support/Parameters.h"
#include "tests/support/Gestures.h"
#include "tests/support/Messages.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"
#include "ui/VelkEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using pixels::countNear;
using pixels::near;

namespace
{
// The caller owns the returned editor and must delete it before the processor goes. Most tests
// wrap its address in a unique_ptr declared after the processor, so the order of destruction takes
// care of that.
VelkEditor& open (VelkProcessor& processor)
{
    auto* editor = dynamic_cast<VelkEditor*> (processor.createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    return *editor;
}

// Counts over all eight pages, so a page left visible behind the current one is noticed.
// isVisible() reads the component's own flag and works without a window on screen.
int visiblePages (VelkEditor& editor)
{
    int n = 0;
    for (int k = 0; k < 8; ++k)
        n += editor.getPanel (k).isVisible() ? 1 : 0;
    return n;
}

// Takes a range of colours instead of one: 0xffff7a2a (255, 122, 42) passes, while the
// background's 0xff12386e (18, 56, 110) already fails on red.
bool isOrange (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 170 && c.getBlue() < 110; }
} // namespace

// The content keeps its design size of 1100 x 760 at any window size, and a transform does the
// scaling. Positions inside it can therefore be written in design units.
TEST (EditorShell, ScalesWithItsWidthWithinItsLimitsAndRatio)
{
    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 760);
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1100, 760));
    EXPECT_TRUE (editor->getContent().getTransform().isIdentity());

    // The scale is the width over 1100: 825 / 1100 = 0.75 and 2200 / 1100 = 2. The heights follow
    // as 760 * 0.75 = 570 and 760 * 2 = 1520. These two sizes are also the limits.
    const struct
    {
        juce::Rectangle<int> asked;
        int width, height;
        float scale;
    } cases[] = {
        { { 0, 0, 825, 570 }, 825, 570, 0.75f },
        { { 0, 0, 2200, 1520 }, 2200, 1520, 2.0f },
        { { 0, 0, 300, 200 }, 825, 570, 0.75f },     // below the limits
        { { 0, 0, 5000, 4000 }, 2200, 1520, 2.0f },  // above them
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked.toString());
        // This call goes through the editor's constrainer. A plain setSize() skips it, which the
        // collapsed window at the end of this test relies on.
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->getContent().getTransform(), juce::AffineTransform::scale (c.scale));
        // JUCE reports bounds before the component's transform, so they stay at the design size
        // while the scale changes.
        EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 1100, 760));
    }

    // A host that asks for another shape gets the editor's own.
    for (auto asked : { juce::Rectangle<int> (0, 0, 1650, 500), juce::Rectangle<int> (0, 0, 900, 1400) })
    {
        // The two shapes are far off on either side: 1650 / 500 is 3.3 and 900 / 1400 about 0.64,
        // against the editor's 1.447.
        editor->setBoundsConstrained (asked);
        const int w = editor->getWidth(), h = editor->getHeight();
        EXPECT_GE (w, 825);
        EXPECT_LE (w, 2200);
        // The tolerance leaves room for whole pixels: at 825 x 570 one pixel of height moves the
        // ratio by about 0.0025.
        EXPECT_NEAR ((double) w / (double) h, 1100.0 / 760.0, 0.004) << w << " x " << h;
    }

    // Drawn to scale: the mix button sits at (600, 58, 196, 36) of the design space.
    for (auto [width, scale] : { std::pair { 825, 0.75f }, std::pair { 2200, 2.0f } })
    {
        // The integer division is exact for both widths, giving heights of 570 and 1520, so the
        // ratio needs no correction.
        editor->setBoundsConstrained ({ 0, 0, width, width * 760 / 1100 });
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        // y 76 is the middle of the button, which spans 58 to 94, and y 104 lies 10 below its
        // edge. At scale 0.75 the inner point becomes (459, 57), at 2 it becomes (1224, 152).
        const auto inside = juce::Point<float> (612.0f, 76.0f) * scale; // left of its caption
        const auto outside = juce::Point<float> (612.0f, 104.0f) * scale;
        EXPECT_TRUE (isOrange (image.getPixelAt ((int) inside.x, (int) inside.y))) << width;
        EXPECT_FALSE (isOrange (image.getPixelAt ((int) outside.x, (int) outside.y))) << width;
    }

    // A window collapsed by its host keeps an invertible scale.
    editor->setSize (0, 0);
    // A scale of 0 / 1100 would give a transform without an inverse, and JUCE needs the inverse to
    // map mouse positions back into the content.
    EXPECT_FALSE (editor->getContent().getTransform().isSingularity());
    EXPECT_TRUE (std::isfinite (editor->getContent().getTransform().mat00));
}

TEST (EditorShell, SelectModuleClampsAndShowsExactlyOnePage)
{
    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    EXPECT_EQ (editor->getCurrentModule(), modules::eq);
    EXPECT_EQ (visiblePages (*editor), 1);
    EXPECT_TRUE (editor->getPanel (modules::eq).isVisible());
    EXPECT_FALSE (editor->getOverlay().isVisible());

    using Case = std::pair<int, int>; // asked, shown
    // -3 ends at gate and 12 at mix, the two ends of the range. The other two cases lie inside it
    // and must come through unchanged.
    for (auto [asked, shown] : { Case { -3, modules::gate }, Case { 12, modules::mix }, Case { modules::sat, modules::sat },
                                 Case { modules::gate, modules::gate } })
    {
        SCOPED_TRACE (asked);
        // The button toggles the overlay, so it opens here in each round only because
        // selectModule() hid it in the round before.
        editor->getTrackButton().onClick(); // the overlay up: a selection hides it
        ASSERT_TRUE (editor->getOverlay().isVisible());
        editor->selectModule (asked);
        EXPECT_EQ (editor->getCurrentModule(), shown);
        // The processor holds the clamped page and not the number asked for. A reopened editor
        // starts from this value.
        EXPECT_EQ (processor.currentModule.load(), shown);
        EXPECT_EQ (visiblePages (*editor), 1);
        EXPECT_TRUE (editor->getPanel (shown).isVisible());
        EXPECT_EQ (editor->getStrip().selected, shown);
        EXPECT_FALSE (editor->getOverlay().isVisible());
    }

    // The strip selects through the same path.
    ASSERT_TRUE (editor->getStrip().onSelect);
    editor->getStrip().onSelect (modules::unmask);
    EXPECT_EQ (editor->getCurrentModule(), modules::unmask);
    EXPECT_EQ (visiblePages (*editor), 1);
}

// The page is kept in the processor and outlives the editor, while the window size is not: after
// 2200 x 1520 the new editor opens at 1100 x 760 again.
TEST (EditorShell, PageSurvivesClosingAndReopening)
{
    VelkProcessor processor;
    {
        std::unique_ptr<VelkEditor> editor (&open (processor));
        editor->selectModule (modules::sat);
        editor->setBoundsConstrained ({ 0, 0, 2200, 1520 });
    }
    // While an editor is still registered, createEditorIfNeeded() returns that one, so the
    // reopening below would not build a new one.
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    std::unique_ptr<VelkEditor> editor (&open (processor));
    EXPECT_EQ (editor->getCurrentModule(), modules::sat);
    EXPECT_TRUE (editor->getPanel (modules::sat).isVisible());
    EXPECT_EQ (visiblePages (*editor), 1);
    EXPECT_EQ (editor->getStrip().selected, modules::sat);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 760);

    // A stored page from elsewhere is clamped too.
    editor.reset();
    // Set while no editor exists, so the next one meets 42 as it is constructed.
    processor.currentModule = 42;
    editor.reset (&open (processor));
    EXPECT_EQ (editor->getCurrentModule(), modules::mix);
    EXPECT_EQ (visiblePages (*editor), 1);
}

TEST (EditorShell, AssistantButtonsShowAndHideTheOverlay)
{
    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    auto& overlay = editor->getOverlay();
    auto& children = editor->getContent().getChildren();
    // JUCE paints children from first to last and tests mouse hits from the last backwards. The
    // overlay therefore covers the pages, and the link gets just the clicks that no other child
    // takes.
    EXPECT_EQ (children.getLast(), &overlay);
    EXPECT_EQ (children.getFirst(), &editor->getLink());
    EXPECT_EQ (overlay.getBounds(), editor->getPanel (modules::eq).getBounds());

    // Showing recomputes (the role may have changed while it was hidden); hiding does not.
    overlay.lastRole = overlay.lastIntensity = -99;
    // The -99 written above is a marker. A recompute overwrites it, so whatever is still -99 after
    // a click was not recomputed.
    editor->getTrackButton().onClick();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (children.getLast(), &overlay);
    EXPECT_EQ (overlay.lastRole, processor.getEffectiveRole());
    EXPECT_NE (overlay.lastIntensity, -99);

    // Marked again, and this time the marker has to survive, because the click hides the overlay.
    overlay.lastRole = -99;
    editor->getTrackButton().onClick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.lastRole, -99);
    EXPECT_EQ (editor->getCurrentModule(), modules::eq) << "the track button changed the page";

    // Its own close action hides it.
    editor->getTrackButton().onClick();
    ASSERT_TRUE (overlay.onClose);
    overlay.onClose();
    EXPECT_FALSE (overlay.isVisible());

    // The mix button hides it and shows the mix page.
    editor->getTrackButton().onClick();
    editor->getMixButton().onClick();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (editor->getCurrentModule(), modules::mix);
    EXPECT_TRUE (editor->getPanel (modules::mix).isVisible());
    EXPECT_EQ (visiblePages (*editor), 1);

    EXPECT_EQ (editor->getTrackButton().getButtonText(), "Spur-Assistent");
    EXPECT_EQ (editor->getMixButton().getButtonText(), "Mix-Assistent");
    // The text goes through fromUTF8() because a juce::String built from a plain char literal
    // expects ASCII.
    EXPECT_TRUE (editor->getTrackButton().getTooltip().startsWith (juce::String::fromUTF8 ("H\u00f6rt diese Spur ab")));
    EXPECT_TRUE (editor->getMixButton().getTooltip().endsWith ("passende Pegel"));
}

TEST (EditorShell, AnalyzerSelectorSetsTheAnalyzerParameter)
{
    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    auto& selector = editor->getAnalyzerSelector();
    // Stops the test on a wrong count, since the lines below index up to buttons[3].
    ASSERT_EQ (selector.buttons.size(), 4u);
    const char* texts[] = { "Aus", "Eingang", "Ausgang", "Beide" };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (selector.buttons[i]->getButtonText(), texts[i]);
    EXPECT_TRUE (selector.buttons[0]->getTooltip().isEmpty());
    EXPECT_EQ (selector.buttons[1]->getTooltip(), "Spektrum am Eingang des Kanalzugs");
    EXPECT_EQ (selector.buttons[3]->getTooltip(), "Eingang grau, Ausgang blau");
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (816, 50, 268, 28));
    EXPECT_EQ (editor->getAnalyzerLabel().getText(), "ANALYZER");

    auto* analyzer = processor.parameters.getParameter ("analyzer");
    // The ledger is set up before the click, so that it is there when the gesture begins and ends.
    gesture::Ledger ledger (processor);
    const auto& gestures = ledger.of (*analyzer);
    // A simulated mouse click, unlike a direct onClick() call, also takes the button through its
    // toggle handling.
    mouse::click (*selector.buttons[2]);
    EXPECT_FLOAT_EQ (params::raw (processor, "analyzer"), (float) analyzerMode::output);
    EXPECT_TRUE (selector.buttons[2]->getToggleState());
    EXPECT_FALSE (selector.buttons[3]->getToggleState());
    // Hosts use the begin and end of a gesture to bracket recorded automation, so one click has to
    // give one matched pair.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST (EditorShell, InvisibleLinkCoversItsRectangle)
{
    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    auto& content = editor->getContent();
    auto& link = editor->getLink();
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (18, 8, 330, 92));
    EXPECT_EQ (link.getURL().toString (false), "https://oskelwerk.de");
    EXPECT_EQ (link.getTooltip(), "oskelwerk.de");

    // A juce::Rectangle leaves out its right and bottom edges: 18 + 330 = 348 and 8 + 92 = 100, so
    // (347, 99) is the last point inside, and x 348 or y 100 is outside. The last two points lie
    // over the badge and the product name, where nothing else may take the mouse.
    for (auto p : { juce::Point<int> (18, 8), juce::Point<int> (347, 8), juce::Point<int> (18, 99), juce::Point<int> (347, 99),
                    juce::Point<int> (60, 50), juce::Point<int> (240, 70) })
    {
        auto* hit = content.getComponentAt (p);
        EXPECT_EQ (hit, &link) << p.toString();
        // getComponentAt() returns null where nothing is hit, and the EXPECT above does not stop
        // the test.
        if (hit != nullptr)
        {
            EXPECT_TRUE (hit->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
        }
    }
    EXPECT_NE (content.getComponentAt (juce::Point<int> (348, 50)), &link);
    EXPECT_NE (content.getComponentAt (juce::Point<int> (100, 100)), &link);

    // Nothing of it is drawn.
    const auto withLink = content.createComponentSnapshot (content.getLocalBounds());
    // The link's visibility is all that changes between the two snapshots, so a differing pixel
    // could come only from the link.
    link.setVisible (false);
    const auto withoutLink = content.createComponentSnapshot (content.getLocalBounds());
    link.setVisible (true);
    int differing = 0;
    // The scan of 400 x 110 pixels goes past the link's right and bottom edges at 348 and 100, so
    // anything drawn just beyond them counts too.
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 400; ++x)
            differing += withLink.getPixelAt (x, y) != withoutLink.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (EditorShell, HeaderIsDrawnAndABadBadgeLeavesTheRestIntact)
{
    // Text that is no XML and well-formed XML of another kind both give null. The small SVG
    // further down shows that null is not the answer to everything.
    EXPECT_EQ (VelkEditor::Content::parseBadge ("junk"), nullptr);
    EXPECT_EQ (VelkEditor::Content::parseBadge ("<html><body/></html>"), nullptr);
    EXPECT_EQ (VelkEditor::Content::parseBadge ({}), nullptr);
    EXPECT_NE (VelkEditor::Content::parseBadge ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                                "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>"),
               nullptr);

    VelkProcessor processor;
    std::unique_ptr<VelkEditor> editor (&open (processor));
    auto& content = editor->getContent();
    // Stops here without a badge, since the end of the test compares the header with and without
    // it.
    ASSERT_NE (content.badge, nullptr) << "the embedded badge does not parse";
    const auto header = content.createComponentSnapshot (content.getLocalBounds());

    // Background gradient, lighter at the top centre; the accent bar amber, orange, blue.
    EXPECT_TRUE (near (header.getPixelAt (550, 6), juce::Colour (0xff12386e), 6));
    // This corner (6, 20, 48) and the top centre (18, 56, 110) lie much further apart than the
    // tolerance of 6, so a flat background would fail one of the two.
    EXPECT_TRUE (near (header.getPixelAt (4, 755), juce::Colour (0xff061430), 6));
    EXPECT_TRUE (near (header.getPixelAt (1, 1), juce::Colour (0xffffcf3f), 6));
    EXPECT_TRUE (near (header.getPixelAt (550, 1), juce::Colour (0xffff7a2a), 6));
    EXPECT_TRUE (near (header.getPixelAt (1098, 1), juce::Colour (0xff2aa7ff), 6));

    // Wordmark: the first word white, the second accent blue.
    EXPECT_GT (countNear (header, { 122, 12, 105, 48 }, juce::Colours::white, 12), 200);
    // The zero counts matter as much as the high ones: they fail if the colours are swapped or one
    // word runs into the other's area.
    EXPECT_EQ (countNear (header, { 122, 12, 105, 48 }, juce::Colour (0xff2aa7ff), 12), 0);
    EXPECT_GT (countNear (header, { 240, 12, 142, 48 }, juce::Colour (0xff2aa7ff), 12), 200);
    EXPECT_EQ (countNear (header, { 240, 12, 142, 48 }, juce::Colours::white, 12), 0);

    // The product name centred over x 122 ... 330, between its two rules.
    EXPECT_TRUE (near (header.getPixelAt (124, 68), juce::Colour (0xff2f7fc4), 4));
    EXPECT_TRUE (near (header.getPixelAt (328, 68), juce::Colour (0xff2f7fc4), 4));
    // Start values that no pixel can produce. If nothing matches, left stays above right and the
    // ASSERT below ends the test.
    int left = 10000, right = -1;
    // Finds the first and last column of the caption by its colour. The rules on both sides are
    // not counted: their red is 0x2f against the caption's 0x8f, 96 apart with a tolerance of 40.
    for (int y = 60; y < 76; ++y)
        for (int x = 122; x < 331; ++x)
            if (near (header.getPixelAt (x, y), juce::Colour (0xff8fd0ff), 40))
                left = juce::jmin (left, x), right = juce::jmax (right, x);
    ASSERT_GT (right, left);
    // The middle of 122 and 330 is 226. right is the last column that matched, so 1 is added to
    // reach the caption's far edge before halving.
    EXPECT_NEAR ((left + right + 1) * 0.5, 226.0, 4.0);
    // 160 and 292 both lie 66 from the centre, which keeps the caption clear of the rule on either
    // side.
    EXPECT_GT (left, 160);
    EXPECT_LT (right, 292);

    // The subtitle in the secondary text colour.
    EXPECT_GT (countNear (header, { 122, 78, 420, 18 }, oskel::cardText, 30), 80);

    // Without a badge: the square is empty and everything else the same.
    const juce::Rectangle<int> square (18, 12, 88, 88);
    // Moving the pointer out leaves it null, so the next snapshot is painted without a badge. It
    // is put back right after, before anything is compared.
    auto badge = std::move (content.badge);
    const auto withoutBadge = content.createComponentSnapshot (content.getLocalBounds());
    content.badge = std::move (badge);
    int differingInside = 0, differingOutside = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1100; ++x)
            if (header.getPixelAt (x, y) != withoutBadge.getPixelAt (x, y))
                (square.contains (x, y) ? differingInside : differingOutside)++;
    // The square holds 88 * 88 = 7744 pixels, so a badge that covers only a small part of it can
    // still pass.
    EXPECT_GT (differingInside, 1000) << "the badge was not drawn";
    EXPECT_EQ (differingOutside, 0);
}

// A probe captured in the overlay's close action is destroyed along with the overlay, in the
// middle of the editor's destruction. What it records there shows which steps came before the
// members went.
TEST (EditorShell, DestructionStopsTheTimerFirst)
{
    VelkProcessor processor;
    auto* editor = &open (processor);
    EXPECT_TRUE (editor->isPolling());

    // Watches from inside the editor's members as they are destroyed.
    struct Probe
    {
        // Pointers to the test's own variables, because the probe is gone by the time the results
        // are read.
        VelkEditor* editor;
        bool* seen;
        bool* polling;
        bool* ownLook;
        ~Probe()
        {
            *seen = true;
            *polling = editor->isPolling();
            *ownLook = &editor->getLookAndFeel() == &editor->getOskelLookAndFeel();
        }
    };
    // Each flag starts at the opposite of what is expected, so a probe that never ran fails all
    // three checks.
    bool seen = false, polling = true, ownLook = true;
    // Shared, because std::function needs a callable that can be copied. The copies hold one Probe
    // between them, and its destructor runs once, with the last of them.
    auto probe = std::shared_ptr<Probe> (new Probe { editor, &seen, &polling, &ownLook });
    editor->getOverlay().onClose = [probe] {};
    // Gives up the test's own share. The overlay's onClose now holds the last one.
    probe.reset();

    messages::pump (80); // a few ticks
    delete editor;
    messages::pump (80); // none may arrive now
    EXPECT_TRUE (seen);
    EXPECT_FALSE (polling);
    // By then the editor has let go of its own LookAndFeel, which JUCE requires before that object
    // is destroyed.
    EXPECT_FALSE (ownLook);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

// Editors are opened, used and destroyed on this thread while another runs processBlock() without
// a pause, so the state the two sides share is used from both at once.
TEST (EditorShell, OpensAndClosesWhileAudioRuns)
{
    VelkProcessor processor;
    rig::prepare (processor, 48000.0, 512);
    // Both threads touch these two, so they have to be atomic.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (running.load())
        {
            // Refilled in each round because processBlock() writes its output into the same
            // buffer. The noise lies between -0.5 and 0.5, and the fixed seed makes it the same in
            // every run.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int round = 0; round < 24; ++round)
    {
        std::unique_ptr<VelkEditor> editor (&open (processor));
        // round % 9 runs from 0 to 8, one beyond the last page index of 7, so clamping happens
        // with audio running too.
        editor->selectModule (round % 9);
        // The widths asked for run from 825 to 825 + 23 * 50 = 1975. The height of 2000 does not
        // fit the ratio, which leaves the final size to the constrainer.
        editor->setBoundsConstrained ({ 0, 0, 825 + round * 50, 2000 });
        // Ticks called directly, so each round updates the editor however few timer messages get
        // through.
        for (int t = 0; t < 3; ++t)
            editor->tick();
        if (round % 4 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
        // Every third round pumps for longer, the others hardly at all, so editors are destroyed
        // both after a spell of messages and almost at once.
        messages::pump (round % 3 == 0 ? 40 : 1);
    }

    // The flag has to be cleared before join(), or the loop never ends. The join in turn must come
    // before the processor is destroyed, and a std::thread still joinable at its destruction ends
    // the program.
    running = false;
    audio.join();
    // Without at least one processed block the rounds above would have run beside no audio at all.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
