// The module strip on a real processor: every status text, what a click does where, the
// tooltips, and the switch and selection as they are drawn.

#include "ui/EditorLayout.h"
#include "tests/support/EditorRig.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"

#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "ui/ModuleStrip.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using text::utf8;

// Sets the "used" parameter of bands 0 to count - 1 and leaves the rest alone, so the number of
// used bands equals count only on a processor where none was used before. A count of 0 changes
// nothing.
void useBands (VelkProcessor& p, int count)
{
    for (int b = 0; b < count; ++b)
        p.setParam (VelkProcessor::bandId (b, "used"), 1.0f);
}

/** The strip's size in the editor's design space. */
struct Strip
{
    // The size has to be set before a click or a snapshot, because the tile positions below hold
    // only for a strip of this width.
    explicit Strip (VelkProcessor& p) : strip (p) { strip.setSize (layout::strip.w, layout::strip.h); }

    // Eight tiles share the width left by seven gaps of 8 px, and 7 * 8 = 56.
    static constexpr float tileW = (1068.0f - 56.0f) / 8.0f; // 126.5
    // Left edge of tile i, one tile and one gap further for each step: 0, 134.5, 269 and so on.
    // Tile 7 starts at 941.5 and ends at 1068, the full width.
    static float tileX (int i) { return (float) i * (tileW + 8.0f); }

    // Calls the handler directly and sends no mouse-up, so the tests that use it expect the strip
    // to act on the press itself.
    void click (juce::Point<float> at) { strip.mouseDown (mouse::event (strip, at, at)); }
    void move (juce::Point<float> at) { strip.mouseMove (mouse::event (strip, at, at)); }

    ui::ModuleStrip strip;
};
} // namespace

// Each row writes parameters and meter values straight into a processor and then asks the strip
// for the module's text. No audio runs, so nothing overwrites the meter values in between.
TEST (ModuleStrip, StatusTextOfEveryModule)
{
    struct Row
    {
        const char* what;
        int module;
        // The second processor is handed over by reference so that a row can create one that
        // outlives the setup call and still exists when the text is read.
        std::function<void (VelkProcessor&, std::unique_ptr<VelkProcessor>& other)> setup;
        juce::String expected;
    };
    using Other = std::unique_ptr<VelkProcessor>;

    // The rows fix the rules of the texts: -4.26 is rounded to one decimal as -4.3, a gain above
    // zero gets a plus sign and zero gets none. Saturation drops an empty decimal (6 gives "+6
    // dB"), while the output keeps it (2 gives "+2.0 dB"). A module that is off gives an empty
    // text even when its meter shows -30 dB, and so does an index outside the modules.
    const Row rows[] = {
        { "gate at exactly -1 dB", modules::gate, [] (VelkProcessor& p, Other&) { p.setParam ("gate_on", 1.0f); p.meters.gateGrDb = -1.0f; }, "offen" },
        { "gate below -1 dB", modules::gate, [] (VelkProcessor& p, Other&) { p.setParam ("gate_on", 1.0f); p.meters.gateGrDb = -1.1f; }, "zu" },
        { "gate off", modules::gate, [] (VelkProcessor& p, Other&) { p.setParam ("gate_on", 0.0f); p.meters.gateGrDb = -30.0f; }, "" },
        { "no band", modules::eq, [] (VelkProcessor& p, Other&) { p.setParam ("eq_on", 1.0f); }, utf8 ("0 B\u00e4nder") },
        { "one band", modules::eq, [] (VelkProcessor& p, Other&) { p.setParam ("eq_on", 1.0f); useBands (p, 1); }, "1 Band" },
        { "three bands", modules::eq, [] (VelkProcessor& p, Other&) { p.setParam ("eq_on", 1.0f); useBands (p, 3); }, utf8 ("3 B\u00e4nder") },
        { "all bands", modules::eq, [] (VelkProcessor& p, Other&) { p.setParam ("eq_on", 1.0f); useBands (p, 8); }, utf8 ("8 B\u00e4nder") },
        { "equaliser off", modules::eq, [] (VelkProcessor& p, Other&) { p.setParam ("eq_on", 0.0f); useBands (p, 2); }, "" },
        { "compressor reducing", modules::comp, [] (VelkProcessor& p, Other&) { p.setParam ("comp_on", 1.0f); p.meters.compGrDb = -4.26f; }, "-4.3 dB" },
        { "compressor idle", modules::comp, [] (VelkProcessor& p, Other&) { p.setParam ("comp_on", 1.0f); p.meters.compGrDb = 0.0f; }, "0.0 dB" },
        { "transients lifted", modules::trans, [] (VelkProcessor& p, Other&) { p.setParam ("trans_on", 1.0f); p.meters.transGainDb = 2.5f; }, "+2.5 dB" },
        { "saturation 12.5 dB", modules::sat, [] (VelkProcessor& p, Other&) { p.setParam ("sat_on", 1.0f); p.setParam ("sat_drive", 12.5f); }, "+12.5 dB" },
        { "saturation 6 dB", modules::sat, [] (VelkProcessor& p, Other&) { p.setParam ("sat_on", 1.0f); p.setParam ("sat_drive", 6.0f); }, "+6 dB" },
        { "saturation 0 dB", modules::sat, [] (VelkProcessor& p, Other&) { p.setParam ("sat_on", 1.0f); p.setParam ("sat_drive", 0.0f); }, "0 dB" },
        { "Unmask without target", modules::unmask, [] (VelkProcessor& p, Other&) { p.setParam ("unmask_on", 1.0f); p.meters.unmaskGainDb[2] = -3.0f; }, "kein Ziel" },
        { "Unmask with target, no cut", modules::unmask,
          [] (VelkProcessor& p, Other& other)
          {
              // The target must exist before its id can be taken, and it stays alive until the row
              // is finished.
              other = std::make_unique<VelkProcessor>();
              p.setParam ("unmask_on", 1.0f);
              p.setUnmaskTarget (other->getInstanceId());
          },
          "0.0 dB" },
        { "Unmask with target, deepest cut", modules::unmask,
          [] (VelkProcessor& p, Other& other)
          {
              other = std::make_unique<VelkProcessor>();
              p.setParam ("unmask_on", 1.0f);
              p.setUnmaskTarget (other->getInstanceId());
              // The text takes the lowest of the gains, here -4.5 from -4.5, -2.0 and +1.0. The
              // lowest sits at neither the first nor the last index, and the positive one must not
              // count as a cut.
              p.meters.unmaskGainDb[3] = -4.5f;
              p.meters.unmaskGainDb[12] = -2.0f;
              p.meters.unmaskGainDb[7] = 1.0f;
          },
          "-4.5 dB" },
        { "output", modules::out, [] (VelkProcessor& p, Other&) { p.setParam ("out_gain", -3.5f); }, "-3.5 dB" },
        { "output raised", modules::out, [] (VelkProcessor& p, Other&) { p.setParam ("out_gain", 2.0f); }, "+2.0 dB" },
        { "one instance", modules::mix, [] (VelkProcessor&, Other&) {}, "1 Spur" },
        { "two instances", modules::mix, [] (VelkProcessor&, Other& other) { other = std::make_unique<VelkProcessor>(); }, "2 Spuren" },
        { "below the modules", -1, [] (VelkProcessor&, Other&) {}, "" },
        { "above the modules", modules::count, [] (VelkProcessor&, Other&) {}, "" },
    };

    for (const auto& row : rows)
    {
        // Both processors are new for each row and destroyed at its end. The number of tracks
        // counts living instances, so one left over from an earlier row would turn "1 Spur" into
        // "2 Spuren".
        VelkProcessor p;
        std::unique_ptr<VelkProcessor> other;
        row.setup (p, other);
        ui::ModuleStrip strip (p);
        EXPECT_EQ (strip.activity (row.module), row.expected) << row.what;
    }
}

// Each module is clicked twice, so it ends as it started and the other modules can be compared
// with their initial state.
TEST (ModuleStrip, ASwitchClickTogglesOnlyItsModuleAsOneHostGesture)
{
    for (int i = 0; i < pid::kSwitchedModules; ++i)
    {
        VelkProcessor p;
        Strip s (p);
        int selections = 0;
        s.strip.onSelect = [&] (int) { ++selections; };
        auto& switchParam = rig::parameter (p, moduleSwitchId (i));
        // The ledger has to exist before the first click, since it counts the gestures from here
        // on.
        gesture::Ledger ledger (p);
        const auto& gestures = ledger.of (switchParam);
        // The starting state differs between modules, the equaliser being on and the others off,
        // so the clicks are checked against it and not against a fixed value.
        const bool before = p.isModuleOn (i);

        // The left edge of the switch box, on the tile, and its centre.
        s.click ({ Strip::tileX (i) + 4.0f, 12.0f });
        // The point (4, 12) is the corner of the box and already belongs to it. Together with the
        // misses in the next test, the box covers x from 4 up to but not including 30, and y from
        // 12 up to but not including 38.
        EXPECT_NE (p.isModuleOn (i), before) << "module " << i;
        s.click ({ Strip::tileX (i) + 17.0f, 25.0f });
        EXPECT_EQ (p.isModuleOn (i), before) << "module " << i;

        // Two clicks make two complete gestures, one begin and one end for each, and the value
        // changes only inside them.
        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 2);
        EXPECT_TRUE (gestures.balancedThroughout);
        EXPECT_EQ (gestures.changesOutsideGesture, 0);
        // A click on a switch must not reach the selection: the callback stays silent and the
        // strip keeps the equaliser, its initial choice.
        EXPECT_EQ (selections, 0);
        EXPECT_EQ (s.strip.selected, modules::eq);
        for (int k = 0; k < pid::kSwitchedModules; ++k)
        {
            if (k != i)
            {
                EXPECT_EQ (p.isModuleOn (k), k == modules::eq) << "module " << k << " after clicking " << i;
            }
        }
    }
}

TEST (ModuleStrip, TileClicksSelectAndGapsDoNothing)
{
    VelkProcessor p;
    Strip s (p);
    std::vector<int> selected;
    s.strip.onSelect = [&] (int i) { selected.push_back (i); };

    // Just outside the switch boxes (right of them, and above and below them), and on the two
    // tiles without a switch at the spot where the others have theirs.
    s.click ({ Strip::tileX (modules::gate) + 30.0f, 25.0f });
    // 0.1 px above the box, whose first row is 12. The next click, at y = 38, is the first
    // position below it.
    s.click ({ Strip::tileX (modules::comp) + 17.0f, 11.9f });
    s.click ({ Strip::tileX (modules::trans) + 17.0f, 38.0f });
    s.click ({ Strip::tileX (modules::unmask) + 3.9f, 25.0f });
    s.click ({ Strip::tileX (modules::out) + 10.0f, 25.0f });
    s.click ({ Strip::tileX (modules::mix) + 10.0f, 25.0f });
    // The whole list is compared, so a missing, doubled or reordered callback fails as well.
    EXPECT_EQ (selected, (std::vector<int> { modules::gate, modules::comp, modules::trans, modules::unmask, modules::out, modules::mix }));
    EXPECT_EQ (s.strip.selected, modules::mix);
    EXPECT_FALSE (p.isModuleOn (modules::gate)); // nothing toggled
    EXPECT_TRUE (p.isModuleOn (modules::eq));

    // The 8 px gaps, the last tile's right end and below the strip.
    selected.clear();
    // A tile's right edge no longer belongs to it: x = 126.5 is already gap. The other points lie
    // 0.1 px before a tile, in the middle of a gap and at the end of the last tile.
    for (float x : { Strip::tileW, Strip::tileX (modules::eq) - 0.1f, Strip::tileX (modules::sat) - 4.0f, Strip::tileX (modules::mix) + Strip::tileW })
        s.click ({ x, 25.0f });
    // x = 40 lies within the first tile's width, so only the height can rule this click out.
    s.click ({ 40.0f, 50.0f });
    EXPECT_TRUE (selected.empty());
    EXPECT_EQ (s.strip.selected, modules::mix);
    EXPECT_FALSE (p.isModuleOn (modules::gate));
}

TEST (ModuleStrip, Tooltips)
{
    VelkProcessor p;
    Strip s (p);
    struct Case
    {
        juce::Point<float> at;
        juce::String tip;
    };
    const Case cases[] = {
        { { Strip::tileX (modules::comp) + 17.0f, 25.0f }, "Kompressor ein- oder ausschalten" },
        { { Strip::tileX (modules::sat) + 5.0f, 13.0f }, utf8 ("S\u00e4ttigung ein- oder ausschalten") },
        { { Strip::tileX (modules::comp) + 60.0f, 25.0f }, "Kompressor zeigen" },
        { { Strip::tileX (modules::gate) + 17.0f, 5.0f }, "Gate zeigen" },
        { { Strip::tileX (modules::out) + 17.0f, 25.0f }, "Ausgang zeigen" },
        { { Strip::tileX (modules::mix) + 17.0f, 25.0f }, "Alle Zarnholt im Projekt und der Mix-Assistent" },
        { { Strip::tileX (modules::mix) + 100.0f, 40.0f }, "Alle Zarnholt im Projekt und der Mix-Assistent" },
        { { Strip::tileX (modules::trans) - 4.0f, 25.0f }, "" },
    };
    for (const auto& c : cases)
    {
        // With this text in place, a move that sets nothing fails, even over a gap, where the
        // expected tooltip is empty.
        s.strip.setTooltip ("stale");
        s.move (c.at);
        EXPECT_EQ (s.strip.getTooltip(), c.tip) << c.at.toString();
    }
}

TEST (ModuleStrip, SwitchesSelectionAndOffTilesAsDrawn)
{
    VelkProcessor p;
    p.setParam ("gate_on", 0.0f);
    p.setParam ("comp_on", 1.0f);
    Strip s (p);
    // Set directly, without a click, so the switch states chosen above stay as they are. All of
    // this must come before the snapshot, which is taken once.
    s.strip.selected = modules::comp;
    const auto image = pixels::snapshot (s.strip);

    // The switch's centre: amber when on, the darkest blue when off.
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt ((int) Strip::tileX (modules::gate) + 17, 25), juce::Colour (0xff061430)));
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt ((int) Strip::tileX (modules::comp) + 17, 25), juce::Colour (0xffffcf3f)));
    // Output and mix have no switch: their tile background shows there.
    const auto noSwitch = image.getPixelAt ((int) Strip::tileX (modules::out) + 17, 25);
    // In a check for a different colour, a larger tolerance is the stricter one: the pixel must be
    // further than 40 from amber, but only further than 6 from the dark blue.
    EXPECT_FALSE (pixels::nearWithAlpha (noSwitch, juce::Colour (0xffffcf3f), 40));
    EXPECT_FALSE (pixels::nearWithAlpha (noSwitch, juce::Colour (0xff061430), 6));

    // The selected tile's bar, amber at its left end; none under an unselected tile.
    EXPECT_TRUE (pixels::nearWithAlpha (image.getPixelAt ((int) Strip::tileX (modules::comp) + 12, 48), juce::Colour (0xffffcf3f), 12));
    EXPECT_FALSE (pixels::nearWithAlpha (image.getPixelAt ((int) Strip::tileX (modules::trans) + 12, 48), juce::Colour (0xffffcf3f), 60));
    // The mix tile keeps its orange edge unselected; other unselected tiles a dark blue one.
    const auto mixEdge = image.getPixelAt ((int) Strip::tileX (modules::mix) + 60, 0);
    // Red separates the two edges, being high in orange and low in dark blue.
    EXPECT_GT (mixEdge.getRed(), 150);
    EXPECT_LT (image.getPixelAt ((int) Strip::tileX (modules::unmask) + 60, 0).getRed(), 60);
    // The selected tile's edge is the accent blue.
    EXPECT_GT (image.getPixelAt ((int) Strip::tileX (modules::comp) + 60, 0).getBlue(), 180);

    // Names are white on a module that is on, and in the secondary text colour when it is off.
    auto hasWhite = [&image] (int tile)
    {
        // Starts just right of the switch box, which ends at 30, so that only the name's area is
        // searched.
        const int x0 = (int) Strip::tileX (tile) + 31;
        for (int y = 7; y < 25; ++y)
            for (int x = x0; x < x0 + 60; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245)
                    return true;
        return false;
    };
    // One white pixel is enough for true, so this result means that none of the 60 x 18 pixels
    // searched is white.
    EXPECT_FALSE (hasWhite (0));
    EXPECT_TRUE (hasWhite (2));
}
