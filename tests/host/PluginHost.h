#pragma once

// Loads the built plugin binaries through JUCE's own hosting classes, as a DAW would, and digs the
// plugin's own saved state out of the state blob that each format's wrapper hands to the host.

#include "tests/support/Messages.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <cstring>
#include <string>

namespace hosttest
{
/** Delivers everything the message loop has ready, down to an empty queue. JUCE's X11 embedding
    of a hosted editor posts callbacks that hold a raw pointer to the embedding; a host deletes a
    closed editor only after those queued for it ran, or one of them runs on freed memory. */
inline void deliverPendingMessages() { messages::deliverDue(); }

enum class Format
{
    vst3,
    lv2
};

inline const char* formatName (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

/** How test names and failure messages print a format. */
inline void PrintTo (Format f, std::ostream* os) { *os << formatName (f); }

class PluginHost
{
public:
    static PluginHost& get()
    {
        auto& h = holder();
        if (h == nullptr)
            h.reset (new PluginHost());
        return *h;
    }

    /** Drops the formats (and with them the loaded modules) while JUCE is still initialised. */
    static void release() { holder().reset(); }

    /** A new instance of the plugin in the given format; fails the test when it cannot be loaded. */
    std::unique_ptr<juce::AudioPluginInstance> create (Format f, double sampleRate = 48000.0, int blockSize = 512)
    {
        auto& desc = description (f);
        juce::String error;
        auto instance = format (f).createInstanceFromDescription (desc, sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << formatName (f) << ": cannot instantiate: " << error;
        return instance;
    }

    const juce::PluginDescription& description (Format f)
    {
        auto it = descriptions.find (f);
        if (it != descriptions.end())
            return it->second;

        juce::OwnedArray<juce::PluginDescription> found;
        if (f == Format::vst3)
        {
            // The artefact path points into the bundle (Contents/<arch>); hosts load the bundle.
            const auto bundle = juce::File (ZARNHOLT_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
            format (f).findAllTypesForFile (found, bundle.getFullPathName());
        }
        else
        {
            // JUCE's LV2 host ignores LV2_PATH: it has to be told where the bundle lies.
            const auto folder = juce::File (ZARNHOLT_LV2_BUNDLE_DIR).getParentDirectory();
            for (const auto& id : format (f).searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true))
                format (f).findAllTypesForFile (found, id);
        }

        juce::PluginDescription desc;
        for (auto* d : found)
            if (d->name == "Zarnholt")
                desc = *d;
        if (desc.name.isEmpty())
            ADD_FAILURE() << formatName (f) << ": the built plugin was not found";
        return descriptions.emplace (f, desc).first->second;
    }

    juce::AudioPluginFormat& format (Format f)
    {
        if (f == Format::vst3)
            return vst3;
        return lv2;
    }

private:
    PluginHost() = default;

    static std::unique_ptr<PluginHost>& holder()
    {
        static std::unique_ptr<PluginHost> h;
        return h;
    }

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    std::map<Format, juce::PluginDescription> descriptions;
};

/** The plugin's own state block (the bytes its getStateInformation wrote) inside the host's blob. */
inline juce::MemoryBlock pluginStateFromHostState (Format f, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock result;
    if (f == Format::vst3)
    {
        // JUCE's VST3 host keeps the component and controller streams as base64 in a small XML.
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml != nullptr)
            if (auto* component = xml->getChildByName ("IComponent"))
                result.fromBase64Encoding (component->getAllSubText());
    }
    else
    {
        // JUCE's LV2 host writes the plugin's state as Turtle; the JUCE LV2 wrapper stores the
        // processor's block in JUCE's base64 form ("<size>.<chars>") as one string literal.
        const auto text = hostState.toString();
        const auto start = text.indexOf ("\"") + 1;
        for (int pos = start; pos > 0 && pos < text.length(); pos = text.indexOf (pos, "\"") + 1)
        {
            const auto end = text.indexOf (pos, "\"");
            if (end < 0)
                break;
            const auto literal = text.substring (pos, end);
            juce::MemoryBlock candidate;
            if (literal.containsChar ('.') && candidate.fromBase64Encoding (literal) && candidate.getSize() > 8
                && std::memcmp (candidate.getData(), "VC2!", 4) == 0)
                return candidate;
            pos = end;
        }
    }
    return result;
}

/** The root of the plugin's saved XML, read through the framework as the processor wrote it. */
inline std::unique_ptr<juce::XmlElement> pluginXml (Format f, juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto own = pluginStateFromHostState (f, hostState);
    return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
}

/** Replaces the plugin's own state block inside a host blob. */
inline juce::MemoryBlock replacePluginState (Format f, const juce::MemoryBlock& hostState, const juce::XmlElement& xml)
{
    juce::MemoryBlock own;
    juce::AudioProcessor::copyXmlToBinary (xml, own);

    if (f == Format::vst3)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (outer == nullptr)
            return {};
        auto* component = outer->getChildByName ("IComponent");
        if (component == nullptr)
            return {};
        // The wrapper appends its private data after the processor's block; keep it.
        juce::MemoryBlock old;
        old.fromBase64Encoding (component->getAllSubText());
        const auto oldOwnSize = (size_t) 9 + *reinterpret_cast<const juce::uint32*> (static_cast<const char*> (old.getData()) + 4);
        if (old.getSize() > oldOwnSize)
            own.append (static_cast<const char*> (old.getData()) + oldOwnSize, old.getSize() - oldOwnSize);
        component->deleteAllTextElements();
        component->addTextElement (own.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*outer, result);
        return result;
    }

    auto text = hostState.toString();
    juce::MemoryBlock oldOwn = pluginStateFromHostState (f, hostState);
    text = text.replace (oldOwn.toBase64Encoding(), own.toBase64Encoding());
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** The hosted parameters that belong to the plugin, without a bypass the wrapper may add. */
inline juce::Array<juce::AudioProcessorParameter*> pluginParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    auto* bypass = instance.getBypassParameter();
    for (auto* p : instance.getParameters())
        if (p != bypass)
            result.add (p);
    return result;
}
/** An instance as a host readies it before its first block: every bus on, prepared to play. */
inline void prepare (juce::AudioPluginInstance& instance, double rate = 48000.0, int block = 512)
{
    instance.enableAllBuses();
    instance.prepareToPlay (rate, block);
}
} // namespace hosttest
