#pragma once

#include "engine/assist/Registry.h"

/** Sets the registry's shared genre and sum mode for one test and puts back what was there, so
    the tests that follow in the same process see the choices they started with. */
struct SharedChoices
{
    SharedChoices (int g, int s) : genre (mix::Registry::get().genre.exchange (g)), sum (mix::Registry::get().sumMode.exchange (s)) {}
    /** Keeps the choices as they are now, to put them back at the end. */
    SharedChoices() : SharedChoices (mix::Registry::get().genre.load(), mix::Registry::get().sumMode.load()) {}
    ~SharedChoices()
    {
        mix::Registry::get().genre.store (genre);
        mix::Registry::get().sumMode.store (sum);
    }
    SharedChoices (const SharedChoices&) = delete;
    SharedChoices& operator= (const SharedChoices&) = delete;
    int genre, sum;
};
