// The single-target build's target access (kApiSingleAccess in
// api_ops_access.h).
#pragma once

#include "apilib/api_ops_access.h"
