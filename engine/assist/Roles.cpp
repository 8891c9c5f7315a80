/*
 * Guesses the role of a track from its name and, failing that, from its measured sound. A name is
 * decoded from UTF-8, lowercased and split into words, which are tried against an ordered rule
 * table where the first match decides. If no rule matches, recogniseRole turns to the spectrum: a
 * very low or very high centre of energy, together with the distance between peak and RMS, picks
 * one of four roles, and the rest becomes other. The functions keep no state besides the constant
 * table.
 */
#include "engine/assist/Roles.h"

#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

namespace mix
{
namespace
{
using Word = std::u32string;

/** Decodes UTF-8 into code points; every malformed or overlong sequence and every surrogate
    becomes U+FFFD and costs one byte, so a damaged name still splits into sensible words. */
Word decodeUtf8 (const char* text)
{
    Word out;
    const auto* p = reinterpret_cast<const unsigned char*> (text);

    while (*p != 0)
    {
        const unsigned char b = *p;

        if (b < 0x80)
        {
            out.push_back (b);
            ++p;
            continue;
        }

        int extra = 0;
        char32_t cp = 0, minimum = 0;

        // The lead byte gives the number of following bytes, its own payload bits and the smallest
        // code point that needs this length. The bytes C3 A4 give 3 * 64 + 0x24 = 0xE4, while C0
        // 80 gives 0, below the minimum of 0x80, and is rejected as overlong.
        if ((b & 0xe0) == 0xc0)      { extra = 1; cp = b & 0x1f; minimum = 0x80; }
        else if ((b & 0xf0) == 0xe0) { extra = 2; cp = b & 0x0f; minimum = 0x800; }
        else if ((b & 0xf8) == 0xf0) { extra = 3; cp = b & 0x07; minimum = 0x10000; }
        else                         { out.push_back (0xfffd); ++p; continue; }

        bool ok = true;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xc0) != 0x80) // also stops at the terminating zero
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i] & 0x3f);
        }

        // Only the lead byte is skipped, so decoding resumes at the very next byte and a valid
        // character after a broken sequence is not swallowed.
        if (! ok || cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        {
            out.push_back (0xfffd);
            ++p;
            continue;
        }

        out.push_back (cp);
        p += extra + 1;
    }

    return out;
}

// ASCII is handled by hand and does not depend on the locale; beyond it the C library's current
// locale decides.
char32_t lowerCase (char32_t c)
{
    if (c < 128)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;

    const auto lowered = std::towlower ((std::wint_t) c);
    return lowered == WEOF ? c : (char32_t) lowered;
}

bool isWordChar (char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

    return std::iswalnum ((std::wint_t) c) != 0;
}

// Files the finished word and, if it ends in digits, also a copy without them, so that numbered
// tracks match the exact keys: "gtr2" yields "gtr2" and "gtr". An empty word, as between two
// separators, adds nothing.
void endWord (Word& word, std::vector<Word>& words)
{
    if (word.empty())
        return;

    words.push_back (word);

    auto end = word.size();
    while (end > 0 && word[end - 1] >= U'0' && word[end - 1] <= U'9')
        --end;

    // A word made only of digits has no shorter form, so "808" stays whole and can match the bass
    // rule.
    if (end > 0 && end < word.size())
        words.push_back (word.substr (0, end));

    word.clear();
}

// Letters and digits make up words and everything else separates them: "Kick_01 In" gives "kick",
// "01" and "in". A change of case does not split, so "LeadSynth" becomes the single word
// "leadsynth".
std::vector<Word> splitWords (const juce::String& name)
{
    std::vector<Word> words;
    Word word;

    for (const char32_t raw : decodeUtf8 (name.toRawUTF8()))
    {
        const char32_t c = lowerCase (raw);

        if (isWordChar (c))
            word.push_back (c);
        else
            endWord (word, words);
    }

    // The last word has no separator after it and would be lost without this call.
    endWord (word, words);
    return words;
}

// A rule matches if one of its keys fits one word of the name. Short abbreviations belong in
// equals: "ac" as a beginning would also catch "acapella".
struct Rule
{
    int role;
    std::vector<const char*> startsWith, contains, equals;
    bool leadBesideSynth = false; // one word starts with "lead", another with "syn"
};

/** Tried in order; the first match decides. Backing vocals come before every drum rule, single
    drums before the drum sum, which comes before bass; "lead" alone means the lead vocal only
    after everything else has failed. */
const std::vector<Rule>& rules()
{
    // Keys must be lowercase, as the words are. Order settles names that fit several rules: "Lead
    // Guitar" reaches the electric guitar rule before the final "lead" rule, and "Synth Bass"
    // becomes bass before pad is tried. One literal is split after \xa4 because the following "c"
    // would otherwise be read as another hex digit of the escape.
    static const std::vector<Rule> table {
        { backingVocal, { "backing", "chor", "choir", "harm", "dbl", "double", "adlib", "bgv", "bvox" }, {},
          { "bv", "bvs", "bg", "ooh", "aah" } },
        { kick, {}, { "kick", "bassdrum" }, { "bd", "kik" } },
        { snare, {}, { "snare" }, { "sn", "sd", "rim", "rimshot", "clap", "claps" } },
        { hiHat, {}, { "hihat", "hat" }, { "hh" } },
        { toms, { "tom", "floortom" }, {}, { "ft", "rt" } },
        { overheads, { "overhead", "cymbal", "crash", "ride", "becken" }, {}, { "oh", "ohs" } },
        { room, { "room", "raum", "amb" }, {}, {} },
        { percussion, { "perc", "shaker", "tamb", "conga", "bongo", "cowbell", "cajon", "triangel", "triangle" }, {}, {} },
        { drumBus, { "drum", "schlagzeug", "loop", "beat", "break" }, {}, { "kit", "drums" } },
        { bass, { "808" }, { "bass" }, { "sub", "bs" } },
        { leadVocal, { "vox", "vocal", "voc", "gesang", "stimme", "sing", "s\xc3\xa4nger", "saenger", "voice", "rap" }, {},
          { "vo", "lv", "ld" } },
        { keys, { "piano", "klavier", "keys", "key", "rhodes", "wurli", "fl\xc3\xbcgel", "fluegel", "clav", "hammond",
                  "cembalo", "epiano" },
          { "orgel", "organ", "piano", "klavier" }, { "ep", "pno", "kb" } },
        { acousticGuitar, { "akustik", "acoustic", "agtr", "agit", "western", "nylon", "konzertgit" }, {}, { "ag", "ac" } },
        { electricGuitar, { "git", "riff" }, { "gtr", "guit", "gitar" }, { "eg", "gt" } },
        { stringsBrass, { "string", "streich", "violin", "viol", "geige", "cello", "brass", "horn", "trump", "tromp",
                          "sax", "trombone", "posaun", "bl\xc3\xa4ser", "blaeser", "flute", "fl\xc3\xb6te", "floete",
                          "orch", "kontrabass" },
          {}, { "str", "strs" } },
        { synthLead, { "leadsynth", "synthlead", "pluck" }, {}, {}, true },
        { pad, { "pad", "synth", "atmo", "fl\xc3\xa4" "che", "flaeche", "drone", "arp" }, {}, {} },
        { effects, { "sfx", "riser", "impact", "sweep", "noise", "whoosh", "uplifter", "downlifter", "effekt", "fx" }, {},
          { "fx" } },
        { leadVocal, { "lead", "main", "haupt" }, {}, {} },
    };
    return table;
}

bool startsWith (const Word& w, const Word& k) { return w.size() >= k.size() && w.compare (0, k.size(), k) == 0; }
bool containsWord (const Word& w, const Word& k) { return w.find (k) != Word::npos; }
bool equalsWord (const Word& w, const Word& k) { return w == k; }

// The keys are decoded like the name, so umlauts are compared as code points. An empty key list
// gives false; an empty key would match every word under startsWith and containsWord.
bool anyWord (const std::vector<Word>& words, const std::vector<const char*>& keys,
              bool (*match) (const Word&, const Word&))
{
    for (const char* key : keys)
    {
        const Word k = decodeUtf8 (key);
        for (const auto& w : words)
            if (match (w, k))
                return true;
    }
    return false;
}

bool matches (const Rule& rule, const std::vector<Word>& words)
{
    if (anyWord (words, rule.startsWith, startsWith) || anyWord (words, rule.contains, containsWord)
        || anyWord (words, rule.equals, equalsWord))
        return true;

    // Covers "Lead Synth" and "Synth Lead" written as two words in either order; the joined
    // spellings are in the rule's startsWith list.
    return rule.leadBesideSynth && anyWord (words, { "lead" }, startsWith) && anyWord (words, { "syn" }, startsWith);
}
} // namespace

// Returns automatic as the sign that the name says nothing, both for a name without letters or
// digits and for one that fits no rule.
int roleFromName (const juce::String& name)
{
    const auto words = splitWords (name);

    if (words.empty())
        return automatic;

    for (const auto& rule : rules())
        if (matches (rule, words))
            return rule.role;

    return automatic;
}

// Answers only in clear cases and returns other for too little signal, unusable numbers or a
// centre of energy in the middle range.
int roleFromAnalysis (const MixAnalysis::Values& v)
{
    // A damaged or half-written measurement says nothing about the sound.
    if (std::isnan (v.integratedLufs) || std::isnan (v.gatedSeconds) || std::isnan (v.peakDb) || std::isnan (v.rmsDb))
        return other;
    for (const float band : v.bandDb)
        if (std::isnan (band))
            return other;

    // At least one second of gated signal above -70 LUFS is required, the same limits by which
    // computeBalance treats a track as heard.
    if (! (v.gatedSeconds >= 1.0f && v.integratedLufs > -70.0f))
        return other;

    // Power-weighted mean on a logarithmic frequency axis.
    double W = 0.0, weightedLog = 0.0;
    for (int i = 0; i < kThirdOctaveBands; ++i)
    {
        const double w = std::pow (10.0, (double) v.bandDb[i] / 10.0);
        // Band 17 is centred on 1000 Hz and three bands make an octave, so band 14 is 500 Hz and
        // band 20 is 2000 Hz.
        const double f = 1000.0 * std::exp2 ((double) (i - 17) / 3.0);
        W += w;
        weightedLog += w * std::log2 (f);
    }

    // Bands that all hold minus infinity give W = 0, which would divide by zero below; an infinite
    // band level is caught by the finiteness tests.
    if (! (W > 0.0) || ! std::isfinite (W) || ! std::isfinite (weightedLog))
        return other;

    // Averaging logarithms weighs octaves equally: the same power at 250 Hz and 4000 Hz gives 1000
    // Hz, where a plain mean would give 2125 Hz.
    const double centroid = std::exp2 (weightedLog / W);
    // The distance between peak and RMS separates short hits from sustained sound. With a low
    // centre, a peak of -3 dB and an RMS of -21 dB give 18, above 16, hence kick; an RMS of -13 dB
    // gives 10, hence bass.
    const double crest = (double) v.peakDb - (double) v.rmsDb;

    if (centroid < 180.0)
        return crest > 16.0 ? kick : bass;

    if (centroid > 5000.0)
        return crest > 14.0 ? hiHat : overheads;

    return other;
}

// A match by name wins without a look at the measurement. The measured answer is held between kick
// and other, so it can be used as a role directly.
int recogniseRole (const juce::String& name, const MixAnalysis::Values& measured)
{
    if (const int r = roleFromName (name); r != automatic)
        return r;
    return juce::jlimit ((int) kick, (int) other, roleFromAnalysis (measured));
}
} // namespace mix
