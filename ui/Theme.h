#pragma once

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

inline const juce::Colour cardLine2 { 0xff2f5f9e };
inline const juce::Colour softBlue { 0xff2aa7ff };
inline const juce::Colour cardText { 0xffa9bbd6 };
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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OskelLookAndFeel)
};
