// The one way views keep what they drew: every field of what a view draws from is compared, by
// itself, whatever its kind, so a value added to a view's picture cannot be left out of the test
// that decides its repaint.

#include "ui/Drawn.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// The underscore is needed because auto is a keyword.
enum class Mode { off, on, auto_ };

struct Inner
{
    float level = 0.0f;
    int count = 0;
};

// Every kind of field a view gathers, with padding between them (a bool before a double).
struct Values
{
    bool shown = false;
    double rate = 0.0;
    float gain = 0.0f;
    int index = 0;
    Mode mode = Mode::off;
    std::array<float, 3> row {};
    juce::String text;
    juce::Colour colour;
    Inner inner;
    std::array<Inner, 2> inners {};
    juce::Rectangle<int> area;
};

// Arrays and nested structs count as one field each, so the eleven members of Values give 11. A
// member added to either struct stops the build here until the number, and with it the list of
// changes below, is brought up to date.
static_assert (ui::drawn::fieldCount<Inner>() == 2);
static_assert (ui::drawn::fieldCount<Values>() == 11);

// Returns equal contents in a new object at each call, with every field moved off its default.
Values someValues()
{
    Values v;
    v.shown = true;
    v.rate = 48000.0;
    v.gain = -3.0f;
    v.index = 2;
    v.mode = Mode::on;
    v.row = { 1.0f, 2.0f, 3.0f };
    v.text = "Kick";
    v.colour = juce::Colour (0xff336699);
    v.inner = { -12.0f, 4 };
    v.inners = { Inner { 1.0f, 1 }, Inner { 2.0f, 2 } };
    v.area = { 1, 2, 30, 40 };
    return v;
}

// Each case starts with a new Drawn, so no change can lean on an earlier one. The calls tell the
// two questions apart: update() compares and then keeps the values, differs() only compares.
TEST (Drawn, EveryFieldAloneAsksForARepaintAndTheSameValuesDoNot)
{
    // Several changes are as small as the type allows: the gain moves by one float step from -3,
    // the alpha from 0xff to 0xfe, and the text gains a trailing space. The first and last array
    // elements catch a comparison that stops short.
    const std::vector<std::pair<const char*, std::function<void (Values&)>>> changes {
        { "bool", [] (Values& v) { v.shown = false; } },
        { "double", [] (Values& v) { v.rate = 44100.0; } },
        { "float", [] (Values& v) { v.gain = std::nextafter (v.gain, 0.0f); } },
        { "int", [] (Values& v) { v.index = 3; } },
        { "enum", [] (Values& v) { v.mode = Mode::auto_; } },
        { "array's first", [] (Values& v) { v.row[0] = 0.5f; } },
        { "array's last", [] (Values& v) { v.row[2] = 0.5f; } },
        { "string", [] (Values& v) { v.text = "Kick "; } },
        { "colour", [] (Values& v) { v.colour = v.colour.withAlpha ((juce::uint8) 0xfe); } },
        { "nested struct's float", [] (Values& v) { v.inner.level = -12.5f; } },
        { "nested struct's int", [] (Values& v) { v.inner.count = 5; } },
        { "array of structs", [] (Values& v) { v.inners[1].count = 3; } },
        { "rectangle", [] (Values& v) { v.area.setWidth (31); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        ui::Drawn<Values> drawn;
        EXPECT_TRUE (drawn.update (someValues())) << "nothing was drawn yet";
        EXPECT_FALSE (drawn.update (someValues()));
        EXPECT_FALSE (drawn.differs (someValues()));

        auto changed = someValues();
        change (changed);
        EXPECT_TRUE (drawn.differs (changed));
        EXPECT_TRUE (drawn.differs (changed)) << "asking alone keeps nothing";
        EXPECT_TRUE (drawn.update (changed));
        EXPECT_FALSE (drawn.update (changed));
        // The changed values are the ones kept by now, so the starting values count as new again.
        EXPECT_TRUE (drawn.update (someValues())) << "and back";
    }
}

// With == a NaN differs from itself and 0 equals -0. Comparing bits turns both answers round, and
// that is what the test expects.
TEST (Drawn, NumbersCompareByTheirBits)
{
    struct Levels
    {
        float f = 0.0f;
        double d = 0.0;
    };
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const double nanD = std::numeric_limits<double>::quiet_NaN();

    ui::Drawn<Levels> drawn;
    drawn.update ({ nanF, nanD });
    EXPECT_FALSE (drawn.update ({ nanF, nanD })) << "a NaN a host keeps writing repaints nothing";
    // Each update becomes the baseline of the next, and one field moves at a time: f from NaN to
    // 0, then to -0, then d from NaN to infinity.
    EXPECT_TRUE (drawn.update ({ 0.0f, nanD }));
    EXPECT_TRUE (drawn.update ({ -0.0f, nanD })) << "-0 may be drawn with its sign";
    EXPECT_TRUE (drawn.update ({ -0.0f, std::numeric_limits<double>::infinity() }));
    EXPECT_FALSE (drawn.update ({ -0.0f, std::numeric_limits<double>::infinity() }));
}

TEST (Drawn, PaddingBetweenFieldsMeansNothing)
{
    struct Padded
    {
        bool on = false;
        double value = 0.0;
        char tag = 0;
    };
    // On a common 64-bit target the members take 1 + 8 + 1 = 10 bytes and the struct 24. Without
    // such a gap the test would prove nothing.
    static_assert (sizeof (Padded) > sizeof (bool) + sizeof (double) + sizeof (char));

    alignas (Padded) unsigned char zeros[sizeof (Padded)] {}, ones[sizeof (Padded)];
    std::memset (ones, 0xff, sizeof ones);
    // Without parentheses, new runs just the member initialisers and leaves the bytes between them
    // as they were. Padded() would zero the whole object first, and the two buffers could then
    // match.
    auto* a = new (zeros) Padded;
    auto* b = new (ones) Padded;
    a->on = b->on = true;
    a->value = b->value = 2.5;
    a->tag = b->tag = 'x';
    ASSERT_NE (std::memcmp (zeros, ones, sizeof zeros), 0) << "the padding differs";

    ui::Drawn<Padded> drawn;
    drawn.update (*a);
    EXPECT_FALSE (drawn.differs (*b));
}

TEST (Drawn, ForgettingAsksForTheNextRepaint)
{
    ui::Drawn<Inner> drawn;
    EXPECT_FALSE (drawn.hasShown());
    EXPECT_TRUE (drawn.update ({ 1.0f, 1 }));
    EXPECT_TRUE (drawn.hasShown());
    EXPECT_EQ (drawn.shown().count, 1);
    drawn.forget();
    // These are the values drawn last, so only forget() can make them differ.
    EXPECT_TRUE (drawn.differs ({ 1.0f, 1 }));
    EXPECT_TRUE (drawn.update ({ 1.0f, 1 }));
    EXPECT_FALSE (drawn.update ({ 1.0f, 1 }));
}

TEST (Drawn, AVectorComparesItsLengthAndEachElement)
{
    struct Rows
    {
        std::vector<juce::String> names;
    };
    ui::Drawn<Rows> drawn;
    drawn.update ({ { "a", "b" } });
    EXPECT_FALSE (drawn.update ({ { "a", "b" } }));
    // The first two names match, so the length alone decides.
    EXPECT_TRUE (drawn.update ({ { "a", "b", "c" } }));
    // The length stays at three and just the middle name differs.
    EXPECT_TRUE (drawn.update ({ { "a", "x", "c" } }));
    EXPECT_TRUE (drawn.update ({ {} }));
}
} // namespace
