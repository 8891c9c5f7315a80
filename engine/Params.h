#pragma once

#include "engine/Constants.h"
#include "engine/Modules.h"
#include "engine/dsp/EqDesign.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <utility>

/** Every parameter ID, defined once: the layout is built from these, and everything else that
    names a parameter uses them. */
namespace pid
{
// Channel.
inline constexpr const char* inGain = "in_gain";
inline constexpr const char* outGain = "out_gain";
inline constexpr const char* pan = "pan";
inline constexpr const char* width = "width";
inline constexpr const char* phase = "phase";
inline constexpr const char* analyzer = "analyzer";
inline constexpr const char* eqScale = "eq_scale";
inline constexpr const char* role = "role";
inline constexpr const char* mixInclude = "mix_include";
inline constexpr const char* mixFocus = "mix_focus";
inline constexpr const char* taIntensity = "ta_intensity";

/** Module switches: module gate to module unmask each has one, its key followed by "_on", made
    here from kModuleKeys when compiling. */
inline constexpr int kSwitchedModules = modules::unmask + 1;

namespace detail
{
constexpr std::size_t textLength (const char* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

template <int module>
struct SwitchId
{
    static constexpr std::size_t keyLength = textLength (kModuleKeys[module]);

    static constexpr std::array<char, keyLength + 4> make()
    {
        std::array<char, keyLength + 4> text {};
        for (std::size_t i = 0; i < keyLength; ++i)
            text[i] = kModuleKeys[module][i];
        text[keyLength] = '_';
        text[keyLength + 1] = 'o';
        text[keyLength + 2] = 'n';
        return text;
    }

    static constexpr std::array<char, keyLength + 4> text = make();
};

template <std::size_t... module>
constexpr std::array<const char*, sizeof... (module)> switchIds (std::index_sequence<module...>)
{
    return { SwitchId<(int) module>::text.data()... };
}
} // namespace detail

/** The switch of each module from modules::gate to modules::unmask, by module index. */
inline constexpr std::array<const char*, kSwitchedModules> kModuleSwitches =
    detail::switchIds (std::make_index_sequence<kSwitchedModules>());

inline constexpr const char* gateOn = kModuleSwitches[modules::gate];
inline constexpr const char* eqOn = kModuleSwitches[modules::eq];
inline constexpr const char* compOn = kModuleSwitches[modules::comp];
inline constexpr const char* transOn = kModuleSwitches[modules::trans];
inline constexpr const char* satOn = kModuleSwitches[modules::sat];
inline constexpr const char* unmaskOn = kModuleSwitches[modules::unmask];

inline constexpr const char* gateThresh = "gate_thresh";
inline constexpr const char* gateRange = "gate_range";
inline constexpr const char* gateAttack = "gate_attack";
inline constexpr const char* gateHold = "gate_hold";
inline constexpr const char* gateRelease = "gate_release";

inline constexpr const char* compThresh = "comp_thresh";
inline constexpr const char* compRatio = "comp_ratio";
inline constexpr const char* compAttack = "comp_attack";
inline constexpr const char* compRelease = "comp_release";
inline constexpr const char* compKnee = "comp_knee";
inline constexpr const char* compMakeup = "comp_makeup";
inline constexpr const char* compMix = "comp_mix";
inline constexpr const char* compSc = "comp_sc";

inline constexpr const char* transAttack = "trans_attack";
inline constexpr const char* transSustain = "trans_sustain";

inline constexpr const char* satDrive = "sat_drive";
inline constexpr const char* satMode = "sat_mode";
inline constexpr const char* satMix = "sat_mix";

inline constexpr const char* unmaskAmount = "unmask_amount";
inline constexpr const char* unmaskSens = "unmask_sens";
inline constexpr const char* unmaskSpeed = "unmask_speed";
inline constexpr const char* unmaskLow = "unmask_low";
inline constexpr const char* unmaskHigh = "unmask_high";

/** The suffixes of an equaliser band's parameters, in the layout's order. */
namespace band
{
inline constexpr const char* used = "used";
inline constexpr const char* on = "on";
inline constexpr const char* type = "type";
inline constexpr const char* freq = "freq";
inline constexpr const char* gain = "gain";
inline constexpr const char* q = "q";
inline constexpr const char* slope = "slope";
inline constexpr const char* range = "range";
inline constexpr const char* thresh = "thresh";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* place = "place";
} // namespace band
} // namespace pid

/** The switch parameter ID of module 0..5 ("gate_on" .. "unmask_on"). */
juce::String moduleSwitchId (int module);

/** One equaliser band's parameters. */
struct BandParams
{
    juce::AudioParameterBool* used = nullptr;
    juce::AudioParameterBool* on = nullptr;
    juce::AudioParameterChoice* type = nullptr;  // an eq::FilterType
    juce::AudioParameterFloat* freq = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* q = nullptr;
    juce::AudioParameterChoice* slope = nullptr; // index into eq::kSlopes
    juce::AudioParameterFloat* range = nullptr;
    juce::AudioParameterFloat* thresh = nullptr;
    juce::AudioParameterFloat* attack = nullptr;
    juce::AudioParameterFloat* release = nullptr;
    juce::AudioParameterChoice* place = nullptr; // an eq::Place

    /** The band as the equaliser runs it, and as its curve is drawn: enabled only while used and
        switched on, each choice within its table. */
    eq::BandSettings settings() const noexcept
    {
        eq::BandSettings s;
        s.enabled = used->get() && on->get();
        s.type = juce::jlimit (0, eq::numTypes - 1, type->getIndex());
        s.freq = freq->get();
        s.gain = gain->get();
        s.q = q->get();
        s.slope = juce::jlimit (0, eq::kNumSlopes - 1, slope->getIndex());
        s.range = range->get();
        s.thresh = thresh->get();
        s.attack = attack->get();
        s.release = release->get();
        s.place = juce::jlimit (0, eq::numPlaces - 1, place->getIndex());
        return s;
    }
};

/** The choices of the analyser (the parameter "analyzer"): which spectra the equaliser display shows. */
namespace analyzerMode
{
enum Mode : int
{
    off = 0,
    input,
    output,
    both
};
} // namespace analyzerMode

/** The parameters of one instance, typed as the layout makes them, set while the layout is
    built. Each read (get, getIndex) is one atomic load, so every thread may read them. */
struct Params
{
    juce::AudioParameterFloat* inGain = nullptr;
    juce::AudioParameterFloat* outGain = nullptr;
    juce::AudioParameterFloat* pan = nullptr;
    juce::AudioParameterFloat* width = nullptr;
    juce::AudioParameterBool* phase = nullptr;
    juce::AudioParameterChoice* analyzer = nullptr;
    juce::AudioParameterChoice* eqScale = nullptr;
    juce::AudioParameterChoice* role = nullptr; // a mix::Role
    juce::AudioParameterBool* mixInclude = nullptr;
    juce::AudioParameterBool* mixFocus = nullptr;
    juce::AudioParameterChoice* taIntensity = nullptr;

    juce::AudioParameterBool* gateOn = nullptr;
    juce::AudioParameterBool* eqOn = nullptr;
    juce::AudioParameterBool* compOn = nullptr;
    juce::AudioParameterBool* transOn = nullptr;
    juce::AudioParameterBool* satOn = nullptr;
    juce::AudioParameterBool* unmaskOn = nullptr;

    juce::AudioParameterFloat* gateThresh = nullptr;
    juce::AudioParameterFloat* gateRange = nullptr;
    juce::AudioParameterFloat* gateAttack = nullptr;
    juce::AudioParameterFloat* gateHold = nullptr;
    juce::AudioParameterFloat* gateRelease = nullptr;

    juce::AudioParameterFloat* compThresh = nullptr;
    juce::AudioParameterFloat* compRatio = nullptr;
    juce::AudioParameterFloat* compAttack = nullptr;
    juce::AudioParameterFloat* compRelease = nullptr;
    juce::AudioParameterFloat* compKnee = nullptr;
    juce::AudioParameterFloat* compMakeup = nullptr;
    juce::AudioParameterFloat* compMix = nullptr;
    juce::AudioParameterFloat* compSc = nullptr;

    juce::AudioParameterFloat* transAttack = nullptr;
    juce::AudioParameterFloat* transSustain = nullptr;

    juce::AudioParameterFloat* satDrive = nullptr;
    juce::AudioParameterChoice* satMode = nullptr;
    juce::AudioParameterFloat* satMix = nullptr;

    juce::AudioParameterFloat* unmaskAmount = nullptr;
    juce::AudioParameterFloat* unmaskSens = nullptr;
    juce::AudioParameterFloat* unmaskSpeed = nullptr;
    juce::AudioParameterFloat* unmaskLow = nullptr;
    juce::AudioParameterFloat* unmaskHigh = nullptr;

    BandParams bands[kEqBands];

    /** The member holding the switch of module 0..5 (pid::kModuleSwitches), for the layout that
        sets it and for moduleSwitch. */
    using SwitchMember = juce::AudioParameterBool* Params::*;
    static SwitchMember switchMember (int module) noexcept
    {
        static constexpr SwitchMember members[] = { &Params::gateOn, &Params::eqOn,
            &Params::compOn, &Params::transOn, &Params::satOn, &Params::unmaskOn };
        static_assert (std::size (members) == pid::kSwitchedModules);
        return members[module];
    }

    /** The switch of module 0..5. */
    juce::AudioParameterBool* moduleSwitch (int module) const noexcept { return this->*switchMember (module); }
};
