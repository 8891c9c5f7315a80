#pragma once

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <array>
#include <vector>

namespace ui
{
/** What a view last drew, kept as the values it drew from, so that it repaints (or draws a kept
    picture anew) exactly when one of them changed.

    A view gathers everything its picture is drawn from into one plain struct (an aggregate of
    numbers, enums, std::arrays, strings, colours and further such structs), paints from that
    struct alone and hands the same struct to `Drawn::update`. The comparison walks the struct's
    fields by itself, so a value that starts to be drawn is compared the moment it becomes a
    field: no key kept beside the picture has to be extended by hand, and a key that forgot a
    value (a picture that silently stays stale) cannot arise.

    Numbers compare by their bits: a NaN matches itself (a host's stray NaN does not repaint on
    every tick), and a value that differs only in its sign of zero counts as changed. Fields are
    compared one by one, never as raw memory, so padding between them means nothing.

    In a view:

        struct Reading { juce::String name; float level = 0.0f; };   // all the reading shows
        Reading reading() const;                                     // gathers it, cheaply
        ui::Drawn<Reading> shownReading;

        on a tick:  if (shownReading.update (reading())) repaint (area);
        in paint:   const auto r = reading(); shownReading.painted (r); ... draw from r alone ...

    What is kept must be what the window shows in the whole area, never what one paint drew: the
    toolkit paints pieces of a view whenever a child, an overlapping sibling or the window asks,
    and a piece painted from newer values than the tick recorded leaves the rest of the view at
    the old ones. So only the tick keeps values (`update`), and it repaints the whole area they
    are drawn in whenever they changed; a paint only tells what it drew (`painted`), which, when
    it is not what was kept, forgets it, so that the next tick repaints the whole area again. A
    kept picture (a layer, a stroked path) keeps what it was drawn from in a Drawn of its own,
    which says when to draw the picture anew and never decides a repaint.

    Keep a reading to what its text or shape is made of (tenths as the text rounds them, not the
    raw float), so that a tick builds no text and a change too small to see repaints nothing.
    A struct with a base class or a C array is refused at compile time. */
namespace drawn
{
    /** Converts to any field's type; only ever named in unevaluated braces to count fields. */
    struct AnyField
    {
        template <typename T>
        operator T() const noexcept;
    };

    template <typename T, typename Indices, typename = void>
    struct BracesWith : std::false_type {};
    template <typename T, size_t... I>
    struct BracesWith<T, std::index_sequence<I...>, std::void_t<decltype (T { ((void) I, AnyField {})... })>> : std::true_type {};

    /** The number of fields of an aggregate: the most initialisers its braces take. */
    template <typename T, size_t N = 0>
    constexpr size_t fieldCount()
    {
        if constexpr (BracesWith<T, std::make_index_sequence<N + 1>>::value)
            return fieldCount<T, N + 1>();
        else
            return N;
    }

    constexpr size_t maxFields = 16;

    /** The fields of the aggregate x, as a tuple of references to them. */
    template <typename T>
    auto fieldsOf (const T& x)
    {
        constexpr size_t count = fieldCount<T>();
        static_assert (count >= 1 && count <= maxFields, "gather the values in nested structs of 1 to 16 fields each");
        // clang-format off
        if constexpr (count == 1) { const auto& [a] = x; return std::tie (a); }
        else if constexpr (count == 2) { const auto& [a, b] = x; return std::tie (a, b); }
        else if constexpr (count == 3) { const auto& [a, b, c] = x; return std::tie (a, b, c); }
        else if constexpr (count == 4) { const auto& [a, b, c, d] = x; return std::tie (a, b, c, d); }
        else if constexpr (count == 5) { const auto& [a, b, c, d, e] = x; return std::tie (a, b, c, d, e); }
        else if constexpr (count == 6) { const auto& [a, b, c, d, e, f] = x; return std::tie (a, b, c, d, e, f); }
        else if constexpr (count == 7) { const auto& [a, b, c, d, e, f, g] = x; return std::tie (a, b, c, d, e, f, g); }
        else if constexpr (count == 8) { const auto& [a, b, c, d, e, f, g, h] = x; return std::tie (a, b, c, d, e, f, g, h); }
        else if constexpr (count == 9) { const auto& [a, b, c, d, e, f, g, h, i] = x; return std::tie (a, b, c, d, e, f, g, h, i); }
        else if constexpr (count == 10) { const auto& [a, b, c, d, e, f, g, h, i, j] = x; return std::tie (a, b, c, d, e, f, g, h, i, j); }
        else if constexpr (count == 11) { const auto& [a, b, c, d, e, f, g, h, i, j, k] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k); }
        else if constexpr (count == 12) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k, l); }
        else if constexpr (count == 13) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k, l, m); }
        else if constexpr (count == 14) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k, l, m, n); }
        else if constexpr (count == 15) { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k, l, m, n, o); }
        else { const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p] = x; return std::tie (a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p); }
        // clang-format on
    }

    template <typename T> struct IsSequence : std::false_type {};
    template <typename E, size_t N> struct IsSequence<std::array<E, N>> : std::true_type {};
    template <typename E, typename A> struct IsSequence<std::vector<E, A>> : std::true_type {};

    template <typename T, typename = void> struct HasEquals : std::false_type {};
    template <typename T>
    struct HasEquals<T, std::void_t<decltype (std::declval<const T&>() == std::declval<const T&>())>> : std::true_type {};

    template <typename T>
    bool same (const T& x, const T& y);

    template <typename Tuple, size_t... I>
    bool sameFields (const Tuple& x, const Tuple& y, std::index_sequence<I...>)
    {
        return (same (std::get<I> (x), std::get<I> (y)) && ...);
    }

    template <typename T>
    bool same (const T& x, const T& y)
    {
        static_assert (! std::is_array_v<T>, "keep a row of values in a std::array, whose size the comparison knows");
        if constexpr (std::is_floating_point_v<T>)
        {
            using Bits = std::conditional_t<sizeof (T) == 4, std::uint32_t, std::uint64_t>;
            static_assert (sizeof (T) == sizeof (Bits));
            Bits a, b;
            std::memcpy (&a, &x, sizeof a);
            std::memcpy (&b, &y, sizeof b);
            return a == b;
        }
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>)
            return x == y;
        else if constexpr (IsSequence<T>::value)
        {
            if (x.size() != y.size())
                return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (! same (x[i], y[i]))
                    return false;
            return true;
        }
        else if constexpr (std::is_aggregate_v<T>)
            return sameFields (fieldsOf (x), fieldsOf (y), std::make_index_sequence<fieldCount<T>()> {});
        else
        {
            static_assert (HasEquals<T>::value, "a drawn value must be a number, a std::array, a struct of them or comparable");
            return x == y;
        }
    }
} // namespace drawn

/** The values a view last drew (see above). Values must be an aggregate that copies. */
template <typename Values>
class Drawn
{
    static_assert (std::is_aggregate_v<Values>, "gather what is drawn in a plain struct");

public:
    /** True when `now` differs from what was last drawn or nothing was, without keeping it. */
    bool differs (const Values& now) const { return ! kept || ! drawn::same (now, last); }

    /** Keeps `now` as drawn; true when it differs from what was drawn before (a repaint of the
        whole area it is drawn in is due). For the tick that asks for that repaint, or for a kept
        picture's own record of what it was drawn from; never in a paint that decides repaints. */
    bool update (const Values& now)
    {
        if (! differs (now))
            return false;
        last = now;
        kept = true;
        return true;
    }

    /** A paint drew from `now`, perhaps in a piece of the view only. When that is not what was
        kept, the window holds pieces of two states: what was kept is forgotten, so that the next
        update reports a change and the whole area is repainted. */
    void painted (const Values& now)
    {
        if (differs (now))
            kept = false;
    }

    /** What was last drawn (value-initialised before the first update). */
    const Values& shown() const noexcept { return last; }
    bool hasShown() const noexcept { return kept; }

    /** Forgets what was drawn, so that the next update reports a change. */
    void forget() noexcept { kept = false; }

private:
    Values last {};
    bool kept = false;
};
} // namespace ui
