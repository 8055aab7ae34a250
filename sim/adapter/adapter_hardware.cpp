/*
 * Turns an adapter's configuration into its simulated hardware and takes that hardware through a
 * power cycle. The text options are read first, because the member initializers need them as
 * identity and supply options; the constructor body then applies the firmware preset. Either the
 * boot loader is created and preset or the older memory is filled, so boot stays null on an older
 * adapter and memory starts zeroed on a newer one.
 */
#include "sim/adapter/adapter_hardware.h"

#include <cstdlib>

#include "protocol/adapter_firmware.h"
#include "protocol/gang_firmware.h"

namespace sim {
namespace {

// The fallback stands in for an absent key only: a value without leading digits goes through atoi
// and counts as 0.
int Option(const AdapterConfig& config, const char* key, int fallback) {
  const auto it = config.options.find(key);
  return it == config.options.end() ? fallback : std::atoi(it->second.c_str());
}

IdentityOptions IdentityOf(const AdapterConfig& config) {
  IdentityOptions options;
  options.auxChannel = Option(config, "aux", 0) != 0;
  return options;
}

SupplyOptions SupplyOf(const AdapterConfig& config) {
  SupplyOptions options;
  options.externalMv = Option(config, "vtarget", 0);
  options.loadOhms = Option(config, "load", options.loadOhms);
  options.limitMv = Option(config, "vmax", 0);
  options.shorted = Option(config, "short", 0) != 0;
  // Another word than these two leaves the switch working, without an error.
  const auto fault = config.options.find("switch");
  if (fault != config.options.end() && fault->second == "neveron") {
    options.switchFault = SupplyOptions::Switch::kNeverOn;
  } else if (fault != config.options.end() && fault->second == "neveroff") {
    options.switchFault = SupplyOptions::Switch::kNeverOff;
  }
  options.levelErrorMv = Option(config, "vdelta", 0);
  return options;
}

FirmwarePreset PresetOf(const std::string& name) {
  if (name == "old") return FirmwarePreset::kOld;
  if (name == "none") return FirmwarePreset::kNone;
  if (name == "gang") return FirmwarePreset::kGang;
  return FirmwarePreset::kCurrent;
}

// An older adapter that the host set up before: its base table and the
// configuration-1 table of its type. An old release answers another id.
void PresetOlder(OlderMemory& memory, int type, int hwVersion, FirmwarePreset preset) {
  using protocol::OldFirmwareTableId;
  // The memory was zeroed when it was made, so FirmwareId() reads 0 here.
  if (preset == FirmwarePreset::kNone) return;
  OldFirmwareTableId base = hwVersion != 2 ? OldFirmwareTableId::kBaseV1
                            : type == 6    ? OldFirmwareTableId::kBaseV2
                                           : OldFirmwareTableId::kBaseV2Probe;
  memory.Load(protocol::OldFirmwareTable(base));
  if (preset == FirmwarePreset::kGang) {
    // The gang firmware's configuration-1 table.
    memory.Load(protocol::OldGangFirmwareTable(type, 1));
    return;
  }
  OldFirmwareTableId config;
  switch (type) {
    case 4:
      config = OldFirmwareTableId::kType4Config1;
      break;
    case 5:
      config = OldFirmwareTableId::kType5Config1;
      break;
    case 6:
      config = OldFirmwareTableId::kType6Config1;
      break;
    default:
      return;
  }
  memory.Load(protocol::OldFirmwareTable(config));
  // The id is written after both tables, so a header byte that they bring cannot replace it.
  if (preset == FirmwarePreset::kOld) {
    const uint8_t oldId = 0x81;
    memory.Write(protocol::kOldFirmwareHeaderAddress, &oldId, 1);
  }
}

}  // namespace

AdapterHardware::AdapterHardware(Adapter& adapter)
    : identity(adapter.config().type, adapter.hwVersion(), adapter.config().serial,
               IdentityOf(adapter.config())),
      supply(adapter.config().type, adapter.hwVersion(), SupplyOf(adapter.config())) {
  const AdapterConfig& config = adapter.config();
  const int hwVersion = adapter.hwVersion();
  const FirmwarePreset preset = PresetOf(config.firmware);
  if (protocol::IsNewerHw(hwVersion)) {
    boot = std::make_unique<BootLoader>(hwVersion);
    boot->Preset(preset);
  } else {
    PresetOlder(memory, config.type, hwVersion, preset);
  }
}

void AdapterHardware::PowerCycle(uint64_t nowUs) {
  memory.PowerCycle();
  if (boot) boot->PowerCycle();
  // The voltage decays from its present value toward the target's own supply instead of dropping
  // at once.
  supply.Switch(false, nowUs);
  // ResetB() acts only after ResetA(); in this order the pair empties the converter's queue and
  // ends a slip that is not stuck.
  supply.aux().ResetA();
  supply.aux().ResetB();
  clock = InterfaceClock{};
}

}  // namespace sim
