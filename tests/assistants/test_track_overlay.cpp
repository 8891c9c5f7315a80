// The track assistant as a user meets it: a real processor with its editor, audio fed through
// processBlock between ticks of the editor's timer as a host would, and clicks on the overlay's
// own controls. Nothing here calls into the engine's measurements: what the overlay shows comes
// from the audio alone.

#include "tests/support/Parameters.h"
#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"
#include "ui/VelkEditor.h"
#include "ui/EqPanel.h"
#include "ui/ModulePanel.h"
#include "ui/assistants/MixPanel.h"
#include "ui/assistants/TrackAssistantOverlay.h"
#include "tests/support/Signals.h"
#include "tests/support/EditorRig.h"
#include "tests/support/Gestures.h"
#include "tests/support/Mouse.h"
#include "tests/support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace
{
using tracksignal::Pattern;

using text::utf8;

double now() { return juce::Time::getMillisecondCounterHiRes(); }

//==============================================================================
using Values = std::map<juce::String, float>;

/** Equal within what a value's round trip through the host's normalised form can move it. */
bool same (float a, float b) { return std::abs (a - b) <= 1e-5f * juce::jmax (1.0f, std::abs (b)); }

/** The IDs whose values differ, for a readable failure. */
juce::String differences (const Values& a, const Values& b)
{
    juce::StringArray ids;
    for (const auto& [id, v] : a)
        if (b.count (id) == 0 || ! same (v, b.at (id)))
            ids.add (id + " " + juce::String (v) + " vs " + (b.count (id) != 0 ? juce::String (b.at (id)) : juce::String ("none")));
    return ids.joinIntoString (", ");
}



juce::Colour pixel (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }

//==============================================================================
/** One host track with the plugin's editor open. While the overlay shows, its undo button is
    enabled exactly while the processor's undo list holds values, at every tick. */
struct Session : rig::EditorRig
{
    explicit Session (const juce::String& hostName) : rig::EditorRig ({ hostName, juce::Colour() })
    {
        afterTick = [this]
        {
            if (overlay().isVisible())
            {
                EXPECT_EQ (overlay().undoButton.isEnabled(), processor.canUndoTrackSuggestion());
            }
        };
    }

    ~Session()
    {
        processor.stopTrackListening();
        if (mix::Registry::get().listening.load())
            mix::Registry::get().stopListening();
        created.reset();
    }

    TrackAssistantOverlay& overlay() { return editor().getOverlay(); }

    /** Plays the pattern through the processor in host blocks, with a timer tick every 32 ms. */
    void play (Pattern& pattern, double seconds)
    {
        rig::EditorRig::play ([&] (juce::int64) { return pattern.next(); }, seconds);
    }

    /** Clicks "Zuhören", plays the pattern with this much sound, and clicks "Fertig – Vorschlag". */
    void listen (Pattern& pattern, double signalSeconds)
    {
        ASSERT_EQ (overlay().listenButton.getButtonText(), utf8 ("Zuh\u00f6ren"));
        mouse::click (overlay().listenButton);
        pattern.restart (signalSeconds);
        play (pattern, pattern.lengthFor (signalSeconds));
        ASSERT_EQ (overlay().listenButton.getButtonText(), utf8 ("Fertig \u2013 Vorschlag"));
        mouse::click (overlay().listenButton);
    }

    juce::Image picture() { return overlay().createComponentSnapshot (overlay().getLocalBounds(), true, 1.0f); }
};

const juce::String kHowTo = utf8 ("Spur abspielen und \u00bbZuh\u00f6ren\u00ab klicken. Nach 10\u201320 Sekunden \u00bbFertig\u00ab \u2013 "
                                  "dann erscheint der Vorschlag. Ein gemeinsames Zuh\u00f6ren im Mix-Assistenten z\u00e4hlt auch.");
const juce::String kRecomputeTail = utf8 (" s Signal. Rolle oder Intensit\u00e4t \u00e4ndern rechnet sofort neu.");

bool applyEnabled (TrackAssistantOverlay& o)
{
    // The look follows the state.
    EXPECT_NEAR (o.applyButton.getAlpha(), o.applyButton.isEnabled() ? 1.0f : 0.35f, 1.0f / 255.0f);
    return o.applyButton.isEnabled();
}

bool undoEnabled (TrackAssistantOverlay& o)
{
    EXPECT_NEAR (o.undoButton.getAlpha(), o.undoButton.isEnabled() ? 1.0f : 0.35f, 1.0f / 255.0f);
    return o.undoButton.isEnabled();
}

/** Colours of the five line dots: yellow for a line whose module the proposal switches on. */
void expectLinesDrawn (Session& s)
{
    auto& o = s.overlay();
    const auto image = s.picture();
    const float x = (float) o.linesArea.getX() + 6.0f;
    for (size_t i = 0; i < o.suggestion.lines.size(); ++i)
    {
        const float y = (float) o.linesArea.getY() + 24.0f * (float) i + 12.0f;
        const auto expected = juce::Colour (o.suggestion.lines[i].active ? 0xffffcf3f : 0xff2f5f9e);
        EXPECT_TRUE (pixels::nearInSum (pixel (image, x, y), expected, 40)) << "line " << i << " dot " << pixel (image, x, y).toDisplayString (true);
    }
}

/** The values the knobs of the gate, compressor, transient and saturation pages show, by the
    parameter each is bound to. */
Values pageReadings (Session& s)
{
    struct Shown
    {
        int page;
        const char* label;
        const char* id;
    };
    static const Shown table[] = {
        { 0, "Schwelle", "gate_thresh" }, { 0, "Bereich", "gate_range" }, { 0, "Attack", "gate_attack" },
        { 0, "Hold", "gate_hold" },       { 0, "Release", "gate_release" },
        { 2, "Schwelle", "comp_thresh" }, { 2, "Ratio", "comp_ratio" },   { 2, "Knie", "comp_knee" },
        { 2, "Attack", "comp_attack" },   { 2, "Release", "comp_release" }, { 2, "Aufholen", "comp_makeup" },
        { 2, "Mix", "comp_mix" },
        { 3, "Anschlag", "trans_attack" }, { 3, "Ausklang", "trans_sustain" },
        { 4, "Drive", "sat_drive" },       { 4, "Mix", "sat_mix" },
    };
    Values shown;
    for (const auto& entry : table)
    {
        auto* panel = dynamic_cast<KnobPanel*> (&s.editor().getPanel (entry.page));
        int found = 0;
        if (panel == nullptr)
        {
            ADD_FAILURE() << "page " << entry.page << " has no knobs";
            continue;
        }
        for (auto& knob : panel->knobs)
        {
            if (knob->label.getText() == entry.label)
            {
                shown[entry.id] = (float) knob->slider.getValue();
                ++found;
            }
        }
        EXPECT_EQ (found, 1) << "page " << entry.page << " knob " << entry.label;
    }
    return shown;
}

/** The equaliser page's band buttons: white text for a band in use, grey for a free one. */
juce::String equaliserBandsShown (Session& s)
{
    auto* page = dynamic_cast<EqPanel*> (&s.editor().getPanel (modules::eq));
    juce::String shown;
    for (auto& button : page->bandButtons)
        shown << (button.findColour (juce::TextButton::textColourOffId) == juce::Colours::white ? "1" : "0");
    return shown;
}

juce::String equaliserBandsUsed (VelkProcessor& p)
{
    juce::String used;
    for (const auto& band : p.params().bands)
        used << (band.used->get() ? "1" : "0");
    return used;
}

void expectHintShown (Session& s)
{
    auto& o = s.overlay();
    EXPECT_FALSE (o.hasData);
    // No line dots: the how-to text is there instead.
    const auto image = s.picture();
    for (int i = 0; i < 5; ++i)
    {
        const auto c = pixel (image, (float) o.linesArea.getX() + 6.0f, (float) o.linesArea.getY() + 24.0f * (float) i + 12.0f);
        EXPECT_FALSE (pixels::nearInSum (c, juce::Colour (0xffffcf3f), 40)) << "row " << i;
    }
}
} // namespace

//==============================================================================
TEST (TrackOverlay, ListenTooShortThenEnoughThenApplyApplyUndo)
{
    Session s ("Kick In");
    auto& o = s.overlay();
    auto& p = s.processor;
    gesture::Ledger gestures (p);

    // Open the overlay from the header.
    EXPECT_FALSE (o.isVisible());
    mouse::click (s.editor().getTrackButton());
    ASSERT_TRUE (o.isVisible());
    EXPECT_EQ (o.statusText, kHowTo);
    EXPECT_EQ (o.listenButton.getButtonText(), utf8 ("Zuh\u00f6ren"));
    EXPECT_FALSE (applyEnabled (o));
    EXPECT_FALSE (undoEnabled (o));
    expectHintShown (s);

    // Music was already playing; that does not count.
    auto song = tracksignal::kick();
    song.restart (10.0);
    s.play (song, 1.0);

    // "Zuhören": the processor listens, the timer shows the running time and the seconds heard.
    const double clickedFrom = now();
    mouse::click (o.listenButton);
    const double clickedTo = now();
    EXPECT_TRUE (p.isTrackListening());
    EXPECT_EQ (o.listenButton.getButtonText(), utf8 ("Fertig \u2013 Vorschlag"));
    s.tick();
    EXPECT_EQ (o.statusText, utf8 ("H\u00f6rt zu \u2026 0 s, davon 0.0 s mit Signal. Mindestens 3 Sekunden Signal."));
    EXPECT_EQ (s.editor().getTrackButton().getButtonText(), utf8 ("H\u00f6rt zu \u2026 0 s"));

    // 2.9 s of kicks: not enough.
    song.restart (2.9);
    const double length = song.lengthFor (2.9);
    s.play (song, length);
    EXPECT_FALSE (applyEnabled (o));
    // The running time is the clock's, not the audio's (which ran faster): whole seconds between
    // the click and this tick, as this test measured them around both.
    const double tickFrom = now();
    s.tick();
    const double tickTo = now();
    juce::StringArray statuses, captions;
    for (int n = (int) ((tickFrom - clickedTo) / 1000.0); n <= (int) ((tickTo - clickedFrom) / 1000.0); ++n)
    {
        statuses.add (utf8 ("H\u00f6rt zu \u2026 ") + juce::String (n) + " s, davon 2.9 s mit Signal. Mindestens 3 Sekunden Signal.");
        captions.add (utf8 ("H\u00f6rt zu \u2026 ") + juce::String (n) + " s");
    }
    EXPECT_TRUE (statuses.contains (o.statusText)) << o.statusText;
    EXPECT_TRUE (captions.contains (s.editor().getTrackButton().getButtonText())) << s.editor().getTrackButton().getButtonText();

    mouse::click (o.listenButton); // "Fertig – Vorschlag"
    EXPECT_FALSE (p.isTrackListening());
    EXPECT_EQ (o.statusText, kHowTo);
    EXPECT_FALSE (applyEnabled (o));
    expectHintShown (s);
    s.tick();
    EXPECT_EQ (s.editor().getTrackButton().getButtonText(), "Spur-Assistent");

    // 3.0 s: the proposal.
    s.listen (song, 3.0);
    EXPECT_EQ (o.statusText, utf8 ("Vorschlag f\u00fcr Kick aus 3") + kRecomputeTail);
    ASSERT_EQ (o.suggestion.lines.size(), 5u);
    const char* const labels[] = { "Equalizer", "Gate", "Kompressor", "Transienten", "S\u00e4ttigung" };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (o.suggestion.lines[i].label, utf8 (labels[i]));
    }
    // A kick's low cut: 24 dB/Okt, never above 30 Hz.
    EXPECT_TRUE (o.suggestion.lines[0].text.startsWith ("Low Cut ")) << o.suggestion.lines[0].text;
    EXPECT_TRUE (o.suggestion.lines[0].text.contains (" Hz (24 dB/Okt)")) << o.suggestion.lines[0].text;
    for (const auto& setting : o.suggestion.settings)
    {
        if (setting.id == "eq_b1_freq")
        {
            EXPECT_LE (setting.value, 30.0f);
        }
    }
    // Nearly full scale: the level note.
    EXPECT_TRUE (o.suggestion.notes.contains ("Die Spur kommt fast bis 0 dBFS an. Eingangspegel etwas senken."));
    EXPECT_TRUE (applyEnabled (o));
    EXPECT_FALSE (undoEnabled (o));
    s.tick();
    EXPECT_EQ (o.statusText, utf8 ("Vorschlag f\u00fcr Kick aus 3") + kRecomputeTail) << "a tick keeps it";
    expectLinesDrawn (s);
    {
        // The note under the lines, in orange.
        const auto image = s.picture();
        bool orange = false;
        const int y = o.linesArea.getY() + 5 * 24 + 10;
        for (int x = o.linesArea.getX() + 18; x < o.linesArea.getX() + 200; ++x)
            orange = orange || pixels::nearInSum (image.getPixelAt (x, y), juce::Colour (0xffff7a2a), 90);
        EXPECT_TRUE (orange);
    }

    // "Übernehmen": exactly the suggestion's settings, one gesture each.
    const auto stripBefore = s.editor().getStrip().shownStatus.shown().line();
    const auto before = params::snapshot (p);
    const auto proposal = o.suggestion;
    gestures.reset();
    mouse::click (o.applyButton);
    EXPECT_TRUE (o.statusText.startsWith (utf8 ("\u00dcbernommen.")));
    EXPECT_TRUE (undoEnabled (o));
    auto expected = before;
    for (const auto& setting : proposal.settings)
        expected[setting.id] = setting.value;
    const auto afterApply = params::snapshot (p);
    EXPECT_EQ (differences (afterApply, expected), "");
    for (const auto& [key, value] : expected)
    {
        const juce::String id = key;
        const bool suggested = std::any_of (proposal.settings.begin(), proposal.settings.end(), [&] (auto& x) { return x.id == id; });
        EXPECT_EQ (gestures.of (id).begins, suggested ? 1 : 0) << id;
        EXPECT_EQ (gestures.of (id).ends, suggested ? 1 : 0) << id;
    }
    EXPECT_EQ (gestures.totalChangesOutsideGesture(), 0);

    // The module pages show the new values at the next tick.
    s.tick();
    EXPECT_EQ (differences (pageReadings (s), afterApply), "");
    int changedKnobs = 0;
    for (const auto& [id, value] : pageReadings (s))
        changedKnobs += same (value, before.at (id)) ? 0 : 1;
    EXPECT_GE (changedKnobs, 4) << "the proposal moves knobs on several pages";
    EXPECT_EQ (equaliserBandsShown (s), equaliserBandsUsed (p));
    // The strip: each module's switch as the proposal set it, and the equaliser's number of bands.
    const auto strip = juce::StringArray::fromTokens (s.editor().getStrip().shownStatus.shown().line(), "|", "");
    ASSERT_GE (strip.size(), 5);
    int usedBands = 0;
    for (const auto& setting : proposal.settings)
    {
        usedBands += setting.id.endsWith ("_used") && setting.value > 0.5f ? 1 : 0;
        for (int module = modules::gate; module < modules::unmask; ++module) // the assistant proposes no Unmask
        {
            if (setting.id == pid::kModuleSwitches[module])
            {
                EXPECT_EQ (strip[module].startsWith ("1"), setting.value > 0.5f) << setting.id;
            }
        }
    }
    EXPECT_EQ (strip[1], "1" + juce::String (usedBands) + (usedBands == 1 ? juce::String (" Band") : utf8 (" B\u00e4nder")));

    // The apply button stays enabled; a second press changes nothing and keeps the undo values.
    EXPECT_TRUE (applyEnabled (o));
    gestures.reset();
    mouse::click (o.applyButton);
    EXPECT_EQ (gestures.totalBegins(), 0) << "nothing to change, nothing sent to the host";
    EXPECT_EQ (gestures.totalChangesOutsideGesture(), 0);
    EXPECT_EQ (differences (params::snapshot (p), afterApply), "");
    EXPECT_TRUE (undoEnabled (o));

    // "Rückgängig" brings back every value from before the first press.
    gestures.reset();
    mouse::click (o.undoButton);
    EXPECT_EQ (o.statusText, "Alte Einstellungen wiederhergestellt.");
    EXPECT_EQ (differences (params::snapshot (p), before), "");
    for (auto* param : p.getParameters())
    {
        const auto& count = gestures.of (*param);
        EXPECT_EQ (count.ends, count.begins) << param->getName (64);
    }
    EXPECT_EQ (gestures.totalChangesOutsideGesture(), 0);
    EXPECT_FALSE (undoEnabled (o));
    s.tick();
    EXPECT_FALSE (undoEnabled (o));
    EXPECT_EQ (s.editor().getStrip().shownStatus.shown().line(), stripBefore);
    EXPECT_EQ (differences (pageReadings (s), before), "");
    EXPECT_EQ (equaliserBandsShown (s), equaliserBandsUsed (p));
    EXPECT_TRUE (applyEnabled (o)) << "the proposal can be applied again";
}

TEST (TrackOverlay, OtherSignalsAndAHandChosenRole)
{
    struct Case
    {
        const char* hostName;
        Pattern (*pattern)();
        int chosenRole; // picked in the overlay's role box; 0 leaves "Automatisch"
        const char* roleName;
        const char* note; // nullptr: no level note
    };
    const Case cases[] = {
        { "Bass DI", tracksignal::bass, 0, "Bass", nullptr },
        { "Lead Vox", tracksignal::vocal, 0, "Lead-Gesang", "Die Spur ist sehr leise. Eingangspegel anheben, sonst arbeiten Gate und Kompressor ungenau." },
        { "", tracksignal::snare, 2, "Snare", nullptr },
        { "Lead Vox", tracksignal::vocal, 18, "Effekte", "Die Spur ist sehr leise. Eingangspegel anheben, sonst arbeiten Gate und Kompressor ungenau." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hostName) + " as " + utf8 (c.roleName));
        Session s (c.hostName);
        auto& o = s.overlay();
        auto& p = s.processor;
        mouse::click (s.editor().getTrackButton());

        if (c.chosenRole != 0)
        {
            // The user picks the role in the box: one gesture, and the next tick takes it up.
            gesture::Ledger gestures (p);
            o.roleChoice.box.setSelectedItemIndex (c.chosenRole, juce::sendNotificationSync);
            EXPECT_EQ (gestures.of ("role").begins, 1);
            EXPECT_EQ (gestures.of ("role").ends, 1);
            s.tick();
            EXPECT_EQ (o.lastRole, c.chosenRole);
        }

        auto song = c.pattern();
        s.listen (song, 3.2);
        EXPECT_EQ (o.statusText, utf8 ("Vorschlag f\u00fcr ") + utf8 (c.roleName) + " aus 3" + kRecomputeTail);
        ASSERT_EQ (o.suggestion.lines.size(), 5u);
        EXPECT_EQ (o.suggestion.notes.contains (c.note != nullptr ? utf8 (c.note) : juce::String()), c.note != nullptr);
        EXPECT_TRUE (applyEnabled (o)) << "a proposal has settings, with or without a target";
        expectLinesDrawn (s);

        const auto before = params::snapshot (p);
        mouse::click (o.applyButton);
        for (const auto& setting : o.suggestion.settings)
        {
            EXPECT_TRUE (same (params::raw (p, setting.id), setting.value)) << setting.id;
        }
        s.tick();
        EXPECT_TRUE (undoEnabled (o));
        mouse::click (o.undoButton);
        EXPECT_EQ (differences (params::snapshot (p), before), "");
        s.tick();
        EXPECT_FALSE (undoEnabled (o));
    }
}

TEST (TrackOverlay, RoleAndIntensityRecomputeWhileShownOrOnShowing)
{
    Session s ("Kick In");
    auto& o = s.overlay();
    mouse::click (s.editor().getTrackButton());
    auto song = tracksignal::kick();
    s.listen (song, 3.0);
    ASSERT_TRUE (o.hasData);
    EXPECT_EQ (o.lastIntensity, 1);
    const auto normal = o.suggestion.settings;

    // "Kräftig" while shown: the proposal follows at the next tick, not before.
    auto& segments = o.intensitySelector->buttons;
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_EQ (segments[2]->getButtonText(), utf8 ("Kr\u00e4ftig"));
    mouse::click (*segments[2]);
    EXPECT_EQ (o.lastIntensity, 1);
    s.tick();
    EXPECT_EQ (o.lastIntensity, 2);
    const auto strong = o.suggestion.settings;
    EXPECT_FALSE (std::equal (normal.begin(), normal.end(), strong.begin(), strong.end(),
                              [] (auto& a, auto& b) { return a.id == b.id && a.value == b.value; }));

    // A role chosen in the box, likewise.
    o.roleChoice.box.setSelectedItemIndex (4, juce::sendNotificationSync); // Toms
    s.tick();
    EXPECT_EQ (o.statusText, utf8 ("Vorschlag f\u00fcr Toms aus 3") + kRecomputeTail);

    // While hidden nothing is recomputed; showing it again does.
    mouse::click (s.editor().getTrackButton());
    EXPECT_FALSE (o.isVisible());
    mouse::click (*segments[0]); // "Dezent"
    s.tick();
    EXPECT_EQ (o.lastIntensity, 2);
    mouse::click (s.editor().getTrackButton());
    EXPECT_TRUE (o.isVisible());
    EXPECT_EQ (o.lastIntensity, 0);
    EXPECT_TRUE (o.hasData);

    // "Zuhören" while a proposal shows: the lines go at once, apply waits for enough signal.
    ASSERT_TRUE (applyEnabled (o));
    mouse::click (o.listenButton);
    EXPECT_FALSE (applyEnabled (o));
    expectHintShown (s);
    s.play (song, 0.5);
    EXPECT_FALSE (applyEnabled (o));
    mouse::click (o.listenButton); // ends with too little signal
    EXPECT_FALSE (applyEnabled (o));

    // Enough signal heard, but still listening: hiding and showing the overlay again shows no
    // proposal before listening ends.
    mouse::click (o.listenButton);
    song.restart (3.5);
    s.play (song, song.lengthFor (3.5));
    ASSERT_TRUE (s.processor.isTrackListening());
    mouse::click (s.editor().getTrackButton());
    mouse::click (s.editor().getTrackButton());
    ASSERT_TRUE (o.isVisible());
    EXPECT_FALSE (applyEnabled (o));
    expectHintShown (s);
    s.tick();
    expectHintShown (s);
    EXPECT_TRUE (o.statusText.contains ("davon 3.5 s mit Signal")) << o.statusText;
    mouse::click (o.listenButton); // "Fertig – Vorschlag"
    EXPECT_TRUE (applyEnabled (o));
    expectLinesDrawn (s);
}

TEST (TrackOverlay, JointMixListeningGivesData)
{
    // No name and no role chosen: a mix listening period feeds the track measurement too.
    Session s ("");
    auto& o = s.overlay();
    mouse::click (s.editor().getTrackButton());
    EXPECT_FALSE (o.hasData);

    // The user goes to the mix page and lets every track play while the mix assistant listens.
    mouse::click (s.editor().getMixButton());
    EXPECT_FALSE (o.isVisible());
    auto* mixPage = dynamic_cast<MixPanel*> (&s.editor().getPanel (modules::mix));
    ASSERT_NE (mixPage, nullptr);
    ASSERT_TRUE (mixPage->isVisible());
    s.tick();
    ASSERT_EQ (mixPage->listenButton.getButtonText(), utf8 ("Zuh\u00f6ren"));
    mouse::click (mixPage->listenButton);
    auto song = tracksignal::kick();
    song.restart (4.0);
    s.play (song, song.lengthFor (4.0));
    ASSERT_EQ (mixPage->listenButton.getButtonText(), utf8 ("Fertig \u2013 Vorschlag"));
    mouse::click (mixPage->listenButton);
    s.tick();
    EXPECT_FALSE (mix::Registry::get().listening.load());
    EXPECT_FALSE (s.processor.isTrackListening()) << "the overlay's own listening never started";

    mouse::click (s.editor().getTrackButton());
    EXPECT_TRUE (o.hasData);
    // The role comes from the sound the mix assistant measured: low and spiky, a kick.
    EXPECT_EQ (o.statusText, utf8 ("Vorschlag f\u00fcr Kick aus 4") + kRecomputeTail);
    EXPECT_EQ (o.suggestion.lines.size(), 5u);
    s.tick();
    EXPECT_TRUE (applyEnabled (o));
    EXPECT_FALSE (undoEnabled (o));
    expectLinesDrawn (s);

    // The mix assistant's "Kanalzüge einstellen" fills this track's undo list too: the overlay's
    // undo follows at the next tick and takes it back.
    const auto before = params::snapshot (s.processor);
    mouse::click (s.editor().getMixButton());
    s.tick();
    ASSERT_TRUE (mixPage->stripsButton.isEnabled());
    mouse::click (mixPage->stripsButton);
    EXPECT_TRUE (s.processor.canUndoTrackSuggestion());
    mouse::click (s.editor().getTrackButton());
    EXPECT_TRUE (undoEnabled (o)) << "showing the overlay takes the undo list up at once";
    mouse::click (o.undoButton);
    EXPECT_EQ (differences (params::snapshot (s.processor), before), "");
    s.tick();
    EXPECT_FALSE (undoEnabled (o));
}

TEST (TrackOverlay, PreviewCurvesAppearWithTheProposal)
{
    Session s ("Kick In");
    auto& o = s.overlay();
    mouse::click (s.editor().getTrackButton());
    s.tick();
    const auto before = s.editor().createComponentSnapshot (s.editor().getLocalBounds(), true, 1.0f);

    auto song = tracksignal::kick();
    s.listen (song, 6.0);
    s.tick();
    const auto proposal = s.editor().createComponentSnapshot (s.editor().getLocalBounds(), true, 1.0f);

    // The equalised curve appears only with the proposal. Overlay coordinates are offset by its
    // place in the editor.
    const auto plot = o.previewArea.translated (o.getX(), o.getY()).reduced (14);
    const auto countBlue = [&] (const juce::Image& image)
    {
        int n = 0;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                n += pixels::nearInSum (image.getPixelAt (x, y), juce::Colour (0xff8fd0ff), 30) ? 1 : 0;
        return n;
    };
    EXPECT_LT (countBlue (before), 20);
    EXPECT_GT (countBlue (proposal), 200);
}
