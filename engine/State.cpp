#include "engine/VelkProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!" little-endian

// A real state is a root with one flat element per parameter, a few kilobytes long. Anything
// much larger or more deeply nested cannot come from this plugin, and JUCE's parser recurses
// once per nesting level, so such a text is refused before it is parsed.
constexpr size_t kMaxTextBytes = 1 << 20;
constexpr int kMaxDepth = 8;
constexpr int kMaxAttributes = 32;

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':';
}

/** Reads an entity after '&' (at s[pos]); only the five named ones and valid character numbers. */
bool skipEntity (const char* s, size_t n, size_t& pos) noexcept
{
    for (const char* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
    {
        const size_t len = std::strlen (named);
        if (pos + len <= n && std::memcmp (s + pos, named, len) == 0)
        {
            pos += len;
            return true;
        }
    }

    if (pos >= n || s[pos] != '#')
        return false;
    ++pos;

    const bool hex = pos < n && s[pos] == 'x';
    if (hex)
        ++pos;

    long code = 0;
    int digits = 0;
    for (; pos < n && s[pos] != ';'; ++pos)
    {
        const char c = s[pos];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (++digits > 7)
            return false;
        code = code * (hex ? 16 : 10) + d;
    }

    if (pos >= n || digits == 0 || code < 1 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    ++pos; // ';'
    return true;
}

/**
    A cheap, linear check that the text is plain XML of the form this plugin writes: an optional
    declaration, one root element, elements with quoted attributes, nothing but blanks between
    tags, no comments, DTDs or entities beyond the standard ones, no repeated attribute names,
    nesting at most kMaxDepth.
    On such a text JUCE's parser follows exactly the structure checked here.
*/
bool isPlainShallowXml (const char* s, size_t n) noexcept
{
    size_t pos = 0;
    auto skipBlanks = [&] {
        const size_t start = pos;
        while (pos < n && isBlank (s[pos]))
            ++pos;
        return pos > start;
    };
    auto readName = [&] (size_t& start, size_t& len) {
        start = pos;
        while (pos < n && isNameChar (s[pos]))
            ++pos;
        len = pos - start;
        return len > 0;
    };

    skipBlanks();
    if (n - pos >= 5 && std::memcmp (s + pos, "<?xml", 5) == 0)
    {
        const char* end = nullptr;
        for (size_t i = pos + 5; i + 1 < n; ++i)
            if (s[i] == '?' && s[i + 1] == '>')
            {
                end = s + i;
                break;
            }
        if (end == nullptr)
            return false;
        pos = (size_t) (end - s) + 2;
    }

    size_t openStart[kMaxDepth], openLen[kMaxDepth];
    int depth = 0;
    bool rootDone = false;

    for (;;)
    {
        skipBlanks();
        if (pos >= n)
            break;
        if (s[pos] != '<' || rootDone)
            return false; // text, or anything after the root

        if (pos + 1 < n && s[pos + 1] == '/')
        {
            pos += 2;
            size_t start, len;
            if (depth == 0 || ! readName (start, len))
                return false;
            --depth;
            if (len != openLen[depth] || std::memcmp (s + start, s + openStart[depth], len) != 0)
                return false;
            skipBlanks();
            if (pos >= n || s[pos] != '>')
                return false;
            ++pos;
            rootDone = depth == 0;
            continue;
        }

        ++pos;
        size_t nameStart, nameLen;
        if (! readName (nameStart, nameLen))
            return false;

        bool opens = false;
        size_t attStarts[kMaxAttributes], attLens[kMaxAttributes];
        int attributes = 0;
        for (;;)
        {
            const bool separated = skipBlanks();
            if (pos >= n)
                return false;
            if (s[pos] == '/' && pos + 1 < n && s[pos + 1] == '>')
            {
                pos += 2;
                break;
            }
            if (s[pos] == '>')
            {
                ++pos;
                opens = true;
                break;
            }

            size_t attStart, attLen;
            if (! separated || ! readName (attStart, attLen) || attributes == kMaxAttributes)
                return false;
            // A repeated name would give the tree two values under one key.
            for (int a = 0; a < attributes; ++a)
                if (attLens[a] == attLen && std::memcmp (s + attStarts[a], s + attStart, attLen) == 0)
                    return false;
            attStarts[attributes] = attStart;
            attLens[attributes] = attLen;
            ++attributes;
            skipBlanks();
            if (pos >= n || s[pos] != '=')
                return false;
            ++pos;
            skipBlanks();
            if (pos >= n || (s[pos] != '"' && s[pos] != '\''))
                return false;
            const char quote = s[pos++];
            for (;;)
            {
                if (pos >= n || s[pos] == '<')
                    return false;
                if (s[pos] == quote)
                {
                    ++pos;
                    break;
                }
                if (s[pos] == '&')
                {
                    ++pos;
                    if (! skipEntity (s, n, pos))
                        return false;
                    continue;
                }
                ++pos;
            }
        }

        if (opens)
        {
            if (depth >= kMaxDepth)
                return false;
            openStart[depth] = nameStart;
            openLen[depth] = nameLen;
            ++depth;
        }
        else if (depth == 0)
        {
            rootDone = true;
        }
    }

    return rootDone && depth == 0;
}

/**
    A decimal 64-bit integer read like strtoll: leading blanks and a sign allowed, stops at the
    first other character, no digits give 0, and values beyond the 64-bit range saturate.
*/
juce::int64 parseSaturating (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    constexpr std::uint64_t limit = (std::uint64_t) std::numeric_limits<juce::int64>::max() + 1u;
    std::uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto d = (std::uint64_t) (*p - '0');
        magnitude = magnitude > (limit - d) / 10u ? limit : magnitude * 10u + d;
    }

    if (negative)
        return magnitude >= limit ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;
    return magnitude >= limit ? std::numeric_limits<juce::int64>::max() : (juce::int64) magnitude;
}

/**
    A saved parameter value, read as the toolkit reads a number from text, except that an
    exponent longer than four digits is read as 9999 (keeping its sign): the toolkit adds up the
    exponent's digits in an int, which overflows (undefined behaviour) on a long run of them. Such
    an exponent makes the number infinite or zero either way.
*/
double parseValue (const juce::String& text)
{
    const char* const begin = text.toRawUTF8();
    const char* p = begin;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    while ((*p >= '0' && *p <= '9') || *p == '.')
        ++p;
    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    while (*p == '0')
        ++p;
    const char* const digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p - digits <= 4)
        return text.getDoubleValue();
    return (juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (digits)) + "9999").getDoubleValue();
}

int clampedInt (const juce::var& v, int lo, int hi) noexcept
{
    const auto x = parseSaturating (v.toString());
    return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, x);
}
} // namespace

void VelkProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // copyState writes the current parameter values into the tree under the tree's lock.
    auto state = parameters.copyState();

    auto& registry = mix::Registry::get();
    state.setProperty ("mix_genre", registry.genre.load(), nullptr);
    state.setProperty ("mix_sum", registry.sumMode.load(), nullptr);
    state.setProperty ("instance_id", juce::String (getInstanceId()), nullptr);
    state.setProperty ("unmask_target", juce::String (getUnmaskTargetId()), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destination);
}

void VelkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
        return;

    const auto textLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (textLength <= 0)
        return;

    const char* text = bytes + 8;
    const size_t available = std::min ((size_t) textLength, (size_t) sizeInBytes - 8);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const size_t length = zero != nullptr ? (size_t) (zero - text) : available;

    if (length == 0 || length > kMaxTextBytes || ! juce::CharPointer_UTF8::isValidString (text, (int) length)
        || ! isPlainShallowXml (text, length))
        return;

    auto xml = juce::XmlDocument::parse (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length)));
    const auto stateType = parameters.state.getType().toString();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    // The tree keeps its own type whatever the letter case of the saved tag.
    xml->setTagName (stateType);
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A saved "nan" or "inf" would pass the parameters' clamping unchanged: such a value keeps
    // the parameter's default. Every value is put back as a number, so that the parameters take
    // it without reading its text again. The tree connects a parameter to any child carrying its id.
    for (auto child : tree)
    {
        auto* param = parameters.getParameter (child.getProperty ("id").toString());
        if (param == nullptr || ! child.hasProperty ("value"))
            continue;
        const double v = parseValue (child.getProperty ("value").toString());
        child.setProperty ("value", std::isfinite ((float) v) ? v : (double) param->convertFrom0to1 (param->getDefaultValue()),
                           nullptr);
    }

    parameters.replaceState (tree);

    // A host keeps the values it last sent or was told. The tree tells it only of the parameters
    // that the recall changed, so one that had written a value the parameters made sound (a
    // stray 0.3 to a switch, which is kept as off) would go on showing its own value where the
    // recall left the parameter as it was. Every value in use is told again.
    for (auto* p : getParameters())
        p->sendValueChangedMessageToListeners (p->getValue());

    auto& registry = mix::Registry::get();
    if (tree.hasProperty ("mix_genre"))
        registry.genre.store (clampedInt (tree.getProperty ("mix_genre"), 0, 4));
    if (tree.hasProperty ("mix_sum"))
        registry.sumMode.store (clampedInt (tree.getProperty ("mix_sum"), 0, 3));

    // Ids are positive; zero, negative or missing means none. The saved id is taken only when no
    // other instance has it.
    registry.claimId (*this, parseSaturating (tree.getProperty ("instance_id").toString()));

    const auto savedTarget = parseSaturating (tree.getProperty ("unmask_target").toString());
    unmaskLink.setTargetId (savedTarget > 0 ? savedTarget : 0);

    registry.resolveUnmaskTargets();
    registry.bumpVersion();
}
