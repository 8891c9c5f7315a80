#include "ui/VelkEditor.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/EqPanel.h"
#include "ui/FiniteOr.h"
#include "ui/GateAndCompressorPanels.h"
#include "ui/OutputAndUnmaskPanels.h"
#include "ui/QueuedWindowEvents.h"
#include "ui/TransientAndSaturationPanels.h"
#include "ui/assistants/MixPanel.h"

#include <BinaryData.h>

namespace
{
const char* const makerUrl = "https://oskelwerk.de";
const char* const makerHost = "oskelwerk.de";

using ui::utf8;

/** Takes the peak the audio thread held since the last tick (leaving the floor for the next)
    and moves one meter: the level jumps up to a new peak and otherwise falls by 0.86 per tick;
    the mark is taken by a peak that reaches it, held for 50 ticks, then falls by 0.93 per tick. */
void runBallistics (std::atomic<float>& heldDb, float& level, float& peak, int& hold) noexcept
{
    const float d = ui::finiteOr (heldDb.exchange (kFloorDb), kFloorDb);
    const float lin = d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f;

    level = level < lin ? lin : level * 0.86f;

    if (lin >= peak)
    {
        peak = lin;
        hold = 50;
    }
    else if (hold > 0)
    {
        --hold;
    }
    else
    {
        peak *= 0.93f;
    }
}

juce::String listeningCaption (int seconds) { return utf8 ("H\u00f6rt zu \u2026 ") + juce::String (seconds) + " s"; }

/** Sets a caption only when it differs, so an unchanged button is not repainted. */
template <typename Text>
void setCaption (juce::Button& button, const Text& caption)
{
    if (button.getButtonText() != caption)
        button.setButtonText (caption);
}
} // namespace

//==============================================================================
VelkEditor::Content::Content()
{
    setOpaque (true);
    badge = parseBadge (juce::String::fromUTF8 (BinaryData::oskelbadge_svg, BinaryData::oskelbadge_svgSize));

    // The maker's name in two colours, one font.
    const auto markFont = oskel::font (38.0f, 1).withExtraKerningFactor (-0.01f);
    juce::AttributedString mark;
    mark.setWordWrap (juce::AttributedString::none);
    mark.append ("Oskel ", markFont, oskel::strongText);
    mark.append ("Werk", markFont, oskel::softBlue);
    wordmark.createLayout (mark, 260.0f);

    // The product name centred over x 122 ... 330 between two rules, by its measured width.
    const auto nameFont = oskel::font (13.5f, 1).withExtraKerningFactor (0.3f);
    juce::GlyphArrangement measure;
    measure.addLineOfText (nameFont, "ZARNHOLT", 0.0f, 0.0f);
    const float tw = measure.getBoundingBox (0, -1, true).getWidth();
    const float x0 = 122.0f + (208.0f - tw) * 0.5f;
    leftRule = { 122.0f, 68.0f, juce::jmax (x0 - 130.0f, 6.0f), 1.0f };
    const float rightStart = x0 + tw + 8.0f;
    rightRule = { rightStart, 68.0f, juce::jmax (330.0f - rightStart, 6.0f), 1.0f };
    productName.addLineOfText (nameFont, "ZARNHOLT", (float) juce::roundToInt (x0), 73.0f);

    subtitle.addCurtailedLineOfText (oskel::font (12.0f, 2),
                                     utf8 ("Kanalzug mit Mix-Assistent \u2013 schafft Ordnung in jeder Spur"),
                                     0.0f, 0.0f, 420.0f, true);
    subtitle.justifyGlyphs (0, subtitle.getNumGlyphs(), 122.0f, 78.0f, 420.0f, 18.0f, juce::Justification::centredLeft);
}

VelkEditor::Content::~Content() = default;

std::unique_ptr<juce::Drawable> VelkEditor::Content::parseBadge (const juce::String& svgText)
{
    if (auto xml = juce::parseXMLIfTagMatches (svgText, "svg"))
        return juce::Drawable::createFromSVG (*xml);
    return {};
}

void VelkEditor::Content::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    background = juce::ColourGradient (oskel::bodyTop, w * 0.5f, 0.0f, oskel::darkest, w * 0.5f, 0.8f * h, true);
    background.addColour (0.55, oskel::bodyBottom);
    accentBar = juce::ColourGradient (oskel::amber, 0.0f, 0.0f, oskel::softBlue, w, 0.0f, false);
    accentBar.addColour (0.5, oskel::orange);
}

void VelkEditor::Content::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int cw = juce::roundToInt ((float) getWidth() * scale), ch = juce::roundToInt ((float) getHeight() * scale);
    if (! (scale > 0.0f) || cw <= 0 || ch <= 0 || cw > 8192 || ch > 8192)
    {
        paintHeader (g);
        return;
    }

    if (pictureBadge.update ({ badge.get() }))
        picture.reset();

    // At the device scale this is a plain copy of pixels, and only of those inside the clip: every
    // tick repaints small parts of the window (the meters, the page's display), and a copy of the
    // whole image would still be clipped line by line.
    picture.draw (g, (float) getWidth(), (float) getHeight(), true, [this] (juce::Graphics& layer) { paintHeader (layer); });
}

void VelkEditor::Content::fillBackground (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setGradientFill (background);
    g.fillRect (area);
}

void VelkEditor::Content::paintHeader (juce::Graphics& g) const
{
    const float w = (float) getWidth();

    g.setGradientFill (background);
    g.fillAll();
    g.setGradientFill (accentBar);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 3.0f));

    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    wordmark.draw (g, { 122.0f, 12.0f, 260.0f, 48.0f });

    g.setColour (juce::Colour (0xff2f7fc4));
    g.fillRect (leftRule);
    g.fillRect (rightRule);
    g.setColour (oskel::headingText);
    productName.draw (g);

    g.setColour (oskel::cardText);
    subtitle.draw (g);
}

//==============================================================================
VelkEditor::VelkEditor (VelkProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processorRef (processorToUse),
      // Given here, not by setURL: JUCE 7.0.5 copy-assigns a URL's empty post data with a
      // memcpy from a null pointer.
      link ({}, juce::URL (makerUrl)),
      analyzerData (processorToUse),
      strip (processorToUse),
      meters (processorToUse),
      overlay (processorToUse)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    link.setTooltip (makerHost);
    link.setTitle ("Oskel Werk Website");
    content.addAndMakeVisible (link);

    analyzerLabel.setText ("ANALYZER", juce::dontSendNotification);
    analyzerLabel.setFont (oskel::font (12.0f, 1).withExtraKerningFactor (0.3f));
    content.addAndMakeVisible (analyzerLabel);

    if (auto* analyzer = processorRef.parameters.getParameter ("analyzer"))
    {
        analyzerSelector = std::make_unique<ui::Segmented> (*analyzer, juce::StringArray { "Aus", "Eingang", "Ausgang", "Beide" });
        const char* const tips[] = { "Spektrum am Eingang des Kanalzugs", "Spektrum am Ausgang des Kanalzugs",
                                     "Eingang grau, Ausgang blau" };
        for (size_t i = 1; i < analyzerSelector->buttons.size() && i <= (size_t) analyzerMode::both; ++i)
            analyzerSelector->buttons[i]->setTooltip (tips[i - 1]);
        content.addAndMakeVisible (*analyzerSelector);
    }

    mixButton.setButtonText ("Mix-Assistent");
    mixButton.setColour (juce::TextButton::buttonColourId, oskel::orange);
    mixButton.setColour (juce::TextButton::textColourOffId, oskel::strongText);
    mixButton.setTooltip (utf8 ("Alle Zarnholt im Projekt h\u00f6ren gemeinsam zu und bekommen passende Pegel"));
    mixButton.onClick = [this]
    {
        overlay.setVisible (false);
        selectModule (modules::mix);
    };
    content.addAndMakeVisible (mixButton);

    trackButton.setButtonText ("Spur-Assistent");
    trackButton.setColour (juce::TextButton::buttonColourId, oskel::softBlue.withAlpha ((juce::uint8) 0xbf));
    trackButton.setColour (juce::TextButton::textColourOffId, oskel::strongText);
    trackButton.setTooltip (utf8 ("H\u00f6rt diese Spur ab und stellt Gate, EQ, Kompressor, Transienten und "
                                  "S\u00e4ttigung passend zum Instrument ein"));
    trackButton.onClick = [this]
    {
        if (overlay.isVisible())
        {
            overlay.setVisible (false);
            return;
        }
        overlay.setVisible (true);
        overlay.toFront (false);
        // The role or the intensity may have changed while it was hidden.
        overlay.recompute();
        overlay.updateButtons();
    };
    content.addAndMakeVisible (trackButton);

    content.addAndMakeVisible (strip);
    content.addAndMakeVisible (meters);
    strip.onSelect = [this] (int index) { selectModule (index); };

    panels[modules::gate] = std::make_unique<GatePanel> (processorRef, analyzerData);
    panels[modules::eq] = std::make_unique<EqPanel> (processorRef, analyzerData);
    panels[modules::comp] = std::make_unique<CompPanel> (processorRef, analyzerData);
    panels[modules::trans] = std::make_unique<TransientPanel> (processorRef, analyzerData);
    panels[modules::sat] = std::make_unique<SaturationPanel> (processorRef, analyzerData);
    panels[modules::unmask] = std::make_unique<UnmaskPanel> (processorRef, analyzerData);
    panels[modules::out] = std::make_unique<OutputPanel> (processorRef, analyzerData);
    panels[modules::mix] = std::make_unique<MixPanel> (processorRef, analyzerData);
    for (auto& panel : panels)
        content.addChildComponent (*panel);
    content.addChildComponent (overlay);
    overlay.onClose = [this] { overlay.setVisible (false); };

    content.sendLookAndFeelChange();

    // In an LV2 host the window is the host's: the wrapper only asks it for a new size, and a
    // host that does not grant the request (Ardour's plugin window) leaves the editor's own
    // corner doing nothing. There the host's frame is the one handle, and the editor takes the
    // size the host gives it as it is, any shape, and fits the design into it. Elsewhere the
    // corner and the host keep the design's ratio.
    const bool hostSizesTheWindow = processorRef.wrapperType == juce::AudioProcessor::wrapperType_LV2;
    setResizable (true, ! hostSizesTheWindow);
    setResizeLimits (825, 570, 2200, 1520);
    if (! hostSizesTheWindow)
        getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);

    selectModule (processorRef.currentModule.load());
    startTimerHz (30);
}

VelkEditor::~VelkEditor()
{
    // No tick may reach a half-destroyed editor, and every child lets go of the look before it goes.
    stopTimer();
    setLookAndFeel (nullptr);
}

void VelkEditor::paint (juce::Graphics& g)
{
    // Where a host forced another shape on the window, the header's background runs on around
    // the design space, as if it were wider or taller; at the design's ratio nothing is left.
    const auto toContent = content.getTransform();
    if (content.getBounds().toFloat().transformedBy (toContent).contains (getLocalBounds().toFloat()))
        return;
    g.addTransform (toContent);
    content.fillBackground (g, getLocalBounds().toFloat().transformedBy (toContent.inverted()));
}

void VelkEditor::resized()
{
    // The design space as a whole, scaled to fit inside the window whatever shape a host gives
    // it, so that every control stays on the screen.
    const auto place = layout::placeDesign (getWidth(), getHeight());
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale ((float) place.scale)
                              .translated ((float) place.x, (float) place.y));
    // The tooltip window stays the editor's child, over the content, and draws its tips at the
    // content's scale: the look places them in the window's units before that scale.
    lookAndFeel.tooltipScale = (float) place.scale;
    tooltipWindow.setTransform (juce::AffineTransform::scale ((float) place.scale));

    const auto put = [] (juce::Component& c, layout::Box b) { c.setBounds (b.x, b.y, b.w, b.h); };
    put (link, layout::makerLink);
    put (trackButton, layout::trackButton);
    put (mixButton, layout::mixButton);
    if (analyzerSelector != nullptr)
        put (*analyzerSelector, layout::analyzerSelector);
    put (analyzerLabel, layout::analyzerLabel);
    put (strip, layout::strip);
    for (auto& panel : panels)
        if (panel != nullptr)
            put (*panel, layout::page);
    put (meters, layout::meters);
    put (overlay, layout::page);
    analyzerLabel.setJustificationType (juce::Justification::centredLeft);
}

void VelkEditor::selectModule (int index)
{
    index = juce::jlimit (0, modules::count - 1, index);
    currentModule = index;
    processorRef.currentModule.store (index);
    for (int k = 0; k < modules::count; ++k)
        if (panels[(size_t) k] != nullptr)
            panels[(size_t) k]->setVisible (k == index);
    strip.selected = index;
    strip.repaint();
    overlay.setVisible (false);
    if (auto* panel = panels[(size_t) index].get())
        panel->refresh();
}

int VelkEditor::listenedSeconds (bool stillListening, double nowMs, double startMs, double stopMs) noexcept
{
    const double seconds = ((stillListening ? nowMs : stopMs) - startMs) * 0.001;
    // A clock read before the start (or a stop noted before it) shows 0, never a negative time.
    return seconds > 0.0 ? (int) seconds : 0;
}

juce::String VelkEditor::tenthsDownTo (float seconds)
{
    if (! (seconds > 0.0f)) // none yet, or nothing readable
        return "0.0";
    // The largest tenth whose value, as a float, is not above the seconds: 2.99 s shows 2.9,
    // and 3.0 appears exactly where the assistant's own test (at least 3 s) passes.
    auto tenths = (juce::int64) std::floor ((double) juce::jmin (seconds, 1.0e9f) * 10.0);
    if ((float) ((double) (tenths + 1) / 10.0) <= seconds)
        ++tenths;
    while (tenths > 0 && (float) ((double) tenths / 10.0) > seconds)
        --tenths;
    return juce::String (tenths / 10) + "." + juce::String (tenths % 10);
}

juce::String VelkEditor::listeningStatus (int heardSeconds, float activeSeconds)
{
    return listeningCaption (heardSeconds) + ", davon " + tenthsDownTo (activeSeconds) + " s mit Signal. "
           + (activeSeconds >= track::kMinActiveSeconds ? juce::String ("Mehr ist genauer: der ganze Song oder sein lautester Teil.")
                                    : juce::String ("Mindestens 3 Sekunden Signal."));
}

void VelkEditor::tick()
{
    auto& registry = mix::Registry::get();

    // 1. The track assistant, only while its overlay is shown.
    if (overlay.isVisible())
    {
        if (processorRef.isTrackListening())
        {
            const float active = processorRef.getTrackActiveSeconds();
            const int heard = listenedSeconds (processorRef.isTrackListening(), juce::Time::getMillisecondCounterHiRes(),
                                               processorRef.getTrackListenStartMs(), processorRef.getTrackListenStopMs());
            overlay.statusText = listeningStatus (heard, active);
            overlay.repaint();
        }
        else if (processorRef.getEffectiveRole() != overlay.lastRole
                 || processorRef.params().taIntensity->getIndex() != overlay.lastIntensity)
        {
            overlay.recompute();
        }
        overlay.updateButtons();
        if (overlay.shownLive.update (overlay.live()))
            overlay.repaint();
    }

    // 2. The analyser. Both rings are drained in every mode, so that a spectrum switched on
    // starts from the newest samples.
    const int mode = processorRef.params().analyzer->getIndex();
    processorRef.inputScope.pull (analyzerData.inputWindow);
    processorRef.outputScope.pull (analyzerData.outputWindow);
    if (mode == analyzerMode::input || mode == analyzerMode::both)
        analyzerData.compute (analyzerData.inputWindow, analyzerData.inputSpectrum);
    else
        analyzerData.inputSpectrum.clear();
    if (mode == analyzerMode::output || mode == analyzerMode::both)
        analyzerData.compute (analyzerData.outputWindow, analyzerData.outputSpectrum);
    else
        analyzerData.outputSpectrum.clear();

    // 3. The module strip, only when an on state or a status text changed.
    if (strip.shownStatus.update (strip.status()))
        strip.repaint();

    // 4. The level meters, from the peaks the audio thread held since the last tick.
    runBallistics (processorRef.meters.inPeakHold, meters.levelIn, meters.peakIn, meters.holdIn);
    runBallistics (processorRef.meters.outPeakHold, meters.levelOut, meters.peakOut, meters.holdOut);
    meters.lufs = ui::finiteOr (processorRef.meters.outShortTerm.load(), kFloorDb);
    meters.repaintReadings();

    // 5. The shown page, also under the overlay.
    if (auto* panel = panels[(size_t) currentModule].get())
        panel->refresh();

    // 6 and 7. The assistant buttons show the time heard while their assistant listens.
    if (registry.listening.load())
        setCaption (mixButton, listeningCaption (listenedSeconds (registry.listening.load(), juce::Time::getMillisecondCounterHiRes(),
                                                                  registry.getListenStartMs(), registry.getListenStopMs())));
    else
        setCaption (mixButton, "Mix-Assistent");

    if (processorRef.isTrackListening())
        setCaption (trackButton, listeningCaption (listenedSeconds (processorRef.isTrackListening(), juce::Time::getMillisecondCounterHiRes(),
                                                                    processorRef.getTrackListenStartMs(),
                                                                    processorRef.getTrackListenStopMs())));
    else
        setCaption (trackButton, "Spur-Assistent");
}

void VelkEditor::timerCallback()
{
    tick();
    // Last, when nothing of the tick is under way: a click taken here may change the page.
    ui::deliverQueuedWindowEvents();
}
