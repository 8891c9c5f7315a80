#include "engine/assist/Registry.h"
#include "engine/VelkProcessor.h"

namespace mix
{
BalanceResult computeBalance (const std::vector<TrackInput>& inputs, int, int)
{
    BalanceResult r;
    r.tracks.resize (inputs.size());
    return r;
}

BalanceResult Registry::computeProposal (int, int)
{
    auto& reg = get();
    const juce::ScopedLock sl (reg.lock);
    reg.bumpVersion();
    return {};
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

void Registry::applyLevels() {}
void Registry::undoLast() {}
int Registry::applyTrackSuggestionsToAll() { return 0; }
} // namespace mix
