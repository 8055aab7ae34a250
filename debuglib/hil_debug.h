// The library's debug layer over the engine's debug-interface commands:
// its debug-mode entry, target identification, and memory access by zone
// with the read cache.
#pragma once

#include <cstdint>

#include "debuglib/include/ccYQDhil.h"
#include "engine/ccdebug/debug.h"

// Clears the cache and runs from addr (the engine's run-from with its
// mapping flag); the caller flushes.
void Hil_Run_To(int addr);
// Sends what is queued and reads `n` answer bytes into `out`; false
// without a valid reply.
bool Hil_Receive(int n, uint8_t* out);

// The library's debug-mode entry (Tgt_Dbg_Enter_Debug with these): the
// reset line driven low and high whatever a setup says, 10 ms after each
// edge, and the session's entry map.
extern const DebugEntryRules kHilEntryRules;
// F_get_target_device: 1 identified, else 0.
int Hil_Identify(TargetDeviceInfo* info);

// Reads by zone: 1, or 0 (bad range, no reply); outputs 0 on failure.
int Hil_Read(int zone, int addr, uint8_t* buffer, int n);
// Writers: 1 or 0.
int Hil_Write_Direct(int addr, const uint8_t* data, int n, bool flush = true);
int Hil_Write_Idata(int addr, const uint8_t* data, int n);
int Hil_Write_Xdata(int addr, const uint8_t* data, int n);

// The XDATA addresses that are registers on the applied memory map: never
// cached, read exactly as asked.
bool Hil_Xdata_Touches_Registers(int addr, int n);
