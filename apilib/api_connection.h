// The library's one adapter: found by its position among the vendor
// driver's devices (1 to 64 to the caller), opened, identified and given
// its firmware; the target supply it measures; and its release when the
// library closes it or is unloaded. An adapter that another program or
// library copy holds is busy: it counts as absent and is never reset.
#pragma once

#include <cstdint>

inline constexpr int32_t kApiPositions = 64;

// The position (0..63) that the next F_Initialization opens: the last
// one F_Check_YQD_access named, else 0.
extern int32_t g_apiPosition;

// Puts the library's link profile in place and arranges the adapter's
// release at unload. Load-time set-up runs before the engine's own state
// is built (the library's objects come first), so everything that talks
// to the adapter calls this first; it acts once.
void Api_Link_Ready();

// F_Check_YQD_access: opens the adapter at position n (1..64), probes,
// loads the base firmware and identifies it. Its serial number, or 0 (n
// out of range answers 0 before any USB call).
int32_t Api_Check_Access(int32_t n);
// F_Get_YQD_SN: the serial number in the open adapter's identity block,
// 0 when the block is not sound or nothing answered.
int32_t Api_Read_Serial();
// F_Initialization's connection, with its report lines: 1, or 4 when no
// adapter at the position answered or it did not take its firmware.
int32_t Api_Connect();
// F_Get_Targets_Vcc: the target supply in mV, -1 without a reply.
int32_t Api_Targets_Vcc();
// Closes the adapter and gives its device back to the bus.
void Api_Release_Adapter();
