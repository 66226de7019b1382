// A string-table text in the role's language: the lookup every window makes for its own texts.
#pragma once

#include "core/Translatelanguage.h"

inline QString translated(const char *id)
{
    return Translatelanguage::instance()->translate(QLatin1String(id), 0);
}
