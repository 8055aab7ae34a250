// The gang build's target access: the gang engine's bit-parallel
// operations on up to six targets.
#pragma once

#include "job/access.h"

extern const job::Access kApiGangAccess;

// The gang engine in its library edition, with the debug-interface family.
void Api_Gang_Init();
