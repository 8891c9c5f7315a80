/*
 * Saves processor state to blocks, alters the blocks as text, bytes or XML, loads them into other
 * processors and checks what was taken, refused or made safe. The helpers form a round trip: save
 * gives a block, textOf and xmlOf open it, and wrap or wrapBytes close an edited version for load.
 * Instance ids, genre, sum mode and the change counter live in the registry shared by all
 * processors, so lifetimes matter: a saved id can be taken again only after its holder is
 * destroyed. The last tests restore linked instances in both orders and load one id on two
 * threads.
 */
#include "tests/support/Parameters.h"
#include "tests/support/Prepared.h"
#include "tests/support/SharedChoices.h"
#include "engine/VelkProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
juce::MemoryBlock save (VelkProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void load (VelkProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** The text of a block, from offset 8 up to its closing 0. */
juce::String textOf (const juce::MemoryBlock& block)
{
    // The 9 bytes taken off are the 8 of the header and the closing 0, so the block must hold at
    // least 9 bytes. The length comes from the block's size and not from the stored length field.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

/** Wraps raw text bytes as a block: magic, length, text, closing 0. */
juce::MemoryBlock wrapBytes (const void* text, size_t length)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    // writeInt stores the low byte first, as the layout test reads it back. The length counts the
    // text alone, without header or closing 0.
    out.writeInt ((int) length);
    out.write (text, length);
    out.writeByte (0);
    // Flushing trims the block to the bytes written. The stream may have reserved more, and both
    // textOf and load go by the block's size.
    out.flush();
    return block;
}

juce::MemoryBlock wrap (const juce::String& text)
{
    // The length is in UTF-8 bytes, not characters, and leaves out the string's own terminator,
    // since wrapBytes adds the closing 0.
    return wrapBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // The framework's own writer makes the block, so edited trees arrive in the form a host would
    // hand back. Text that no tree can produce goes through the other overloads.
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Gives null when the text does not parse, so callers assert on the result before using it.
    return juce::parseXML (textOf (block));
}

// The result points into root and is valid only as long as root is. It is null when no child has
// the id.
juce::XmlElement* paramElement (juce::XmlElement& root, const juce::String& id)
{
    for (auto* e : root.getChildIterator())
        if (e->getStringAttribute ("id") == id)
            return e;
    return nullptr;
}

// The id must name an existing parameter, since the result is dereferenced whether or not the
// expectation holds.
juce::RangedAudioParameter& param (VelkProcessor& p, const juce::String& id)
{
    auto* r = p.parameters.getParameter (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}

using params::raw;

float plainDefault (VelkProcessor& p, const juce::String& id)
{
    auto& r = param (p, id);
    // getDefaultValue is on the 0 to 1 scale, while raw values are in plain units, so it is
    // converted before the two can be compared.
    return r.convertFrom0to1 (r.getDefaultValue());
}

std::vector<juce::String> allIds (VelkProcessor& p)
{
    std::vector<juce::String> ids;
    for (auto* ap : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (ap))
            ids.push_back (r->paramID);
    return ids;
}

/** Every parameter's raw value finite and inside its range. */
void expectAllSane (VelkProcessor& p)
{
    for (const auto& id : allIds (p))
    {
        const float v = raw (p, id);
        const auto range = param (p, id).getNormalisableRange();
        EXPECT_TRUE (std::isfinite (v)) << id;
        EXPECT_GE (v, range.start) << id;
        EXPECT_LE (v, range.end) << id;
    }
}

/** What a refused state must leave exactly as it was. */
struct Snapshot
{
    // In the order of allIds, which is the same for two snapshots of one processor, so values can
    // be compared by position.
    std::vector<float> values;
    juce::int64 id = 0, target = 0;
    int slot = 0, genre = 0, sum = 0, version = 0;

    explicit Snapshot (VelkProcessor& p)
    {
        for (const auto& i : allIds (p))
            values.push_back (raw (p, i));
        id = p.getInstanceId();
        target = p.getUnmaskTargetId();
        slot = p.getTargetSlot();
        // These three are shared by all instances, so a snapshot is meaningful only if no other
        // processor loads a state in between.
        auto& r = mix::Registry::get();
        genre = r.genre.load();
        sum = r.sumMode.load();
        version = r.version.load();
    }

    bool operator== (const Snapshot& o) const
    {
        // The sizes are compared first so that memcmp stays within both arrays. Comparing bytes
        // makes even a change from 0 to -0 count, which == on floats would miss.
        return values.size() == o.values.size()
               && std::memcmp (values.data(), o.values.data(), values.size() * sizeof (float)) == 0 && id == o.id
               && target == o.target && slot == o.slot && genre == o.genre && sum == o.sum && version == o.version;
    }
};


void randomise (VelkProcessor& p, int seed)
{
    juce::Random r (seed);
    // The random values are on the 0 to 1 scale, so every parameter lands inside its own range,
    // mostly at fractions that would expose rounding in the saved text.
    for (auto* ap : p.getParameters())
        ap->setValueNotifyingHost (r.nextFloat());
}
} // namespace

//==============================================================================
// The bytes: magic, length, one-line XML with the framework's declaration, the four root
// attributes in their order before the parameters, a closing 0; and every value of all 136
// parameters comes back bit for bit.
TEST (StateBytes, LayoutOrderAndExactRoundTrip)
{
    SharedChoices keep;
    VelkProcessor source;
    randomise (source, 7);
    mix::Registry::get().genre.store (3);
    mix::Registry::get().sumMode.store (1);

    const int versionBefore = mix::Registry::get().version.load();
    const auto block = save (source);
    EXPECT_EQ (mix::Registry::get().version.load(), versionBefore) << "saving must not count as a change";

    const auto* b = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (0, std::memcmp (b, "VC2!", 4));
    // The length is put together byte by byte, low byte first, so the check holds whatever the
    // byte order of the machine.
    const juce::uint32 length = (juce::uint32) b[4] | ((juce::uint32) b[5] << 8) | ((juce::uint32) b[6] << 16)
                                | ((juce::uint32) b[7] << 24);
    EXPECT_EQ ((size_t) length, block.getSize() - 9);
    EXPECT_EQ (b[block.getSize() - 1], 0);
    // A 0 inside the text would end it early for a reader that stops at the first one, so the
    // closing 0 must be the only one.
    EXPECT_EQ (std::memchr (b + 8, 0, length), nullptr);

    const auto text = textOf (block);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The genre and sum mode set above appear here, and the target is 0 because none was picked.
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZARNHOLT mix_genre=\"3\" mix_sum=\"1\" instance_id=\""
                              + juce::String (source.getInstanceId()) + "\" unmask_target=\"0\">";
    EXPECT_TRUE (text.startsWith (head)) << text.substring (0, 200);
    EXPECT_TRUE (text.endsWith ("</ZARNHOLT>"));
    int params = 0;
    // The blank after the tag name keeps longer tag names out of the count, and starting again at
    // at + 1 finds each occurrence once.
    for (int at = text.indexOf ("<PARAM "); at >= 0; at = text.indexOf (at + 1, "<PARAM "))
        ++params;
    EXPECT_EQ (params, 136);

    VelkProcessor copy;
    // Kept from before the load: the source is still alive, so the saved id is taken and the copy
    // has to stay with its own.
    const auto copyId = copy.getInstanceId();
    const int versionBeforeLoad = mix::Registry::get().version.load();
    load (copy, block);
    EXPECT_EQ (mix::Registry::get().version.load(), versionBeforeLoad + 1);
    EXPECT_EQ (copy.getInstanceId(), copyId) << "the source still holds the saved id";
    int restored = 0;
    for (const auto& id : allIds (source))
    {
        const float a = raw (source, id), c = raw (copy, id);
        // Compared as bytes, so a value that was rounded in its last bit on the way through text
        // fails.
        EXPECT_EQ (0, std::memcmp (&a, &c, sizeof (float))) << id << " " << a << " " << c;
        ++restored;
    }
    // Guards the loop above: with an empty or shortened id list it would pass without having
    // compared everything.
    EXPECT_EQ (restored, 136);

    // Its own state back into the source: the id check skips the instance itself.
    const auto sourceId = source.getInstanceId();
    load (source, block);
    EXPECT_EQ (source.getInstanceId(), sourceId);
    EXPECT_EQ (mix::Registry::get().version.load(), versionBeforeLoad + 2);

    // A target picked before saving keeps the place it took on the root; the rest follow in order.
    {
        VelkProcessor picked;
        picked.setUnmaskTarget (5);
        const auto pickedText = textOf (save (picked));
        EXPECT_TRUE (pickedText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZARNHOLT unmask_target=\"5\" mix_genre=\"3\" mix_sum=\"1\" instance_id=\""
                                            + juce::String (picked.getInstanceId()) + "\">"))
            << pickedText.substring (0, 200);
    }
}

// The state of an instance that no longer exists, so its saved id is free to be taken.
static juce::MemoryBlock stateOfDestroyedInstance (juce::int64& savedId)
{
    VelkProcessor gone;
    savedId = gone.getInstanceId();
    // The block is returned by value and survives, while the processor is destroyed on return and
    // gives up its id.
    return save (gone);
}

// Two blocks carrying the same saved id: the first instance to load gets the id, the second
// keeps its own, so no two registered instances ever share one.
TEST (StateBytes, SavedIdGoesOnlyToTheFirstLoad)
{
    juce::int64 savedId = 0;
    const auto block = stateOfDestroyedInstance (savedId);

    // Both exist before either load, so each already has an id of its own to fall back on.
    VelkProcessor first, second;
    const auto secondId = second.getInstanceId();
    load (first, block);
    load (second, block);
    EXPECT_EQ (first.getInstanceId(), savedId);
    EXPECT_EQ (second.getInstanceId(), secondId);
}

//==============================================================================
// Hostile blocks are ignored as a whole: parameters, ids, link, registry and version unchanged,
// and nothing crashes (the suite runs under the address and undefined-behaviour sanitizers).
TEST (StateHostile, RefusedBlocksChangeNothing)
{
    SharedChoices keep;
    VelkProcessor source;
    source.setParam ("in_gain", 3.5f);
    auto base = xmlOf (save (source));
    ASSERT_NE (base, nullptr);
    // These values differ from what the victim and the registry hold below, genre 4 against 2 and
    // sum mode 0 against 3, so a block that is taken even in part shows up in the snapshot.
    base->setAttribute ("mix_genre", 4);
    base->setAttribute ("mix_sum", 0);
    base->setAttribute ("instance_id", "123456789");
    base->setAttribute ("unmask_target", "987654321");
    const auto valid = wrap (*base);
    const auto validText = textOf (valid);
    const juce::String decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    struct Case { juce::String name; juce::MemoryBlock block; bool nullData = false; };
    std::vector<Case> cases;

    // A size of 8 is the bare header, so none of these blocks has any text.
    for (int size = 0; size <= 8; ++size)
        cases.push_back ({ "size " + juce::String (size), juce::MemoryBlock (valid.getData(), (size_t) size) });
    // The pointer is null but the claimed size is 64, so a check of the size alone would let it
    // through.
    cases.push_back ({ "null data", juce::MemoryBlock (64, true), true });
    {
        auto b = valid;
        static_cast<char*> (b.getData())[0] = 'W';
        cases.push_back ({ "wrong magic", b });
    }
    // An empty text and two lengths far beyond the block. Read as a signed int, the last two
    // become -1 and the lowest negative value.
    for (juce::uint32 length : { 0u, 0xFFFFFFFFu, 0x80000000u })
    {
        auto b = valid;
        auto* p = static_cast<juce::uint8*> (b.getData()) + 4;
        for (int i = 0; i < 4; ++i)
            p[i] = (juce::uint8) (length >> (8 * i));
        cases.push_back ({ "length " + juce::String::toHexString ((juce::int64) length), b });
    }
    cases.push_back ({ "nothing but the closing 0", wrap (juce::String()) });
    {
        // The search starts halfway through the text, and adding 3 cuts after the letters val,
        // inside an attribute name.
        const auto cut = validText.indexOf (validText.length() / 2, "value=") + 3;
        cases.push_back ({ "truncated inside a tag", wrap (validText.substring (0, cut)) });
        // Here the cut falls between two tags, so the tags that remain are whole and just the
        // root's end is missing.
        const auto lastClose = validText.lastIndexOf ("<PARAM");
        cases.push_back ({ "truncated before the root closes", wrap (validText.substring (0, lastClose)) });
        // A length that claims less than the text: the rest is cut off.
        auto b = valid;
        auto* p = static_cast<juce::uint8*> (b.getData()) + 4;
        // The text is 9 bytes shorter than the block, so this length drops its last 21 bytes: the
        // root's closing tag and part of what precedes it.
        const auto shortLength = (juce::uint32) (b.getSize() - 30);
        for (int i = 0; i < 4; ++i)
            p[i] = (juce::uint8) (shortLength >> (8 * i));
        cases.push_back ({ "length cuts the text", b });
    }
    {
        // A copy that differs from the accepted block in the tag name alone, so the refusal can
        // come from nothing else.
        auto other = std::make_unique<juce::XmlElement> (*base);
        other->setTagName ("OTHERPLUGIN");
        cases.push_back ({ "foreign root tag", wrap (*other) });
    }
    {
        const int depth = 30000;
        juce::String open, close;
        juce::MemoryOutputStream o, c, q;
        for (int i = 0; i < depth; ++i)
        {
            o << "<n>";
            c << "</n>";
            // The quoted value contains a self-closing mark. A depth count that ignores quotes
            // would take each tag as closed and see no nesting at all.
            q << "<n a=\"/>\">";
        }
        // Placed at the innermost level with a value unlike the victim's -7.5, so a reader that
        // gets this far and applies it is noticed.
        const auto inner = "<PARAM id=\"in_gain\" value=\"-9\"/>";
        cases.push_back ({ "nested 30000 deep",
                           wrap (decl + "<ZARNHOLT mix_genre=\"1\">" + o.toString() + inner + c.toString() + "</ZARNHOLT>") });
        cases.push_back ({ "nested, each tag hiding a false self-closing mark in a quote",
                           wrap (decl + "<ZARNHOLT mix_genre=\"1\">" + q.toString() + inner + c.toString() + "</ZARNHOLT>") });
        cases.push_back ({ "nested and never closed", wrap (decl + "<ZARNHOLT mix_genre=\"1\">" + o.toString()) });
    }
    // The entity contains itself, so every expansion adds another level and a parser that follows
    // it would not come to an end.
    cases.push_back ({ "entities from a DTD",
                       wrap ("<?xml version=\"1.0\"?><!DOCTYPE z [<!ENTITY a \"<n>&a;</n>\">]><ZARNHOLT mix_genre=\"1\">&a;</ZARNHOLT>") });
    {
        juce::MemoryOutputStream big;
        // The closing tag is taken off so that more elements can be added inside the root, and put
        // back after the loop. The XML stays well formed with over 300,000 elements.
        big << validText.replace ("</ZARNHOLT>", "");
        while (big.getDataSize() < 10 * 1024 * 1024)
            big << "<PARAM id=\"in_gain\" value=\"-20\"/>";
        big << "</ZARNHOLT>";
        cases.push_back ({ "10 MB", wrapBytes (big.getData(), big.getDataSize()) });
    }
    {
        auto bytes = validText.toStdString();
        // The offset 7 is the length of the searched text, so the first character of the first
        // value is overwritten. Working on raw bytes and wrapBytes keeps the broken sequence as it
        // is.
        bytes[bytes.find ("value=\"") + 7] = (char) 0xC3; // a lead byte without its continuation
        cases.push_back ({ "invalid UTF-8", wrapBytes (bytes.data(), bytes.size()) });
    }
    // replace leaves the text alone when it finds no match, and the block would then be accepted
    // and fail the comparison. The pattern therefore has to follow the saved attribute order.
    cases.push_back ({ "an attribute named twice",
                       wrap (validText.replace ("<PARAM id=\"in_gain\" value=", "<PARAM id=\"in_gain\" value=\"1\" value=")) });
    // Depends on the genre having been set to 4 in the base above; with another number there the
    // pattern would not match.
    cases.push_back ({ "numeric entity out of range",
                       wrap (validText.replace ("mix_genre=\"4\"", "mix_genre=\"&#99999999999999;\"")) });

    VelkProcessor target;
    VelkProcessor victim;
    victim.setParam ("in_gain", -7.5f);
    victim.setParam ("comp_thresh", -30.0f);
    // A working link gives the snapshot a real slot to compare. The target must stay alive through
    // the loop, or the slot could change for reasons of its own.
    victim.setUnmaskTarget (target.getInstanceId());
    mix::Registry::get().genre.store (2);
    mix::Registry::get().sumMode.store (3);

    // The valid block itself is accepted: the refusals below are not for lack of a working load.
    {
        VelkProcessor probe;
        load (probe, valid);
        EXPECT_FLOAT_EQ (raw (probe, "in_gain"), 3.5f);
        EXPECT_EQ (mix::Registry::get().genre.load(), 4);
        // The accepted load moved the shared genre and sum mode to 4 and 0, so they are set back
        // to values that the blocks under test do not carry.
        mix::Registry::get().genre.store (2);
        mix::Registry::get().sumMode.store (3);
    }

    for (const auto& c : cases)
    {
        // A new snapshot for every case, so one wrongly accepted block fails under its own name
        // and does not drag the later cases along.
        const Snapshot before (victim);
        // Calls the processor directly because load takes both pointer and size from a block and
        // so cannot pass null with a size.
        victim.setStateInformation (c.nullData ? nullptr : c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (Snapshot (victim) == before) << c.name;
    }
    EXPECT_EQ (victim.getTargetSlot(), target.getOwnSlot());
}

// Blocks that are accepted but carry values that must not be taken as they stand.
TEST (StateSanitised, AcceptedValuesAreMadeSafe)
{
    SharedChoices keep;
    VelkProcessor source;
    source.setParam ("in_gain", 3.5f);
    // The source stays alive to the end of the test, so its saved id remains taken, and cases that
    // leave the id alone do not give it to the victim.
    const auto base = xmlOf (save (source));
    ASSERT_NE (base, nullptr);
    constexpr auto maxId = std::numeric_limits<juce::int64>::max();

    VelkProcessor other; // holds an id that nobody else may take
    const auto otherId = other.getInstanceId();

    struct Case
    {
        const char* name;
        // Changes a copy of the accepted tree in one place, so the check can put the result down
        // to that change.
        std::function<void (juce::XmlElement&)> edit;
        // Gets the id the victim had before loading, which is the expected one when the saved id
        // must be refused.
        std::function<void (VelkProcessor&, juce::int64 ownIdBefore)> check;
    };
    auto setParamText = [] (const char* id, const char* text) {
        // The element is looked up when the edit runs, on the copy made for that case, and must
        // exist there.
        return [=] (juce::XmlElement& x) { paramElement (x, id)->setAttribute ("value", text); };
    };
    // The text is taken as a juce::String and captured by value, because one case passes a
    // temporary built from another instance's id.
    auto setRoot = [] (const char* name, juce::String text) {
        return [=] (juce::XmlElement& x) { x.setAttribute (name, text); };
    };
    auto genreIs = [] (int g) { return [=] (VelkProcessor&, juce::int64) { EXPECT_EQ (mix::Registry::get().genre.load(), g); }; };
    auto sumIs = [] (int s) { return [=] (VelkProcessor&, juce::int64) { EXPECT_EQ (mix::Registry::get().sumMode.load(), s); }; };
    auto idIs = [] (juce::int64 id) { return [=] (VelkProcessor& v, juce::int64) { EXPECT_EQ (v.getInstanceId(), id); }; };
    auto idKept = [] (VelkProcessor& v, juce::int64 before) { EXPECT_EQ (v.getInstanceId(), before); };
    auto targetIs = [] (juce::int64 id) { return [=] (VelkProcessor& v, juce::int64) { EXPECT_EQ (v.getUnmaskTargetId(), id); }; };
    // The expectation is a function because defaults and range ends are read from the victim,
    // which does not exist yet when the table is built.
    auto valueIs = [] (const char* id, std::function<float (VelkProcessor&)> expected) {
        return [=] (VelkProcessor& v, juce::int64) { EXPECT_EQ (raw (v, id), expected (v)) << id; };
    };
    auto defaultOf = [] (const char* id) { return [=] (VelkProcessor& v) { return plainDefault (v, id); }; };
    auto rangeEnd = [] (const char* id, bool top) {
        return [=] (VelkProcessor& v) { auto r = param (v, id).getNormalisableRange(); return top ? r.end : r.start; };
    };

    // Text that gives no finite float falls back to the default: 1e39 fits a double but exceeds
    // the float limit of about 3.4e38. A finite value is clamped, so a comp_ratio of 50 becomes
    // the range's end. Genre is held to 0 to 4 and sum mode to 0 to 3. Ids saturate at the 64-bit
    // maximum, and zero, negative or unreadable ones leave the instance with its own.
    const Case cases[] = {
        { "root tag in lower case", [] (juce::XmlElement& x) { x.setTagName ("zarnholt"); },
          [] (VelkProcessor& v, juce::int64) {
              EXPECT_FLOAT_EQ (raw (v, "in_gain"), 3.5f);
              EXPECT_EQ (v.parameters.state.getType().toString(), "ZARNHOLT");
          } },
        { "value nan", setParamText ("comp_thresh", "nan"), valueIs ("comp_thresh", defaultOf ("comp_thresh")) },
        { "value inf", setParamText ("out_gain", "inf"), valueIs ("out_gain", defaultOf ("out_gain")) },
        { "value -inf", setParamText ("unmask_speed", "-inf"), valueIs ("unmask_speed", defaultOf ("unmask_speed")) },
        { "value beyond float", setParamText ("width", "1e39"), valueIs ("width", defaultOf ("width")) },
        { "exponent beyond int", setParamText ("out_gain", "1e99999999999"), valueIs ("out_gain", defaultOf ("out_gain")) },
        { "negative exponent beyond int", setParamText ("in_gain", "-7e-0012329101560"), valueIs ("in_gain", [] (VelkProcessor&) { return 0.0f; }) },
        { "exponent of four digits", setParamText ("comp_thresh", "-2.5e0001"), valueIs ("comp_thresh", [] (VelkProcessor&) { return -25.0f; }) },
        { "value above its range", setParamText ("comp_ratio", "50"), valueIs ("comp_ratio", rangeEnd ("comp_ratio", true)) },
        { "value below its range", setParamText ("in_gain", "-1000"), valueIs ("in_gain", rangeEnd ("in_gain", false)) },
        { "choice above its range", setParamText ("sat_mode", "17"), valueIs ("sat_mode", rangeEnd ("sat_mode", true)) },
        { "genre 7", setRoot ("mix_genre", "7"), genreIs (4) },
        { "genre -2", setRoot ("mix_genre", "-2"), genreIs (0) },
        { "genre beyond 64 bits", setRoot ("mix_genre", "99999999999999999999999"), genreIs (4) },
        { "sum mode 9", setRoot ("mix_sum", "9"), sumIs (3) },
        { "sum mode far below", setRoot ("mix_sum", "-99999999999999999999999"), sumIs (0) },
        { "id beyond 64 bits saturates", setRoot ("instance_id", "99999999999999999999999"), idIs (maxId) },
        { "id with blanks and a sign", setRoot ("instance_id", "  +4242424242xyz"), idIs (4242424242) },
        { "negative id is no id", setRoot ("instance_id", "-5"), idKept },
        { "negative beyond 64 bits", setRoot ("instance_id", "-99999999999999999999999"), idKept },
        { "zero id", setRoot ("instance_id", "0"), idKept },
        { "id without digits", setRoot ("instance_id", "abc"), idKept },
        { "id of another instance", setRoot ("instance_id", juce::String (otherId)), idKept },
        { "id missing", [] (juce::XmlElement& x) { x.removeAttribute ("instance_id"); }, idKept },
        { "negative target is none", setRoot ("unmask_target", "-7"), targetIs (0) },
        { "target beyond 64 bits", setRoot ("unmask_target", "99999999999999999999999"), targetIs (maxId) },
        { "target missing clears it", [] (juce::XmlElement& x) { x.removeAttribute ("unmask_target"); }, targetIs (0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement xml (*base);
        c.edit (xml);
        VelkProcessor victim;
        // A target that the base does not carry, so the cases expecting 0 show that loading
        // cleared it and not that it was empty from the start.
        victim.setUnmaskTarget (424242);
        const auto idBefore = victim.getInstanceId();
        const int versionBefore = mix::Registry::get().version.load();
        load (victim, wrap (xml));
        // One step of the counter proves that the block was accepted. A refused block would leave
        // it alone, and the cases expecting an unchanged id would pass for the wrong reason.
        EXPECT_EQ (mix::Registry::get().version.load(), versionBefore + 1);
        c.check (victim, idBefore);
        // Checked for all parameters, as a bad value in one must not spoil its neighbours.
        expectAllSane (victim);
        EXPECT_GT (victim.getInstanceId(), 0);
        EXPECT_NE (victim.getInstanceId(), otherId);
    }
}

//==============================================================================
namespace
{
struct Tone
{
    // Counts samples across calls to keep the sine continuous. A block of 256 samples holds 5.33
    // cycles of 48 samples, so starting again at 0 would put a jump at each block's start.
    long long n = 0;
    // The buffer needs two channels. It is overwritten with the tone and holds the processor's
    // output on return, which is what the caller measures.
    void play (VelkProcessor& p, juce::AudioBuffer<float>& buffer, double amplitude)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++n)
        {
            const auto x = (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * 1000.0 * (double) n / 48000.0));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
};
} // namespace

// A ducks under B. Both are saved, destroyed and built again; whichever state the host restores
// first, A finds B again and ducks under it again.
TEST (StateRestore, UnmaskLinkSurvivesReloadInEitherOrder)
{
    juce::MemoryBlock stateA, stateB;
    juce::int64 idA = 0, idB = 0;
    {
        // Both live in this inner scope so that their ids are free before the restored pair asks
        // for them.
        VelkProcessor a, b;
        a.setParam ("unmask_on", 1.0f);
        a.setUnmaskTarget (b.getInstanceId());
        idA = a.getInstanceId();
        idB = b.getInstanceId();
        stateA = save (a);
        stateB = save (b);
    }

    for (bool aFirst : { true, false })
    {
        // The new pair starts with ids of its own; the saved ones arrive with the loads.
        SCOPED_TRACE (aFirst ? "A restored first" : "B restored first");
        auto b = std::make_unique<VelkProcessor>();
        auto a = std::make_unique<VelkProcessor>();
        if (aFirst)
        {
            load (*a, stateA);
            // The target id is already stored at this point but matches no registered instance.
            // Loading B must complete the link without another call on A.
            EXPECT_EQ (a->getTargetSlot(), -1) << "B's id is not back yet";
            load (*b, stateB);
        }
        else
        {
            load (*b, stateB);
            load (*a, stateA);
        }

        EXPECT_EQ (a->getInstanceId(), idA);
        EXPECT_EQ (b->getInstanceId(), idB);
        EXPECT_EQ (a->getUnmaskTargetId(), idB);
        // Asserted, because without the link the audio below would run with nothing to duck under.
        ASSERT_EQ (a->getTargetSlot(), b->getOwnSlot());

        rig::prepare (*a, 48000.0, 256);
        rig::prepare (*b, 48000.0, 256);
        juce::AudioBuffer<float> bufA (2, 256), bufB (2, 256);
        Tone toneA, toneB;
        double inSum = 0.0, outSum = 0.0;
        for (int i = 0; i < 80; ++i)
        {
            // B plays before A in every round, so B has already processed its part of the signal
            // when A's turn comes.
            toneB.play (*b, bufB, 0.5);
            toneA.play (*a, bufA, 0.5);
            // The first 60 blocks, 15360 samples or 320 ms, let the gain settle. The last 20 are
            // measured, 5120 samples in all.
            if (i >= 60)
                for (int s = 0; s < 256; ++s)
                {
                    outSum += (double) bufA.getSample (0, s) * (double) bufA.getSample (0, s);
                    inSum += 0.125; // the mean square of a sine of amplitude 0.5
                }
        }

        EXPECT_TRUE (a->meters.unmaskLive.load());
        EXPECT_LT (a->meters.unmaskGainDb[8].load(), -3.0f);
        // The input sum is 5120 times 0.125, or 640, so the output sum has to be below about 321,
        // half the power. This checks the audio itself and not just the meter.
        EXPECT_LT (10.0 * std::log10 (outSum / inSum), -3.0) << "A's output must be lowered";
        // Both must be gone before the next pass, or the saved ids would still be held and the
        // second order could not take them.
        a.reset();
        b.reset();
    }
}

// Two states carrying one id restored on two threads at once: exactly one instance gets the id.
TEST (StateRestore, ConcurrentLoadsNeverShareAnId)
{
    // A clash depends on timing, so one round proves little; repeating it gives the two loads many
    // chances to overlap.
    for (int round = 0; round < 30; ++round)
    {
        // Every round makes its own block, whose id is free again because its holder no longer
        // exists.
        juce::int64 savedId = 0;
        const auto block = stateOfDestroyedInstance (savedId);

        VelkProcessor x, y;
        std::atomic<int> ready { 0 };
        auto loader = [&] (VelkProcessor& p) {
            ready.fetch_add (1);
            // Each thread reports in and waits for the other, so the loads start close together
            // and not one after the other as the threads are created.
            while (ready.load() < 2)
                std::this_thread::yield();
            load (p, block);
        };
        // std::ref is needed because std::thread copies its arguments and the loads must reach x
        // and y themselves.
        std::thread tx (loader, std::ref (x)), ty (loader, std::ref (y));
        tx.join();
        ty.join();

        ASSERT_NE (x.getInstanceId(), y.getInstanceId()) << "round " << round;
        // Together with the inequality above, this means exactly one of them took the saved id.
        // Refusing it to both would fail here.
        EXPECT_TRUE (x.getInstanceId() == savedId || y.getInstanceId() == savedId);
    }
}
