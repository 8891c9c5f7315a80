/*
 * Shows and edits one equaliser band at a time: the display holds the selection, and the knobs,
 * boxes and buttons below are bound to that band's parameters. A selection, whether from the
 * curve, a band button or the delete button, is written to display.selected first and then goes
 * through onSelect to selectBand(), which moves the bindings and calls refresh(). refresh()
 * compares the display's selection and the band's state with what was last shown, rebinds if they
 * differ, and sets looks, accent and status text for paint(). The knobs need extra care, since a
 * selection may change while one is being dragged: knobDrags records the open gesture so that it
 * is closed on the parameter it was opened on.
 */
#include "ui/EqPanel.h"

#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

namespace
{
using ui::utf8;

// One knob's texts and the suffix that VelkProcessor::bandId() joins with a band index to form the
// parameter ID, so one row serves every band.
struct KnobRow
{
    const char* name;
    const char* tooltip;
    const char* suffix;
};

// The order is relied on elsewhere: refresh() enables index 0, 1 and 2 as frequency, gain and Q
// and treats index 3 onwards as dynamics, and resized() puts the dynamics heading at the fourth
// knob.
const KnobRow knobRows[EqPanel::numKnobs] = {
    { "Frequenz", "Frequenz des Bands", pid::band::freq },
    { "Gain", "Anhebung oder Absenkung", pid::band::gain },
    { "Q", "G\u00fcte: klein = breit, gro\u00df = schmal", pid::band::q },
    { "Dynamik", "Zusaetzliche Regelung bei lautem Signal: negativ absenken, positiv anheben. 0 = statisch", pid::band::range },
    { "Schwelle", "Ab diesem Pegel im Band greift die Dynamik", pid::band::thresh },
    { "Attack", "Wie schnell die Dynamik zugreift", pid::band::attack },
    { "Release", "Wie schnell sie wieder loslaesst", pid::band::release },
};

/** The level scale's buttons lie over the plot's top right corner, where the nodes of high bands
    with a gain near the top of the scale lie too: there the press, drag, wheel and clicks belong
    to the node, and the buttons take the mouse everywhere else. */
class ScaleSelector : public ui::Segmented
{
public:
    ScaleSelector (juce::RangedAudioParameter& parameter, EqDisplay& displayBelow)
        : ui::Segmented (parameter, juce::StringArray()), display (displayBelow)
    {
    }

    bool hitTest (int x, int y) override
    {
        // The point arrives in the selector's own coordinates, while bandAt() works in the
        // display's, so it is converted first. A false result also keeps the mouse from the
        // selector's child buttons, and JUCE then offers the point to the display behind.
        const auto inDisplay = display.getLocalPoint (this, juce::Point<int> (x, y)).toFloat();
        const bool overNode = display.hasPlotArea() && display.bandAt (inDisplay) >= 0;
        return ! overNode && ui::Segmented::hitTest (x, y);
    }

private:
    // Not owned. EqPanel declares its display before scaleSelector, so the display is destroyed
    // after this object.
    EqDisplay& display;
};
} // namespace

//==============================================================================
EqPanel::EqPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : ModulePanel (processorToUse, analyzerDataToUse),
      display (processorToUse, analyzerDataToUse),
      onButton ("Aktiv"),
      deleteButton (utf8 ("L\u00f6schen")),
      typeChoice ("Typ", "Filtertyp"),
      slopeChoice ("Steilheit", utf8 ("Flankensteilheit f\u00fcr Low Cut und High Cut")),
      placeChoice ("Kanal", "Stereo, links, rechts, Mitte oder Seiten")
{
    addAndMakeVisible (display);

    // The scale is one parameter for the whole equaliser, so it is bound here once and
    // selectBand() leaves it alone. It must be added after the display to lie in front of it.
    scaleSelector = std::make_unique<ScaleSelector> (*processor.params().eqScale, display);
    addAndMakeVisible (*scaleSelector);

    for (int i = 0; i < kEqBands; ++i)
    {
        auto& button = bandButtons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        // Joined edges make the buttons one strip: the first is joined on its right only, the last
        // on its left only, those between on both sides.
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < kEqBands - 1)
            edges |= juce::Button::ConnectedOnRight;
        button.setConnectedEdges (edges);
        button.setTooltip ("Band " + juce::String (i + 1)
                           + utf8 (" w\u00e4hlen (ein unbenutztes Band wird als Glocke angelegt)"));
        button.onClick = [this, i] { bandButtonClicked (i); };
        addAndMakeVisible (button);
    }

    onButton.setClickingTogglesState (true);
    onButton.setTooltip (utf8 ("Band ein- oder ausschalten, ohne es zu l\u00f6schen"));
    addAndMakeVisible (onButton);

    deleteButton.onClick = [this] { deleteClicked(); };
    addAndMakeVisible (deleteButton);

    // Every band has the same lists, so the boxes are filled once, from band 1.
    const auto& first = processor.params().bands[0];
    const std::pair<ui::Choice*, juce::AudioParameterChoice*> choices[] = {
        { &typeChoice, first.type }, { &slopeChoice, first.slope }, { &placeChoice, first.place }
    };
    for (auto [choice, parameter] : choices)
    {
        // Item IDs start at 1 because a juce::ComboBox reserves 0 for "nothing selected". The
        // lists must be in place before selectBand() attaches the boxes to a band.
        choice->box.addItemList (parameter->choices, 1);
        addAndMakeVisible (*choice);
    }

    for (int i = 0; i < numKnobs; ++i)
    {
        auto knob = std::make_unique<ui::Knob> (utf8 (knobRows[i].name), utf8 (knobRows[i].tooltip));
        // Called after the slider's attachment has opened or closed its gesture.
        knob->slider.onDragStart = [this, i]
        {
            auto& drag = knobDrags[(size_t) i];
            drag.running = true;
            // Stays null when the knob is unbound at the press: no gesture was opened then, so
            // detachKnob() has none to close.
            drag.parameter = knobs[(size_t) i]->attachment != nullptr && selectedBand >= 0
                                 ? processor.parameters.getParameter (VelkProcessor::bandId (selectedBand, knobRows[i].suffix))
                                 : nullptr;
        };
        knob->slider.onDragEnd = [this, i]
        {
            auto& drag = knobDrags[(size_t) i];
            // Read before the reset below clears it. The reset has to come before attachKnob(),
            // which would otherwise still see a running drag and postpone the binding again.
            const bool bind = drag.bindWhenDone;
            drag = {};
            if (bind && selectedBand >= 0)
                attachKnob (i, selectedBand);
        };
        addAndMakeVisible (*knob);
        knobs[(size_t) i] = std::move (knob);
    }

    display.onSelect = [this] (int band) { selectBand (band); };

    // The page opens on the lowest band in use: with indices 2 and 4 used the loop stops at 2, and
    // with none used it leaves -1.
    int lowest = -1;
    for (int b = 0; b < kEqBands && lowest < 0; ++b)
        if (processor.params().bands[b].used->get())
            lowest = b;
    if (lowest != display.selected)
    {
        // The selection is stored before the callback, because selectBand() ends in refresh(),
        // which reads display.selected again and would switch back to an old value.
        display.selected = lowest;
        display.onSelect (lowest);
        display.repaint();
    }
    // selectedBand starts at -2, so even -1 gets past the early return and the controls are set up
    // for "no band". If onSelect has just done the work, this call returns at once.
    selectBand (lowest);
}

EqPanel::~EqPanel()
{
    // A knob dragged while the page goes must not leave its gesture open, and the sliders must
    // not call back into a panel that is being destroyed.
    for (int i = 0; i < numKnobs; ++i)
    {
        // knobDrags is declared after knobs and is therefore destroyed before them, so a late
        // slider callback would reach a dead array.
        detachKnob (i);
        knobs[(size_t) i]->slider.onDragStart = nullptr;
        knobs[(size_t) i]->slider.onDragEnd = nullptr;
    }
}

//==============================================================================
void EqPanel::detachKnob (int i)
{
    auto& drag = knobDrags[(size_t) i];
    // Detaching comes first: from here on the attachment can no longer close the gesture at the
    // mouse release, so it is closed by hand below.
    knobs[(size_t) i]->detach();
    if (drag.parameter != nullptr)
    {
        drag.parameter->endChangeGesture();
        drag.parameter = nullptr;
    }
    // Drops a binding that was waiting for the previous band. drag.running is left as it is, since
    // the mouse button is still down, and that is how attachKnob() knows to wait.
    drag.bindWhenDone = false;
}

void EqPanel::attachKnob (int i, int band)
{
    auto& drag = knobDrags[(size_t) i];
    if (drag.running)
    {
        // The slider would close a gesture on the new parameter that it never opened there.
        drag.bindWhenDone = true;
        return;
    }
    // Reached only with no drag running, either directly from selectBand() or from onDragEnd,
    // which passes the band selected by then and not the one selected when the drag began.
    knobs[(size_t) i]->attach (processor.parameters, VelkProcessor::bandId (band, knobRows[i].suffix));
}

void EqPanel::selectBand (int band)
{
    // Besides saving work, this ends the mutual calls between selectBand() and refresh().
    if (band == selectedBand)
        return;
    selectedBand = band;

    // All knobs let go of the old band before any is bound to the new one.
    for (int i = 0; i < numKnobs; ++i)
        detachKnob (i);
    // The old attachment must go before the new one exists: a new one sets the button's state at
    // once, and an old one still listening would write that state to the previous band.
    onAttachment.reset();

    if (band >= 0)
    {
        for (int i = 0; i < numKnobs; ++i)
            attachKnob (i, band);
        onAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, VelkProcessor::bandId (band, pid::band::on), onButton);
        typeChoice.attach (processor.parameters, VelkProcessor::bandId (band, pid::band::type));
        slopeChoice.attach (processor.parameters, VelkProcessor::bandId (band, pid::band::slope));
        placeChoice.attach (processor.parameters, VelkProcessor::bandId (band, pid::band::place));
    }

    // Forgets the last look so that the refresh() below sets the controls anew and does not stop
    // at its comparison.
    cardLook.forget();
    refresh();
}

void EqPanel::bandButtonClicked (int band)
{
    // The band is marked as used before it is selected, because refresh() treats an unused band as
    // no selection.
    if (! processor.params().bands[band].used->get())
        processor.setParam (VelkProcessor::bandId (band, pid::band::used), 1.0f);
    if (band != display.selected)
    {
        display.selected = band;
        if (display.onSelect)
            display.onSelect (band);
        display.repaint();
    }
}

void EqPanel::deleteClicked()
{
    const int band = display.selected;
    if (band < 0 || band >= kEqBands)
        return;
    // Only the "used" flag is written here. The selection is then cleared in the same order as
    // elsewhere: display.selected first, the callback second.
    processor.setParam (VelkProcessor::bandId (band, pid::band::used), 0.0f);
    display.selected = -1;
    if (display.onSelect)
        display.onSelect (-1);
    display.repaint();
}

//==============================================================================
void EqPanel::refresh()
{
    const int shown = display.selected;
    const auto& bands = processor.params().bands;
    // A selected band that is no longer in use counts as -1, so the controls are also released
    // when the flag changes without a click here.
    const int c = (shown >= 0 && shown < kEqBands && bands[shown].used->get()) ? shown : -1;
    // selectBand() runs a nested refresh(), which already applies the new look. Back here the
    // comparison below then finds nothing changed and returns.
    if (c != selectedBand)
        selectBand (c);

    CardLook look;
    look.band = c;
    if (c >= 0)
    {
        const auto& p = bands[c];
        look.type = juce::jlimit (0, eq::numTypes - 1, p.type->getIndex());
        look.slope = p.slope->getIndex();
        look.active = p.used->get() && p.on->get();
    }
    // All bands' flags belong to the look, since each button's colour depends on its own band and
    // not on the selected one.
    for (int b = 0; b < kEqBands; ++b)
        look.used[(size_t) b] = bands[b].used->get();

    if (! cardLook.update (look))
        return;

    const int type = look.type, slope = look.slope;
    const bool any = c >= 0;
    const bool cut = type == eq::lowCut || type == eq::highCut;
    ui::setEnabledLook (onButton, any);
    ui::setEnabledLook (deleteButton, any);
    ui::setEnabledLook (typeChoice, any);
    ui::setEnabledLook (placeChoice, any);
    ui::setEnabledLook (slopeChoice, any && cut);
    ui::setEnabledLook (*knobs[0], any);
    // Gain, and the dynamics knobs below, are offered for types up to and including eq::highShelf,
    // so this relies on the order of eq's type values.
    ui::setEnabledLook (*knobs[1], any && type <= eq::highShelf);
    // A cut of 6 dB/Okt is one pole: it has no Q.
    ui::setEnabledLook (*knobs[2], any && (! cut || slope > 0));
    for (int i = 3; i < numKnobs; ++i)
        ui::setEnabledLook (*knobs[(size_t) i], any && type <= eq::highShelf);

    for (int i = 0; i < kEqBands; ++i)
    {
        auto& button = bandButtons[(size_t) i];
        const bool used = look.used[(size_t) i];
        // Three looks: an unused band rests in grey tones from the theme, a used one shows its
        // colour at alpha 0x59 (89 of 255, about 35 %), and the selected one shows it in full.
        button.setColour (juce::TextButton::buttonColourId,
                          used ? EqDisplay::bandColour (i).withAlpha ((juce::uint8) 0x59) : oskel::buttonRest);
        button.setColour (juce::TextButton::buttonOnColourId, EqDisplay::bandColour (i));
        button.setColour (juce::TextButton::textColourOnId, oskel::darkest);
        button.setColour (juce::TextButton::textColourOffId, used ? oskel::strongText : oskel::cardText);
        // No notification, as it would fire onClick and so select the band, or even mark it as
        // used, from within a refresh.
        button.setToggleState (i == c, juce::dontSendNotification);
    }

    accent = any ? EqDisplay::bandColour (c) : oskel::darkLine;

    // Left empty when no band is shown, which is what makes paint() draw the hint instead.
    status.clear();
    if (any)
    {
        status << "Band " << (c + 1);
        if (! look.active)
            status << utf8 (" \u00b7 ausgeschaltet");
        status << utf8 (" \u00b7 Ziehen im Bild: Frequenz/Gain \u00b7 Mausrad: Q \u00b7 \u2325 ziehen: Dynamik");
    }
    repaint();
}

//==============================================================================
void EqPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    display.setBounds (0, 0, w, 340);
    if (scaleSelector != nullptr)
    {
        scaleSelector->setBounds (w - 246, 8, 200, 22);
        // The display gets the area in its own coordinates, so this has to follow both setBounds()
        // calls.
        display.setCoveredArea (display.getLocalArea (this, scaleSelector->getBounds()));
    }

    bandArea = { 0, 350, 262, h - 350 };
    knobArea = { 270, 350, w - 270, h - 350 };

    for (int i = 0; i < kEqBands; ++i)
        bandButtons[(size_t) i].setBounds (14 + 29 * i, 380, 29, 26);
    onButton.setBounds (14, 414, 114, 24);
    deleteButton.setBounds (134, 414, 114, 24);
    typeChoice.setBounds (14, 448, 234, 26);
    slopeChoice.setBounds (14, 482, 234, 26);
    placeChoice.setBounds (14, 516, 234, 26);

    // Whole pixels, with the remainder left at the right: a panel 900 wide gives a card of 630,
    // and (630 - 16) / 7 = 87, which leaves 5 over.
    const int kw = (knobArea.getWidth() - 16) / numKnobs;
    for (int i = 0; i < numKnobs; ++i)
        knobs[(size_t) i]->setBounds (knobArea.getX() + 8 + i * kw, knobArea.getY() + 30, kw, 150);
    // Lies 10 to the right of the fourth knob's left edge. paint() draws the divider at dynamicsX
    // - 10, so the line falls exactly on that edge.
    dynamicsX = knobArea.getX() + 3 * kw + 18;
}

void EqPanel::paintOverChildren (juce::Graphics& g)
{
    // A node under the buttons is pressed there (ScaleSelector), so it is seen there too.
    if (scaleSelector == nullptr || ! g.clipRegionIntersects (scaleSelector->getBounds()))
        return;
    juce::Graphics::ScopedSaveState state (g);
    // The clip is set before the origin moves, because the selector's bounds are in panel
    // coordinates while paintNodes() draws in the display's.
    g.reduceClipRegion (scaleSelector->getBounds());
    g.setOrigin (display.getPosition());
    display.paintNodes (g);
}

void EqPanel::paint (juce::Graphics& g)
{
    ui::card (g, bandArea.toFloat());
    ui::card (g, knobArea.toFloat());

    g.setColour (accent);
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) bandArea.getX() + 14.0f, (float) bandArea.getY() + 1.0f,
                                                    (float) bandArea.getWidth() - 28.0f, 2.5f),
                            1.25f);

    const auto left = juce::Justification::centredLeft;
    ui::heading (g, "BAND", { (float) bandArea.getX() + 14.0f, (float) bandArea.getY() + 8.0f, 100.0f, 16.0f }, left);
    ui::heading (g, "FILTER", { (float) knobArea.getX() + 14.0f, (float) knobArea.getY() + 8.0f, 100.0f, 16.0f }, left);
    ui::heading (g, "DYNAMIK", { (float) dynamicsX, (float) knobArea.getY() + 8.0f, 100.0f, 16.0f }, left);

    g.setColour (oskel::darkLine);
    g.fillRect (juce::Rectangle<float> ((float) dynamicsX - 10.0f, (float) knobArea.getY() + 14.0f, 1.0f,
                                        (float) knobArea.getHeight() - 44.0f));

    // The text strip is at most 28 high and shrinks with a very low card. At full size the text
    // starts 24 above the card's bottom and is 20 high; the jmax calls keep its sides from going
    // negative.
    const int m = juce::jmin (knobArea.getHeight(), 28);
    const juce::Rectangle<float> line ((float) knobArea.getX() + 12.0f, (float) (knobArea.getBottom() - m + 4),
                                       (float) juce::jmax (knobArea.getWidth() - 24, 0), (float) juce::jmax (m - 8, 0));
    if (status.isEmpty())
    {
        g.setColour (oskel::cardText);
        g.setFont (oskel::font (11.5f, 2));
        g.drawText (utf8 ("Kein Band ausgew\u00e4hlt \u2013 Doppelklick in die Kurve oder auf eine Nummer klicken"), line,
                    juce::Justification::centred, true);
    }
    else
    {
        g.setColour (oskel::mainText);
        g.setFont (oskel::font (11.5f, 0));
        g.drawText (status, line, juce::Justification::centred, true);
    }
}
