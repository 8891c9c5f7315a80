// The mix list's columns: what each row draws or holds stands under its own heading, as the page
// paints them, for every column of the declaration.

#include "tests/support/MixViewsSupport.h"
#include "ui/assistants/MixListLayout.h"

#include <optional>

using namespace mixtest;

namespace
{
namespace mixList = layout::mixList;

juce::Image paintOwn (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    c.paint (g);
    return image;
}

/** The columns from the first to the last pixel brighter than half inside r, if any. */
std::optional<juce::Range<int>> inkAcross (const juce::Image& image, juce::Rectangle<int> r)
{
    std::optional<juce::Range<int>> ink;
    for (int x = r.getX(); x < r.getRight(); ++x)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                ink = ink ? ink->getUnionWith ({ x, x + 1 }) : juce::Range<int> (x, x + 1);
                break;
            }
    return ink;
}

/** The place of a span that its alignment keeps: its left or right edge, or its middle. */
double anchor (juce::Range<int> span, mixList::Align align)
{
    switch (align)
    {
        case mixList::Align::left:
            return span.getStart();
        case mixList::Align::right:
            return span.getEnd();
        case mixList::Align::centre:
            break;
    }
    return (span.getStart() + span.getEnd()) * 0.5;
}
} // namespace

TEST_F (MixViews, EveryColumnsCellStandsUnderItsHeading)
{
    Track a ("Kick", Sound::silence, 0.0f);
    Track b ("Bass", Sound::silence, 0.0f);
    auto& editor = a.open();
    settle (editor);
    auto& panel = a.panel();
    ASSERT_EQ (panel.rowList->rows.size(), 2u);
    auto& row = *panel.rowList->rows[1];
    ASSERT_FALSE (row.isOwn);

    const auto page = paintOwn (panel);
    ASSERT_EQ (panel.listArea.getY(), mixList::cardTop);
    const int listX = panel.listArea.getX(), headingTop = mixList::cardTop + mixList::headingTop;

    // Each text a row paints, alone in the row, so that its ink is its own.
    const auto textInk = [&row] (mixList::Id id) -> std::optional<juce::Range<int>>
    {
        row.colour = 0xff000000; // the colour bar drawn as dark as the background
        row.name = row.heardText = row.levelText = row.proposalText = row.note = {};
        const juce::String text = "+88.8 dB";
        switch (id)
        {
            case mixList::track: row.name = "Kick Drum In"; break;
            case mixList::heard: row.heardText = "-14.2 LUFS"; break;
            case mixList::level: row.levelText = text; break;
            case mixList::proposal: row.proposalText = text; break;
            default: return std::nullopt;
        }
        return inkAcross (paintOwn (row), row.getLocalBounds().withTrimmedTop (4).withTrimmedBottom (4));
    };
    // The controls a row holds, by the column they belong to.
    const auto control = [&row] (mixList::Id id) -> juce::Component*
    {
        switch (id)
        {
            case mixList::role: return &row.roleBox;
            case mixList::focus: return &row.focusButton;
            case mixList::include: return &row.includeToggle;
            default: return nullptr;
        }
    };

    int checked = 0;
    for (int i = 0; i < mixList::count; ++i)
    {
        const auto id = (mixList::Id) i;
        const auto& column = mixList::columns[i];
        SCOPED_TRACE (juce::String::fromUTF8 (column.heading));

        const int headingX = listX + column.headingX();
        const auto heading = inkAcross (page, { headingX, headingTop, column.width, mixList::headingHeight });
        ASSERT_TRUE (heading.has_value()) << "no heading drawn";

        // Where the cell's content stands on the page, across.
        std::optional<juce::Range<int>> content;
        if (auto* c = control (id))
        {
            const auto r = panel.getLocalArea (c, c->getLocalBounds());
            content = juce::Range<int> (r.getX(), r.getRight());
        }
        else if (const auto ink = textInk (id))
        {
            const int dx = panel.getLocalPoint (&row, juce::Point<int>()).x;
            content = *ink + dx;
        }
        ASSERT_TRUE (content.has_value()) << "the row shows nothing in this column";

        // The cell keeps the heading's alignment: left edges, right edges or middles meet.
        EXPECT_NEAR (anchor (*content, column.align), anchor (*heading, column.align), 6.0)
            << "heading " << heading->getStart() << " ... " << heading->getEnd() << ", cell " << content->getStart()
            << " ... " << content->getEnd();
        // And it stays inside its column, clear of its neighbours' headings.
        EXPECT_GE (content->getStart(), headingX - 2);
        EXPECT_LE (content->getEnd(), headingX + column.width + 2);
        ++checked;
    }
    EXPECT_EQ (checked, (int) mixList::count);
}
