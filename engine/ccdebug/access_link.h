// The link's row of the target-access table: one target, reached through
// the adapter's debug commands (debug.h). access.h declares it, so that
// the family-independent loops can take it as their default too.
#pragma once

#include "engine/target/access.h"
