// Downward includes only: never reported.
#pragma once

#include "core/Paths.h"
#include "platform/os/ProcessTable.h"
