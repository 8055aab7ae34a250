// The link's row of the target-access table: one target, reached through
// the adapter's debug commands (debug.h).
#pragma once

#include "engine/target/access.h"

extern const TargetAccess kLinkAccess;
