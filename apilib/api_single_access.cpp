// The single-target build's target access: the one-target engine's rows
// (job/single_rows.h) with the library's own firmware check, pins, entry
// and IEEE read.
#include "apilib/api_single_access.h"

#include <algorithm>

#include "apilib/api_buffers.h"
#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "job/single_rows.h"
#include "protocol/opcodes.h"

namespace {

// Folds the engine's result code to 1 for kResultOk and 0 for anything else.
int32_t CheckFirmware() {
  return Adapter_Check_Firmware() == kResultOk ? 1 : 0;
}

// Opens a new packet, so the six port commands start it, and one flush sends them.
void InitPort() {
  Link_New_Packet();
  Link_Add_Command({protocol::ADP_PORT_INIT, protocol::ADP_RESET_RELEASED,
                    protocol::ADP_DEBUG_ATTACH_1, protocol::ADP_DEBUG_ATTACH_2,
                    protocol::ADP_IO_D_LOW, protocol::ADP_IO_B_HIGH});
  Link_Flush(1);
}

// Starts no new packet, unlike InitPort: the pin commands join whatever the current one holds.
void ReleasePins() {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_IO_E_LOW, protocol::ADP_IO_A_LOW, protocol::ADP_IO_B_LOW,
                    protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_F_HIGH, protocol::ADP_IO_C_HIGH,
                    protocol::ADP_IO_D_HIGH});
  Link_Flush(1);
}

// The permission flag is set before every entry and is not cleared here afterwards.
int32_t Enter(uint8_t states[6]) {
  g_unblockPermission = 1;
  return job::single::Enter(states);
}

// Clears all six slots first, so a failed read answers 4 with zeros; only slot 0 can receive an
// address.
int32_t IeeeRead(uint64_t values[6]) {
  std::fill(values, values + 6, 0);
  uint8_t bytes[8];
  if (job::single::ReadCode(Api_Ieee_Location(), bytes, 8) != 1) return 4;
  const bool lsbFirst = g_setup.IEEEAddrLSBfirst == 1;
  // Bytes 01 02 .. 08 give 0x0807060504030201 when the first is lowest, else 0x0102030405060708.
  for (int i = 0; i < 8; ++i) values[0] |= uint64_t{bytes[i]} << (lsbFirst ? 8 * i : 8 * (7 - i));
  return 1;
}

}  // namespace

const job::Access kApiSingleAccess =
    job::single::Table({CheckFirmware, InitPort, ReleasePins, Enter, IeeeRead});
