#include "engine/VelkProcessor.h"
#include "tests/support/Prepared.h"
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>

// Expected figures below are worked out by hand from the balance rules: role offsets
// (Pop: Kick -1, Snare -2, Toms -5, Bass -3, Pad -10, Lead vocal 0, Backing -7, Effects -12),
// anchor level = loudness + out_gain, target = offset(role) + anchor level - offset(anchor role),
// new out_gain = target - measured loudness, rounded to 0.1 dB and limited to -48..+24.

namespace
{
juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

struct Track
{
    const char* name;
    int role;
    float lufs;
    float seconds = 10.0f;
    float outGain = 0.0f;
    bool focus = false;
    bool include = true;
};

struct Expect
{
    float gainDb;
    bool changed;
    const char* note; // exact note, UTF-8
};

mix::TrackInput makeInput (const Track& t)
{
    mix::TrackInput in;
    in.name = t.name;
    in.role = t.role;
    in.focus = t.focus;
    in.include = t.include;
    in.analysis.integratedLufs = t.lufs;
    in.analysis.gatedSeconds = t.seconds;
    in.outGain = t.outGain;
    return in;
}

struct BalanceCase
{
    const char* what;
    int genre;
    int sumMode;
    std::vector<Track> tracks;
    std::vector<Expect> expect;
    int anchor;
    std::vector<const char*> notes;
    std::optional<float> sumLufs; // checked to 0.01 dB when given
};

const char* kNoSignal = "kein Signal geh\u00f6rt";
const char* kLimit = " \u00b7 Grenze erreicht, Spur am Fader nachregeln";

std::string cat (const char* a, const char* b) { return std::string (a) + b; }
} // namespace

TEST (MixBalance, WorkedCases)
{
    static const std::string kickLimit = cat ("Kick", kLimit);
    static const std::string bassLimit = cat ("Bass", kLimit);
    static const std::string fxLimit = cat ("Effekte", kLimit);
    static const std::string tomLimit = cat ("Toms", kLimit);

    const std::vector<BalanceCase> cases = {
        { "lead vocal anchors before a louder kick",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -15.0f },
            { "Bass", mix::bass, -30.0f, 10.0f, 2.0f } },
          // kick target -21 -> -21 - (-15) = -6; bass target -23 -> -23 - (-30) = 7
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { -6.0f, true, "Kick" }, { 7.0f, true, "Bass" } },
          0,
          { "Anker: Vox (Lead-Gesang)" },
          // 10 log10 (10^-2.0 + 10^-2.1 + 10^-2.3)
          -16.391f },

        { "the later of two focus tracks anchors",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f, 10.0f, 0.0f, true },
            { "Sub", mix::bass, -30.0f, 10.0f, 1.0f, true } },
          // anchor level -29, bass offset -3: vox -26 -> -6, kick -27 -> -2, bass stays at +1
          { { -6.0f, true, "Lead-Gesang" }, { -2.0f, true, "Kick" }, { 1.0f, false, "Bass \u00b7 Anker" } },
          2,
          { "Anker: Sub (Bass), als Fokus gew\u00e4hlt" },
          {} },

        { "equal priority: the louder level (loudness + out_gain) anchors",
          0, 0,
          { { "Kick A", mix::kick, -20.0f }, { "Kick B", mix::kick, -22.0f, 10.0f, 3.0f } },
          // both kicks are thinned alike, so both aim at the anchor level -19
          { { 1.0f, true, "Kick" }, { 3.0f, false, "Kick \u00b7 Anker" } },
          1,
          { "Anker: Kick B (Kick)" },
          {} },

        { "equal priority and equal level: the earlier stays anchor",
          0, 0,
          { { "Kick A", mix::kick, -20.0f, 10.0f, 1.0f }, { "Kick B", mix::kick, -22.0f, 10.0f, 3.0f } },
          { { 1.0f, false, "Kick \u00b7 Anker" }, { 3.0f, false, "Kick" } },
          0,
          { "Anker: Kick A (Kick)" },
          {} },

        { "Elektronisch lifts kick, bass and pad",
          2, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f },
            { "Pad", mix::pad, -35.0f } },
          // offsets kick -1+2, bass -3+1, pad -10+2
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 6.0f, true, "Kick" }, { 8.0f, true, "Bass" },
            { 7.0f, true, "Pad/Fl\u00e4che" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "Akustik lowers kick and bass; genre 9 uses the last genre row",
          9, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f },
            { "Pad", mix::pad, -35.0f } },
          // offsets kick -1-3, bass -3-2, pad -10
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 1.0f, true, "Kick" }, { 5.0f, true, "Bass" },
            { 5.0f, true, "Pad/Fl\u00e4che" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "genre -3 uses Pop",
          -3, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f },
            { "Pad", mix::pad, -35.0f } },
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 4.0f, true, "Kick" }, { 7.0f, true, "Bass" },
            { 5.0f, true, "Pad/Fl\u00e4che" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "Hip-Hop/R&B with the kick as anchor: the anchor's own genre offset cancels",
          3, 0,
          { { "Kick", mix::kick, -20.0f }, { "Bass", mix::bass, -30.0f }, { "Guitar", mix::electricGuitar, -30.0f } },
          // kick -1+2 = +1, bass -3+2 = -1, guitar -5-1 = -6: bass -22 -> 8, guitar -27 -> 3
          { { 0.0f, false, "Kick \u00b7 Anker" }, { 8.0f, true, "Bass" }, { 3.0f, true, "E-Gitarre" } },
          0, { "Anker: Kick (Kick)" }, {} },

        { "shared roles are thinned by 8 log10(count); toms and effects are not",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Bass 1", mix::bass, -30.0f }, { "Bass 2", mix::bass, -30.0f },
            { "Tom 1", mix::toms, -30.0f }, { "Tom 2", mix::toms, -30.0f }, { "BV 1", mix::backingVocal, -35.0f },
            { "BV 2", mix::backingVocal, -35.0f }, { "BV 3", mix::backingVocal, -35.0f },
            { "FX 1", mix::effects, -40.0f }, { "FX 2", mix::effects, -40.0f } },
          // bass -3 - 2.408 -> -25.408 -> 4.59; backing -7 - 3.817 -> -30.817 -> 4.18; toms -25 -> 5; fx -32 -> 8
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 4.6f, true, "Bass" }, { 4.6f, true, "Bass" },
            { 5.0f, true, "Toms" }, { 5.0f, true, "Toms" }, { 4.2f, true, "Backing-Gesang" },
            { 4.2f, true, "Backing-Gesang" }, { 4.2f, true, "Backing-Gesang" }, { 8.0f, true, "Effekte" },
            { 8.0f, true, "Effekte" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "the anchor's role shared: the anchor still keeps its level",
          0, 0,
          { { "Vox 1", mix::leadVocal, -20.0f }, { "Vox 2", mix::leadVocal, -26.0f } },
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 6.0f, true, "Lead-Gesang" } },
          0, { "Anker: Vox 1 (Lead-Gesang)" }, {} },

        // Targets -20, -21, -23 sum to 10 log10 (0.0229552) = -16.391 LUFS before the shift.
        { "sum -20 LUFS",
          0, 1,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f } },
          // shift -3.609: -3.609 -> -3.6, 0.391 -> 0.4, 3.391 -> 3.4
          { { -3.6f, true, "Lead-Gesang \u00b7 Anker" }, { 0.4f, true, "Kick" }, { 3.4f, true, "Bass" } },
          0, { "Anker: Vox (Lead-Gesang)", "Summe gesch\u00e4tzt auf -20.0 LUFS eingepegelt" }, -19.991f },

        { "sum -18 LUFS",
          0, 2,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f } },
          { { -1.6f, true, "Lead-Gesang \u00b7 Anker" }, { 2.4f, true, "Kick" }, { 5.4f, true, "Bass" } },
          0, { "Anker: Vox (Lead-Gesang)", "Summe gesch\u00e4tzt auf -18.0 LUFS eingepegelt" }, -17.991f },

        { "sum -16 LUFS",
          0, 3,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f } },
          { { 0.4f, true, "Lead-Gesang \u00b7 Anker" }, { 4.4f, true, "Kick" }, { 7.4f, true, "Bass" } },
          0, { "Anker: Vox (Lead-Gesang)", "Summe gesch\u00e4tzt auf -16.0 LUFS eingepegelt" }, -15.991f },

        { "sum mode 7 means no sum target",
          0, 7,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f }, { "Bass", mix::bass, -30.0f } },
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 4.0f, true, "Kick" }, { 7.0f, true, "Bass" } },
          0, { "Anker: Vox (Lead-Gesang)" }, -16.391f },

        { "rounding half away from zero, lower limit and its note",
          0, 0,
          // anchor level -70 (loudness -40, out_gain -30): kick -71, bass -73, fx -82
          { { "Vox", mix::leadVocal, -40.0f, 10.0f, -30.0f }, { "Kick", mix::kick, -45.125f },
            { "Bass", mix::bass, -60.75f }, { "FX", mix::effects, -30.0f } },
          // kick -25.875 -> -25.9; bass -12.25 -> -12.3 (half away from zero, not to even); fx -52 -> -48
          { { -30.0f, false, "Lead-Gesang \u00b7 Anker" }, { -25.9f, true, "Kick" }, { -12.3f, true, "Bass" },
            { -48.0f, true, fxLimit.c_str() } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "upper limit: within 0.2 dB no note, beyond it a note",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -45.125f }, { "Bass", mix::bass, -50.0f },
            { "Tom", mix::toms, -49.1875f }, { "Snare", mix::snare, -24.25f } },
          // kick 24.125 -> 24.1 -> 24 (0.125 short); bass 27 -> 24; toms -25 + 49.1875 = 24.1875 -> 24 (0.1875 short);
          // snare -22 + 24.25 = 2.25 -> 2.3 (half away from zero, not to even)
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 24.0f, true, "Kick" }, { 24.0f, true, bassLimit.c_str() },
            { 24.0f, true, "Toms" }, { 2.3f, true, "Snare" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "a limited track leaves the sum short of its target",
          0, 2,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -60.0f } },
          // shift = 10 log10 (1 / (10^-2 + 10^-2.1)) - 18 = -0.539; kick needs 38.46 -> 24
          { { -0.5f, true, "Lead-Gesang \u00b7 Anker" }, { 24.0f, true, kickLimit.c_str() } },
          0, { "Anker: Vox (Lead-Gesang)", "Summe gesch\u00e4tzt auf -20.4 LUFS eingepegelt" }, -20.379f },

        { "changed from 0.05 dB away",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Kick", mix::kick, -25.0f, 10.0f, 3.97f },
            { "Snare", mix::snare, -26.0f, 10.0f, 3.9f } },
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 4.0f, false, "Kick" }, { 4.0f, true, "Snare" } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },

        { "excluded and silent tracks keep their level and do not count for their role",
          0, 0,
          { { "Vox", mix::leadVocal, -20.0f }, { "Bass off", mix::bass, -30.0f, 10.0f, 1.5f, false, false },
            { "Bass", mix::bass, -30.0f }, { "Kick", mix::kick, -70.0f, 10.0f, -2.5f },
            { "Snare", mix::snare, -30.0f, 0.9f, 0.7f }, { "Tom", mix::toms, -69.9f, 1.0f } },
          // the lone active bass is not thinned: -23 -> 7; the tom at -69.9 LUFS for 1 s is active: needs 44.9
          { { 0.0f, false, "Lead-Gesang \u00b7 Anker" }, { 1.5f, false, "ausgeschlossen" }, { 7.0f, true, "Bass" },
            { -2.5f, false, kNoSignal }, { 0.7f, false, kNoSignal }, { 24.0f, true, tomLimit.c_str() } },
          0, { "Anker: Vox (Lead-Gesang)" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<mix::TrackInput> inputs;
        for (const auto& t : c.tracks)
            inputs.push_back (makeInput (t));

        const auto r = mix::computeBalance (inputs, c.genre, c.sumMode);
        ASSERT_EQ (r.tracks.size(), c.tracks.size());
        ASSERT_EQ (c.expect.size(), c.tracks.size());
        EXPECT_EQ (r.anchor, c.anchor);

        for (size_t i = 0; i < c.tracks.size(); ++i)
        {
            SCOPED_TRACE (c.tracks[i].name);
            const auto& t = r.tracks[i];
            EXPECT_NEAR (t.gainDb, c.expect[i].gainDb, 1.0e-4f);
            EXPECT_EQ (t.changed, c.expect[i].changed);
            EXPECT_EQ (t.note, u8 (c.expect[i].note));
            // out_gain is one decimal: the proposal must be exactly on that grid
            EXPECT_NEAR (t.gainDb * 10.0f, std::round (t.gainDb * 10.0f), 1.0e-3f);
        }

        juce::StringArray notes;
        for (auto* n : c.notes)
            notes.add (u8 (n));
        EXPECT_EQ (r.notes, notes);
        if (c.sumLufs)
        {
            EXPECT_NEAR (r.sumLufs, *c.sumLufs, 0.01f);
        }
    }
}

TEST (MixBalance, RoleOffsetsForEveryGenre)
{
    // A lead vocal at -20 LUFS anchors; one track of every other role at -30 LUFS, none shared, so
    // none thinned. Each track's target is -20 + offset(role) + genre(role) (the lead's own are 0),
    // so its out_gain is 10 + offset + genre. Columns: role 1..19 (the lead, 16, keeps 0 dB).
    const int roles[] = { mix::kick, mix::snare, mix::hiHat, mix::toms, mix::overheads, mix::room, mix::percussion,
                          mix::drumBus, mix::bass, mix::electricGuitar, mix::acousticGuitar, mix::keys, mix::pad,
                          mix::synthLead, mix::stringsBrass, mix::leadVocal, mix::backingVocal, mix::effects, mix::other };

    struct Genre
    {
        int genre;
        float gain[19];
    };
    // Offsets Kick -1, Snare -2, Hi-Hat -11, Toms -5, Overheads -9, Raum -11, Percussion -11, Drums 0,
    // Bass -3, E-Gitarre -5, Akustikgitarre -6, Keys -6, Pad -10, Synth-Lead -4, Streicher -8,
    // Lead 0, Backing -7, Effekte -12, Sonstiges -7; then each genre's corrections.
    const Genre genres[] = {
        { 0, { 9, 8, -1, 5, 1, -1, -1, 10, 7, 5, 4, 4, 0, 6, 2, 0, 3, -2, 3 } },    // Pop: none
        { 1, { 9, 9, -1, 6, 2, 0, -1, 10, 7, 7, 4, 3, -1, 6, 2, 0, 3, -2, 3 } },    // Rock: snare, toms, overheads, room +1, E-Gitarre +2, keys, pad -1
        { 2, { 11, 8, -1, 5, 1, -1, -1, 11, 8, 4, 3, 4, 2, 7, 2, 0, 3, -1, 3 } },   // Elektronisch: kick, pad +2; drums, bass, synth, effects +1; guitars -1
        { 3, { 11, 9, 0, 5, 1, -1, -1, 11, 9, 4, 3, 3, 0, 6, 2, 0, 3, -2, 3 } },    // Hip-Hop/R&B: kick, bass +2; snare, hi-hat, drums +1; guitars, keys -1
        { 4, { 6, 5, -3, 2, 0, -2, -1, 7, 5, 4, 6, 5, 0, 6, 3, 0, 3, -2, 3 } },     // Akustik: kick, snare, toms, drums -3; hi-hat, bass -2; overheads, room, E-Gitarre -1; A-Gitarre +2; keys, strings +1
        { -1, { 9, 8, -1, 5, 1, -1, -1, 10, 7, 5, 4, 4, 0, 6, 2, 0, 3, -2, 3 } },   // below: Pop
        { 5, { 6, 5, -3, 2, 0, -2, -1, 7, 5, 4, 6, 5, 0, 6, 3, 0, 3, -2, 3 } },     // above: Akustik
    };

    for (const auto& g : genres)
    {
        SCOPED_TRACE ("genre " + std::to_string (g.genre));
        std::vector<mix::TrackInput> in;
        for (const int role : roles)
            in.push_back (makeInput ({ "T", role, role == mix::leadVocal ? -20.0f : -30.0f }));

        const auto r = mix::computeBalance (in, g.genre, 0);
        ASSERT_EQ (r.tracks.size(), std::size (roles));
        EXPECT_EQ (r.anchor, 15);
        for (size_t k = 0; k < std::size (roles); ++k)
        {
            SCOPED_TRACE (mix::roleName (roles[k]));
            const float measured = roles[k] == mix::leadVocal ? -20.0f : -30.0f;
            EXPECT_NEAR (r.tracks[k].gainDb, g.gain[k], 1.0e-5f);
            EXPECT_NEAR (r.tracks[k].levelDb, measured + g.gain[k], 1.0e-5f);
            EXPECT_EQ (r.tracks[k].changed, g.gain[k] != 0.0f);
        }
    }
}

TEST (MixBalance, AnchorPriorityLadder)
{
    // Without focus the anchor is the active track of the lowest priority, however quiet it is:
    // Lead-Gesang, Kick, Snare, Drums, Bass, Synth-Lead, E-Gitarre, Keys, Akustikgitarre,
    // Streicher/Blaeser. Every other role shares the last place, where the loudest level wins.
    // Each round takes the anchor of the round before out of the balance.
    struct Entry
    {
        int role;
        float lufs;
    };
    const Entry tracks[] = {
        { mix::hiHat, -29.0f },      { mix::stringsBrass, -45.0f }, { mix::toms, -21.0f },
        { mix::acousticGuitar, -45.0f }, { mix::overheads, -27.0f }, { mix::keys, -45.0f },
        { mix::room, -25.0f },       { mix::electricGuitar, -45.0f }, { mix::percussion, -23.0f },
        { mix::synthLead, -45.0f },  { mix::pad, -22.0f },          { mix::bass, -45.0f },
        { mix::backingVocal, -24.0f }, { mix::drumBus, -45.0f },    { mix::effects, -26.0f },
        { mix::snare, -45.0f },      { mix::other, -28.0f },        { mix::kick, -45.0f },
        { mix::leadVocal, -45.0f },
    };
    const int ladder[] = { mix::leadVocal, mix::kick, mix::snare, mix::drumBus, mix::bass, mix::synthLead,
                           mix::electricGuitar, mix::keys, mix::acousticGuitar, mix::stringsBrass,
                           // the shared last place, loudest first
                           mix::toms, mix::pad, mix::percussion, mix::backingVocal, mix::room, mix::effects,
                           mix::overheads, mix::other, mix::hiHat };

    std::vector<mix::TrackInput> in;
    for (const auto& t : tracks)
        in.push_back (makeInput ({ "T", t.role, t.lufs }));

    for (const int expected : ladder)
    {
        const auto r = mix::computeBalance (in, 0, 0);
        ASSERT_GE (r.anchor, 0);
        EXPECT_EQ (in[(size_t) r.anchor].role, expected) << "expected " << mix::roleName (expected);
        in[(size_t) r.anchor].include = false;
    }
    EXPECT_EQ (mix::computeBalance (in, 0, 0).anchor, -1);
}

TEST (MixBalance, TargetsLevelsAndInactiveTracks)
{
    // Target loudness: anchor level plus the role offset difference, moved by the sum shift.
    std::vector<mix::TrackInput> in = { makeInput ({ "Vox", mix::leadVocal, -20.0f }),
                                        makeInput ({ "Bass", mix::bass, -30.0f }),
                                        makeInput ({ "Off", mix::kick, -20.0f, 10.0f, 0.0f, false, false }) };
    auto r = mix::computeBalance (in, 0, 0);
    EXPECT_NEAR (r.tracks[0].levelDb, -20.0f, 1.0e-4f);
    EXPECT_NEAR (r.tracks[1].levelDb, -23.0f, 1.0e-4f);
    EXPECT_EQ (r.tracks[2].levelDb, -120.0f);

    r = mix::computeBalance (in, 0, 2);
    // targets -20 and -23 sum to 10 log10 (10^-2 + 10^-2.3) = -18.2356; shift +0.2356
    EXPECT_NEAR (r.tracks[0].levelDb, -19.7644f, 0.002f);
    EXPECT_NEAR (r.tracks[1].levelDb, -22.7644f, 0.002f);
}

TEST (MixBalance, NoActiveTrack)
{
    const std::vector<mix::TrackInput> in = { makeInput ({ "A", mix::leadVocal, -80.0f, 10.0f, 3.0f }),
                                              makeInput ({ "B", mix::kick, -20.0f, 0.0f, -1.0f }) };
    for (int sumMode : { 0, 2 })
    {
        const auto r = mix::computeBalance (in, 0, sumMode);
        EXPECT_EQ (r.anchor, -1);
        EXPECT_EQ (r.sumLufs, -120.0f);
        ASSERT_EQ (r.notes.size(), 1);
        EXPECT_EQ (r.notes[0], u8 ("Keine Spur hat beim Zuh\u00f6ren Signal geliefert. Song abspielen, w\u00e4hrend der "
                                   "Assistent zuh\u00f6rt."));
        EXPECT_EQ (r.tracks[0].gainDb, 3.0f);
        EXPECT_EQ (r.tracks[1].gainDb, -1.0f);
        EXPECT_FALSE (r.tracks[0].changed || r.tracks[1].changed);
    }
    EXPECT_TRUE (mix::computeBalance ({}, 0, 2).tracks.empty());
}

//==============================================================================
// The registry around the balance: gathering from live instances, storing, applying, undoing.
// Other instances may be registered in this process: only this fixture's rows are examined.

namespace
{
class MixRegistry : public ::testing::Test
{
protected:
    mix::Registry& reg = mix::Registry::get();
    std::vector<std::unique_ptr<VelkProcessor>> procs;
    std::vector<float> loudness;

    /** An instance that plays a tone of this loudness (LUFS) when the fixture listens. */
    VelkProcessor& add (int role, float lufs, float outGain, bool focus = false)
    {
        procs.push_back (std::make_unique<VelkProcessor>());
        loudness.push_back (lufs);
        auto& p = *procs.back();
        p.setParam ("role", (float) role);
        p.setParam ("out_gain", outGain);
        p.setParam ("mix_focus", focus ? 1.0f : 0.0f);
        return p;
    }

    /** A mix listening period of 2 s in which every instance plays its tone: a 1 kHz sine on both
        channels, which reads its peak level in LUFS (the K-weighting at 1 kHz makes up the -0.691 dB
        constant). The tone is 0.05 LU louder than the wanted figure, in the middle of a 0.1 LU gating
        bin, and the integrated loudness reads the bin's middle: every track measures its figure plus
        0.05 LU, so the differences between tracks, which the balance works from, stay exact. */
    void listen()
    {
        constexpr double rate = 48000.0;
        constexpr int block = 480;
        const double step = juce::MathConstants<double>::twoPi * 1000.0 / rate;
        for (auto& p : procs)
            if (p != nullptr)
                rig::prepare (*p, rate, block);

        reg.startListening();
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int n = 0; n < (int) (2.0 * rate); n += block)
            for (size_t k = 0; k < procs.size(); ++k)
            {
                if (procs[k] == nullptr)
                    continue;
                const double amplitude = std::pow (10.0, ((double) loudness[k] + 0.05) / 20.0);
                for (int i = 0; i < block; ++i)
                {
                    const auto x = (float) (amplitude * std::sin (step * (double) (n + i)));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
                procs[k]->processBlock (buffer, midi);
            }
        reg.stopListening();

        for (size_t k = 0; k < procs.size(); ++k)
            if (procs[k] != nullptr)
            {
                ASSERT_NEAR (procs[k]->getMixAnalysis().integratedLufs.load(), loudness[k] + 0.05f, 1.0e-3f) << k;
                ASSERT_GE (procs[k]->getMixAnalysis().gatedSeconds.load(), 1.0f) << k;
            }
    }

    static float outGain (VelkProcessor& p) { return p.params().outGain->get(); }

    mix::TrackResult resultFor (VelkProcessor& p)
    {
        mix::TrackResult r;
        EXPECT_TRUE (reg.getProposalFor (&p, r));
        return r;
    }
};
} // namespace

TEST_F (MixRegistry, ProposalFromLiveInstances)
{
    // The focus makes this fixture's anchor independent of whatever else is registered.
    auto& vox = add (mix::leadVocal, -20.0f, 0.0f, true);
    auto& kick = add (mix::kick, -25.0f, 0.0f);
    auto& bass = add (mix::bass, -30.0f, 2.0f);
    auto& off = add (mix::bass, -30.0f, 1.0f);
    off.setParam ("mix_include", 0.0f);
    vox.updateTrackProperties ({ "Lead", juce::Colour() });
    listen();

    const int before = reg.version.load();
    reg.computeProposal (0, 0);
    EXPECT_EQ (reg.version.load(), before + 1);

    const auto v = resultFor (vox), k = resultFor (kick), b = resultFor (bass), o = resultFor (off);
    EXPECT_NEAR (v.gainDb, 0.0f, 1.0e-4f);
    EXPECT_FALSE (v.changed);
    EXPECT_EQ (v.note, u8 ("Lead-Gesang \u00b7 Anker"));
    EXPECT_NEAR (k.gainDb, 4.0f, 1.0e-4f);
    EXPECT_NEAR (b.gainDb, 7.0f, 1.0e-4f); // its role, loudness and out_gain all counted
    EXPECT_TRUE (k.changed && b.changed);
    EXPECT_NEAR (o.gainDb, 1.0f, 1.0e-4f);
    EXPECT_EQ (o.note, "ausgeschlossen");

    EXPECT_FALSE (reg.isProposalApplied());
    EXPECT_TRUE (reg.getNotes().contains (u8 ("Anker: Lead (Lead-Gesang), als Fokus gew\u00e4hlt")));

    // An instance registered after the proposal has no row; a destroyed one loses its row.
    auto& late = add (mix::kick, -20.0f, 0.0f);
    mix::TrackResult none;
    none.note = "untouched";
    EXPECT_FALSE (reg.getProposalFor (&late, none));
    EXPECT_EQ (none.note, "untouched");

    const auto* gone = procs[2].get(); // the bass
    procs[2].reset();
    EXPECT_FALSE (reg.getProposalFor (gone, none));
    EXPECT_TRUE (reg.getProposalFor (&kick, none));
}

TEST_F (MixRegistry, ApplyThenUndoRestoresEveryLevel)
{
    auto& vox = add (mix::leadVocal, -20.0f, 0.5f, true);
    auto& kick = add (mix::kick, -25.0f, 0.0f);
    auto& bass = add (mix::bass, -30.0f, 2.0f);
    listen();
    reg.computeProposal (0, 2);

    // Sum mode -18 LUFS moves every track, the anchor included.
    const auto v = resultFor (vox), k = resultFor (kick), b = resultFor (bass);
    ASSERT_TRUE (v.changed && k.changed && b.changed);
    EXPECT_FALSE (reg.canUndo());

    int before = reg.version.load();
    reg.applyLevels();
    EXPECT_EQ (reg.version.load(), before + 1);
    EXPECT_NEAR (outGain (vox), v.gainDb, 1.0e-4f);
    EXPECT_NEAR (outGain (kick), k.gainDb, 1.0e-4f);
    EXPECT_NEAR (outGain (bass), b.gainDb, 1.0e-4f);
    EXPECT_TRUE (reg.isProposalApplied());
    EXPECT_TRUE (reg.canUndo());

    // A second press changes nothing and must not replace the undo list with the applied values.
    reg.applyLevels();

    before = reg.version.load();
    reg.undoLast();
    EXPECT_EQ (reg.version.load(), before + 1);
    EXPECT_NEAR (outGain (vox), 0.5f, 1.0e-4f);
    EXPECT_NEAR (outGain (kick), 0.0f, 1.0e-4f);
    EXPECT_NEAR (outGain (bass), 2.0f, 1.0e-4f);
    EXPECT_FALSE (reg.isProposalApplied());
    EXPECT_FALSE (reg.canUndo());
}

TEST_F (MixRegistry, UndoRestoresUnchangedRowsAndSkipsDestroyedInstances)
{
    auto& vox = add (mix::leadVocal, -20.0f, 0.0f, true);
    auto& kick = add (mix::kick, -25.0f, 0.0f);
    add (mix::bass, -30.0f, 0.0f);
    listen();
    reg.computeProposal (0, 0);
    ASSERT_FALSE (resultFor (vox).changed);

    reg.applyLevels();
    EXPECT_NEAR (outGain (kick), 4.0f, 1.0e-4f);

    // The user moves the anchor's fader after applying; undo brings back the level from before the apply.
    vox.setParam ("out_gain", -6.0f);
    procs[2].reset(); // the bass goes away between apply and undo
    reg.undoLast();
    EXPECT_NEAR (outGain (vox), 0.0f, 1.0e-4f);
    EXPECT_NEAR (outGain (kick), 0.0f, 1.0e-4f);
}

TEST_F (MixRegistry, BatchWithoutChangesKeepsProposalAndUndo)
{
    add (mix::leadVocal, -20.0f, 0.0f, true);
    auto& kick = add (mix::kick, -25.0f, 0.0f);
    listen();
    reg.computeProposal (0, 0);
    reg.applyLevels();
    ASSERT_NEAR (outGain (kick), 4.0f, 1.0e-4f);

    // With too little heard (2 s) the track rules give nothing to set: nothing changes, so the
    // proposal stays and undo still takes back the levels.
    const int before = reg.version.load();
    EXPECT_EQ (reg.applyTrackSuggestionsToAll(), 0);
    EXPECT_EQ (reg.version.load(), before + 1);
    mix::TrackResult r;
    EXPECT_TRUE (reg.getProposalFor (&kick, r));
    EXPECT_TRUE (reg.isProposalApplied());
    EXPECT_TRUE (reg.canUndo());
    reg.undoLast();
    EXPECT_NEAR (outGain (kick), 0.0f, 1.0e-4f);
}
