// A deliberate upward include: the layering check must name this line.
#pragma once

#include "app/AppMain.h"
#include "core/Paths.h"
