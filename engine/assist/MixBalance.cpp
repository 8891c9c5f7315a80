/*
 * Turns each track's measured loudness into a proposed fader gain, then applies or takes back such
 * proposals. computeBalance picks one anchor track, places the other audible tracks at
 * role-dependent distances from it and, when a sum target is chosen, shifts the whole mix onto
 * that target. Registry::computeProposal feeds it from the registered instances and stores the
 * outcome as rows, which applyLevels later writes to the faders. undoLast reverses either those
 * fader moves or the batch made by applyTrackSuggestionsToAll, with trackBatchApplied deciding
 * which. The Registry methods hold its lock from start to end, so the rows and the instance list
 * cannot drift apart in between.
 */
#include "engine/assist/Registry.h"
#include "engine/Role.h"
#include "engine/Utf8.h"
#include "engine/VelkProcessor.h"

#include <algorithm>
#include <cmath>

namespace mix
{
namespace
{
// Loudness of each role relative to the anchor, by role (dB).
const float kOffsets[numRoles] = { 0.0f,  -1.0f,  -2.0f, -11.0f, -5.0f, -9.0f,  -11.0f, -11.0f, 0.0f,  -3.0f,
                             -5.0f, -6.0f,  -6.0f, -10.0f, -4.0f, -8.0f,  0.0f,   -7.0f,  -12.0f, -7.0f };

// Genre corrections of the offsets, by genre (Pop, Rock, Elektronisch, Hip-Hop/R&B, Akustik), then role.
const float kGenre[5][numRoles] = {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 2, 0, -1, -1, 0, 0, 0, 0, 0, 0 },
    { 0, 2, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1, 0, 2, 1, 0, 0, 0, 1, 0 },
    { 0, 2, 1, 1, 0, 0, 0, 0, 1, 2, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0 },
    { 0, -3, -3, -2, -3, -1, -1, 0, -3, -2, -1, 2, 1, 0, 0, 1, 0, 0, 0, 0 },
};

// Which track anchors the balance when no focus is set: lower wins.
const int kAnchorPriority[numRoles] = { 20, 1, 2, 20, 20, 20, 20, 20, 3, 4, 6, 8, 7, 20, 5, 9, 0, 20, 20, 20 };

// Roles of which several tracks are meant to stand side by side at full level.
bool thinnedWhenShared (int role) { return role != toms && role != effects && role != other; }

// The 0.0f of the default case means that there is no target, not a target of 0 LUFS; callers ask
// hasSumTarget first.
float sumTarget (int sumMode)
{
    switch (sumMode)
    {
        case 1: return -20.0f;
        case 2: return -18.0f;
        case 3: return -16.0f;
        default: return 0.0f;
    }
}

bool hasSumTarget (int sumMode) { return sumMode >= 1 && sumMode <= 3; }

// Keeps a role usable as an index into the tables and roleCount; a value outside the enum's range
// lands on the nearest end.
int clampRole (int role) { return juce::jlimit ((int) automatic, (int) other, role); }

using text::utf8;

// Whether setting a plain value would move the parameter (compared after the parameter's own
// snapping and normalising round trip).
bool wouldMove (const juce::RangedAudioParameter& p, float plain)
{
    // Both sides are normalised values, so the comparison can be exact: a gain that snaps to the
    // step the parameter already holds gives the same number and counts as no move.
    return p.getValue() != p.convertTo0to1 (p.convertFrom0to1 (p.convertTo0to1 (plain)));
}
} // namespace

// The result has one track entry per input in the same order, including skipped tracks, because
// computeProposal pairs them by index. Skipped tracks take no part in the anchor choice, the role
// counts or the sum.
BalanceResult computeBalance (const std::vector<TrackInput>& inputs, int genre, int sumMode)
{
    const int g = juce::jlimit (0, 4, genre);
    const auto n = inputs.size();

    BalanceResult result;
    result.tracks.resize (n);

    std::vector<size_t> active;
    int roleCount[numRoles] {};

    for (size_t i = 0; i < n; ++i)
    {
        const auto& in = inputs[i];
        auto& out = result.tracks[i];
        // Presetting the present gain, with changed left false, means that a track skipped below
        // keeps its fader when the proposal is applied.
        out.gainDb = in.outGain;

        // The loudness test is negated so that NaN fails it too and the track is treated as
        // silent.
        if (! in.include)
            out.note = "ausgeschlossen";
        else if (in.analysis.gatedSeconds < 1.0f || ! (in.analysis.integratedLufs > -70.0f))
            out.note = utf8 ("kein Signal geh\u00f6rt");
        else
        {
            active.push_back (i);
            ++roleCount[clampRole (in.role)];
        }
    }

    // Everything after this needs at least one active track: active.front() would be undefined on
    // an empty list. The anchor stays at -1 here.
    if (active.empty())
    {
        result.notes.add (utf8 ("Keine Spur hat beim Zuh\u00f6ren Signal geliefert. Song abspielen, w\u00e4hrend "
                                "der Assistent zuh\u00f6rt."));
        return result;
    }

    // The measured loudness does not contain the output gain, so the level heard in the mix is the
    // sum of both.
    auto levelOf = [&] (size_t i) { return inputs[i].analysis.integratedLufs + inputs[i].outGain; };

    int anchor = -1;
    // There is no break, so if several active tracks carry the focus the last one wins. A focused
    // track that was skipped above is not considered.
    for (auto i : active)
        if (inputs[i].focus)
            anchor = (int) i;

    if (anchor < 0)
    {
        auto candidate = active.front();
        for (auto i : active)
        {
            const int pi = kAnchorPriority[clampRole (inputs[i].role)];
            const int pc = kAnchorPriority[clampRole (inputs[candidate].role)];
            // Equal priority goes to the louder track, and an exact tie in level keeps the earlier
            // one.
            if (pi < pc || (pi == pc && levelOf (i) > levelOf (candidate)))
                candidate = i;
        }
        anchor = (int) candidate;
    }
    result.anchor = anchor;

    auto offsetOf = [&] (int role) {
        const int r = clampRole (role);
        float offset = kOffsets[r] + kGenre[g][r];
        // Tracks sharing a role are each lowered so that the group does not grow by the full sum
        // of its members: two tracks lose about 2.4 dB each, four about 4.8 dB. Only active tracks
        // are counted.
        if (roleCount[r] >= 2 && thinnedWhenShared (r))
            offset -= 8.0f * std::log10 ((float) roleCount[r]);
        return offset;
    };

    const auto& anchorIn = inputs[(size_t) anchor];
    const float anchorLevel = levelOf ((size_t) anchor);
    const float anchorOffset = offsetOf (anchorIn.role);

    std::vector<float> targets (n, 0.0f);
    double power = 0.0;
    for (auto i : active)
    {
        // The anchor's own offset cancels out, so before the shift its target is its present
        // level. With an anchor at -18 and offset 0, a track at offset -11 gets a target of -29.
        targets[i] = offsetOf (inputs[i].role) + anchorLevel - anchorOffset;
        // Levels are added as powers, which treats the tracks as uncorrelated; adding the dB
        // values themselves would be meaningless.
        power += std::pow (10.0, (double) targets[i] / 10.0);
    }

    // One shift for all tracks keeps their distances intact. Two targets of -20 add up to about
    // -17, so a sum target of -18 shifts both by about -1. Without a sum target the anchor stays
    // where it is.
    float shift = 0.0f;
    if (hasSumTarget (sumMode) && power > 0.0)
        shift = (float) (-10.0 * std::log10 (power) + (double) sumTarget (sumMode));

    const auto limitNote = utf8 (" \u00b7 Grenze erreicht, Spur am Fader nachregeln");
    double sumPower = 0.0;
    for (auto i : active)
    {
        const auto& in = inputs[i];
        auto& out = result.tracks[i];

        out.levelDb = targets[i] + shift;
        // This is the absolute fader value, not a correction to the present one, because the
        // measured loudness excludes the gain. A target of -29 for a track measured at -24 needs
        // -5 dB.
        const float needed = out.levelDb - in.analysis.integratedLufs;
        float gain = std::round (10.0f * needed) / 10.0f;
        gain = std::min (gain, 24.0f);
        if (gain < -48.0f)
            gain = -48.0f;
        out.gainDb = gain;
        // The threshold is half of the 0.1 dB rounding step, so smaller differences from the
        // present fader do not count as a change.
        out.changed = std::abs (gain - in.outGain) >= 0.05f;
        // The sum uses the rounded and limited gain, so the reported loudness can miss the sum
        // target when a track hits a limit.
        sumPower += std::pow (10.0, (double) (in.analysis.integratedLufs + gain) / 10.0);

        out.note = roleName (in.role);
        if ((int) i == anchor)
            out.note << utf8 (" \u00b7 Anker");
        // Rounding alone accounts for at most about 0.05 dB, so a gap above 0.2 dB can only come
        // from the limits: a needed 26 dB is cut to 24 and gets the note, a needed 24.1 does not.
        if (std::abs (needed - gain) > 0.2f)
            out.note << limitNote;
    }

    // The floor keeps the logarithm finite and caps the result at -120 from below.
    result.sumLufs = (float) (10.0 * std::log10 (std::max (sumPower, 1e-12)));

    auto anchorNote = "Anker: " + anchorIn.name + " (" + roleName (anchorIn.role) + ")";
    if (anchorIn.focus)
        anchorNote << utf8 (", als Fokus gew\u00e4hlt");
    result.notes.add (anchorNote);
    if (hasSumTarget (sumMode))
        result.notes.add (utf8 ("Summe gesch\u00e4tzt auf ") + juce::String ((double) result.sumLufs, 1)
                          + " LUFS eingepegelt");
    return result;
}

// Replaces the stored proposal as a whole and marks it as not applied. The undo lists are
// untouched, so an earlier apply can still be taken back after a new computation.
BalanceResult Registry::computeProposal (int genreIndex, int sumModeIndex)
{
    const juce::ScopedLock sl (lock);

    std::vector<TrackInput> inputs;
    std::vector<Row> newRows;
    inputs.reserve (instances.size());
    newRows.reserve (instances.size());

    for (auto* p : instances)
    {
        const auto& params = p->params();
        TrackInput in;
        in.name = p->getTrackName();
        in.role = p->getEffectiveRole();
        in.focus = params.mixFocus->get();
        in.include = params.mixInclude->get();
        in.analysis = p->getMixAnalysis().load();
        in.outGain = params.outGain->get();

        Row row;
        // Copies only the TrackInput part into the row; this has to happen before in is moved into
        // the inputs.
        static_cast<TrackInput&> (row) = in;
        row.processor = p;

        inputs.push_back (std::move (in));
        newRows.push_back (std::move (row));
    }

    auto result = computeBalance (inputs, genreIndex, sumModeIndex);

    for (size_t k = 0; k < newRows.size(); ++k)
        newRows[k].result = result.tracks[k];

    rows = std::move (newRows);
    notes = result.notes;
    sumLufs = result.sumLufs;
    proposalApplied = false;
    bumpVersion();
    return result;
}

bool Registry::getProposalFor (const VelkProcessor* p, TrackResult& out)
{
    const juce::ScopedLock sl (lock);
    for (auto& r : rows)
    {
        if (r.processor == p)
        {
            out = r.result;
            return true;
        }
    }
    return false;
}

// Sets the faders from the stored rows. The gains are collected in a first pass, before any fader
// moves, so that undo returns to the state before the whole action.
void Registry::applyLevels()
{
    const juce::ScopedLock sl (lock);

    // A second press finds the levels already set; refilling the undo list then would make
    // undo "restore" the proposal itself. Only an apply that moves a fader replaces it.
    std::vector<std::pair<VelkProcessor*, float>> kept;
    bool moves = false;
    for (const auto& row : rows)
    {
        if (! isRegistered (row.processor))
            continue;
        auto& outGain = *row.processor->params().outGain;
        // Gains of unchanged rows are kept too, so undo also resets a fader that was moved by hand
        // after the apply.
        kept.emplace_back (row.processor, outGain.get());
        if (row.result.changed && wouldMove (outGain, row.result.gainDb))
            moves = true;
    }

    // Set even when no fader has to move, since the mix then already matches the proposal.
    proposalApplied = true;
    if (moves)
    {
        gainUndo = std::move (kept);
        for (const auto& row : rows)
            if (row.result.changed && isRegistered (row.processor))
                row.processor->setParam (pid::outGain, row.result.gainDb);
        // Sends the next undoLast to the gains instead of an earlier batch.
        trackBatchApplied = false;
    }
    bumpVersion();
}

// Takes back one action. The batch does not clear gainUndo, so after a batch is undone a second
// call can still restore the gains of an earlier apply.
void Registry::undoLast()
{
    const juce::ScopedLock sl (lock);

    if (trackBatchApplied)
    {
        // The loop walks a copy, and each pointer is checked again before use, so a call that
        // changes the list or the instances cannot break it.
        const auto list = trackUndo;
        for (auto* p : list)
            if (isRegistered (p))
                p->undoTrackSuggestion();
        trackUndo.clear();
        trackBatchApplied = false;
    }
    else
    {
        const auto list = gainUndo;
        for (const auto& [p, gain] : list)
            if (isRegistered (p))
                p->setParam (pid::outGain, gain);
        gainUndo.clear();
        proposalApplied = false;
    }
    bumpVersion();
}

// Returns the number of tracks whose settings really moved, which can be lower than the number
// that had a suggestion.
int Registry::applyTrackSuggestionsToAll()
{
    const juce::ScopedLock sl (lock);

    // Only tracks that the batch really changed can be taken back by it; a batch that changes
    // nothing leaves the last undoable action (and the proposal, still valid) as it was.
    std::vector<VelkProcessor*> changed;
    const auto list = instances;
    for (auto* p : list)
    {
        if (! isRegistered (p) || ! p->params().mixInclude->get())
            continue;

        const auto suggestion = p->makeTrackSuggestion();
        if (suggestion.settings.empty())
            continue;

        // Values are stored in the order of the settings, skipping ids without a parameter. The
        // comparison below skips the same ones, which keeps k aligned with before.
        std::vector<float> before;
        for (const auto& setting : suggestion.settings)
            if (auto* raw = p->parameters.getRawParameterValue (setting.id))
                before.push_back (raw->load());

        p->applyTrackSuggestion (suggestion);

        bool moved = false;
        size_t k = 0;
        for (const auto& setting : suggestion.settings)
            if (auto* raw = p->parameters.getRawParameterValue (setting.id))
                moved = moved || raw->load() != before[k++];

        if (moved)
            changed.push_back (p);
    }

    const int count = (int) changed.size();
    if (count > 0)
    {
        trackUndo = std::move (changed);
        trackBatchApplied = true;
        // The rows rest on loudness measured with the former settings, so they are dropped once at
        // least one track has changed.
        rows.clear();
        notes.clear();
        proposalApplied = false;
    }
    bumpVersion();
    return count;
}
} // namespace mix
