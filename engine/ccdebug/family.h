// The debug-interface family's row of the family table.
#pragma once

#include "engine/target/family_ops.h"

extern const TargetFamilyRow g_debugFamilyRow;
