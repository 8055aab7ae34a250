// The gang programmer's setup tables: its decimal and hexadecimal key
// tables (the single-target rows with the gang's changes), its device
// record 0, and the link between the Target Enable flags and
// TargetsEnableMask.
#pragma once

#include <cstdint>

#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"

namespace gang {

// The gang key tables: 79 decimal rows and 36 hexadecimal rows, each
// followed by the end row.
inline constexpr int kGangIntKeyRows = 79;
inline constexpr int kGangHexKeyRows = 36;
SetupKeyTables Gang_Key_Tables();

// Record 0 of the gang device table: a placeholder in place of the SPI
// device the gang adapter cannot program.
extern const DeviceRecord kGangRecord0;

// The six Target Enable flags as a TargetMask (bit t for target t + 1),
// and back.
int32_t Gang_Enable_Mask_From_Flags();
void Gang_Enable_Flags_From_Mask();

}  // namespace gang
