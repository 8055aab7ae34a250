// Debug commands carried in adapter commands, debug-mode entry, target
// identification, and memory access by zone with the read cache.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "debuglib/include/ccYQDhil.h"

// 8051 instructions run on the halted CPU (DEBUG_INSTR); keep: the
// accumulator afterwards goes into the reply.
void Hil_Instr(bool keep, std::initializer_list<uint8_t> code);
// A debug command without data (96), or with its answer kept (97).
void Hil_Command(uint8_t command, bool keep = false);
// The adapter polls the debug status until bit (s & 7) is high (bit 7 of s
// set) or low, at most time / 13 + 1 times.
void Hil_Wait_Status(int s, int timeUs);
// Selects the flash bank, jumps to addr and resumes; the caller flushes.
void Hil_Run_To(int addr);
// Sends what is queued and reads `n` answer bytes into `out`; false
// without a valid reply.
bool Hil_Receive(int n, uint8_t* out);

// Debug-mode entry: reset with two debug-clock pulses, the memory map,
// the entry command, GET_CHIP_ID.
void Hil_Debug_Entry();
// F_get_target_device: 1 identified, else 0.
int Hil_Identify(TargetDeviceInfo* info);

// The debug status, or -1 without a reply.
// `nop`: the NOP instruction first (only while the CPU is halted).
int Hil_Read_Status(bool nop = true);

// Reads by zone: 1, or 0 (bad range, no reply); outputs 0 on failure.
int Hil_Read(int zone, int addr, uint8_t* buffer, int n);
// Writers: 1 or 0.
int Hil_Write_Direct(int addr, const uint8_t* data, int n, bool flush = true);
int Hil_Write_Idata(int addr, const uint8_t* data, int n);
int Hil_Write_Xdata(int addr, const uint8_t* data, int n);

// The XDATA addresses that are registers on the applied memory map: never
// cached, read exactly as asked.
bool Hil_Xdata_Touches_Registers(int addr, int n);
