#pragma once

// The mix page's list: where it sits on the page and its columns, declared once. The headings,
// the rows' cells and controls, the host test's clicks and the tests all read them from here, so
// a column is one entry below plus what its row cell draws. Plain C++ like ui/EditorLayout.h:
// the host test, which cannot link the editor, aims at the rows with the same numbers.

namespace layout::mixList
{
/** The card below the page's header that holds the list (or the stage), from the page's top. */
inline constexpr int cardTop = 152;
/** Where the rows start inside that card; the headings stand in the gap above them. */
inline constexpr int rowsLeft = 10, rowsTop = 32;
inline constexpr int headingTop = 10, headingHeight = 16;
inline constexpr int rowHeight = 34;

enum class Align
{
    left,
    right,
    centre
};

/** A column in a row's own units (the headings stand rowsLeft further right, over the rows).
    The heading spans x to x + width; the row's cell (its text or control) spans cellX to
    cellX + cellWidth and leaves cellInset free above and below. */
struct Column
{
    const char* heading; // UTF-8
    int x, width;
    Align align;
    int cellX, cellWidth, cellInset;

    constexpr int headingX() const noexcept { return rowsLeft + x; }
    constexpr int cellY() const noexcept { return cellInset; }
    constexpr int cellHeight (int rowHeightNow) const noexcept { return rowHeightNow - 2 * cellInset; }
};

/** The columns by position, left to right; `columns[track]` and so on. */
enum Id
{
    track,    // colour bar and name
    role,     // role box
    heard,    // what the last listening period heard
    level,    // the present output level
    proposal, // the proposed level (and the dot of a limited proposal at its left)
    focus,    // focus button
    include,  // switch "in the mix assistant"
    count
};

inline constexpr Column columns[count] = {
    { "SPUR", 14, 210, Align::left, 18, 202, 2 },
    { "ROLLE", 230, 190, Align::left, 230, 190, 5 },
    { "GEH\u00d6RT", 430, 86, Align::right, 430, 86, 2 },
    { "PEGEL", 520, 80, Align::right, 520, 80, 2 },
    { "VORSCHLAG", 604, 92, Align::right, 604, 92, 2 },
    { "FOKUS", 704, 64, Align::centre, 704, 64, 6 },
    { "MIT", 776, 40, Align::centre, 784, 22, 7 },
};

/** Every entry filled, left to right, headings apart and each cell inside the row. */
constexpr bool columnsInOrder() noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto& c = columns[i];
        if (c.heading == nullptr || c.width <= 0 || c.cellWidth <= 0 || c.cellX < 0 || 2 * c.cellInset >= rowHeight)
            return false;
        if (i > 0 && c.x < columns[i - 1].x + columns[i - 1].width)
            return false;
    }
    return true;
}
static_assert (columnsInOrder(), "a mix list column is missing or overlaps its left neighbour");
} // namespace layout::mixList
