#pragma once

#include "engine/Constants.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace oskel
{
/** The one font factory of the interface. style: bit 0 bold, 2 and above italic; the height is
    limited to 0.1 ... 10000. Where "Avenir Next" is not installed, the same styles come from an
    installed family instead, so that bold, italic and regular stay apart. */
juce::Font font (float height, int style);

/** The family and the four style names that font() uses on this machine (regular, bold, italic,
    bold italic), resolved once. */
struct FontFace
{
    juce::String family;
    juce::String styles[4];
};
const FontFace& fontFace();

// The interface's colours, each named once. Custom painting uses them by name; a colour that
// only one drawing uses may stay a literal there.
inline const juce::Colour cardLine2 { 0xff2f5f9e };     // outline of cards and controls at rest
inline const juce::Colour softBlue { 0xff2aa7ff };      // accent: hover, focus, toggled on, selection
inline const juce::Colour cardText { 0xffa9bbd6 };      // secondary and help texts, a disabled knob's pointer
inline const juce::Colour mainText { 0xffcfe3ff };      // buttons, menus, tooltips, value boxes
inline const juce::Colour headingText { 0xff8fd0ff };   // headings and labels
inline const juce::Colour strongText { 0xffffffff };    // the strongest text, knob pointer, thumb, tick
inline const juce::Colour darkLine { 0xff1d3b66 };      // knob and slider tracks; with less alpha, grid lines
inline const juce::Colour darkest { 0xff061430 };       // menus, tooltips, text editors, the foot of bodies
inline const juce::Colour amber { 0xffffcf3f };         // values: the gradient from amber ...
inline const juce::Colour orange { 0xffff7a2a };        // ... to orange
inline const juce::Colour knobTop { 0xff415f8b };       // top of a knob's body
inline const juce::Colour bodyTop { 0xff12386e };       // combo box body, top ...
inline const juce::Colour bodyBottom { 0xff0a2147 };    // ... to bottom
inline const juce::Colour displayTop { 0xff081a3a };    // curve displays and knob-page graphs, top ...
inline const juce::Colour displayBottom { 0xff040c1e }; // ... to bottom
inline const juce::Colour buttonRest { 0x14ffffff };    // a text button's fill at rest
inline const juce::Colour textSelection { 0x662aa7ff }; // selected text in a value box

/** The equaliser bands' colours, band 0 to 7: the display's points and curves, the panel's band
    buttons (EqDisplay::bandColour). */
inline const juce::Colour bandColours[kEqBands] { amber,
                                           orange,
                                           juce::Colour (0xffff6b8a),
                                           juce::Colour (0xffe08ad8),
                                           juce::Colour (0xff7f8cff),
                                           softBlue,
                                           juce::Colour (0xff3fd0c0),
                                           juce::Colour (0xff9be36b) };
} // namespace oskel

/** The editor's look: dark blue, light blue texts, amber-to-orange values. */
class OskelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OskelLookAndFeel();
    ~OskelLookAndFeel() override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** JUCE's tip box and place, worked out in the tooltip window's own units: the editor draws
        that window through the content's scale (tooltipScale), so that tips keep their size
        beside the content they explain, while JUCE hands this the window's pixels. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;

    /** The scale the tooltip window is drawn at; the editor sets it with the window's transform. */
    float tooltipScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OskelLookAndFeel)
};
