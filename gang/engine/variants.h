// The gang edition's replacements for the engine's target loops: connect
// The gang edition's replacements for the engine's target loops: connect
// through the gang family table and the verification by sums as a step.
// The chip and page erase, the blank check of the used pages and the range
// write are the engine's over kGangAccess.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"

// Chooses the gang edition of the engine (program or library).
void Gang_Engine_Init(bool library);

int32_t Tgt_Connect_Gang();
int32_t Tgt_Verify_Checksum_Gang_Step();
