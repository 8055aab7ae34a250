/*
 * Defines the shared target state with its values before any probe: no RAM routine, an empty sum
 * cache, status 0xFF and a 16000 kHz clock.
 */
#include "engine/target/target_state.h"

int32_t g_ramRoutine = 0;
int32_t g_targetSupplyOn = 0;
int32_t g_targetInitialised = 0;
int32_t g_lockVerified = 0;
int32_t g_sumCacheAddr = kSumCacheEmpty;
int32_t g_unblockPermission = 0;
int32_t g_twoMcuMode = 0;
uint64_t g_targetIeeeAddress = 0;
int32_t g_targetChipId = 0;
int32_t g_targetRevision = 0;
int32_t g_targetStatus = 0xFF;
int32_t g_clockKhz = 16000;
int32_t g_clockMeasured = 0;
int32_t g_debugAccess = 0;
uint8_t g_infoMemory[2048];
