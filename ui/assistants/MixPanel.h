#pragma once

#include "engine/assist/Registry.h"
#include "ui/Drawn.h"
#include "ui/ModulePanel.h"
#include "ui/Widgets.h"
#include "ui/assistants/MixStage.h"

#include <functional>
#include <memory>
#include <vector>

/** The mix assistant's page: genre and sum mode, the listening period, the proposal with apply and
    undo, the track assistant for every track at once, and below them every instance of the
    process as a list or on the stage. It keeps no mix state of its own: the listening period,
    the proposal and the undo lists live in the registry, which every editor of every instance
    polls, so all of them show the same. */
class MixPanel : public ModulePanel
{
public:
    class Row;
    class RowList;

    /** An instance the rows were built for: its address and, since a new instance can take a
        destroyed one's address, its id. */
    struct Shown
    {
        const VelkProcessor* processor = nullptr;
        juce::int64 instanceId = 0;
    };

    MixPanel (VelkProcessor& processorToUse, ui::AnalyzerData& analyzerDataToUse);
    ~MixPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void refresh() override;
    void visibilityChanged() override;

    /** Captions, enabled states and the two choice boxes from the registry. */
    void updateButtons();
    /** Rebuilds the rows when the set of instances changed. */
    void rebuildRows();
    /** Shows the stage (true) or the list, and remembers the choice in the processor. */
    void showStage (bool stageView);
    /** One row's refresh from its instance; runs inside the registry's withInstance. */
    static void updateRow (Row& row, VelkProcessor& instance);

    ui::Choice genreChoice;
    ui::Choice sumChoice;
    juce::TextButton listenButton;
    juce::TextButton recomputeButton;
    juce::TextButton applyButton;
    juce::TextButton undoButton;
    juce::TextButton stripsButton;
    juce::String notice;
    juce::TextButton listButton;
    juce::TextButton stageButton;
    MixStage stage;
    juce::Viewport viewport;
    std::unique_ptr<RowList> rowList;
    std::vector<Shown> shown;
    juce::Rectangle<int> headerArea, listArea;
    int tick = 0;
    int lastVersion = -1;
    juce::String status;

    /** The clock the listening seconds are counted on (the high-resolution millisecond counter,
        as the registry notes the start); tests give their own. */
    std::function<double()> now;

private:
    /** What the registry's listening period and proposal were when the notice was set: once
        another editor starts listening or makes a new proposal, the notice would only hide it. */
    struct RegistryMark
    {
        int listenGeneration = 0;
        bool listening = false, hasProposal = false, applied = false;
        juce::StringArray notes;
        struct Result
        {
            juce::int64 instanceId = 0;
            mix::TrackResult result;
        };
        std::vector<Result> results; // every instance's proposal
    };
    static RegistryMark markRegistry();
    void setNotice (const juce::String& text);
    void clearNotice();

    void choiceChanged (bool isGenre);
    void buildStatus();
    /** "Kanalzüge einstellen" can be pressed while nobody listens and some track has heard 3 s.
        A track assistant's listening changes no version of the registry, so this is asked on
        every refresh. */
    void updateStripsButton();

    ui::Drawn<RegistryMark> noticeMark;

    /** The registry's genre and sum mode as the boxes last showed them. A box is set again only
        when the registry's value moved away from it: a pick whose change message is still on its
        way must not be overwritten by the old value. */
    int shownGenre = -1, shownSumMode = -1;

    /** The page was just shown: the first refresh brings the rows and the status line up to date
        at once, not at the next sixth tick. */
    bool justShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixPanel)
};
