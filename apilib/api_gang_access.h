// The gang build's target access (kApiGangAccess in api_ops_access.h).
#pragma once

#include "apilib/api_ops_access.h"

// The gang engine in its library edition, with the debug-interface family.
void Api_Gang_Init();
