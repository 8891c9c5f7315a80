// The LV2 binary driven through the plain LV2 C interface, as a host that keeps its own copy of
// the plugin's patch properties sees it: what the plugin says on its notify port at the start, in
// answer to patch:Get, after a state recall, and when its output buffer is small. JUCE's own LV2
// host hides most of this, so these cases do without it.

#include "tests/host/ExpectedParameters.h"

#include <juce_core/juce_core.h>

// The LV2 headers (bundled with JUCE, not system headers here) cast between event pointers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace hosttest;

namespace
{
const std::string kPluginUri = "https://oskelwerk.de/plugins/zarnholt";

/** The host's URI table: one id per URI, for the life of the test. */
class UridMap
{
public:
    LV2_URID map (const std::string& uri)
    {
        const auto it = ids.find (uri);
        if (it != ids.end())
            return it->second;
        uris.push_back (uri);
        return ids[uri] = (LV2_URID) uris.size();
    }

    std::string unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1] : std::string(); }

    LV2_URID_Map* feature() { return &mapData; }

private:
    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapData { this, mapCallback };
};

/** What one patch:Set from the plugin said. */
struct Announced
{
    std::string type; // the value atom's type, without the atom namespace
    float value = 0.0f;
};

/** One instance of the built LV2 with its ports connected, run block by block. */
class RawLv2
{
public:
    explicit RawLv2 (uint32_t outputCapacity = 32768) : outCapacity (outputCapacity)
    {
        const auto bundle = std::string (ZARNHOLT_LV2_BUNDLE_DIR) + "/";
        library = dlopen ((bundle + "libZarnholt.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            ADD_FAILURE() << "cannot load the LV2 binary: " << dlerror();
            return;
        }

        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr || kPluginUri != descriptor->URI)
        {
            ADD_FAILURE() << "the LV2 binary describes no plugin " << kPluginUri;
            return;
        }

        blockLength = 512;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t), urids.map (LV2_ATOM__Int), &blockLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        mapFeature = { LV2_URID__map, urids.feature() };
        optionsFeature = { LV2_OPTIONS__options, options };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = descriptor->instantiate (descriptor, 48000.0, bundle.c_str(), features);
        if (instance == nullptr)
        {
            ADD_FAILURE() << "the plugin refused to instantiate";
            return;
        }

        lv2_atom_forge_init (&forge, urids.feature());
        for (auto& channel : audio)
            channel.assign ((size_t) blockLength, 0.0f);
        input.resize (8192 / sizeof (uint64_t));
        output.resize ((outCapacity + sizeof (uint64_t) - 1) / sizeof (uint64_t));

        // Audio in 1 and 2, out 1 and 2, then the control sequence in and out, latency,
        // free-wheeling and enabled, as the plugin's description numbers them.
        for (uint32_t port = 0; port < 4; ++port)
            descriptor->connect_port (instance, port, audio[port].data());
        descriptor->connect_port (instance, 4, input.data());
        descriptor->connect_port (instance, 5, output.data());
        descriptor->connect_port (instance, 6, &latency);
        descriptor->connect_port (instance, 7, &freeWheeling);
        descriptor->connect_port (instance, 8, &enabled);
        descriptor->activate (instance);
        clearInput();
    }

    ~RawLv2()
    {
        if (instance != nullptr)
        {
            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
        if (library != nullptr)
            dlclose (library);
    }

    bool ok() const { return instance != nullptr; }

    LV2_URID map (const std::string& uri) { return urids.map (uri); }
    LV2_URID param (const std::string& id) { return urids.map (kPluginUri + ":" + id); }

    /** Empties the next block's input sequence. */
    void clearInput()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), input.size() * sizeof (uint64_t));
        lv2_atom_forge_sequence_head (&forge, &inputFrame, 0);
    }

    /** Adds a patch:Get to the next block's input, for one property or (empty id) for all. */
    void addGet (const std::string& id, LV2_URID subject = 0)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Get));
        if (subject != 0)
        {
            lv2_atom_forge_key (&forge, map (LV2_PATCH__subject));
            lv2_atom_forge_urid (&forge, subject);
        }
        if (! id.empty())
        {
            lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, param (id));
        }
        lv2_atom_forge_pop (&forge, &frame);
    }

    /** Adds a patch:Set of a float to the next block's input, as a host writes a property. */
    void addSet (const std::string& id, float value)
    {
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, param (id));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &frame);
    }

    /** Runs one block with the input gathered so far, then empties the input. Returns what the
        plugin announced, by parameter id, and counts every announcement in `count`. */
    std::map<std::string, Announced> run (int* count = nullptr)
    {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (output.data());
        out->atom.type = map (LV2_ATOM__Chunk);
        out->atom.size = outCapacity - (uint32_t) sizeof (LV2_Atom);
        descriptor->run (instance, (uint32_t) blockLength);
        clearInput();

        std::map<std::string, Announced> result;
        EXPECT_LE (out->atom.size + sizeof (LV2_Atom), outCapacity) << "the plugin wrote past its output";
        if (out->atom.type != map (LV2_ATOM__Sequence))
            return result;

        const auto prefix = kPluginUri + ":";
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr || property->type != map (LV2_ATOM__URID))
            {
                ADD_FAILURE() << "a patch:Set without a property or value";
                continue;
            }
            auto uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
            EXPECT_EQ (uri.rfind (prefix, 0), 0u) << uri;
            Announced a;
            a.type = urids.unmap (value->type).substr (std::strlen (LV2_ATOM_PREFIX));
            if (value->type == map (LV2_ATOM__Float))
                a.value = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            else if (value->type == map (LV2_ATOM__Int))
                a.value = (float) reinterpret_cast<const LV2_Atom_Int*> (value)->body;
            else if (value->type == map (LV2_ATOM__Bool))
                a.value = (float) reinterpret_cast<const LV2_Atom_Bool*> (value)->body;
            const auto id = uri.substr (prefix.size());
            EXPECT_EQ (result.count (id), 0u) << id << " announced twice in one block";
            result[id] = a;
            if (count != nullptr)
                ++*count;
        }
        return result;
    }

    /** The plugin's saved state, as the host's state store receives it. */
    std::string save()
    {
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        std::string saved;
        struct Store
        {
            static LV2_State_Status store (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
            {
                *static_cast<std::string*> (handle) = std::string (static_cast<const char*> (value), size);
                return LV2_STATE_SUCCESS;
            }
        };
        EXPECT_EQ (state->save (instance, Store::store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr), LV2_STATE_SUCCESS);
        return saved;
    }

    /** Loads a state that save() returned, as a host recalls a project. */
    void restore (const std::string& saved)
    {
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        struct Retrieve
        {
            RawLv2* self;
            const std::string* text;
            static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
            {
                auto* r = static_cast<Retrieve*> (handle);
                if (key != r->self->map (kPluginUri + ":StateString"))
                    return nullptr;
                *size = r->text->size();
                *type = r->self->map (LV2_ATOM__String);
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return r->text->c_str();
            }
        } handle { this, &saved };
        EXPECT_EQ (state->restore (instance, Retrieve::retrieve, &handle, 0, nullptr), LV2_STATE_SUCCESS);
    }

private:
    UridMap urids;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    int32_t blockLength = 512;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame inputFrame {};
    uint32_t outCapacity;
    std::vector<float> audio[4];
    std::vector<uint64_t> input, output;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

/** The value type a host must be told and sent: a toggle, whole steps or a float. */
std::string typeFor (Kind kind)
{
    return kind == Kind::boolean ? "Bool" : kind == Kind::choice ? "Int" : "Float";
}

/** The description's rdfs:range of each parameter, read from the bundle's dsp.ttl. */
std::map<std::string, std::string> declaredRanges()
{
    const auto ttl = juce::File (ZARNHOLT_LV2_BUNDLE_DIR).getChildFile ("dsp.ttl").loadFileAsString();
    std::map<std::string, std::string> result;
    for (const auto& e : expectedParameters())
    {
        const auto start = ttl.indexOf ("plug:" + juce::String (e.id) + "\n");
        const auto end = ttl.indexOf (start, " .\n");
        const auto block = ttl.substring (start, end);
        result[e.id] = block.fromFirstOccurrenceOf ("rdfs:range atom:", false, false).upToFirstOccurrenceOf (" ", false, false).toStdString();
    }
    return result;
}
} // namespace

TEST (Lv2Messages, FirstBlockAnnouncesEveryParameterAtItsValueInTheDeclaredType)
{
    RawLv2 plugin;
    ASSERT_TRUE (plugin.ok());
    const auto first = plugin.run();
    const auto ranges = declaredRanges();
    const auto expected = expectedParameters();
    EXPECT_EQ (first.size(), expected.size());
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (ranges.at (e.id), typeFor (e.kind)) << "declared range";
        const auto it = first.find (e.id);
        ASSERT_NE (it, first.end()) << "not announced";
        EXPECT_EQ (it->second.type, typeFor (e.kind));
        EXPECT_NEAR (it->second.value, e.def, 1e-4f * std::max (1.0f, std::abs (e.def)));
    }
    // Announced once: a quiet plugin stays quiet.
    EXPECT_TRUE (plugin.run().empty());
}

TEST (Lv2Messages, PatchGetIsAnsweredForTheAskedPropertyOrForAll)
{
    struct Case
    {
        const char* what;
        std::string property; // empty: every parameter
        bool foreignSubject;
        size_t answers;
    };
    const auto all = expectedParameters().size();
    const Case cases[] = {
        { "no property", "", false, all },
        { "a switch", "eq_on", false, 1 },
        { "a choice", "role", false, 1 },
        { "a float", "width", false, 1 },
        { "another subject", "", true, 0 },
    };
    RawLv2 plugin;
    ASSERT_TRUE (plugin.ok());
    plugin.run();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugin.addGet (c.property, c.foreignSubject ? plugin.map ("urn:another:subject") : 0);
        const auto answer = plugin.run();
        EXPECT_EQ (answer.size(), c.answers);
        if (! c.property.empty())
            EXPECT_EQ (answer.count (c.property), 1u);
    }
    // The defaults of the three asked for, as the published contract gives them.
    plugin.addGet ("eq_on");
    plugin.addGet ("role");
    plugin.addGet ("width");
    const auto answer = plugin.run();
    ASSERT_EQ (answer.size(), 3u);
    EXPECT_EQ (answer.at ("eq_on").type, "Bool");
    EXPECT_EQ (answer.at ("eq_on").value, 1.0f);
    EXPECT_EQ (answer.at ("role").type, "Int");
    EXPECT_EQ (answer.at ("role").value, 0.0f);
    EXPECT_EQ (answer.at ("width").type, "Float");
    EXPECT_EQ (answer.at ("width").value, 100.0f);
}

TEST (Lv2Messages, StateRecallAnnouncesEveryRecalledValue)
{
    std::string saved;
    {
        RawLv2 source;
        ASSERT_TRUE (source.ok());
        source.run();
        source.addSet ("gate_on", 1.0f);
        source.addSet ("role", 9.0f);
        source.addSet ("in_gain", -6.0f);
        EXPECT_TRUE (source.run().empty()) << "a host's own writes are not echoed";
        saved = source.save();
    }
    ASSERT_FALSE (saved.empty());

    RawLv2 plugin;
    ASSERT_TRUE (plugin.ok());
    plugin.run();
    plugin.restore (saved);
    const auto recalled = plugin.run();
    EXPECT_EQ (recalled.size(), expectedParameters().size());
    struct Expect
    {
        const char* id;
        const char* type;
        float value;
    };
    for (const auto& e : { Expect { "gate_on", "Bool", 1.0f }, Expect { "role", "Int", 9.0f },
                           Expect { "in_gain", "Float", -6.0f }, Expect { "eq_on", "Bool", 1.0f },
                           Expect { "comp_on", "Bool", 0.0f }, Expect { "width", "Float", 100.0f } })
    {
        SCOPED_TRACE (e.id);
        ASSERT_EQ (recalled.count (e.id), 1u);
        EXPECT_EQ (recalled.at (e.id).type, e.type);
        EXPECT_NEAR (recalled.at (e.id).value, e.value, 1e-4f);
    }
}

TEST (Lv2Messages, WhatDoesNotFitTheOutputArrivesInLaterBlocks)
{
    // Room for a dozen messages per block: the first announcement takes several blocks, each
    // parameter arrives once, and nothing is written past the buffer.
    RawLv2 plugin (1200);
    ASSERT_TRUE (plugin.ok());
    std::map<std::string, int> seen;
    int blocks = 0;
    while (seen.size() < expectedParameters().size() && blocks < 100)
    {
        const auto some = plugin.run();
        ++blocks;
        EXPECT_FALSE (some.empty()) << "block " << blocks << " announced nothing";
        for (const auto& [id, a] : some)
            ++seen[id];
        if (some.empty())
            break;
    }
    EXPECT_EQ (seen.size(), expectedParameters().size());
    EXPECT_GT (blocks, 2);
    for (const auto& [id, n] : seen)
        EXPECT_EQ (n, 1) << id;
    EXPECT_TRUE (plugin.run().empty());
}
