// A deliberate upward include: the layering check must name this line.
#pragma once

#include "core/Paths.h"
#include "app/AppMain.h"
