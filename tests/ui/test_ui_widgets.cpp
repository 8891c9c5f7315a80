// Knob, choice and segmented row bound to real parameters of a real processor.

#include "engine/VelkProcessor.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Parameters.h"
#include "ui/Widgets.h"

#include <gtest/gtest.h>

namespace
{
using params::raw;

// JUCE's Slider offers no accessor for its text box, so the search takes the first child that is a
// Label. The fallback text matches nothing the tests expect, so a slider without a box fails with
// a readable message.
juce::String valueBoxText (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "<no value box>";
}

// The reference points into the processor's own parameter tree, so it is valid only as long as
// that processor lives.
juce::RangedAudioParameter& param (VelkProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

/** A processor with one integer parameter whose range starts at 1. */
class CountingProcessor : public juce::AudioProcessor
{
public:
    // addParameter hands ownership to the AudioProcessor base; number is only a second pointer to
    // the same object, so nothing here deletes it. The range is 1 to 4 with default 1, so value
    // and button index always differ by one.
    CountingProcessor() { addParameter (number = new juce::AudioParameterInt (juce::ParameterID ("number", 1), "Nummer", 1, 4, 1)); }

    juce::AudioParameterInt* number;

    const juce::String getName() const override { return "counting"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Gives one flag per button in row order. Comparing the whole vector checks both that the right
// button is on and that every other one is off.
std::vector<bool> toggles (const ui::Segmented& s)
{
    std::vector<bool> states;
    for (auto& b : s.buttons)
        states.push_back (b->getToggleState());
    return states;
}
} // namespace

// Takes one knob through bound, unbound, rebound and bound to nothing. The order matters: each
// stage would show remains of the one before, such as an old attachment still writing or the dash
// still standing in the value box.
TEST (UiWidgets, KnobAttachDetachAndReattachToAnotherBand)
{
    VelkProcessor processor;
    ui::Knob knob ("Frequenz", "Tipp");
    knob.setSize (110, 130);

    knob.attach (processor.parameters, "gate_thresh");
    ASSERT_NE (knob.attachment, nullptr);
    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), -80.0);
    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), 0.0);
    EXPECT_NEAR (knob.slider.getValue(), -50.0, 1e-4);
    EXPECT_EQ (valueBoxText (knob.slider), param (processor, "gate_thresh").getCurrentValueAsText());

    knob.detach();
    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_EQ (valueBoxText (knob.slider), juce::String::fromUTF8 ("\u2013"));
    // The synchronous notification runs the slider's listeners before setValue returns. An
    // attachment that had survived detach would therefore have written -10 by the time the
    // parameter is read below.
    knob.slider.setValue (-10.0, juce::sendNotificationSync);
    EXPECT_EQ (valueBoxText (knob.slider), juce::String::fromUTF8 ("\u2013"));
    EXPECT_NEAR (raw (processor, "gate_thresh"), -50.0f, 1e-4f) << "an unbound knob changed its old parameter";

    // Band 1, then band 2: the knob follows and changes band 2 only, with the parameter's own texts.
    const auto freq1 = VelkProcessor::bandId (0, "freq"), freq2 = VelkProcessor::bandId (1, "freq");
    knob.attach (processor.parameters, freq1);
    // There is no detach between the two calls on purpose: attaching again has to release the band
    // 1 binding by itself. If it did not, the 800 set below would reach band 1 as well.
    knob.attach (processor.parameters, freq2);
    processor.setParam (freq2, 5000.0f);
    EXPECT_NEAR (knob.slider.getValue(), 5000.0, 0.5);
    EXPECT_EQ (valueBoxText (knob.slider), param (processor, freq2).getCurrentValueAsText());
    const float band1Before = raw (processor, freq1);
    knob.slider.setValue (800.0, juce::sendNotificationSync);
    EXPECT_NEAR (raw (processor, freq2), 800.0f, 1.0f);
    EXPECT_FLOAT_EQ (raw (processor, freq1), band1Before);

    // An unknown ID leaves it unbound, showing plain numbers.
    knob.detach();
    knob.attach (processor.parameters, "no_such_parameter");
    EXPECT_EQ (knob.attachment, nullptr);
    EXPECT_EQ (valueBoxText (knob.slider), knob.slider.getTextFromValue (knob.slider.getValue()));
    // The comparison above would also hold if both sides were still the dash of the unbound state.
    // Asking for a digit rules that out.
    EXPECT_TRUE (valueBoxText (knob.slider).containsAnyOf ("0123456789"));
}

TEST (UiWidgets, KnobDragIsOneBalancedHostGesture)
{
    VelkProcessor processor;
    ui::Knob knob ("Ratio", "Tipp");
    knob.setSize (110, 130);
    knob.attach (processor.parameters, "comp_ratio");
    const float before = raw (processor, "comp_ratio");

    // The ledger has to exist before the first mouse event, or the start of the gesture would go
    // uncounted. The reference taken from it is read only after the drag, when the counts are
    // complete.
    gesture::Ledger ledger (processor);
    const auto& gestures = ledger.of (param (processor, "comp_ratio"));
    auto& s = knob.slider;
    const juce::Point<float> start (55.0f, 60.0f);
    s.mouseDown (mouse::event (s, start, start));
    // The offsets are total distances from the start point, not steps, so the pointer ends 90
    // pixels above it. Screen y grows downwards, so subtracting dy drags upwards, which raises the
    // value.
    for (float dy : { 10.0f, 30.0f, 60.0f, 90.0f })
        s.mouseDrag (mouse::event (s, start.translated (0.0f, -dy), start));
    s.mouseUp (mouse::event (s, start.translated (0.0f, -90.0f), start));

    EXPECT_GT (raw (processor, "comp_ratio"), before + 0.5f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (gestures.balancedThroughout);
    // Two changes at least, not four: neighbouring moves may land on the same value, but a knob
    // that wrote only once on release would fail here.
    EXPECT_GE (gestures.changes, 2);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
}

TEST (UiWidgets, ChoiceFillsOnceFollowsTheBoundBandAndStaysEmptyForUnknownIds)
{
    VelkProcessor processor;
    const auto type1 = VelkProcessor::bandId (0, "type"), type2 = VelkProcessor::bandId (1, "type");
    const auto choices = param (processor, type1).getAllValueStrings();
    // An assertion rather than an expectation, because the loop below indexes seven entries.
    ASSERT_EQ (choices.size(), 7);

    ui::Choice choice ("Typ", "Tipp");
    choice.setSize (200, 28);
    choice.attach (processor.parameters, type1);
    choice.attach (processor.parameters, type2);
    ASSERT_EQ (choice.box.getNumItems(), 7) << "re-attaching added a second set of items";
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (choice.box.getItemText (i), choices[i]);
        // Item IDs start at 1 because a JUCE ComboBox reserves 0 for "nothing selected". Choice 3
        // of the parameter is thus index 3 but ID 4.
        EXPECT_EQ (choice.box.getItemId (i), i + 1);
    }

    processor.setParam (type2, 3.0f);
    EXPECT_EQ (choice.box.getSelectedItemIndex(), 3);

    gesture::Ledger ledger (processor);
    const auto& gestures = ledger.of (param (processor, type2));
    const float band1Before = raw (processor, type1);
    choice.box.setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (processor, type2), 5.0f);
    EXPECT_FLOAT_EQ (raw (processor, type1), band1Before);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);

    // An ID that names no parameter: an empty box stays empty and unbound, without reading
    // choices from nowhere; a filled box keeps its items but is unbound.
    ui::Choice empty ("Leer", "Tipp");
    empty.attach (processor.parameters, "no_such_parameter");
    EXPECT_EQ (empty.box.getNumItems(), 0);
    EXPECT_EQ (empty.attachment, nullptr);

    choice.attach (processor.parameters, "no_such_parameter");
    EXPECT_EQ (choice.box.getNumItems(), 7);
    EXPECT_EQ (choice.attachment, nullptr);
    // Index 1 would write 1 to a parameter that was still bound, so band 2 keeping its 5 shows
    // that the failed attach also dropped the old binding.
    choice.box.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (processor, type2), 5.0f);
}

TEST (UiWidgets, SegmentedRowFollowsChoiceAndIntegerParameters)
{
    VelkProcessor processor;
    auto& scale = param (processor, "eq_scale");
    // With an empty label list the button texts come from the parameter's own value strings.
    ui::Segmented row (scale, {});
    ASSERT_EQ (row.buttons.size(), 4u);
    const auto texts = scale.getAllValueStrings();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (row.buttons[(size_t) i]->getButtonText(), texts[i]);
    // One control: only the outer corners are round.
    EXPECT_EQ (row.buttons[0]->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnRight);
    EXPECT_EQ (row.buttons[1]->getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    EXPECT_EQ (row.buttons[3]->getConnectedEdgeFlags(), (int) juce::Button::ConnectedOnLeft);

    processor.setParam ("eq_scale", 2.0f);
    EXPECT_EQ (toggles (row), (std::vector<bool> { false, false, true, false }));

    gesture::Ledger ledger (processor);
    const auto& gestures = ledger.of (scale);
    mouse::click (*row.buttons[3]);
    EXPECT_FLOAT_EQ (raw (processor, "eq_scale"), 3.0f);
    EXPECT_EQ (toggles (row), (std::vector<bool> { false, false, false, true }));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);

    // A click on the button already on changes nothing and leaves it on: it does not toggle itself.
    mouse::click (*row.buttons[3]);
    EXPECT_EQ (toggles (row), (std::vector<bool> { false, false, false, true }));

    // An integer parameter counts from the start of its range: button 0 is the value 1.
    CountingProcessor counting;
    ui::Segmented numbers (*counting.number, { "eins", "zwei", "drei", "vier" });
    EXPECT_EQ (toggles (numbers), (std::vector<bool> { true, false, false, false }));
    // Button 2 stands for 1 + 2 = 3. A row that ignored the start of the range would write 2 here.
    mouse::click (*numbers.buttons[2]);
    EXPECT_EQ (counting.number->get(), 3);
    EXPECT_EQ (toggles (numbers), (std::vector<bool> { false, false, true, false }));
    mouse::click (*numbers.buttons[0]);
    EXPECT_EQ (counting.number->get(), 1);
    *counting.number = 4;
    // The value was assigned in code, not clicked, so the row has to follow the parameter itself:
    // 4 - 1 = 3 lights the last button.
    EXPECT_EQ (toggles (numbers), (std::vector<bool> { false, false, false, true }));

    // An integer parameter lists no value strings: without labels there are no buttons to lay out.
    ui::Segmented unlabelled (*counting.number, {});
    EXPECT_TRUE (unlabelled.buttons.empty());
    // Resizing runs the layout at once. Nothing is checked afterwards; the call only has to get
    // through a width shared among no buttons.
    unlabelled.setSize (100, 20);
}

// setSize lays out the children before it returns, so the bounds can be read straight away without
// a window. Each widget is also made too small for its fixed parts, where sizes must stop at 0 and
// not turn negative.
TEST (UiWidgets, LayoutArithmetic)
{
    VelkProcessor processor;

    ui::Knob knob ("Knie", "Tipp");
    knob.setSize (60, 20);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 60, 16));
    // The label takes the top 16 pixels and the slider the rest, 20 - 16 = 4. At a height of 10
    // the label is cut to 10 and the slider keeps 0.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 16, 60, 4));
    knob.setSize (60, 10);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 60, 10));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 10, 60, 0));
    knob.setSize (0, 0);

    ui::Choice choice ("Kanal", "Tipp");
    choice.setSize (200, 28);
    EXPECT_EQ (choice.label.getBounds(), juce::Rectangle<int> (0, 0, 70, 28));
    EXPECT_EQ (choice.box.getBounds(), juce::Rectangle<int> (70, 0, 130, 28));
    choice.setSize (50, 28);
    EXPECT_EQ (choice.label.getBounds(), juce::Rectangle<int> (0, 0, 50, 28));
    // The label column is 70 wide but only 50 are there, so the label takes them all and the box
    // starts at 50 with no width.
    EXPECT_EQ (choice.box.getBounds(), juce::Rectangle<int> (50, 0, 0, 28));
    choice.labelWidth = 0;
    // Setting labelWidth alone moves nothing. JUCE calls resized only when the size really
    // changes, so the new size here is what applies it.
    choice.setSize (120, 30);
    EXPECT_EQ (choice.box.getBounds(), juce::Rectangle<int> (0, 0, 120, 30));
    EXPECT_EQ (choice.label.getBounds(), juce::Rectangle<int> (0, 0, 50, 28)) << "an unused label column moved";

    ui::Segmented row (param (processor, "ta_intensity"), {});
    ASSERT_EQ (row.buttons.size(), 3u);
    row.setSize (100, 24);
    EXPECT_EQ (row.buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 33, 24));
    EXPECT_EQ (row.buttons[1]->getBounds(), juce::Rectangle<int> (33, 0, 33, 24));
    // 100 / 3 gives 33 with 1 left over, and the last button takes the remainder: 66 + 34 = 100,
    // so no gap stays at the right edge.
    EXPECT_EQ (row.buttons[2]->getBounds(), juce::Rectangle<int> (66, 0, 34, 24));
    row.setSize (0, 0);
    EXPECT_EQ (row.buttons[2]->getWidth(), 0);
}
