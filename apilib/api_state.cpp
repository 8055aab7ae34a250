/*
 * Holds the state that the exports and operations share, and gives the two helpers that turn
 * result flags into a mask and record the host folder.
 */
#include "apilib/api_state.h"

#include "platform/os/folders.h"

// Built before the load-time set-up records it.
std::string g_hostFolder __attribute__((init_priority(101)));
int32_t ApiOpCode = 0;
int32_t OperationMode = 0;
int32_t LastOperationResult = 0;
int32_t TargetActiveFlag = 0;
int32_t OpenTargetsMask = 0;
int32_t g_apiTargetResult[kApiTargets] = {};
uint64_t g_apiIeeeToWrite[kApiTargets] = {};
uint64_t g_apiIeeeRead[kApiTargets] = {};
int32_t g_apiLockBitsRead[kApiTargets] = {};
int32_t g_apiMcuData[kApiTargets] = {};
uint8_t g_apiDataBuffer[kImageSize];
uint8_t g_apiReadBuffer[kImageSize];
uint8_t g_apiGangWrite[kImageSize * kApiTargets];
uint8_t g_apiGangRead[kImageSize * kApiTargets];

int32_t Api_Result_Mask() {
  int32_t mask = 0;
  for (int32_t t = 0; t < kApiTargets; ++t) {
    // Flags {1, 0, 1, 2, 0, 0} give 0b101 = 5; a disabled target (2) stays out.
    if (g_apiTargetResult[t] == 1) mask |= 1 << t;
  }
  return mask;
}

void Api_Record_Host_Folder() {
  g_hostFolder = platform::os::ProgramFolder();
  // The empty test must come first, as back() needs a character; an empty folder becomes "/".
  if (g_hostFolder.empty() || g_hostFolder.back() != '/') g_hostFolder += '/';
}
