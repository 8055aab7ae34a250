// The library's own state beside the engine's: one set per loaded copy.
#pragma once

#include <cstdint>
#include <string>

#include "engine/code/code_image.h"

inline constexpr int32_t kApiTargets = 6;

// The folder of the program that loaded the library, with a trailing '/'.
extern std::string g_hostFolder;

extern int32_t ApiOpCode;
extern int32_t OperationMode;
extern int32_t LastOperationResult;
extern int32_t TargetActiveFlag;
extern int32_t OpenTargetsMask;  // gang

// Per target 1..6 (index 0..5); the single-target build uses index 0.
extern int32_t g_apiTargetResult[kApiTargets];  // 1 passed, 0 failed, 2 disabled
extern uint64_t g_apiIeeeToWrite[kApiTargets];
extern uint64_t g_apiIeeeRead[kApiTargets];
extern int32_t g_apiLockBitsRead[kApiTargets];
extern int32_t g_apiMcuData[kApiTargets];

// The data buffer (what the direct copies write), the read buffer (what
// they read), and the gang write and read buffers: the byte of target t at
// address a lies at a * 6 + t - 1.
extern uint8_t g_apiDataBuffer[kImageSize];
extern uint8_t g_apiReadBuffer[kImageSize];
extern uint8_t g_apiGangWrite[kImageSize * kApiTargets];
extern uint8_t g_apiGangRead[kImageSize * kApiTargets];

// The TargetMask of the targets whose result flag is 1.
int32_t Api_Result_Mask();
// Records g_hostFolder from the running program's folder.
void Api_Record_Host_Folder();
