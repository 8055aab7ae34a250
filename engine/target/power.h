// Target reset and power sequences and the adapter's target-port set-up.
// Each queues adapter commands and flushes them.
#pragma once

#include <cstdint>

// The adapter command that drives the RESET line: level 0 active (low), 1
// released; the three-state codes with Reset3stEn.
uint8_t Reset_Line_Opcode(int32_t level);
// Sends the RESET line level alone (0 active, 1 released).
void Tgt_Reset_Line(int32_t level);
// Waits by ResetTimeIndex; which 0 picks ResetPulseTime, 1 ResetIdleTime for
// the user-defined index 4.
void Tgt_Reset_Delay(int32_t which);
int32_t Tgt_Reset_Assert();
int32_t Tgt_Reset_Pulse();
// Bit 0 of mode: supply on.
int32_t Tgt_Power(int32_t mode);
void Tgt_Vcc_Toggle_Reset();
int32_t Tgt_Soft_Reset();
void Adapter_Init_Port();
// state: ReleaseIOstate.
void Adapter_Release_Pins(int32_t state);
