// The mix page with several real instances in one process: the list of tracks, the listening
// period, the proposal, apply and undo, the batch of track suggestions, focus and roles, and
// instances that go away (or are replaced at the same address) while another editor shows them.

#include "tests/support/MixViewsSupport.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Messages.h"
#include "tests/support/Pixels.h"
#include "ui/Drawing.h"

#include <cmath>

using namespace mixtest;
using pixels::countNear;
using pixels::near;

namespace
{
juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

/** The panel's own drawing, without its children. */
juce::Image paintOwn (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff061430));
    c.paint (g);
    return image;
}

juce::Image paintInto (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (c.getWidth(), 1), juce::jmax (c.getHeight(), 1), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff061430));
    c.paintEntireComponent (g, true);
    return image;
}

const juce::String kYellowNote = u8 (" \u00b7 gelb = \u00c4nderung, mit \u00bb\u00dcbernehmen\u00ab setzen");
const juce::String kLimitNote = u8 (" \u00b7 Grenze erreicht, Spur am Fader nachregeln");

float proposedGain (const VelkProcessor& p)
{
    mix::TrackResult r;
    EXPECT_TRUE (mix::Registry::get().getProposalFor (&p, r));
    return r.gainDb;
}
} // namespace

TEST_F (MixViews, ListShowsEveryInstanceInRegistrationOrder)
{
    Track a ("Kick", Sound::silence, 0.0f);
    auto& editor = a.open();
    auto& panel = a.panel();
    settle (editor);

    // Alone: one row and the hint about placing the plugin on several tracks.
    ASSERT_EQ (panel.rowList->rows.size(), 1u);
    const juce::Rectangle<int> hintArea (24, 152 + 80, 376, 60);
    EXPECT_GT (countNear (paintOwn (panel), hintArea, oskel::cardText, 40), 50);

    Track b ("Lead Vox", Sound::silence, 0.0f, 0xff123456);
    Track c ("Bass DI", Sound::silence, 0.0f, 0x00ff8800); // a colour whose alpha the host left at 0
    b.proc->setParam ("role", 9.0f);                      // set by hand: Bass
    a.proc->setParam ("out_gain", -3.5f);
    c.proc->setParam ("mix_include", 0.0f);
    editor.tick(); // the next tick lists them

    ASSERT_EQ (panel.shown.size(), 3u);
    ASSERT_EQ (panel.rowList->rows.size(), 3u);
    const VelkProcessor* order[] = { a.proc.get(), b.proc.get(), c.proc.get() };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& row = *panel.rowList->rows[i];
        EXPECT_EQ (row.processor, order[i]);
        EXPECT_EQ (row.instanceId, order[i]->getInstanceId());
        EXPECT_EQ (row.isOwn, i == 0);
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 34 * (int) i, 836, 34));
    }
    auto& rowA = *panel.rowList->rows[0];
    auto& rowB = *panel.rowList->rows[1];
    auto& rowC = *panel.rowList->rows[2];

    EXPECT_EQ (rowA.name, "Kick");
    EXPECT_EQ (rowA.colour, 0xff2aa7ffu) << "no host colour: the accent blue";
    EXPECT_EQ (rowB.colour, 0xff123456u);
    EXPECT_EQ (rowC.colour, 0xffff8800u);

    // Role boxes: 20 roles; the first item names what recognition finds, without the set role.
    ASSERT_EQ (rowA.roleBox.getNumItems(), 20);
    EXPECT_EQ (rowA.roleBox.getItemText (9), "Bass");
    EXPECT_EQ (rowA.roleBox.getItemText (0), "Auto: Kick");
    EXPECT_EQ (rowA.roleBox.getSelectedId(), 1);
    EXPECT_EQ (rowA.roleBox.getText(), "Auto: Kick");
    EXPECT_EQ (rowB.roleBox.getItemText (0), "Auto: Lead-Gesang") << "the name's role, not the one set by hand";
    EXPECT_EQ (rowB.roleBox.getSelectedItemIndex(), 9);
    EXPECT_EQ (b.proc->getEffectiveRole(), 9);

    EXPECT_EQ (rowA.levelText, "-3.5 dB");
    EXPECT_EQ (rowB.levelText, "0.0 dB");
    for (auto* row : { &rowA, &rowB, &rowC })
    {
        EXPECT_EQ (row->heardText, u8 ("\u2013")) << "nothing heard yet";
        EXPECT_EQ (row->proposalText, u8 ("\u2013"));
        EXPECT_FALSE (row->hasProposal);
        EXPECT_FALSE (row->focusButton.getToggleState());
    }
    EXPECT_TRUE (rowA.includeToggle.getToggleState());
    EXPECT_FALSE (rowC.includeToggle.getToggleState());
    EXPECT_EQ (countNear (paintOwn (panel), hintArea, oskel::cardText, 40), 0) << "no hint with several tracks";

    // The host renames a track: the row and its recognised role follow at the next refresh of the rows.
    a.proc->updateTrackProperties ({ "Snare top", juce::Colour() });
    settle (editor);
    EXPECT_EQ (rowA.name, "Snare top");
    EXPECT_EQ (rowA.roleBox.getText(), "Auto: Snare");

    // A late instance appears at the next tick, last.
    auto d = std::make_unique<Track> ("Pad", Sound::silence, 0.0f);
    editor.tick();
    ASSERT_EQ (panel.rowList->rows.size(), 4u);
    EXPECT_EQ (panel.rowList->rows[3]->processor, d->proc.get());
    EXPECT_EQ (panel.rowList->getHeight(), 4 * 34);

    // One instance destroyed and another created between two refreshes: the rows follow the
    // registration order, every row showing its own instance.
    b.proc.reset();
    Track e ("Keys", Sound::silence, 0.0f);
    editor.tick();
    const VelkProcessor* now[] = { a.proc.get(), c.proc.get(), d->proc.get(), e.proc.get() };
    const char* names[] = { "Snare top", "Bass DI", "Pad", "Keys" };
    ASSERT_EQ (panel.rowList->rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (panel.rowList->rows[i]->processor, now[i]);
        EXPECT_EQ (panel.rowList->rows[i]->name, names[i]);
    }
}

TEST_F (MixViews, RowsKnowAnInstanceByItsIdNotItsAddressAlone)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track c ("Kick", Sound::silence, 0.0f);
    SameAddress storage;
    auto* old = &storage.build ("Snare"); // registered last
    auto& editor = a.open();
    auto& panel = a.panel();
    settle (editor);
    auto* staleRow = &rowOf (panel, *old);
    const auto oldId = old->getInstanceId();

    // Replaced between two ticks: same address, same place in the registration order.
    auto& fresh = storage.build ("Toms");
    ASSERT_EQ (&fresh, old);
    ASSERT_NE (fresh.getInstanceId(), oldId);
    {
        gesture::Ledger ledger (fresh);
        const auto &include = ledger.of ("mix_include"), &focus = ledger.of ("mix_focus"), &role = ledger.of ("role");
        mouse::click (staleRow->includeToggle);
        mouse::click (staleRow->focusButton);
        staleRow->roleBox.setSelectedItemIndex (9, juce::sendNotificationSync);
        EXPECT_EQ (include.changes + focus.changes + role.changes, 0) << "the old row reached the new instance";
        EXPECT_EQ (include.begins + focus.begins + role.begins, 0);
    }
    EXPECT_EQ (raw (fresh, "mix_include"), 1.0f);

    // The next tick rebuilds the rows for the new instance, although no address changed.
    editor.tick();
    ASSERT_EQ (panel.rowList->rows.size(), 3u);
    auto& row = *panel.rowList->rows[2];
    EXPECT_EQ (row.processor, &fresh);
    EXPECT_EQ (row.instanceId, fresh.getInstanceId());
    EXPECT_EQ (row.name, "Toms");
    mouse::click (row.includeToggle);
    EXPECT_EQ (raw (fresh, "mix_include"), 0.0f);
}

TEST_F (MixViews, WholeMixUseAcrossThreeEditors)
{
    auto& reg = mix::Registry::get();
    Track vox ("Lead Vox", Sound::voice, 0.25f, 0xffe0503c);
    Track kick ("Kick", Sound::kick, 0.8f, 0xff3cb4e0);
    Track bass ("Bass", Sound::bass, 0.35f, 0xff8c5ae6);
    const std::vector<Track*> all { &vox, &kick, &bass };
    for (auto* t : all)
        t->open();
    vox.proc->setParam ("out_gain", -2.0f);
    kick.proc->setParam ("out_gain", 1.5f);
    for (auto* t : all)
        settle (*t->editor);
    auto& a = vox.panel();
    auto& b = kick.panel();
    auto& c = bass.panel();
    EXPECT_EQ (vox.proc->getEffectiveRole(), 16);
    EXPECT_EQ (kick.proc->getEffectiveRole(), 1);
    EXPECT_EQ (bass.proc->getEffectiveRole(), 9);
    EXPECT_EQ (a.listenButton.getButtonText(), u8 ("Zuh\u00f6ren"));
    EXPECT_TRUE (b.status.startsWith ("So geht's"));

    // "Zuhören" on A's page starts one listening period for all; B and C show it.
    mouse::click (a.listenButton);
    EXPECT_TRUE (reg.listening.load());
    for (auto* t : all)
        t->editor->tick();
    for (auto* p : { &a, &b, &c })
    {
        EXPECT_EQ (p->listenButton.getButtonText(), u8 ("Fertig \u2013 Vorschlag"));
        EXPECT_TRUE (p->status.startsWith (u8 ("H\u00f6rt zu \u2026 0 s."))) << p->status;
        EXPECT_FALSE (p->applyButton.isEnabled());
        EXPECT_FALSE (p->recomputeButton.isEnabled());
        EXPECT_FALSE (p->stripsButton.isEnabled());
        EXPECT_NEAR (p->applyButton.getAlpha(), 0.35f, 0.005f);
    }
    EXPECT_EQ (rowOf (c, *bass.proc).heardText, u8 ("h\u00f6rt \u2026"));

    play (all, 10.0);
    for (auto* t : all)
        settle (*t->editor);
    for (auto* t : all)
        EXPECT_TRUE (rowOf (a, *t->proc).heardText.endsWith (" LUFS")) << rowOf (a, *t->proc).heardText;

    // "Fertig – Vorschlag" from another editor: a proposal for each of the three tracks.
    mouse::click (b.listenButton);
    EXPECT_FALSE (reg.listening.load());
    for (auto* t : all)
        settle (*t->editor);
    const auto notes = reg.getNotes();
    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0], "Anker: Lead Vox (Lead-Gesang)");
    EXPECT_TRUE (notes[1].startsWith (u8 ("Summe gesch\u00e4tzt auf "))) << notes[1];
    for (auto* p : { &a, &b, &c })
    {
        EXPECT_EQ (p->status, notes[0] + u8 (" \u00b7 ") + notes[1] + kYellowNote);
        EXPECT_EQ (p->listenButton.getButtonText(), u8 ("Zuh\u00f6ren"));
        EXPECT_TRUE (p->applyButton.isEnabled());
        EXPECT_TRUE (p->stripsButton.isEnabled()) << "ten seconds heard on every track";
    }
    int changedCount = 0;
    for (auto* t : all)
    {
        auto& row = rowOf (c, *t->proc);
        mix::TrackResult r;
        ASSERT_TRUE (reg.getProposalFor (t->proc.get(), r));
        EXPECT_TRUE (row.hasProposal);
        EXPECT_EQ (row.proposalText, ui::db (r.gainDb, 1));
        EXPECT_EQ (row.changed, r.changed);
        EXPECT_EQ (row.getTooltip(), r.note);
        changedCount += r.changed ? 1 : 0;
    }
    EXPECT_GE (changedCount, 2);

    // "Übernehmen" from a third editor sets every changed level; "Rückgängig" restores every level.
    std::map<VelkProcessor*, float> before;
    for (auto* t : all)
        before[t->proc.get()] = raw (*t->proc, "out_gain");
    mouse::click (c.applyButton);
    for (auto* t : all)
    {
        mix::TrackResult r;
        ASSERT_TRUE (reg.getProposalFor (t->proc.get(), r));
        EXPECT_NEAR (raw (*t->proc, "out_gain"), r.changed ? r.gainDb : before[t->proc.get()], 1.0e-4f);
    }
    for (auto* t : all)
        settle (*t->editor);
    EXPECT_TRUE (a.status.endsWith (u8 (" \u00b7 \u00fcbernommen"))) << a.status;
    EXPECT_TRUE (a.undoButton.isEnabled());
    mouse::click (a.undoButton);
    for (auto* t : all)
        EXPECT_EQ (raw (*t->proc, "out_gain"), before[t->proc.get()]);

    // Applied twice, then undone once: the levels from before the first apply.
    for (auto* t : all)
        settle (*t->editor);
    mouse::click (b.applyButton);
    settle (*kick.editor);
    mouse::click (b.applyButton);
    settle (*kick.editor);
    mouse::click (b.undoButton);
    for (auto* t : all)
        EXPECT_EQ (raw (*t->proc, "out_gain"), before[t->proc.get()]);

    // "Kanalzüge einstellen" with the bass left out, after the levels were applied once more:
    // "Rückgängig" then takes back the channel strips, not the levels.
    for (auto* t : all)
        settle (*t->editor);
    mouse::click (rowOf (a, *bass.proc).includeToggle);
    EXPECT_EQ (raw (*bass.proc, "mix_include"), 0.0f);
    mouse::click (a.applyButton);
    settle (*vox.editor);
    std::map<VelkProcessor*, std::map<juce::String, float>> applied;
    for (auto* t : all)
        applied[t->proc.get()] = snapshot (*t->proc);
    mouse::click (a.stripsButton);
    int stripsChanged = 0;
    for (auto* t : all)
        stripsChanged += snapshot (*t->proc) != applied[t->proc.get()] ? 1 : 0;
    EXPECT_EQ (snapshot (*bass.proc), applied[bass.proc.get()]) << "an excluded track was changed";
    EXPECT_EQ (stripsChanged, 2);
    EXPECT_EQ (a.notice, juce::String (stripsChanged)
                             + u8 (" Kanalz\u00fcge eingestellt. Jetzt noch einmal \u00bbZuh\u00f6ren\u00ab, damit die "
                                   "Pegel zur neuen Bearbeitung passen."));
    settle (*vox.editor);
    EXPECT_EQ (a.status, a.notice);
    EXPECT_FALSE (a.applyButton.isEnabled()) << "the batch emptied the proposal";
    EXPECT_TRUE (a.undoButton.isEnabled());
    mouse::click (a.undoButton);
    for (auto* t : all)
        EXPECT_EQ (snapshot (*t->proc), applied[t->proc.get()]);
    EXPECT_TRUE (a.notice.isEmpty());
}

TEST_F (MixViews, GenreAndSumModeRecomputeOnlyAProposalMadeWhileNobodyListens)
{
    // 1 kHz tones: loudness 20 log10 (amplitude) LUFS, so every target follows from the role
    // offsets by hand (Pop: Kick -1, Bass -3; Elektronisch: Kick -1 + 2, Bass -3 + 1).
    auto& reg = mix::Registry::get();
    Track vox ("Lead Vox", Sound::tone, 0.1f);   // -20 LUFS, the anchor
    Track kick ("Kick", Sound::tone, 0.05f);     // -26.02 LUFS
    Track bass ("Bass", Sound::tone, 0.02f);     // -33.98 LUFS
    const std::vector<Track*> all { &vox, &kick, &bass };
    vox.open();
    kick.open();
    auto& a = vox.panel();
    auto& b = kick.panel();
    settle (*vox.editor);

    // No proposal: the choice is only stored, and the other editor shows it.
    a.genreChoice.box.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (reg.genre.load(), 2);
    EXPECT_FALSE (reg.hasProposal());
    settle (*kick.editor);
    EXPECT_EQ (b.genreChoice.box.getSelectedItemIndex(), 2);

    // While listening: stored only.
    mouse::click (a.listenButton);
    a.genreChoice.box.setSelectedItemIndex (0, juce::sendNotificationSync);
    a.sumChoice.box.setSelectedItemIndex (0, juce::sendNotificationSync); // "Fokus-Spur bleibt"
    EXPECT_EQ (reg.genre.load(), 0);
    EXPECT_EQ (reg.sumMode.load(), 0);
    EXPECT_FALSE (reg.hasProposal());
    play (all, 3.0, 0);
    settle (*vox.editor);
    mouse::click (a.listenButton);
    ASSERT_TRUE (reg.hasProposal());
    const float kick0 = proposedGain (*kick.proc), bass0 = proposedGain (*bass.proc);
    EXPECT_NEAR (kick0, -21.0f + 26.02f, 0.15f);
    EXPECT_NEAR (bass0, -23.0f + 33.98f, 0.15f);
    EXPECT_NEAR (proposedGain (*vox.proc), 0.0f, 1.0e-4f);

    // With a proposal and nobody listening, a new genre from the other editor recomputes it.
    settle (*kick.editor);
    b.genreChoice.box.setSelectedItemIndex (2, juce::sendNotificationSync); // Elektronisch
    EXPECT_NEAR (proposedGain (*kick.proc) - kick0, 2.0f, 0.11f);
    EXPECT_NEAR (proposedGain (*bass.proc) - bass0, 1.0f, 0.11f);

    // A sum target moves every target by the same shift: -10 log10 (sum of powers) - 20.
    b.sumChoice.box.setSelectedItemIndex (1, juce::sendNotificationSync); // Summe -20 LUFS
    const double power = std::pow (10.0, -20.0 / 10.0) + std::pow (10.0, -19.0 / 10.0) + std::pow (10.0, -22.0 / 10.0);
    const float shift = (float) (-10.0 * std::log10 (power) - 20.0);
    EXPECT_NEAR (proposedGain (*vox.proc), shift, 0.15f);
    EXPECT_TRUE (reg.getNotes().contains (u8 ("Summe gesch\u00e4tzt auf -20.0 LUFS eingepegelt"))) << reg.getNotes().joinIntoString ("|");

    // A new listening period empties the proposal; a choice made then recomputes nothing.
    settle (*vox.editor);
    mouse::click (a.listenButton);
    b.genreChoice.box.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_FALSE (reg.hasProposal());
    EXPECT_EQ (reg.genre.load(), 4);
    mouse::click (a.listenButton);
}

TEST_F (MixViews, StatusLineCountsTheListeningSeconds)
{
    auto& reg = mix::Registry::get();
    Track a ("Lead Vox", Sound::silence, 0.0f);
    auto& editor = a.open();
    auto& panel = a.panel();
    double offsetMs = 0.0;
    panel.now = [&] { return reg.getListenStartMs() + offsetMs; };
    mouse::click (panel.listenButton);

    const juce::String lead = u8 (" s. Spiel den Song ab, am besten den vollsten Teil (Refrain). ");
    const struct
    {
        double ms;
        const char* count;
        const char* end;
    } cases[] = {
        { -500.0, "0", "Mindestens 10 Sekunden." },
        { 9999.0, "9", "Mindestens 10 Sekunden." },
        { 10000.0, "10", "Zum Beenden auf \u00bbFertig \u2013 Vorschlag\u00ab klicken." },
        { 12700.0, "12", "Zum Beenden auf \u00bbFertig \u2013 Vorschlag\u00ab klicken." },
    };
    for (const auto& c : cases)
    {
        offsetMs = c.ms;
        editor.tick(); // while listening the status follows every tick
        EXPECT_EQ (panel.status, u8 ("H\u00f6rt zu \u2026 ") + c.count + lead + u8 (c.end));
    }
    mouse::click (panel.listenButton);
}

TEST_F (MixViews, FocusMovesBetweenTracksFromAnyEditor)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Bass", Sound::silence, 0.0f);
    a.open();
    b.open();
    const auto focusOf = [&] { return juce::String (raw (*a.proc, "mix_focus")) + juce::String (raw (*b.proc, "mix_focus")) + juce::String (raw (*c.proc, "mix_focus")); };
    const auto settleBoth = [&]
    {
        settle (*a.editor);
        settle (*b.editor);
    };
    settleBoth();

    gesture::Ledger ledgerC (*c.proc);
    const auto& focusC = ledgerC.of ("mix_focus");
    mouse::click (rowOf (a.panel(), *c.proc).focusButton);
    EXPECT_EQ (focusOf(), "001");
    EXPECT_EQ (focusC.begins, 1);
    EXPECT_EQ (focusC.ends, 1);
    settleBoth();
    EXPECT_TRUE (rowOf (b.panel(), *c.proc).focusButton.getToggleState());

    mouse::click (rowOf (b.panel(), *b.proc).focusButton);
    EXPECT_EQ (focusOf(), "010");
    settleBoth();
    EXPECT_FALSE (rowOf (a.panel(), *c.proc).focusButton.getToggleState());

    // The focus track's own button clears every focus.
    mouse::click (rowOf (a.panel(), *b.proc).focusButton);
    EXPECT_EQ (focusOf(), "000");
}

TEST_F (MixViews, ControlsOfADestroyedInstancesRowTouchNothing)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Bass", Sound::silence, 0.0f);
    auto& editor = a.open();
    auto& panel = a.panel();
    auto& reg = mix::Registry::get();

    // B is the focus and its row shows it; then B goes, and another editor makes C the focus.
    reg.setFocus (b.proc.get());
    settle (editor);
    auto* rowB = &rowOf (panel, *b.proc);
    ASSERT_TRUE (rowB->focus);
    b.proc.reset();
    reg.setFocus (c.proc.get());
    {
        gesture::Ledger ledgerA (*a.proc), ledgerC (*c.proc);
        const auto &focusA = ledgerA.of ("mix_focus"), &focusC = ledgerC.of ("mix_focus"), &includeC = ledgerC.of ("mix_include");
        mouse::click (rowB->focusButton); // this track's focus button, but the track is gone
        mouse::click (rowB->includeToggle);
        rowB->roleBox.setSelectedItemIndex (3, juce::sendNotificationSync);
        EXPECT_EQ (raw (*c.proc, "mix_focus"), 1.0f) << "a click on a gone track cleared the focus";
        EXPECT_EQ (focusA.changes + focusC.changes + includeC.changes, 0);
        paintInto (panel); // the stale row still paints
    }

    // A focus click on a gone track that was not the focus does not clear the focus either.
    Track d ("Pad", Sound::silence, 0.0f);
    settle (editor);
    auto* rowD = &rowOf (panel, *d.proc);
    ASSERT_FALSE (rowD->focus);
    d.proc.reset();
    mouse::click (rowD->focusButton);
    EXPECT_EQ (raw (*c.proc, "mix_focus"), 1.0f);

    editor.tick();
    EXPECT_EQ (panel.rowList->rows.size(), 2u);
}

TEST_F (MixViews, RoleBoxWritesThePickedRoleOnce)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    Track c ("Bass DI", Sound::silence, 0.0f);
    a.open();
    b.open();
    settle (*a.editor);
    settle (*b.editor);
    auto& roleC = *c.proc->parameters.getParameter ("role");

    // Picked in B's editor for track C.
    {
        gesture::Ledger ledger (*c.proc);
        const auto& count = ledger.of (roleC);
        rowOf (b.panel(), *c.proc).roleBox.setSelectedItemIndex (12, juce::sendNotificationSync);
        EXPECT_EQ (raw (*c.proc, "role"), 12.0f);
        EXPECT_EQ (count.begins, 1);
        EXPECT_EQ (count.ends, 1);
        EXPECT_EQ (count.changesOutsideGesture, 0);
    }
    EXPECT_EQ (c.proc->getEffectiveRole(), 12);

    // A's row has not been refreshed since: it still shows "Auto". Picking the role that is
    // already set there writes nothing.
    auto& rowInA = rowOf (a.panel(), *c.proc);
    ASSERT_EQ (rowInA.roleBox.getSelectedItemIndex(), 0);
    {
        gesture::Ledger ledger (*c.proc);
        const auto& count = ledger.of (roleC);
        rowInA.roleBox.setSelectedItemIndex (12, juce::sendNotificationSync);
        EXPECT_EQ (count.begins + count.changes, 0);
    }
    settle (*a.editor);
    EXPECT_EQ (rowInA.roleBox.getSelectedItemIndex(), 12);
    EXPECT_EQ (rowInA.roleBox.getItemText (0), "Auto: Bass") << "recognised from the name, whatever is set";
}

TEST_F (MixViews, RolePickSurvivesARefreshBeforeItsChangeArrives)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track c ("Kick", Sound::silence, 0.0f);
    auto& editor = a.open();
    settle (editor);

    // The box's change message is posted; the rows refresh before it is delivered.
    auto& row = rowOf (a.panel(), *c.proc);
    row.roleBox.setSelectedItemIndex (9, juce::sendNotificationAsync);
    settle (editor);
    EXPECT_EQ (row.roleBox.getSelectedItemIndex(), 9) << "the refresh put the old value back";
    messages::pump (30);
    EXPECT_EQ (raw (*c.proc, "role"), 9.0f);

    // A change of the instance's value made elsewhere is still shown.
    c.proc->setParam ("role", 2.0f);
    settle (editor);
    EXPECT_EQ (row.roleBox.getSelectedItemIndex(), 2);
}

TEST_F (MixViews, RolePickWhoseInstanceWentOrWasReplacedBeforeItsChangeArrives)
{
    Track a ("Lead Vox", Sound::silence, 0.0f);
    auto gone = std::make_unique<Track> ("Kick", Sound::silence, 0.0f);
    SameAddress storage;
    auto* replaced = &storage.build ("Snare");
    auto& editor = a.open();
    settle (editor);

    rowOf (a.panel(), *gone->proc).roleBox.setSelectedItemIndex (9, juce::sendNotificationAsync);
    rowOf (a.panel(), *replaced).roleBox.setSelectedItemIndex (9, juce::sendNotificationAsync);
    gone.reset();
    auto& fresh = storage.build ("Snare 2");
    ASSERT_EQ (&fresh, replaced);
    {
        gesture::Ledger ledger (fresh);
        const auto& count = ledger.of ("role");
        messages::pump (30);
        EXPECT_EQ (count.begins + count.changes, 0);
    }
    EXPECT_EQ (raw (fresh, "role"), 0.0f);
    EXPECT_EQ (raw (*a.proc, "role"), 0.0f);
}

TEST_F (MixViews, LimitedProposalShowsAmberBoldWithARedDot)
{
    auto& reg = mix::Registry::get();
    reg.sumMode.store (0);
    Track vox ("Lead Vox", Sound::tone, 0.3f);     // -10.5 LUFS
    Track bass ("Bass", Sound::tone, 0.0005f);     // -66 LUFS: needs some 52 dB, gets +24
    vox.open();
    auto& panel = vox.panel();
    mouse::click (panel.listenButton);
    play ({ &vox, &bass }, 2.0, 0);
    mouse::click (panel.listenButton);
    settle (*vox.editor);

    auto& limited = rowOf (panel, *bass.proc);
    auto& anchor = rowOf (panel, *vox.proc);
    EXPECT_TRUE (limited.changed);
    EXPECT_EQ (limited.proposalText, "+24.0 dB");
    EXPECT_TRUE (limited.note.endsWith (kLimitNote)) << limited.note;
    EXPECT_EQ (limited.getTooltip(), limited.note);
    EXPECT_FALSE (anchor.changed);
    EXPECT_FALSE (anchor.note.contains ("Grenze"));

    // The picture: amber proposal and a red dot in the limited row only.
    const auto lim = paintInto (limited), anc = paintInto (anchor);
    const auto& column = layout::mixList::columns[layout::mixList::proposal];
    const juce::Rectangle<int> proposal (column.cellX, column.cellY(), column.cellWidth, column.cellHeight (MixPanel::Row::height)),
        dot (proposal.getX() + 4, 14, 6, 6);
    const juce::Colour amber (0xffffcf3f), red (0xffff6b5a);
    EXPECT_GT (countNear (lim, proposal, amber, 30), 20);
    EXPECT_EQ (countNear (anc, proposal, amber, 30), 0);
    EXPECT_GT (countNear (anc, proposal, oskel::cardText, 30), 10);
    EXPECT_GE (countNear (lim, dot, red, 30), 16);
    EXPECT_EQ (countNear (anc, dot, red, 30), 0);

    // Bold: the same text in the changed style covers more pixels than in the plain one.
    anchor.proposalText = limited.proposalText;
    const auto plain = paintInto (anchor);
    int boldInk = 0, plainInk = 0;
    for (int y = proposal.getY(); y < proposal.getBottom(); ++y)
        for (int x = proposal.getX() + 20; x < proposal.getRight(); ++x)
        {
            boldInk += lim.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
            plainInk += plain.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        }
    EXPECT_GT (boldInk, plainInk);
}

TEST_F (MixViews, NoticeGivesWayToANewListeningPeriodOrProposal)
{
    Track vox ("Lead Vox", Sound::voice, 0.25f);
    Track kick ("Kick", Sound::kick, 0.8f);
    Track bass ("Bass", Sound::bass, 0.35f);
    const std::vector<Track*> all { &vox, &kick, &bass };
    vox.open();
    kick.open();
    auto& a = vox.panel();
    auto& b = kick.panel();
    mouse::click (a.listenButton);
    play (all, 4.0, 0);
    mouse::click (a.listenButton);
    settle (*vox.editor);
    settle (*kick.editor);

    // The batch changes tracks and empties the proposal; its notice stands in A's status line.
    mouse::click (a.stripsButton);
    ASSERT_TRUE (a.notice.isNotEmpty());
    ASSERT_FALSE (a.notice.startsWith ("0 "));
    settle (*vox.editor);
    EXPECT_EQ (a.status, a.notice);

    // Another editor listens and proposes: A shows the new proposal.
    mouse::click (b.listenButton);
    play (all, 4.0, 0);
    mouse::click (b.listenButton);
    settle (*vox.editor);
    EXPECT_TRUE (a.notice.isEmpty());
    EXPECT_TRUE (a.status.startsWith ("Anker: Lead Vox")) << a.status;

    // A batch that changes nothing leaves the proposal; a new genre from another editor
    // recomputes it, and the notice gives way again.
    for (auto* t : all)
        t->proc->setParam ("mix_include", 0.0f);
    ASSERT_TRUE (a.stripsButton.isEnabled());
    mouse::click (a.stripsButton);
    EXPECT_TRUE (a.notice.startsWith ("0 "));
    settle (*vox.editor);
    EXPECT_EQ (a.status, a.notice);
    for (auto* t : all)
        t->proc->setParam ("mix_include", 1.0f);
    settle (*kick.editor);
    b.genreChoice.box.setSelectedItemIndex (b.genreChoice.box.getSelectedItemIndex() == 2 ? 3 : 2, juce::sendNotificationSync);
    settle (*vox.editor);
    EXPECT_TRUE (a.notice.isEmpty());
    EXPECT_TRUE (a.status.startsWith ("Anker: Lead Vox")) << a.status;
}

TEST_F (MixViews, ListOrStageSurvivesClosingTheEditor)
{
    VelkProcessor processor;
    const auto open = [&]
    {
        std::unique_ptr<VelkEditor> editor (dynamic_cast<VelkEditor*> (processor.createEditorIfNeeded()));
        editor->selectModule (modules::mix);
        return editor;
    };
    auto editor = open();
    auto* panel = dynamic_cast<MixPanel*> (&editor->getPanel (modules::mix));
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->viewport.isVisible());
    EXPECT_FALSE (panel->stage.isVisible());
    EXPECT_TRUE (panel->listButton.getToggleState());

    mouse::click (panel->stageButton);
    EXPECT_EQ (processor.mixView.load(), 1);
    editor.reset();

    editor = open();
    panel = dynamic_cast<MixPanel*> (&editor->getPanel (modules::mix));
    EXPECT_TRUE (panel->stage.isVisible());
    EXPECT_FALSE (panel->viewport.isVisible());
    EXPECT_TRUE (panel->stageButton.getToggleState());
    EXPECT_FALSE (panel->listButton.getToggleState());
    EXPECT_EQ (panel->stage.getBounds(), juce::Rectangle<int> (6, 158, 844, 410));

    mouse::click (panel->listButton);
    editor.reset();
    editor = open();
    panel = dynamic_cast<MixPanel*> (&editor->getPanel (modules::mix));
    EXPECT_TRUE (panel->viewport.isVisible());
    EXPECT_EQ (processor.mixView.load(), 0);
}

TEST_F (MixViews, ColumnHeadingsAreDrawnInFull)
{
    // Every letter of every heading, none of them cut for an ellipsis: a letter is a run of
    // columns whose ink reaches at least cap height's half (an ellipsis' dots do not).
    Track a ("Kick", Sound::silence, 0.0f);
    auto& editor = a.open();
    settle (editor);
    const auto image = paintOwn (a.panel());
    const juce::Colour ink (0xff8fd0ff);

    // Each heading's letters are looked for between its neighbours' columns, so a heading that
    // spreads into a neighbour's place shows up too. Every letter of a heading stands apart.
    struct Heading
    {
        juce::String text;
        int letters, x, width;
    };
    std::vector<Heading> headings;
    {
        using namespace layout::mixList;
        for (int i = 0; i < count; ++i)
        {
            const int from = i == 0 ? columns[i].headingX() : columns[i].headingX() - 2;
            const int to = i + 1 < count ? columns[i + 1].headingX() - 2 : columns[i].headingX() + columns[i].width + 4;
            const auto text = u8 (columns[i].heading);
            headings.push_back ({ text, text.length(), from, to - from });
        }
    }
    const int top = layout::mixList::cardTop + layout::mixList::headingTop, height = layout::mixList::headingHeight;
    for (const auto& h : headings)
    {
        SCOPED_TRACE (h.text);
        int letters = 0, runTop = height, runBottom = -1;
        for (int x = h.x; x <= h.x + h.width; ++x)
        {
            int inkTop = height, inkBottom = -1;
            for (int y = 0; y < height; ++y)
            {
                if (x < h.x + h.width && near (image.getPixelAt (x, top + y), ink, 70))
                {
                    inkTop = juce::jmin (inkTop, y);
                    inkBottom = y;
                }
            }
            if (inkBottom >= 0)
            {
                runTop = juce::jmin (runTop, inkTop);
                runBottom = juce::jmax (runBottom, inkBottom);
                continue;
            }
            if (runBottom >= 0 && runBottom - runTop >= 4)
                ++letters;
            runTop = height;
            runBottom = -1;
        }
        EXPECT_EQ (letters, h.letters);
    }
}

TEST_F (MixViews, StripsButtonFollowsATrackAssistantsListeningInEveryEditor)
{
    // A listening period in the track assistant alone raises no version of the registry; the
    // button must still follow within one refresh, in this editor and in the other's.
    Track a ("Lead Vox", Sound::voice, 0.25f);
    Track b ("Kick", Sound::kick, 0.8f);
    a.open();
    b.open();
    settle (*a.editor);
    settle (*b.editor);
    for (auto* t : { &a, &b })
        ASSERT_FALSE (t->panel().stripsButton.isEnabled()) << "nothing heard yet";

    // Three and a half seconds heard on B's track, the overlay closed again.
    b.proc->startTrackListening();
    play ({ &a, &b }, 3.5, 0);
    b.proc->stopTrackListening();
    ASSERT_GE (b.proc->getTrackActiveSeconds(), 3.0f);
    for (auto* t : { &a, &b })
    {
        t->editor->tick();
        EXPECT_TRUE (t->panel().stripsButton.isEnabled());
        EXPECT_NEAR (t->panel().stripsButton.getAlpha(), 1.0f, 0.005f);
    }

    // A new listening period on B starts from nothing: the button goes again.
    b.proc->startTrackListening();
    play ({ &b }, 0.5, 0);
    ASSERT_LT (b.proc->getTrackActiveSeconds(), 3.0f);
    for (auto* t : { &a, &b })
    {
        t->editor->tick();
        EXPECT_FALSE (t->panel().stripsButton.isEnabled());
    }
    b.proc->stopTrackListening();
}

TEST_F (MixViews, GenreAndSumPicksSurviveARefreshBeforeTheirChangeArrives)
{
    auto& reg = mix::Registry::get();
    Track a ("Lead Vox", Sound::silence, 0.0f);
    Track b ("Kick", Sound::silence, 0.0f);
    auto& editor = a.open();
    b.open();
    settle (editor);
    settle (*b.editor);
    reg.genre.store (0);
    reg.sumMode.store (2);
    reg.bumpVersion();
    settle (editor);

    const struct
    {
        const char* what;
        ui::Choice MixPanel::*box;
        std::atomic<int> mix::Registry::*value;
        int pick, elsewhere;
    } cases[] = {
        { "genre", &MixPanel::genreChoice, &mix::Registry::genre, 3, 1 },
        { "sum mode", &MixPanel::sumChoice, &mix::Registry::sumMode, 0, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& box = (a.panel().*c.box).box;

        // The box's change message is posted; before it is delivered, something else raises the
        // registry's version (another editor's action) and the panel refreshes.
        box.setSelectedItemIndex (c.pick, juce::sendNotificationAsync);
        reg.bumpVersion();
        settle (editor);
        EXPECT_EQ (box.getSelectedItemIndex(), c.pick) << "the refresh put the old value back";
        messages::pump (30);
        EXPECT_EQ ((reg.*c.value).load(), c.pick);
        settle (editor);
        settle (*b.editor);
        EXPECT_EQ ((b.panel().*c.box).box.getSelectedItemIndex(), c.pick) << "the other editor";

        // A choice made in the other editor is still shown here.
        (b.panel().*c.box).box.setSelectedItemIndex (c.elsewhere, juce::sendNotificationSync);
        settle (editor);
        EXPECT_EQ (box.getSelectedItemIndex(), c.elsewhere);
    }
}

TEST_F (MixViews, StatusLineShowsOnTheFirstRefreshOfThePage)
{
    auto& reg = mix::Registry::get();
    Track a ("Lead Vox", Sound::tone, 0.1f);
    Track b ("Kick", Sound::tone, 0.05f);
    a.open(); // the mix page is selected, which refreshes it once
    auto& panel = a.panel();
    EXPECT_EQ (panel.status, u8 ("So geht's: 1. Auf jede Spur einen Zarnholt legen (Kanal-Fader des Hosts auf 0 dB). "
                                 "2. \u00bbZuh\u00f6ren\u00ab klicken und den Song abspielen. 3. Nach 15\u201330 Sekunden "
                                 "\u00bbFertig\u00ab klicken. 4. Vorschlag pr\u00fcfen und \u00fcbernehmen."));
    EXPECT_GT (countNear (paintOwn (panel), { 14, 104, 600, 34 }, juce::Colour (0xffcfe3ff), 40), 100);

    // Another page is shown while a proposal is made; back on the mix page, the status line
    // shows the proposal at once.
    a.editor->selectModule (modules::eq);
    reg.startListening();
    play ({ &a, &b }, 2.0, 0);
    reg.stopListening();
    a.editor->selectModule (modules::mix);
    const auto notes = reg.getNotes();
    ASSERT_FALSE (notes.isEmpty());
    EXPECT_EQ (panel.status, notes.joinIntoString (u8 (" \u00b7 ")) + kYellowNote);
}
