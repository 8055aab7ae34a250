/*
 * Drives the target's reset line and the adapter's pins by adding opcode bytes to the link's
 * packet and flushing it. Reset levels become opcodes through the Reset3stEn setting, and the pin
 * routines take their sequences and options from an AdapterPins record such as the one at the end.
 */
#include "engine/target/power.h"

#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "engine/util/timing.h"
#include "protocol/opcodes.h"

void Tgt_Reset_Line(int32_t level) {
  Link_Add_Command({Reset_Line_Opcode(level)});
  Link_Flush(1);
}

// Only bit 0 of either value counts: level 2 gives the same opcode as level 0.
uint8_t Reset_Line_Opcode(int32_t level) {
  return protocol::ResetLineOpcode((g_setup.Reset3stEn & 1) != 0, (level & 1) != 0);
}

// `which` matters only for index 4: 0 waits ResetPulseTime, anything else ResetIdleTime. An index
// outside 0 to 4 does not wait.
void Tgt_Reset_Delay(int32_t which) {
  switch (g_setup.ResetTimeIndex) {
    case 0:
      Delay_Ms(10);
      break;
    case 1:
      Delay_Ms(100);
      break;
    case 2:
      Delay_Ms(200);
      break;
    case 3:
      Delay_Ms(500);
      break;
    case 4:
      Delay_Ms(which == 0 ? g_setup.ResetPulseTime : g_setup.ResetIdleTime);
      break;
    default:
      break;
  }
}

// Leaves the line at level 0, so the caller has to raise it again. A holdMs of 0 or less skips the
// wait.
int32_t Tgt_Reset_Assert(int32_t holdMs) {
  g_ramRoutine = 0;
  g_targetInitialised = 0;
  Tgt_Reset_Line(0);
  if (holdMs > 0) Delay_Ms(holdMs);
  return 1;
}

int32_t Tgt_Soft_Reset() {
  return 1;
}

void Adapter_Init_Port(const AdapterPins& pins, uint8_t (*resetLine)(int32_t level)) {
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_PORT_INIT, resetLine(1), protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_DEBUG_ATTACH_2, protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
  // Without portFlush the commands stay queued for a later flush.
  if (pins.portFlush) Link_Flush(1);
}

int32_t Adapter_Release_Pins(int32_t state, const AdapterPins& pins) {
  const auto add = [](std::span<const uint8_t> command) {
    Link_Add_Command(command.data(), static_cast<int>(command.size()));
  };
  add(pins.release);
  // Any state but 1 or 2 falls back to entry 0, which keeps the index inside the table.
  add(pins.releaseState[state == 1 || state == 2 ? state : 0]);
  return Link_Flush(1);
}

namespace {

constexpr uint8_t kRelease[] = {protocol::ADP_DEBUG_DETACH_1,  protocol::ADP_DEBUG_DETACH_2,
                                protocol::ADP_SUPPLY2_OFF,     protocol::ADP_IO_E_LOW,
                                protocol::ADP_IO_A_LOW,        protocol::ADP_IO_B_LOW,
                                protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_F_HIGH,
                                protocol::ADP_IO_C_HIGH,       protocol::ADP_IO_D_HIGH};
// Repeats levels kRelease has already set, so state 0 changes none of them, while kReleaseHigh
// inverts all five.
constexpr uint8_t kReleaseOther[] = {protocol::ADP_IO_A_LOW, protocol::ADP_IO_B_LOW,
                                     protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_HIGH,
                                     protocol::ADP_IO_D_HIGH};
constexpr uint8_t kReleaseHigh[] = {protocol::ADP_IO_A_HIGH, protocol::ADP_IO_B_HIGH,
                                    protocol::ADP_DEBUG_CLOCK_HIGH, protocol::ADP_IO_C_LOW,
                                    protocol::ADP_IO_D_LOW};
constexpr uint8_t kReleaseLow[] = {protocol::ADP_IO_A_LOW, protocol::ADP_IO_B_LOW,
                                   protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_LOW,
                                   protocol::ADP_IO_D_LOW};

}  // namespace

const AdapterPins kAdapterPins = {
    .name = "single",
    .release = kRelease,
    .releaseState = {kReleaseOther, kReleaseHigh, kReleaseLow},
    .portFlush = true,
    .resetHoldMs = 1,
    .offLevelApart = false,
    .supplyLines = {},
    .settleBySetting = false,
    .settleOff = true,
};
