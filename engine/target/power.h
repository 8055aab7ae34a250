// Target reset and power sequences and the adapter's target-port set-up.
// Each queues adapter commands and flushes them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// What differs between adapters in the pin release, port set-up and power
// sequences: the single-target adapter's lines (kAdapterPins) or the gang
// adapter's.
struct AdapterPins {
  const char* name;
  // The pin release: these commands, then those of the state
  // (ReleaseIOstate 1 or 2; [0] for any other).
  std::span<const uint8_t> release;
  std::array<std::span<const uint8_t>, 3> releaseState;
  // The port set-up goes out at once; else with the next flush.
  bool portFlush;
  // Milliseconds the reset line stays active before the supply changes.
  int32_t resetHoldMs;
  // Switching off, the supply level 0 goes out before the supply switches.
  bool offLevelApart;
  // Lines set together with the two supply switches: [0] the target fed
  // from outside, [1] from the adapter (PowerFromPODEnable).
  std::array<std::span<const uint8_t>, 2> supplyLines;
  // The settle wait after the adapter's supply changed takes VccSettleTime
  // (else the edition's fixed wait), and follows switching off as well.
  bool settleBySetting;
  bool settleOff;
};
extern const AdapterPins kAdapterPins;

// The adapter command that drives the RESET line: level 0 active (low), 1
// released; the three-state codes with Reset3stEn.
uint8_t Reset_Line_Opcode(int32_t level);
// Sends the RESET line level alone (0 active, 1 released).
void Tgt_Reset_Line(int32_t level);
// Waits by ResetTimeIndex; which 0 picks ResetPulseTime, 1 ResetIdleTime for
// the user-defined index 4.
void Tgt_Reset_Delay(int32_t which);
// Drives the reset line active and holds it holdMs milliseconds; the target
// must be identified and its RAM routine loaded again.
int32_t Tgt_Reset_Assert(int32_t holdMs = 1);
int32_t Tgt_Reset_Pulse();
// Bit 0 of mode: supply on.
int32_t Tgt_Power(int32_t mode, const AdapterPins& pins = kAdapterPins);
void Tgt_Vcc_Toggle_Reset();
int32_t Tgt_Soft_Reset();
// The port set-up; resetLine gives the command that holds reset high.
void Adapter_Init_Port(const AdapterPins& pins = kAdapterPins,
                       uint8_t (*resetLine)(int32_t level) = Reset_Line_Opcode);
// state: ReleaseIOstate. Returns the flush's result.
int32_t Adapter_Release_Pins(int32_t state, const AdapterPins& pins = kAdapterPins);
