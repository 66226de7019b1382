// Process-wide replaceable functions: the dialogs and random draws that tests pin on a class. One slot per
// owner class and function type; an empty slot means the owner's own default.
#pragma once

template<typename Owner, typename Fn> Fn &processHook()
{
    static Fn hook;
    return hook;
}

// The hook's answer, or the default's when no hook is set.
template<typename Owner, typename Fn, typename Default> auto hookOr(Default fallback)
{
    const Fn &hook = processHook<Owner, Fn>();
    return hook ? hook() : fallback();
}
