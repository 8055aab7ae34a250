// What the engine knows about the connected target between operations.
#pragma once

#include <cstdint>

// Which RAM routine the target holds (0 none; the debug-interface family
// numbers its routines, 0xFF asks for a reload).
extern int32_t g_ramRoutine;
extern int32_t g_targetSupplyOn;     // set by Tgt_Power
extern int32_t g_targetInitialised;  // set by a connect, cleared by any reset
extern int32_t g_lockVerified;       // the last lock write was read back
// Start of the cached flash block sums; kSumCacheEmpty when none are cached.
// Any erase, write or connect empties it.
extern int32_t g_sumCacheAddr;
constexpr int32_t kSumCacheEmpty = 0x100000;
// Set by the procedure frame: 2 always lets Tgt_Unblock erase a locked chip,
// 1 only with UnblockDebugEn, 0 never.
extern int32_t g_unblockPermission;
// 1 while a master and slave pair is programmed (boot-command family).
extern int32_t g_twoMcuMode;
// The IEEE address read by slot 8.
extern uint64_t g_targetIeeeAddress;

// What the last probe learnt of the target, whatever its family.
extern int32_t g_targetChipId;
extern int32_t g_targetRevision;
// The debug status byte (the lock byte for the SPI family, 0 for the
// boot-command family); 0xFF before the first read.
extern int32_t g_targetStatus;
// The target's clock in kHz: measured, the crystal of the setup, or 16000
// when no measurement succeeded; g_clockMeasured is then 0, otherwise 1.
extern int32_t g_clockKhz;
extern int32_t g_clockMeasured;

inline void Tgt_Clear_Sum_Cache() {
  g_sumCacheAddr = kSumCacheEmpty;
}
// Debug access found by the last probe: 0 no chip answered with a valid ID,
// 1 the chip answered and is open, 2 it reported DEBUG_LOCKED.
extern int32_t g_debugAccess;
// The information area read by Tgt_Read_Info_Memory.
extern uint8_t g_infoMemory[2048];
