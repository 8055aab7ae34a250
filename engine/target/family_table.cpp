// One row per family; a family module adds its row here.
#include "engine/boot/boot_family.h"
#include "engine/ccdebug/family.h"
#include "engine/spi/spi_family.h"
#include "engine/target/family_ops.h"

const TargetFamilyOps* const g_familyRows[4] = {
    nullptr,            // 0 is treated as 1 by Tgt_Select_Family_Ops
    &g_debugFamilyOps,  // 1 CC debug interface
    &g_spiFamilyOps,    // 2 CC1010 over SPI
    &g_bootFamilyOps,   // 3 CC85xx boot-command pair
};
