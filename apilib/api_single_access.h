// The single-target build's target access: the engine's debug-interface
// family on the one target, its outcome standing for target 0.
#pragma once

#include "job/access.h"

extern const job::Access kApiSingleAccess;
