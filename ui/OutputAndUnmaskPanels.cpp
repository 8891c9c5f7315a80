/*
 * Builds the output page and the Unmask page on top of KnobPanel: each constructor hands over its
 * knob table, adds its own controls and installs drawGraph as the graph's painter. refresh()
 * brings the controls up to date from the processor or the registry and repaints the graph. On the
 * output page the buttons write parameters through attachments, except the focus button, which
 * goes through the mix registry. On the Unmask page a pick in the list travels through targetIds
 * to the processor as an instance id, and the meters come back from the processor into status()
 * and the bars.
 */
#include "ui/OutputAndUnmaskPanels.h"

#include "engine/Modules.h"
#include "engine/Params.h"
#include "engine/Role.h"
#include "engine/ValueTexts.h"
#include "engine/VelkProcessor.h"
#include "ui/Drawing.h"
#include "ui/Theme.h"

#include <cmath>

namespace
{
// The constructor passes the table from begin to end, so a row added here reaches KnobPanel
// without a count to update. The same holds for the Unmask table below.
const KnobSpec outputKnobSpecs[] = {
    { pid::outGain, "Pegel", "Ausgangspegel. Den stellt auch der Mix-Assistent ein" },
    { pid::pan, "Panorama", "Links/rechts (bei Stereospuren als Balance)" },
    { pid::width, "Breite", "Stereobreite: 0 % mono, 100 % unver\u00e4ndert, 200 % doppelt so breit" },
};

const KnobSpec unmaskKnobSpecs[] = {
    { pid::unmaskAmount, "Menge", "Gr\u00f6\u00dfte Absenkung je Band" },
    { pid::unmaskSens, "Empfindlichkeit",
      "Wie fr\u00fch diese Spur als verdeckend gilt: 0 % nur wenn sie lauter ist als das Ziel, 100 % schon 20 dB darunter" },
    { pid::unmaskSpeed, "Tempo", "Wie schnell die Absenkung greift (losgelassen wird viermal langsamer)" },
    { pid::unmaskLow, "Von", "Unterste Frequenz, in der Platz gemacht wird" },
    { pid::unmaskHigh, "Bis", "Oberste Frequenz, in der Platz gemacht wird" },
};

using ui::utf8;

/** The text column right of a graph's left part sw wide: 30 px gap, 20 px kept free on the right. */
juce::Rectangle<float> textColumn (juce::Rectangle<float> r, float sw)
{
    // For r 1000 px wide and sw 550, 450 px remain: the column starts 580 px from the left and is
    // 400 px wide. With only 20 px left the gap takes them all and the width stops at 0. sw must
    // not exceed r's width, or the gap turns negative.
    const float rest = r.getWidth() - sw;
    const float gap = juce::jmin (rest, 30.0f);
    return { r.getX() + sw + gap, r.getY(), juce::jmax (rest - gap - 20.0f, 0.0f), r.getHeight() };
}

// The Unmask stage's bands: 62.5 Hz to about 11.3 kHz in half octaves.
constexpr int kBands = kUnmaskBands;
// Each step of one band multiplies by the square root of two: band 0 lies at 62.5 Hz, band 1 at
// about 88.4 Hz, band 2 at 125 Hz.
double bandCentre (int band) { return 62.5 * std::pow (2.0, 0.5 * (double) band); }
// Two to the power of a quarter. A half-octave band reaches a quarter octave to each side of its
// centre, so the centre divided and multiplied by this gives its edges, and neighbouring bands
// meet there.
constexpr double kQuarterOctave = 1.189207115002721;

/** A band's centre as the status names it, in the words of the frequency parameters: "62 Hz",
    "1.41 kHz", "11.3 kHz". */
juce::String bandName (int band) { return layout::hzText ((float) bandCentre (band)); }
} // namespace

//==============================================================================
OutputPanel::OutputPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Ausgang", { std::begin (outputKnobSpecs), std::end (outputKnobSpecs) }),
      roleChoice ("Instrument", utf8 ("Rolle der Spur f\u00fcr den Mix-Assistenten. Automatisch: aus Spurname und Klang erkannt")),
      pan (processorToUse.parameters, pid::pan),
      width (processorToUse.parameters, pid::width)
{
    extrasWidth = 470;

    phaseButton.setButtonText ("Phase drehen");
    // The button has to flip its own state on a click, because the attachment carries that state
    // into the parameter.
    phaseButton.setClickingTogglesState (true);
    phaseButton.setTooltip (utf8 ("Polarit\u00e4t umkehren, etwa f\u00fcr Snare unten oder Bass DI gegen Amp"));
    // An attachment listens to its button, so it must go first. The header declares both
    // attachments after the buttons, and members are destroyed in reverse order; keep that order.
    phaseAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, pid::phase, phaseButton);
    addAndMakeVisible (phaseButton);

    includeButton.setButtonText ("Im Mix-Assistenten");
    includeButton.setClickingTogglesState (true);
    includeButton.setTooltip ("Ausschalten, wenn der Assistent den Pegel dieser Spur nicht anfassen soll");
    includeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, pid::mixInclude, includeButton);
    addAndMakeVisible (includeButton);

    // Unlike the two buttons above, this one does not toggle itself and has no attachment. A click
    // only asks the registry, and refresh() then shows what the mix_focus parameter holds.
    focusButton.setButtonText ("Fokus-Spur");
    focusButton.setTooltip ("Diese Spur ist der Mittelpunkt des Mixes. Der Assistent richtet alle anderen nach ihr aus");
    // Through the registry, so that exactly one track in the process is the focus, or none.
    focusButton.onClick = [this] { mix::Registry::get().setFocus (isFocus() ? nullptr : &processor); };
    addAndMakeVisible (focusButton);

    roleChoice.labelWidth = 90;
    roleChoice.attach (processor.parameters, pid::role);
    addAndMakeVisible (roleChoice);

    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

OutputPanel::~OutputPanel() = default;

bool OutputPanel::isFocus() const { return processor.params().mixFocus->get(); }

void OutputPanel::refresh()
{
    // Sent without notification, because showing the state must not count as a click, which would
    // turn the focus over again.
    focusButton.setToggleState (isFocus(), juce::dontSendNotification);
    focusButton.setColour (juce::TextButton::buttonOnColourId, oskel::orange);
    graph.repaint();
}

void OutputPanel::layoutExtras (juce::Rectangle<int> area)
{
    // Each height is capped by what is left of the area. Full size needs 30 + 10 + 28 px; an area
    // 35 px high gives the choice 30, the gap 5 and the buttons 0.
    roleChoice.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 30)));
    area.removeFromTop (juce::jmin (area.getHeight(), 10));
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), 28));
    // Two gaps of 8 px are taken off before dividing. The focus button gets the rest, including
    // the rounding: a row of 470 px gives 151, 151 and 152.
    const int third = juce::jmax ((row.getWidth() - 16) / 3, 0);
    phaseButton.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), third)));
    row.removeFromLeft (juce::jmin (row.getWidth(), 8));
    includeButton.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), third)));
    row.removeFromLeft (juce::jmin (row.getWidth(), 8));
    focusButton.setBounds (row);
}

juce::String OutputPanel::helpText() const
{
    auto help = utf8 ("Der Ausgangspegel ist der Regler, den der Mix-Assistent stellt. Die Kanal-Fader des Hosts "
                      "bleiben dabei auf 0 dB, damit die Balance stimmt.\n\n"
                      "Die Rolle der Spur bestimmt, wie laut sie im Verh\u00e4ltnis zu den anderen werden soll. "
                      "Automatisch: erkannt aus dem Spurnamen (Kick, Vox, Gtr \u2026), sonst aus dem Klang.");
    mix::TrackResult proposal;
    // proposal is read only after the registry has reported one for this instance, and a proposal
    // without a change leaves the help text as it is.
    if (mix::Registry::get().getProposalFor (&processor, proposal) && proposal.changed)
        help = "Vorschlag des Assistenten: " + ui::db (proposal.gainDb, 1) + "\n\n" + help;
    return help;
}

// Works out the geometry apart from the painting. For r at the origin, 400 by 200 px, the stage
// starts at (10, 30) and measures 200 by 140. Pan 0 and width 100 % on a stereo track put the
// centre at (110, 100) with a blob 180 px wide and 70 px high; pan 100 moves the centre to x =
// 200, still 10 px inside the stage.
OutputPanel::Picture OutputPanel::stereoPicture (juce::Rectangle<float> r) const
{
    // drawGraph gives textColumn the same 55 % share. Change both together, or the text runs into
    // the stage.
    const float sw = juce::jmin (r.getWidth(), 0.55f * r.getWidth());
    Picture picture;
    picture.stage = { r.getX() + 10.0f, r.getY() + 30.0f, juce::jmax (sw - 20.0f, 0.0f), juce::jmax (r.getHeight() - 60.0f, 0.0f) };
    const float panShare = pan.get() / 100.0f, widthShare = width.get() / 100.0f;

    // A mono track has no width to show: the blob keeps its smallest spread.
    float spread = 0.04f;
    // spread is half the blob's width as a share of the stage's width. Width 100 % gives 0.45, 200
    // % gives 0.9, and 5 % would give 0.0225, which is raised to 0.04 so that the blob stays
    // visible.
    if (processor.getTotalNumOutputChannels() >= 2)
        spread = 0.45f * widthShare < 0.04f ? 0.04f : juce::jmin (0.45f * widthShare, 1.0f);

    const auto& stage = picture.stage;
    picture.centre = { stage.getX() + stage.getWidth() * 0.5f + panShare * 0.45f * stage.getWidth(), stage.getCentreY() };
    picture.width = 2.0f * spread * stage.getWidth();
    picture.height = stage.getHeight() * 0.5f;
    return picture;
}

void OutputPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    const auto picture = stereoPicture (r);
    const auto& stage = picture.stage;
    const float stW = stage.getWidth(), stH = stage.getHeight();

    g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (stage, 10.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> (stage.getX() + stW * 0.5f, stage.getY() + 8.0f, 1.0f, juce::jmax (stH - 16.0f, 0.0f)));

    g.setColour (oskel::cardText);
    g.setFont (oskel::font (11.0f, 1));
    const juce::Rectangle<float> letters (stage.getX() + 10.0f, stage.getY() + 10.0f, juce::jmax (stW - 20.0f, 0.0f),
                                          juce::jmax (stH - 20.0f, 0.0f));
    g.drawText ("L", letters, juce::Justification::centredLeft, false);
    g.drawText ("R", letters, juce::Justification::centredRight, false);

    const auto colour = processor.getTrackColour();
    // A track colour of 0 means there is none, and the theme's blue steps in. Otherwise the
    // colour's own alpha is replaced by full opacity.
    const auto c = colour != 0 ? juce::Colour (colour).withAlpha ((juce::uint8) 0xff) : oskel::softBlue;
    // An empty stage gives a blob without size, whose gradient would start and end at the same
    // point.
    if (picture.width > 0.0f && picture.height > 0.0f)
    {
        // Wide and far to one side, the blob runs past the stage; it stays inside the graph.
        const juce::Graphics::ScopedSaveState saved (g);
        // The saved state is restored at the end of this block, so the clip does not apply to the
        // centre dot, the caption and the text drawn afterwards.
        g.reduceClipRegion (r.toNearestInt());
        const auto centre = picture.centre;
        // The gradient is radial, with half the blob's width as its radius. It fades out fully at
        // the left and right ends, while a blob wider than high still has some colour at its top
        // and bottom edges.
        g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0xa6), centre, c.withAlpha ((juce::uint8) 0),
                                                 { centre.x + picture.width * 0.5f, centre.y }, true));
        g.fillEllipse (juce::Rectangle<float> (picture.width, picture.height).withCentre (centre));
    }
    g.setColour (oskel::strongText);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (picture.centre));

    g.setColour (oskel::headingText);
    g.setFont (oskel::font (10.5f, 1));
    g.drawText ("STEREOBILD", juce::Rectangle<float> (stage.getX(), stage.getY() + stH + 6.0f, stW, 14.0f),
                juce::Justification::centred, true);

    drawStatusAndHelp (g, textColumn (r, juce::jmin (r.getWidth(), 0.55f * r.getWidth())), processor.getTrackName(), helpText());
}

//==============================================================================
UnmaskPanel::UnmaskPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse)
    : KnobPanel (processorToUse, analyzerDataToUse, "Unmask", { std::begin (unmaskKnobSpecs), std::end (unmaskKnobSpecs) }),
      low (processorToUse.parameters, pid::unmaskLow),
      high (processorToUse.parameters, pid::unmaskHigh)
{
    extrasWidth = 300;
    targetLabel.setText (utf8 ("PLATZ MACHEN F\u00dcR"), juce::dontSendNotification);
    targetLabel.setFont (oskel::font (11.5f, 1).withExtraKerningFactor (0.3f));
    addAndMakeVisible (targetLabel);

    targetBox.setTooltip (utf8 ("Die Spur, die besser zu h\u00f6ren sein soll. Diese Spur hier wird in den B\u00e4ndern "
                                "leiser, in denen sie das Ziel verdeckt"));
    // Runs for the user's picks only: rebuildTargets changes the box without notification, so
    // filling the list cannot set a target.
    targetBox.onChange = [this] { targetPicked(); };
    addAndMakeVisible (targetBox);

    // Fills the list at once, but leaves lastVersion at -1, so the first refresh that finds
    // another version in the registry builds it again.
    rebuildTargets();
    graph.draw = [this] (juce::Graphics& g, juce::Rectangle<float> r) { drawGraph (g, r); };
}

UnmaskPanel::~UnmaskPanel() = default;

void UnmaskPanel::layoutExtras (juce::Rectangle<int> area)
{
    targetLabel.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 20)));
    targetBox.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 30)));
}

void UnmaskPanel::refresh()
{
    refreshTargets (targetBox.isPopupActive());
    graph.repaint();
}

void UnmaskPanel::refreshTargets (bool listOpen)
{
    const int version = mix::Registry::get().version.load();
    // While the list is open lastVersion stays behind, which keeps the change pending until a
    // later refresh finds the list closed.
    if (version != lastVersion && ! listOpen)
    {
        // The version was read before the list is built. If the registry moves on in between, the
        // next refresh sees a difference and rebuilds once more.
        lastVersion = version;
        rebuildTargets();
    }
}

void UnmaskPanel::rebuildTargets()
{
    targetIds.clear();
    targetBox.clear (juce::dontSendNotification);
    // A ComboBox reserves item ID 0 for no selection, so the IDs start at 1.
    targetBox.addItem (utf8 ("\u2013 keine \u2013"), 1);

    const juce::int64 target = processor.getUnmaskTargetId();
    int found = 0;
    // The list keeps ids, never the instances: one removed before the next rebuild is then only
    // an id that no longer resolves.
    mix::Registry::get().forEach ([&] (VelkProcessor& p)
    {
        // This instance cannot be its own target. Skipping it also means that a position in
        // targetIds is not a position in the registry.
        if (&p == &processor)
            return;
        const juce::int64 id = p.getInstanceId();
        targetIds.push_back (id);
        // The id has already been appended, so the size is n + 1 for targetIds[n] and the item ID
        // becomes n + 2. With ids 7 and 9 and target 9, found ends at 2, the index of the item
        // whose ID is 3.
        targetBox.addItem (p.getTrackName() + " (" + mix::roleName (p.getEffectiveRole()) + ")", (int) targetIds.size() + 1);
        if (id == target)
            found = (int) targetIds.size();
    });

    // A target that is set but not in the list is shown as text only. The processor keeps its id,
    // so a later rebuild that meets the instance selects it again.
    if (target != 0 && found == 0)
        targetBox.setText (utf8 ("(Ziel nicht geladen)"), juce::dontSendNotification);
    else
        targetBox.setSelectedItemIndex (found, juce::dontSendNotification);
}

void UnmaskPanel::targetPicked()
{
    const int i = targetBox.getSelectedItemIndex();
    // Index 0 is the entry for no target, and -1 means that the box has no item selected; both end
    // the link.
    if (i < 1)
    {
        // "– keine –" ends the link but leaves the module as the user set it.
        processor.setUnmaskTarget (0);
        return;
    }
    const auto n = (size_t) (i - 1);
    // The first entry has no id, so item index 2 stands for targetIds[1]. An index beyond the ids
    // falls back to 0, no target.
    processor.setUnmaskTarget (n < targetIds.size() ? targetIds[n] : 0);
    if (! processor.isModuleOn (modules::unmask))
        processor.setParam (pid::unmaskOn, 1.0f);
}

UnmaskPanel::Status UnmaskPanel::status() const
{
    // No slot has two causes, told apart by the stored id: 0 means nothing was chosen, any other
    // id belongs to a target that could not be found.
    if (processor.getTargetSlot() < 0)
        return { processor.getUnmaskTargetId() == 0
                     ? utf8 ("Rechts unten die Spur w\u00e4hlen, f\u00fcr die hier Platz gemacht wird")
                     : utf8 ("Zielspur nicht gefunden \u2013 rechts neu w\u00e4hlen"),
                 oskel::cardText };
    if (! processor.meters.unmaskLive.load())
        return { utf8 ("Zielspur spielt gerade nicht \u2013 keine Absenkung"), oskel::cardText };

    int deepest = -1;
    // Starting at -0.1 dB keeps tiny cuts from being reported, the same limit drawGraph uses for
    // its bars. Gains of -0.05, -3 and -3 dB name band 1.
    float deepestDb = -0.1f;
    for (int i = 0; i < kBands; ++i)
    {
        const float g = ui::finiteOr (processor.meters.unmaskGainDb[i].load(), 0.0f);
        if (g < deepestDb) // on equal cuts the lower band stays
        {
            deepest = i;
            deepestDb = g;
        }
    }
    if (deepest < 0)
        return { utf8 ("Keine Verdeckung \u2013 beide Spuren haben Platz"), oskel::strongText };
    return { utf8 ("Am st\u00e4rksten verdeckt: ") + bandName (deepest) + " (" + ui::db (deepestDb, 1) + ")", oskel::strongText };
}

void UnmaskPanel::drawGraph (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float rx = r.getX(), ry = r.getY();
    // Keeps 34 px on the right for the dB scale, 26 px above for the legend row and 34 px below
    // the plot. An r of 634 by 260 px leaves a plot of 600 by 200.
    const float pw = juce::jmax (r.getWidth() - 34.0f, 0.0f);
    const float ph = juce::jmax (juce::jmax (r.getHeight() - 34.0f, 0.0f) - 26.0f, 0.0f);
    const float plotY = ry + 26.0f, plotBottom = plotY + ph;
    ui::FreqMap map;
    map.x = rx;
    map.y = plotY;
    map.width = pw;
    map.height = ph;
    // The axis holds every band in full: the lowest begins near 52.6 Hz and the highest ends near
    // 13.5 kHz.
    map.fMin = 50.0;
    map.fMax = 16000.0;
    ui::drawFreqGrid (g, map);

    // Maps 0 dB to the top of the plot and -72 dB to the bottom, clamped at both. With ph = 200,
    // -36 dB lies 100 px down. A value that is not a number would come out at the top, as a full
    // bar, so the callers pass levels through finiteOr first.
    const auto yOf = [&] (float d)
    {
        const float y = plotY - ph * d / 72.0f;
        return y > plotY ? (y < plotBottom ? y : plotBottom) : plotY;
    };
    g.setFont (oskel::font (10.0f, 0));
    for (int d = 0; d >= -72; d -= 12)
    {
        const float y = yOf ((float) d);
        g.setColour (oskel::darkLine.withAlpha ((juce::uint8) 0x80));
        g.fillRect (juce::Rectangle<float> (rx, y, pw, 1.0f));
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0xb2));
        g.drawText (juce::String (d), juce::Rectangle<float> (rx + pw + 4.0f, y - 6.0f, 30.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }

    const auto& meters = processor.meters;
    // Read once before the loop, so that all bands in one painting agree on whether the target is
    // playing.
    const bool live = meters.unmaskLive.load();
    const bool on = processor.isModuleOn (modules::unmask);
    const float lowHz = low.get(), highHz = high.get();

    // The working range. Automation can set its low end above its high end: then no band is in
    // it, and a rectangle of negative width would be drawn mirrored under a scaled editor.
    const float rangeLeft = map.xOf ((double) juce::jmax (lowHz, 50.0f));
    // Both ends are held to the axis limits, so a range reaching up to 20 kHz is shaded to the
    // plot's right edge and no further.
    const float rangeRight = map.xOf ((double) juce::jmin (highHz, 16000.0f));
    if (rangeRight > rangeLeft)
    {
        g.setColour (oskel::softBlue.withAlpha ((juce::uint8) 0x0f));
        g.fillRect (juce::Rectangle<float> (rangeLeft, plotY, rangeRight - rangeLeft, ph));
    }

    const juce::Colour cutColour = on ? oskel::orange : oskel::orange.withAlpha ((juce::uint8) 0x59);
    for (int i = 0; i < kBands; ++i)
    {
        const double fc = bandCentre (i);
        // Each band is drawn 2 px inside its edges, which leaves 4 px between neighbours. The left
        // half shows this track, the right half the target.
        const float l = map.xOf (fc / kQuarterOctave) + 2.0f;
        const float rg = map.xOf (fc * kQuarterOctave) - 2.0f;
        const float half = (rg - l) * 0.5f, mid = l + half;

        // A level that is not a number is the floor: no bar.
        float y = yOf (ui::finiteOr (meters.unmaskOwnDb[i].load(), kFloorDb));
        g.setColour (oskel::cardText.withAlpha ((juce::uint8) 0x80));
        g.fillRect (juce::Rectangle<float> (l, y, half - 1.0f, plotBottom - y));

        // Without a playing target the right half stays empty, whatever its level meters hold.
        if (live)
        {
            y = yOf (ui::finiteOr (meters.unmaskTargetDb[i].load(), kFloorDb));
            g.setColour (oskel::softBlue.withAlpha ((juce::uint8) 0xd9));
            g.fillRect (juce::Rectangle<float> (mid, y, rg - mid, plotBottom - y));
        }

        const float cut = ui::finiteOr (meters.unmaskGainDb[i].load(), 0.0f);
        if (cut < -0.1f)
        {
            // The cut hangs from the top of the plot and reaches its full depth, 35 % of the
            // height, at -12 dB. With ph = 200, -6 dB gives 35 px, and -12 dB or more gives 70 px.
            const float depth = juce::jmin (cut / -12.0f, 1.0f) * ph * 0.35f;
            // The gradient spans the bar's own depth, so even a short bar runs from amber to the
            // full cut colour.
            g.setGradientFill (juce::ColourGradient (oskel::amber, 0.0f, plotY, cutColour, 0.0f, plotY + depth, false));
            g.fillRoundedRectangle (juce::Rectangle<float> (l, plotY, rg - l, depth), 2.0f);
        }
    }

    // Legend, then the status in what is left of its row.
    g.setFont (oskel::font (11.0f, 1));
    struct Entry
    {
        juce::String text;
        juce::Colour swatch;
        float width;
    };
    const Entry entries[] = { { "diese Spur", oskel::cardText, 110.0f },
                              { "Zielspur", oskel::softBlue, 100.0f },
                              { on ? juce::String ("Absenkung") : juce::String ("Absenkung (Modul aus)"), oskel::orange, 200.0f } };
    float ex = rx, remaining = r.getWidth();
    for (const auto& entry : entries)
    {
        // Entries take their width from the left until the row is used up. Together they want 410
        // px, so a row of 500 leaves 90 for the status, and a row of 150 gives them 110, 40 and 0.
        const float w = juce::jmin (remaining, entry.width);
        const float s = juce::jmin (w, 12.0f);
        g.setColour (entry.swatch);
        g.fillRoundedRectangle (juce::Rectangle<float> (ex + (s - 12.0f) * 0.5f, ry + 5.0f, 12.0f, 8.0f), 2.0f);
        g.setColour (oskel::mainText);
        g.drawText (entry.text, juce::Rectangle<float> (ex + s + 6.0f, ry, juce::jmax (w - s - 6.0f, 0.0f), 18.0f),
                    juce::Justification::centredLeft, true);
        ex += w;
        remaining -= w;
    }

    const auto line = status();
    g.setColour (line.colour);
    g.setFont (oskel::font (12.5f, 1));
    g.drawText (line.text, juce::Rectangle<float> (ex, ry, juce::jmax (remaining, 0.0f), 18.0f), juce::Justification::centredRight, true);
}
