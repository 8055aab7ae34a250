// The debug-interface family's operations, for the family table.
#pragma once

#include "engine/target/family_ops.h"

extern const TargetFamilyOps g_debugFamilyOps;
