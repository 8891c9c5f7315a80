#include "ui/Theme.h"

#include "ui/FiniteOr.h"

#include <cmath>

namespace oskel
{
namespace
{
/** The first of the wanted names that the list holds (compared without case), else empty. */
juce::String firstPresent (const juce::StringArray& available, std::initializer_list<const char*> wanted)
{
    for (auto* w : wanted)
        for (auto& a : available)
            if (a.equalsIgnoreCase (w))
                return a;
    return {};
}

FontFace resolveFace()
{
    // The face the interface was drawn for; Linux rarely has it. JUCE then draws every style in
    // one regular face (or nothing), so an installed family with real bold and italic faces
    // stands in, under its own style names.
    const auto families = juce::Font::findAllTypefaceNames();
    auto family = firstPresent (families, { "Avenir Next", "DejaVu Sans", "Liberation Sans", "Noto Sans",
                                            "FreeSans", "Arial", "Helvetica" });
    if (family.isEmpty())
        family = families.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : families[0];

    const auto styles = juce::Font::findAllTypefaceStyles (family);
    auto pick = [&styles] (std::initializer_list<const char*> wanted, const char* fallback)
    {
        auto s = firstPresent (styles, wanted);
        return s.isEmpty() ? juce::String (fallback) : s;
    };

    FontFace face;
    face.family = family;
    face.styles[0] = pick ({ "Regular", "Book", "Normal", "Roman", "Medium" }, "Regular");
    face.styles[1] = pick ({ "Bold", "Demi Bold", "DemiBold", "Semibold", "SemiBold" }, "Bold");
    face.styles[2] = pick ({ "Italic", "Oblique" }, "Italic");
    face.styles[3] = pick ({ "Bold Italic", "Bold Oblique", "BoldItalic", "BoldOblique" }, "Bold Italic");
    return face;
}
} // namespace

const FontFace& fontFace()
{
    static const FontFace face = resolveFace();
    return face;
}

juce::Font font (float height, int style)
{
    const auto& face = fontFace();
    const int index = (style & 1) + (style >= 2 ? 2 : 0);
    // Written so that a NaN height also ends at the lower limit.
    const float h = height > 0.1f ? juce::jmin (height, 10000.0f) : 0.1f;
    return juce::Font (face.family, face.styles[index], h);
}
} // namespace oskel

OskelLookAndFeel::OskelLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, oskel::mainText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId, oskel::textSelection);
    setColour (juce::Label::textColourId, oskel::headingText);
    setColour (juce::Label::textWhenEditingColourId, oskel::strongText);
    setColour (juce::TextEditor::focusedOutlineColourId, oskel::softBlue);
    setColour (juce::TextEditor::backgroundColourId, oskel::darkest);
    setColour (juce::CaretComponent::caretColourId, oskel::strongText);
    setColour (juce::TextButton::buttonColourId, oskel::buttonRest);
    setColour (juce::TextButton::buttonOnColourId, oskel::softBlue);
    setColour (juce::TextButton::textColourOffId, oskel::mainText);
    setColour (juce::TextButton::textColourOnId, oskel::strongText);
    setColour (juce::ComboBox::outlineColourId, oskel::cardLine2);
    setColour (juce::ComboBox::textColourId, oskel::strongText);
    setColour (juce::ComboBox::arrowColourId, oskel::headingText);
    setColour (juce::PopupMenu::backgroundColourId, oskel::darkest);
    setColour (juce::PopupMenu::textColourId, oskel::mainText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, oskel::softBlue);
    setColour (juce::PopupMenu::highlightedTextColourId, oskel::strongText);
    setColour (juce::PopupMenu::headerTextColourId, oskel::headingText);
    setColour (juce::TooltipWindow::backgroundColourId, oskel::darkest);
    setColour (juce::TooltipWindow::textColourId, oskel::mainText);
    setColour (juce::TooltipWindow::outlineColourId, oskel::cardLine2);
}

OskelLookAndFeel::~OskelLookAndFeel() = default;

juce::Font OskelLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return oskel::font (13.0f, 1); }
juce::Font OskelLookAndFeel::getPopupMenuFont() { return oskel::font (14.0f, 0); }
juce::Font OskelLookAndFeel::getComboBoxFont (juce::ComboBox&) { return oskel::font (13.0f, 1); }
// Every label, whatever font its owner gave it: combo box texts and slider value boxes too.
juce::Font OskelLookAndFeel::getLabelFont (juce::Label&) { return oskel::font (12.5f, 0); }

juce::Rectangle<int> OskelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    // A scale that is not a positive number (there is none) leaves the tip at the pixels' size.
    const double scale = tooltipScale > 0.0f && std::isfinite (tooltipScale) ? (double) tooltipScale : 1.0;
    // In units, the area is what lies wholly inside the window, so that a tip kept within it stays on it.
    const auto area = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil (parentArea.getX() / scale), (int) std::ceil (parentArea.getY() / scale),
        (int) std::floor (parentArea.getRight() / scale), (int) std::floor (parentArea.getBottom() / scale));
    const juce::Point<int> at ((int) std::lround (screenPos.x / scale), (int) std::lround (screenPos.y / scale));
    return LookAndFeel_V4::getTooltipBounds (tipText, at, area);
}

void OskelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                    float h, bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool)
{
    juce::ignoreUnused (component);
    const juce::Rectangle<float> box (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    g.setColour (ticked ? oskel::softBlue : oskel::darkest);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (shouldDrawButtonAsHighlighted && isEnabled ? oskel::headingText : oskel::cardLine2);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (ticked)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 0.22f * box.getWidth(), box.getY() + 0.5f * box.getHeight());
        tick.lineTo (box.getX() + 0.43f * box.getWidth(), box.getY() + 0.75f * box.getHeight());
        tick.lineTo (box.getX() + 0.8f * box.getWidth(), box.getY() + 0.25f * box.getHeight());
        g.setColour (oskel::strongText);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void OskelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setGradientFill (juce::ColourGradient (oskel::bodyTop, 0.0f, 0.0f, oskel::bodyBottom, 0.0f, h, false));
    g.fillRoundedRectangle (body, 6.0f);

    g.setColour (box.isMouseOver (true) && box.isEnabled() ? oskel::softBlue : oskel::cardLine2);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);

    juce::Path arrow;
    arrow.addTriangle (w - 18.5f, h * 0.5f - 2.0f, w - 9.5f, h * 0.5f - 2.0f, w - 14.0f, h * 0.5f + 3.0f);
    g.setColour (oskel::headingText);
    g.fillPath (arrow);
}

void OskelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto fx = (float) x, fw = (float) width;
    // A slider whose value is not a number (a host can write one) shows its default, or its start.
    if (! std::isfinite (sliderPos))
        sliderPos = ui::finiteOr ((float) slider.getPositionOfValue (slider.getDoubleClickReturnValue()), fx);
    const juce::Rectangle<float> trackArea (fx, (float) y + (float) (height - 6) * 0.5f, fw, 6.0f);

    g.setColour (oskel::darkLine);
    g.fillRoundedRectangle (trackArea, 3.0f);

    const juce::Rectangle<float> bar (juce::jmin (sliderPos, fx), trackArea.getY(), juce::jmax (0.0f, sliderPos - fx), 6.0f);
    g.setGradientFill (juce::ColourGradient (oskel::amber, fx, 0.0f, oskel::orange, fx + fw, 0.0f, false));
    g.fillRoundedRectangle (bar, 3.0f);

    g.setColour (slider.isMouseOverOrDragging() ? oskel::softBlue : oskel::strongText);
    g.fillEllipse (sliderPos - 8.0f, (float) y + (float) height * 0.5f - 8.0f, 16.0f, 16.0f);
}

void OskelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A knob whose value is not a number (a host can write one) shows its default, or its start.
    if (! std::isfinite (sliderPos))
        sliderPos = ui::finiteOr ((float) slider.valueToProportionOfLength (slider.getDoubleClickReturnValue()), 0.0f);

    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const float cx = area.getCentreX(), cy = area.getCentreY();
    const float lw = r > 30.0f ? 5.0f : 4.0f;
    const float ra = r - lw * 0.5f;
    const juce::PathStrokeType stroke (lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // A path skips an arc of radius 0 or less, so a knob too small for its rings draws none.
    juce::Path trackArc;
    trackArc.addCentredArc (cx, cy, ra, ra, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (oskel::darkLine);
    g.strokePath (trackArc, stroke);

    const float a = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    // A range symmetric about 0 (a gain, a panorama) grows from the top of the knob.
    const float o = (lo < 0.0 && std::abs (lo + hi) < 1.0e-6) ? (rotaryStartAngle + rotaryEndAngle) * 0.5f
                                                               : rotaryStartAngle;
    const bool enabled = slider.isEnabled();
    if (enabled && std::abs (a - o) > 0.01f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, ra, ra, 0.0f, juce::jmin (a, o), juce::jmax (a, o), true);
        g.setGradientFill (juce::ColourGradient (oskel::amber, cx - r, cy + r, oskel::orange, cx + r, cy - r, false));
        g.strokePath (valueArc, stroke);
    }

    const float kr = r - lw - 3.5f;
    if (kr <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (oskel::knobTop, cx, cy - kr, oskel::darkest, cx, cy + kr, false));
    g.fillEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);
    g.setColour (slider.isMouseOverOrDragging() ? oskel::softBlue : oskel::cardLine2);
    g.drawEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr, 1.0f);

    juce::Path pointer;
    pointer.addRoundedRectangle (-1.5f, -kr + 3.0f, 3.0f, 0.55f * kr, 1.5f);
    g.setColour (enabled ? oskel::strongText : oskel::cardText);
    g.fillPath (pointer, juce::AffineTransform::rotation (a).translated (cx, cy));
}

juce::Slider::SliderLayout OskelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int w = slider.getWidth(), h = slider.getHeight();
    juce::Slider::SliderLayout layout;
    if (slider.getSliderStyle() == juce::Slider::LinearHorizontal)
    {
        const int c = juce::jmin (64, w);
        layout.sliderBounds = { 0, 0, w - c, h };
        layout.textBoxBounds = { w - c, 0, c, h };
    }
    else
    {
        // The value box always runs along the whole bottom edge, whatever width the slider holds.
        const int b = juce::jmin (18, h);
        layout.sliderBounds = { 0, 0, w, h - b };
        layout.textBoxBounds = { 0, h - b, w, b };
    }
    return layout;
}
