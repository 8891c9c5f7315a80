#pragma once

#include "ui/Analyzer.h"
#include "ui/EditorLayout.h"
#include "ui/MeterPanel.h"
#include "ui/ModulePanel.h"
#include "ui/ModuleStrip.h"
#include "ui/Theme.h"
#include "ui/Widgets.h"
#include "ui/assistants/TrackAssistantOverlay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VelkProcessor;

/** The plugin's one window: header, module strip, one module page at a time, meters and the
    track assistant over the pages. Laid out in a design space of 1100 x 760 that is scaled as a
    whole to fit the window. The window keeps the design's proportions where the editor has a
    say; a host that forces another shape gets the design at the size that fits, on the header's
    background. */
class VelkEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int designWidth = layout::designWidth, designHeight = layout::designHeight;

    explicit VelkEditor (VelkProcessor& processorToUse);
    ~VelkEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows one module page (index clamped to 0 ... 7) and remembers it in the processor, so
        the next editor opens on it. */
    void selectModule (int index);

    /** The editor's poll of the processor; its timer calls this 30 times a second. In order:
        the track assistant's status while its overlay is shown, the analyser (both rings are
        drained in every mode), the module strip when a status changed, the level meters, the
        shown page, and the captions of the two assistant buttons. */
    void tick();

    /** Whole seconds of a listening period that started at startMs: up to now while it still
        runs, else up to stopMs; never negative. */
    static int listenedSeconds (bool stillListening, double nowMs, double startMs, double stopMs) noexcept;

    /** The track assistant's status while it listens: the seconds heard, the seconds with signal
        cut (not rounded) to one decimal, so that "3.0" shows only once 3 s are there, and what to
        do next. */
    static juce::String listeningStatus (int heardSeconds, float activeSeconds);

    /** Seconds with signal as the status shows them: whole tenths, never more than there are. */
    static juce::String tenthsDownTo (float seconds);

    /** Paints the header and parents every control. */
    class Content : public juce::Component
    {
    public:
        Content();
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The header's background gradient over an area in the content's own units, also
            beyond its bounds: the editor fills what a window of another shape leaves free. */
        void fillBackground (juce::Graphics& g, juce::Rectangle<float> area) const;

        /** The badge from SVG text; empty when the text does not parse as SVG. */
        static std::unique_ptr<juce::Drawable> parseBadge (const juce::String& svgText);

        std::unique_ptr<juce::Drawable> badge;

    private:
        void paintHeader (juce::Graphics& g) const;

        // Everything of the header that does not change is measured and laid out once.
        juce::TextLayout wordmark;
        juce::GlyphArrangement productName, subtitle;
        juce::Rectangle<float> leftRule, rightRule;
        juce::ColourGradient background, accentBar;

        // Nothing the header shows changes while the editor is open, and its full-window
        // gradient alone would cost more than everything else on the screen: it is drawn once
        // per device scale (and badge) into an image that paint only copies.
        ui::PixelCache picture;
        struct Badge
        {
            const juce::Drawable* drawable;
        };
        ui::Drawn<Badge> pictureBadge; // the badge the kept picture shows

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    // The editor's parts, for tests and tools.
    Content& getContent() noexcept { return content; }
    juce::HyperlinkButton& getLink() noexcept { return link; }
    ui::AnalyzerData& getAnalyzerData() noexcept { return analyzerData; }
    ui::ModuleStrip& getStrip() noexcept { return strip; }
    ui::MeterPanel& getMeters() noexcept { return meters; }
    ModulePanel& getPanel (int index) noexcept { return *panels[(size_t) juce::jlimit (0, 7, index)]; }
    juce::TextButton& getMixButton() noexcept { return mixButton; }
    juce::TextButton& getTrackButton() noexcept { return trackButton; }
    TrackAssistantOverlay& getOverlay() noexcept { return overlay; }
    juce::Label& getAnalyzerLabel() noexcept { return analyzerLabel; }
    ui::Segmented& getAnalyzerSelector() noexcept { return *analyzerSelector; }
    OskelLookAndFeel& getOskelLookAndFeel() noexcept { return lookAndFeel; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }
    int getCurrentModule() const noexcept { return currentModule; }
    bool isPolling() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    VelkProcessor& processorRef;
    OskelLookAndFeel lookAndFeel;
    Content content;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::HyperlinkButton link; // no text: nothing of it is drawn
    ui::AnalyzerData analyzerData;
    ui::ModuleStrip strip;
    ui::MeterPanel meters;
    std::array<std::unique_ptr<ModulePanel>, modules::count> panels;
    juce::TextButton mixButton;
    juce::TextButton trackButton;
    TrackAssistantOverlay overlay;
    juce::Label analyzerLabel;
    std::unique_ptr<ui::Segmented> analyzerSelector;
    int currentModule = modules::eq;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkEditor)
};
