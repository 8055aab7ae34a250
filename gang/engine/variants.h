// The gang edition's replacements for the engine's target loops: connect
// and erase through the gang family table, and the per-target blank-check
// and verify-by-sums loops.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

// Chooses the gang edition of the engine (program or library).
void Gang_Engine_Init(bool library);

int32_t Tgt_Connect_Gang();
int32_t Tgt_Erase_All_Gang();
// Erases by FlashEraseModeIndex in the gang numbering: 0 nothing, 1 the
// chip, 3 and 4 the pages whose erase flag is set; 2 and 5 nothing.
int32_t Tgt_Erase_Pages_Gang();
int32_t Tgt_Blank_Check_Used_Gang();  // 1, or 630
int32_t Tgt_Verify_Checksum_Gang_Step();
