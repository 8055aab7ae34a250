// The parts of a simulated adapter behind its command interpreter: its
// identity, the older adapters' memory, the newer adapters' boot loader,
// the target supply with its measurement circuits, and the interface clock.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/adapter/adapter.h"
#include "sim/adapter/adapter_firmware.h"
#include "sim/adapter/adapter_identity.h"
#include "sim/adapter/adapter_supply.h"

namespace sim {

struct InterfaceClock {
  int baseMHz = 0;
  int kHz = 0;
  int divider = 0;
};

// The adapter's part (Adapter::Part<AdapterHardware>()), made from its
// bench-file line: type, serial number, firmware state and the options
// aux (1: auxiliary measurement channel), vtarget (the target's own supply
// in mV) and load (the target's load in ohms).
struct AdapterHardware final : AdapterPart {
  explicit AdapterHardware(Adapter& adapter);

  // The adapter is unplugged and plugged in again: RAM is lost, the supply
  // is off; configuration memory and flash stay.
  void PowerCycle(uint64_t nowUs) override;

  AdapterIdentity identity;
  OlderMemory memory;                // older adapters
  std::unique_ptr<BootLoader> boot;  // newer adapters
  TargetSupply supply;
  InterfaceClock clock;
};

}  // namespace sim
