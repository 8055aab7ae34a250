// The adapter's SPI programming port as the chips behind it see it: the
// CC1010's 4-byte instructions and block reads, and the boot-loader access
// to up to two CC85xx chips (MCU 0, the master, and MCU 1, the slave). The
// adapter's command handlers decode their operands and call this; every
// call carries the bench time at which the adapter runs it and returns the
// adapter time it takes. Answers the adapter keeps are appended to `keep`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/bench/flash_file.h"
#include "sim/cc/cc1010.h"
#include "sim/cc/cc85xx.h"

namespace sim {

class TargetPort;

class SpiPort final : public AdapterPart {
 public:
  // Follows the RESET line and the target supply of the adapter's target
  // connector (sim/ports/target_port.h).
  explicit SpiPort(Adapter& adapter);
  // A port on another target connector (a gang adapter's ports 2 to 6).
  SpiPort(Adapter& adapter, TargetPort& connector);

  // What hangs on the port (the bench file sets it up). The chips' breaches
  // are recorded as the adapter's.
  void AttachCc1010(std::unique_ptr<Cc1010> chip);
  void AttachCc85xx(int n, std::unique_ptr<Cc85xx> chip);
  Cc1010* cc1010() { return cc1010_.get(); }
  Cc85xx* mcu(int n) { return mcu_[n & 1].get(); }
  bool Empty() const { return !cc1010_ && !mcu_[0] && !mcu_[1]; }
  // Write the CC1010's flash, or MCU n's, to `path` when the bench ends
  // (or at the process's normal exit for a bench that lives until then).
  void SaveCc1010FlashTo(const std::string& path);
  void SaveMcuFlashTo(int n, const std::string& path);

  // Lines shared with the other target kinds.
  void SetReset(bool active, uint64_t nowUs);
  void SetSupply(int millivolts, uint64_t nowUs);
  // Brings the chips' supply up to the connector's at the adapter's time;
  // the command handlers call it first.
  void Sync();

  // The port's clock: the set-up's divider sets the time of an SPI byte.
  uint64_t Setup(uint8_t divider, uint8_t mode, uint16_t value);
  uint64_t ByteUs() const { return timing::kSpiByteUsPerDivider * divider_; }

  // CC1010: `count` instruction bytes (3 or 4; a fourth 0 is shifted when
  // 3 are given); keepIndex is the byte whose answer is kept, -1 none.
  uint64_t Instruction(const uint8_t* bytes, size_t count, int keepIndex, uint64_t nowUs,
                       std::vector<uint8_t>& keep);
  // CC1010: `count` flash bytes from `addr`, one program-word read each.
  uint64_t BlockRead(uint16_t addr, uint8_t count, uint64_t nowUs, std::vector<uint8_t>& keep);

  // CC85xx MCU n.
  uint64_t BootCommand(int n, uint8_t id, const uint8_t* params, size_t length, uint64_t nowUs);
  uint64_t RamAddress(int n, uint16_t addr);
  uint64_t RamWrite(int n, const uint8_t* bytes, size_t count, uint64_t nowUs);
  uint64_t ReadAnswer(int n, size_t count, uint64_t nowUs, std::vector<uint8_t>& keep);
  uint64_t ModeLine(int n, int mode, uint16_t holdUs, uint64_t nowUs);
  uint64_t Status(int n, uint64_t nowUs, std::vector<uint8_t>& keep);

 private:
  Adapter& adapter_;
  TargetPort& connector_;
  std::unique_ptr<Cc1010> cc1010_;
  std::unique_ptr<Cc85xx> mcu_[2];
  uint16_t ramAddr_[2] = {0, 0};
  uint8_t divider_ = 2;
  uint8_t mode_ = 0;
  uint16_t value_ = 0;
  // After the chips: they save while the chips are there.
  std::unique_ptr<FlashSaver> cc1010Saver_;
  std::unique_ptr<FlashSaver> mcuSaver_[2];
};

}  // namespace sim
