/*
 * Carries SPI programming commands to a CC1010 and up to two CC85xx chips, and builds those chips
 * from bench-file lines. AttachSpiPortTarget checks a line's values, configures the model and
 * hands it to the adapter's SpiPort. From then on, reset reaches the chips through the target
 * connector's follower list, and supply through Sync, which should precede a command. Each command
 * returns the time it takes rather than spending it. The CC1010's flash is written out when the
 * port is destroyed.
 */
#include "sim/spi_port.h"

#include <algorithm>
#include <fstream>

#include "sim/bench.h"
#include "sim/bench_file.h"
#include "sim/flash_file.h"
#include "sim/target_port.h"

namespace sim {

SpiPort::SpiPort(Adapter& adapter) : adapter_(adapter) {
  // The callback captures this port, so it has to outlive any reset change sent by the TargetPort
  // part.
  adapter_.Part<TargetPort>().resetFollowers.push_back(
      [this](bool active, uint64_t nowUs) { SetReset(active, nowUs); });
}

// The chip is still there in the destructor's body, because members are destroyed after it.
// Without a save path or an attached CC1010 nothing is written.
SpiPort::~SpiPort() {
  if (savePath.empty() || !cc1010_) return;
  std::string error;
  SaveFlashFile(savePath, cc1010_->Flash(), &error);
}

void SpiPort::Sync() {
  // An empty port returns early and never asks the connector for its voltage.
  if (Empty()) return;
  const uint64_t now = adapter_.NowUs();
  SetSupply(adapter_.Part<TargetPort>().supplyMv(now), now);
}

void SpiPort::AttachCc1010(std::unique_ptr<Cc1010> chip) {
  chip->SetBreachSink([this](const std::string& what) { adapter_.Record("spi-target", what); });
  cc1010_ = std::move(chip);
}

void SpiPort::AttachCc85xx(int n, std::unique_ptr<Cc85xx> chip) {
  chip->SetBreachSink([this](const std::string& what) { adapter_.Record("boot-target", what); });
  mcu_[n & 1] = std::move(chip);
}

void SpiPort::SetReset(bool active, uint64_t nowUs) {
  if (cc1010_) cc1010_->SetReset(active, nowUs);
  for (auto& m : mcu_) {
    if (m) m->SetReset(active, nowUs);
  }
}

void SpiPort::SetSupply(int millivolts, uint64_t nowUs) {
  // The chips know only on and off: a voltage exactly at the brown-out level still counts as on.
  const bool on = millivolts >= timing::kBrownOutMv;
  if (cc1010_) cc1010_->SetPowered(on);
  for (auto& m : mcu_) {
    if (m) m->SetPowered(on, nowUs);
  }
}

uint64_t SpiPort::Setup(uint8_t divider, uint8_t mode, uint16_t value) {
  // At least 1, because ByteUs multiplies by the divider and a 0 would make transfers free.
  divider_ = std::max<uint8_t>(divider, 1);
  mode_ = mode;
  value_ = value;
  return 0;
}

uint64_t SpiPort::Instruction(const uint8_t* bytes, size_t count, int keepIndex, uint64_t nowUs,
                              std::vector<uint8_t>& keep) {
  Cc1010::Instruction in = {0, 0, 0, 0};
  // Unused bytes stay 0 and extra ones are cut off, so the chip gets exactly four bytes, which is
  // also what is charged.
  std::copy(bytes, bytes + std::min<size_t>(count, 4), in.begin());
  Cc1010::Instruction out = {0xFF, 0xFF, 0xFF, 0xFF};
  if (cc1010_) out = cc1010_->Transfer(in, nowUs);
  if (keepIndex >= 0) keep.push_back(out[keepIndex]);
  return 4 * ByteUs();
}

uint64_t SpiPort::BlockRead(uint16_t addr, uint8_t count, uint64_t nowUs,
                            std::vector<uint8_t>& keep) {
  namespace cc = protocol::cc1010;
  uint64_t spent = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Widened to 32 bits so that adding the offset doesn't wrap at 0xFFFF. Reading two bytes from
    // 0x0080 issues a low-byte read and then a high-byte read, both with 0x80 >> 7 = 1 as the
    // second byte.
    const uint32_t a = uint32_t{addr} + i;
    const uint8_t in[3] = {a & 1 ? cc::kInstrReadHigh : cc::kInstrReadLow,
                           static_cast<uint8_t>(a >> 7), cc::WordField(a)};
    spent += Instruction(in, 3, 3, nowUs + spent, keep);
  }
  return spent;
}

uint64_t SpiPort::BootCommand(int n, uint8_t id, const uint8_t* params, size_t length,
                              uint64_t nowUs) {
  if (Cc85xx* m = mcu(n)) m->Command(id, params, length, nowUs);
  // Charges two bytes on top of the parameters, with or without a chip: 4 parameter bytes cost 6
  // byte times.
  return (2 + length) * ByteUs();
}

uint64_t SpiPort::RamAddress(int n, uint16_t addr) {
  ramAddr_[n & 1] = addr;
  return 0;
}

uint64_t SpiPort::RamWrite(int n, const uint8_t* bytes, size_t count, uint64_t nowUs) {
  if (Cc85xx* m = mcu(n)) m->WriteRam(ramAddr_[n & 1], bytes, count, nowUs);
  // Advances by the full count so the next write follows on without a new RamAddress; the cast
  // wraps it at 64 KB.
  ramAddr_[n & 1] = static_cast<uint16_t>(ramAddr_[n & 1] + count);
  return (3 + count) * ByteUs();
}

uint64_t SpiPort::ReadAnswer(int n, size_t count, uint64_t nowUs, std::vector<uint8_t>& keep) {
  // Stands in for the answer when no chip is attached, so the caller still gets count bytes.
  std::vector<uint8_t> bytes(count, 0xFF);
  if (Cc85xx* m = mcu(n)) bytes = m->ReadAnswer(count, nowUs);
  keep.insert(keep.end(), bytes.begin(), bytes.end());
  return (1 + count) * ByteUs();
}

uint64_t SpiPort::ModeLine(int n, int mode, uint16_t holdUs, uint64_t nowUs) {
  if (Cc85xx* m = mcu(n)) m->SetModeLine(mode, nowUs + holdUs);
  return holdUs;
}

uint64_t SpiPort::Status(int n, uint64_t nowUs, std::vector<uint8_t>& keep) {
  uint16_t s = 0xFFFF;
  if (Cc85xx* m = mcu(n)) s = m->Status(nowUs);
  // High byte first: a status of 0x1234 is kept as 0x12, 0x34. A missing chip gives 0xFF twice.
  keep.push_back(static_cast<uint8_t>(s >> 8));
  keep.push_back(static_cast<uint8_t>(s));
  return 3 * ByteUs();
}

// Matches whole names with exact case. AttachSpiPortTarget treats a name other than CC1010 as a
// CC85xx, so a line's chip name should pass this test first.
bool IsSpiPortChip(const std::string& name) {
  for (const char* chip : {"CC1010", "CC8520", "CC8521", "CC8530", "CC8531"}) {
    if (name == chip) return true;
  }
  return false;
}

// Returns false with the reason in error when the line can't be used. With absent set, the line is
// still parsed and checked in full, but no chip is attached, so the port behaves as if nothing
// were connected.
bool AttachSpiPortTarget(Bench& bench, Adapter& adapter, const BenchLine& line, bool absent,
                         const std::vector<cc::StuckBits>& stuck, std::string* error) {
  const std::string name = line.Text("chip", "");
  SpiPort& port = adapter.Part<SpiPort>();
  if (name == "CC1010") {
    Cc1010Config config;
    long xtal = 0, revision = 0, lock = 0;
    if (!line.Int("xtal", config.xtalKhz, &xtal, error) ||
        !line.Int("revision", config.signature[5], &revision, error) ||
        !line.Int("lock", protocol::cc1010::kLockMask, &lock, error)) {
      return false;
    }
    // Checked while still a signed long, so a negative value is refused instead of becoming a huge
    // frequency in the cast below. Both 1000 and 30000 kHz are accepted.
    if (xtal < 1000 || xtal > 30000) {
      *error = "CC1010 crystal out of range: " + std::to_string(xtal) + " kHz";
      return false;
    }
    config.xtalKhz = static_cast<uint32_t>(xtal);
    config.signature[5] = static_cast<uint8_t>(revision);
    auto chip = std::make_unique<Cc1010>(config);
    chip->SetLockBits(static_cast<uint8_t>(lock));
    for (const auto& s : stuck) {
      // CC1010 stuck-bit addresses count from 0, so only the upper bound needs a check.
      if (s.addr >= protocol::cc1010::kFlashSize) {
        *error = "stuck bits outside the CC1010's flash";
        return false;
      }
      chip->StickBits(s.addr, s.mask, s.value);
    }
    if (line.Has("flash")) {
      const std::string path = bench.ResolvePath(line.Text("flash", ""));
      // A flash file that can't be opened is no error: the chip keeps the contents it was built
      // with. A file that opens but doesn't load fails the line.
      std::ifstream probe(path);
      if (probe.good() && !LoadFlashFile(path, chip->Flash(), error)) return false;
    }
    // A line without save clears a path set earlier.
    port.savePath = line.Has("save") ? bench.ResolvePath(line.Text("save", "")) : "";
    if (!absent) port.AttachCc1010(std::move(chip));
    return true;
  }
  Cc85xxConfig config;
  // The digits after CC are read as hex, so CC8530 becomes 0x8530. std::stoi throws on text that
  // isn't a number, hence the need for a checked name.
  config.chipId = static_cast<uint16_t>(std::stoi(name.substr(2), nullptr, 16));
  long mcu = 0, revision = 0, id = 0;
  if (!line.Int("mcu", 0, &mcu, error) ||
      !line.Int("revision", config.revision, &revision, error) ||
      !line.Int("id", config.deviceId, &id, error)) {
    return false;
  }
  // Has to come before the lookup below: mcu() masks its argument with 1, so 2 would silently mean
  // MCU 0.
  if (mcu != 0 && mcu != 1) {
    *error = "mcu must be 0 (master) or 1 (slave)";
    return false;
  }
  // Only attached chips are found here; an MCU described as absent leaves its place free.
  if (port.mcu(static_cast<int>(mcu))) {
    *error = "MCU " + std::to_string(mcu) + " described twice";
    return false;
  }
  config.revision = static_cast<uint16_t>(revision);
  config.deviceId = static_cast<uint32_t>(id);
  auto chip = std::make_unique<Cc85xx>(config);
  for (const auto& s : stuck) {
    // These addresses are absolute, unlike the CC1010's, so both ends of the flash range are
    // checked; kFlashEnd itself is already outside.
    if (s.addr < protocol::cc85xx::kFlashStart || s.addr >= protocol::cc85xx::kFlashEnd) {
      *error = "stuck bits outside the CC85xx flash";
      return false;
    }
    chip->StickBits(s.addr, s.mask, s.value);
  }
  if (!absent) port.AttachCc85xx(static_cast<int>(mcu), std::move(chip));
  return true;
}

}  // namespace sim
