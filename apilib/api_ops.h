// The target operations that the dispatcher runs (operation codes 1..12)
// and the target side of the direct exports: open, connect, the steps and
// the finish that forms each target's result.
#pragma once

#include <cstdint>

#include "job/access.h"

// Operation codes.
inline constexpr int32_t kOpAutoProgram = 1;
inline constexpr int32_t kOpVerifyLockBits = 2;
inline constexpr int32_t kOpErase = 3;
inline constexpr int32_t kOpBlankCheck = 4;
inline constexpr int32_t kOpWrite = 5;
inline constexpr int32_t kOpVerify = 6;
inline constexpr int32_t kOpRead = 7;
inline constexpr int32_t kOpWriteIeee = 8;
inline constexpr int32_t kOpReadIeee = 9;
inline constexpr int32_t kOpWriteLockBits = 10;
inline constexpr int32_t kOpOpenTarget = 11;
inline constexpr int32_t kOpFinish = 12;

// Which build's targets the operations drive; set when the library loads.
void Api_Ops_Use(bool gang);
bool Api_Ops_Gang();
const job::Access& Api_Access();

// Runs operation `code` (OperationMode holds its mode); the operation's
// own result: 1, 0, or 32 when the supply stayed at or below 2.00 V.
// Per-target results land in g_apiTargetResult.
int32_t Api_Run_Operation(int32_t code);

// The targets taking part (TargetMask; the single-target build: 1 while
// its target is open).
uint8_t Api_Active_Targets();

// The target supply switched on from the adapter (the reset line held),
// as an operation's open does.
void Api_Supply_On();

// Direct exports' target side; each appends its report line.
int32_t Api_Power_Target(int32_t on);
int32_t Api_Reset_Target();
int32_t Api_Close_Target();
int32_t Api_Segment_Erase(int32_t address);
// The blank targets (TargetMask; single: 1), 0 when none or refused.
int32_t Api_Sectors_Blank_Check(int32_t start, int32_t stop);
// Data buffer (or, per target, the gang write buffer) to flash.
int32_t Api_Copy_To_Flash(int32_t start, int32_t size, bool perTarget);
// Flash into the read buffer (gang: the gang read buffer).
int32_t Api_Copy_Flash_To_Buffer(int32_t start, int32_t size);

// Memory copies of the direct exports: XDATA (xdata true) or direct RAM.
// Writes take the data buffer from `start` (perTarget: each target its own
// bytes of the gang write buffer); reads fill the read buffer (gang: the
// gang read buffer, other targets' bytes zeroed). 1, or 0.
int32_t Api_Write_Memory(bool xdata, int32_t start, int32_t size, bool perTarget,
                         const char* progress);
int32_t Api_Read_Memory(bool xdata, int32_t start, int32_t size);
// One byte of the single target: the byte, or -1.
int32_t Api_Read_Memory_Byte(bool xdata, int32_t address);
int32_t Api_Set_Pc_And_Run(int32_t bankFlag, int32_t address);
// MCU data: type 1 chip id << 8 | revision, type 2 the debug status, per
// target (single: target 0); -1 for other types. 1, or 0.
int32_t Api_Mcu_Data(int32_t type);

// Operation state beside the engine's (the rest is the library's run's).
// Per target: 0 not connected, 1 connected, 2 debug access blocked.
extern uint8_t g_apiDebugState[6];
