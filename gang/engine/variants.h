// The gang edition's replacements for the engine's target loops: connect
// through the gang family table, the verification by sums as a step and
// the write loop. The chip and page erase and the blank check of the used
// pages are the engine's over kGangAccess.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

// Chooses the gang edition of the engine (program or library).
void Gang_Engine_Init(bool library);

int32_t Tgt_Connect_Gang();
int32_t Tgt_Verify_Checksum_Gang_Step();
int32_t Tgt_Write_Range_Gang(int32_t addr, int32_t len);  // 1, 16 or the write's result
