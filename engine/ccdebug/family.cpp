// The debug-interface family's row of the operation table.
#include "engine/ccdebug/family.h"

#include "engine/ccdebug/debug.h"
#include "engine/ccdebug/flash.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"

const TargetFamilyOps g_debugFamilyOps = {
    Tgt_Dbg_Write_Ieee,       // 0
    Tgt_Dbg_Read_Lock_Bits,   // 1
    Tgt_Dbg_Erase_Chip,       // 2
    nullptr,                  // 3
    Tgt_Dbg_Write_Pair,       // 4
    Tgt_Dbg_Write_Flash,      // 5
    Tgt_Dbg_Read_Block,       // 6
    Tgt_Dbg_Read_Code_Byte,   // 7
    Tgt_Dbg_Read_Ieee,        // 8
    Tgt_Verify_Sum,           // 9
    Tgt_Blank_Check_All,      // 10
    Tgt_Dbg_Write_Lock_Bits,  // 11
    Tgt_Dbg_Connect,          // 12
};
