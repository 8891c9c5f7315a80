/*
 * Runs the track assistant's cycle on one track: choose role and intensity, listen, look at the
 * proposal, apply it or take it back. recompute() turns the processor's present state into
 * hasData, suggestion and statusText; updateButtons() derives caption and enablement from those
 * and from the listening flag; paint() draws what both left behind. Because of that dependence
 * recompute() comes before updateButtons() wherever both run. The processor owns the listening and
 * undo state, so the handlers call it before they refresh the buttons.
 */
#include "ui/assistants/TrackAssistantOverlay.h"

#include "engine/Params.h"
#include "engine/Role.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"
#include "ui/assistants/SuggestionPreview.h"

#include <cmath>

namespace
{
using ui::utf8;

int intensityOf (const VelkProcessor& p) { return p.params().taIntensity->getIndex(); }

/** Nearest integer, halves to even. */
int roundEven (float v) { return (int) std::nearbyint (v); }
using ui::setEnabledLook;
} // namespace

// The processor is kept by reference and must outlive the panel. The constructor ends with
// recompute() and then updateButtons(), so the first paint already has a status text and the apply
// button matches the proposal, if there is one.
TrackAssistantOverlay::TrackAssistantOverlay (VelkProcessor& processorToUse)
    : processor (processorToUse),
      roleChoice ("Instrument", utf8 ("Rolle der Spur. Automatisch: aus Spurname und Klang erkannt"))
{
    roleChoice.labelWidth = 86;
    roleChoice.attach (processor.parameters, pid::role);
    addAndMakeVisible (roleChoice);

    intensityLabel.setText (utf8 ("Intensit\u00e4t"), juce::dontSendNotification);
    intensityLabel.setFont (oskel::font (12.5f, 1));
    addAndMakeVisible (intensityLabel);

    // resized() dereferences this pointer without a check, so the selector has to exist before the
    // panel is given its first bounds.
    intensitySelector = std::make_unique<ui::Segmented> (*processor.params().taIntensity, juce::StringArray());
    addAndMakeVisible (*intensitySelector);

    listenButton.setColour (juce::TextButton::buttonColourId, oskel::orange);
    listenButton.setColour (juce::TextButton::textColourOffId, oskel::strongText);
    listenButton.onClick = [this] { listen(); };
    addAndMakeVisible (listenButton);

    applyButton.setButtonText (utf8 ("\u00dcbernehmen"));
    applyButton.setTooltip (utf8 ("Vorschlag in Gate, Equalizer, Kompressor, Transienten und S\u00e4ttigung setzen"));
    applyButton.setColour (juce::TextButton::buttonColourId, oskel::softBlue.withAlpha ((juce::uint8) 0x99));
    applyButton.onClick = [this] { apply(); };
    addAndMakeVisible (applyButton);

    undoButton.setButtonText (utf8 ("R\u00fcckg\u00e4ngig"));
    undoButton.setTooltip (utf8 ("Einstellungen von vor dem \u00dcbernehmen wiederherstellen"));
    undoButton.onClick = [this] { undo(); };
    addAndMakeVisible (undoButton);

    closeButton.setButtonText (utf8 ("Schlie\u00dfen"));
    closeButton.onClick = [this]
    {
        // Calling an empty std::function throws std::bad_function_call; until an owner sets
        // onClose, a click does nothing. The panel does not hide itself.
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    recompute();
    updateButtons();
}

TrackAssistantOverlay::~TrackAssistantOverlay() = default;

//==============================================================================
void TrackAssistantOverlay::recompute()
{
    // Read once, so the threshold test and the seconds named in the status text come from the same
    // value.
    const float seconds = processor.getTrackActiveSeconds();
    lastRole = processor.getEffectiveRole();
    lastIntensity = intensityOf (processor);
    // While listening there is no proposal to show: the period is not over, and the lines that
    // "Zuhören" hid must not come back when the overlay is shown again before "Fertig".
    hasData = seconds >= track::kMinActiveSeconds && ! processor.isTrackListening();

    if (hasData)
    {
        suggestion = processor.makeTrackSuggestion();
        statusText = utf8 ("Vorschlag f\u00fcr ") + mix::roleName (suggestion.role) + " aus "
                   + juce::String (juce::roundToInt (seconds))
                   + utf8 (" s Signal. Rolle oder Intensit\u00e4t \u00e4ndern rechnet sofort neu.");
    }
    else
    {
        suggestion = {};
        statusText = utf8 ("Spur abspielen und \u00bbZuh\u00f6ren\u00ab klicken. Nach 10\u201320 Sekunden \u00bbFertig\u00ab "
                           "\u2013 dann erscheint der Vorschlag. Ein gemeinsames Zuh\u00f6ren im Mix-Assistenten z\u00e4hlt auch.");
    }
    repaint();
}

void TrackAssistantOverlay::updateButtons()
{
    const bool listening = processor.isTrackListening();
    const auto caption = listening ? utf8 ("Fertig \u2013 Vorschlag") : utf8 ("Zuh\u00f6ren");
    if (listenButton.getButtonText() != caption)
    {
        listenButton.setButtonText (caption);
        listenButton.repaint();
    }

    // Three conditions, because each can fail alone: listening may have begun since the last
    // recompute, there may be too little signal, and a proposal may hold no settings to apply.
    setEnabledLook (applyButton, ! listening && hasData && ! suggestion.settings.empty());
    // Undo depends on the processor alone, so it stays available while listening and without a
    // proposal.
    setEnabledLook (undoButton, processor.canUndoTrackSuggestion());
}

void TrackAssistantOverlay::listen()
{
    if (processor.isTrackListening())
    {
        // Stopping has to come first: recompute() reports no data while the listening flag is set,
        // so the other order would end the period without showing a proposal.
        processor.stopTrackListening();
        recompute();
    }
    else
    {
        // The proposal on show stays until the next recompute, but without data it is neither
        // drawn nor applied.
        hasData = false;
        processor.startTrackListening();
    }
    updateButtons();
    repaint();
}

void TrackAssistantOverlay::apply()
{
    // The processor keeps its undo list when the settings change nothing, so pressing apply
    // again on the same proposal cannot replace the user's own values with the applied ones.
    processor.applyTrackSuggestion (suggestion);
    // This text stands until something else, such as the next recompute(), writes its own;
    // suggestion and hasData are left alone, so the preview and the lines remain on show.
    statusText = utf8 ("\u00dcbernommen. Die Module zeigen jetzt die neuen Einstellungen \u2013 mit den Ohren nachregeln.");
    updateButtons();
    repaint();
}

void TrackAssistantOverlay::undo()
{
    // The proposal is kept, so after undoing it the user can apply it again without listening
    // anew.
    processor.undoTrackSuggestion();
    statusText = "Alte Einstellungen wiederhergestellt.";
    updateButtons();
    repaint();
}

//==============================================================================
void TrackAssistantOverlay::resized()
{
    // Fixed rows from the top: controls at 34, the listen row at 78, the picture from 122 to 342.
    // Apply and undo hang from the bottom edge, and the lines get what lies between.
    const int w = getWidth(), h = getHeight();
    roleChoice.setBounds (16, 34, 330, 28);
    intensityLabel.setBounds (370, 34, 76, 28);
    intensitySelector->setBounds (446, 34, 270, 28);
    closeButton.setBounds (w - 106, 34, 90, 28);
    listenButton.setBounds (16, 78, 190, 32);

    // A panel smaller than its own margins leaves empty areas, never ones of negative size.
    previewArea = { 16, 122, juce::jmax (w - 32, 0), 220 };
    // Runs from 354 to h - 50, which is 8 px above the bottom buttons. At h = 600 that is 196 px:
    // five lines of 24 px take 120, leaving 76 for notes of 20 px each.
    linesArea = { 20, 354, juce::jmax (w - 40, 0), juce::jmax (h - 404, 0) };

    applyButton.setBounds (16, h - 42, 150, 30);
    undoButton.setBounds (176, h - 42, 130, 30);
}

TrackAssistantOverlay::Live TrackAssistantOverlay::live() const { return { processor.getTrackName(), processor.isTrackListening() }; }

void TrackAssistantOverlay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Taken once, so that the values handed to shownLive are exactly those drawn below; a second
    // read could differ from what was recorded.
    const auto now = live();
    shownLive.painted (now);

    g.setGradientFill (juce::ColourGradient (oskel::bodyBottom, 0.0f, 0.0f, oskel::darkest, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
    g.setColour (oskel::orange.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 12.0f, 1.2f);

    ui::heading (g, "SPUR-ASSISTENT", { 16.0f, 10.0f, 300.0f, 16.0f }, juce::Justification::centredLeft);

    g.setColour (oskel::cardText);
    g.setFont (oskel::font (11.0f, 0));
    g.drawText (now.trackName, juce::Rectangle<float> (w - 316.0f, 10.0f, 200.0f, 16.0f),
                juce::Justification::centredRight, true);

    const bool listening = now.listening;
    g.setColour (listening ? oskel::amber : oskel::mainText);
    g.setFont (oskel::font (12.5f, listening ? 1 : 2));
    g.drawFittedText (statusText, { 220, 78, juce::jmax (getWidth() - 236, 0), 32 }, juce::Justification::centredLeft, 2, 1.0f);

    drawPreview (g, previewArea.toFloat());

    // hasData decides, not whether suggestion has lines: listen() clears the flag but leaves the
    // old proposal in place, and returning here keeps it off the panel.
    if (! hasData)
    {
        ui::hint (g,
                  utf8 ("Der Spur-Assistent h\u00f6rt nur diese Spur, am Eingang des Kanalzugs. Er vergleicht ihr "
                        "Klangbild mit einem Ziel f\u00fcr ihre Rolle, schaut sich die Pegelverteilung an (Pausen, "
                        "Spitzen, Dynamik) und stellt danach Gate, Equalizer, Kompressor, Transienten und "
                        "S\u00e4ttigung ein. Der Ausgangspegel bleibt dem Mix-Assistenten \u00fcberlassen."),
                  { (float) linesArea.getX(), (float) linesArea.getY(), (float) linesArea.getWidth(), 80.0f });
        return;
    }

    // Each row takes what height is left, down to none, so a low area still draws every row.
    const float x = (float) linesArea.getX(), lineWidth = (float) linesArea.getWidth();
    // y and left move together: what a row takes is added to one and removed from the other, and
    // the notes continue where the lines stop.
    float y = (float) linesArea.getY(), left = (float) linesArea.getHeight();

    for (const auto& line : suggestion.lines)
    {
        // With 30 px left the next row gets 24, the one after it 6, and later ones 0; left cannot
        // fall below zero.
        const float r = juce::jlimit (0.0f, 24.0f, left);
        g.setColour (line.active ? oskel::amber : oskel::cardLine2);
        g.fillEllipse (x + 2.0f, y + r / 2.0f - 4.0f, 8.0f, 8.0f);

        g.setColour (oskel::strongText);
        g.setFont (oskel::font (13.0f, 1));
        g.drawText (line.label, juce::Rectangle<float> (x + 18.0f, y, 110.0f, r), juce::Justification::centredLeft, true);

        g.setColour (line.active ? oskel::mainText : oskel::cardText);
        g.setFont (oskel::font (12.5f, 0));
        g.drawFittedText (line.text, { roundEven (x + 130.0f), roundEven (y), roundEven (juce::jmax (lineWidth - 130.0f, 0.0f)), roundEven (r) },
                          juce::Justification::centredLeft, 1, 0.85f);
        y += r;
        left -= r;
    }

    g.setColour (oskel::orange);
    g.setFont (oskel::font (12.0f, 1));
    for (const auto& note : suggestion.notes)
    {
        const float r = juce::jlimit (0.0f, 20.0f, left);
        g.drawText (note, juce::Rectangle<float> (x + 18.0f, y, juce::jmax (lineWidth - 18.0f, 0.0f), r),
                    juce::Justification::centredLeft, true);
        y += r;
        left -= r;
    }
}

void TrackAssistantOverlay::drawPreview (juce::Graphics& g, juce::Rectangle<float> area) const
{
    ui::drawSuggestionPreview (g, area, suggestion, hasData);
}
