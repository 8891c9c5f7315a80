#pragma once

#include "ui/assistants/MixListLayout.h"
#include "ui/Drawn.h"
#include "ui/assistants/MixPanel.h"

#include <memory>
#include <vector>

namespace mixview
{
/** What a row paints of its instance (its controls paint themselves): the row paints from these
    alone and is repainted when any of them changed. */
struct RowPicture
{
    juce::String name;
    juce::uint32 colour = oskel::softBlue.getARGB();
    juce::String heardText;
    juce::String levelText;
    juce::String proposalText;
    juce::String note;
    bool changed = false;
};
} // namespace mixview

/** One instance in the mix panel's list: colour and name, role box, what was heard, the present
    level, the proposal with its note, focus and include. Its controls write to the instance only
    through the registry, and only while the instance registered under this row's address still
    has this row's id. */
class MixPanel::Row : public juce::Component, public juce::SettableTooltipClient, public mixview::RowPicture
{
public:
    static constexpr int height = layout::mixList::rowHeight;

    Row (const VelkProcessor* processor, juce::int64 instanceId, bool isOwn);
    ~Row() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const VelkProcessor* processor; // not owned; only through the registry's withInstance
    juce::int64 instanceId;
    bool isOwn;
    juce::ComboBox roleBox;
    juce::TextButton focusButton;
    juce::ToggleButton includeToggle;
    bool focus = false;
    bool hasProposal = false;
    ui::Drawn<mixview::RowPicture> shownPicture; // what the row last painted

    /** The instance's role value as this row last showed it, -1 before the first refresh. The box
        is set again only when the instance's value moved away from it: a pick whose change
        message is still on its way must not be overwritten by the old value. */
    int shownRole = -1;
    /** The first item's text as last set. */
    juce::String autoText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

namespace layout::mixList
{
inline juce::Justification justification (Align align) noexcept
{
    return align == Align::left ? juce::Justification::centredLeft
                                : align == Align::right ? juce::Justification::centredRight : juce::Justification::centred;
}
} // namespace layout::mixList

/** The rows in registration order of their instances, shown in the panel's viewport. */
class MixPanel::RowList : public juce::Component
{
public:
    RowList();
    ~RowList() override;

    void resized() override;

    std::vector<std::unique_ptr<Row>> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowList)
};
