#include "sim/spi_port.h"

#include <algorithm>

#include "sim/bench.h"
#include "sim/bench_file.h"
#include "sim/target_port.h"

namespace sim {

SpiPort::SpiPort(Adapter& adapter) : adapter_(adapter) {
  adapter_.Part<TargetPort>().resetFollowers.push_back(
      [this](bool active, uint64_t nowUs) { SetReset(active, nowUs); });
}

void SpiPort::Sync() {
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
  const bool on = millivolts >= timing::kBrownOutMv;
  if (cc1010_) cc1010_->SetPowered(on);
  for (auto& m : mcu_) {
    if (m) m->SetPowered(on, nowUs);
  }
}

uint64_t SpiPort::Setup(uint8_t divider, uint8_t mode, uint16_t value) {
  divider_ = std::max<uint8_t>(divider, 1);
  mode_ = mode;
  value_ = value;
  return 0;
}

uint64_t SpiPort::Instruction(const uint8_t* bytes, size_t count, int keepIndex, uint64_t nowUs,
                              std::vector<uint8_t>& keep) {
  Cc1010::Instruction in = {0, 0, 0, 0};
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
  return (2 + length) * ByteUs();
}

uint64_t SpiPort::RamAddress(int n, uint16_t addr) {
  ramAddr_[n & 1] = addr;
  return 0;
}

uint64_t SpiPort::RamWrite(int n, const uint8_t* bytes, size_t count, uint64_t nowUs) {
  if (Cc85xx* m = mcu(n)) m->WriteRam(ramAddr_[n & 1], bytes, count, nowUs);
  ramAddr_[n & 1] = static_cast<uint16_t>(ramAddr_[n & 1] + count);
  return (3 + count) * ByteUs();
}

uint64_t SpiPort::ReadAnswer(int n, size_t count, uint64_t nowUs, std::vector<uint8_t>& keep) {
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
  keep.push_back(static_cast<uint8_t>(s >> 8));
  keep.push_back(static_cast<uint8_t>(s));
  return 3 * ByteUs();
}

namespace {

// The adapter the target line belongs to; its key vcc gives the target
// its own supply in mV (else the adapter's supply feeds it).
Adapter* TargetAdapter(Bench& bench, const BenchLine& line, std::string* error) {
  Adapter* a = bench.LastAdapter();
  if (!a) {
    *error = line.keyword + " before any adapter";
    return nullptr;
  }
  long vcc = 0;
  if (!line.Int("vcc", 0, &vcc, error)) return nullptr;
  if (line.Has("vcc")) a->Part<TargetPort>().ownSupplyMv = static_cast<int>(vcc);
  return a;
}

}  // namespace

bool BenchCc1010Line(Bench& bench, const BenchLine& line, std::string* error) {
  Adapter* a = TargetAdapter(bench, line, error);
  long xtal = 0, chip = 0, revision = 0, lock = 0;
  Cc1010Config config;
  if (!a || !line.Int("xtal", config.xtalKhz, &xtal, error) ||
      !line.Int("chip", config.signature[4], &chip, error) ||
      !line.Int("revision", config.signature[5], &revision, error) ||
      !line.Int("lock", protocol::cc1010::kLockMask, &lock, error)) {
    return false;
  }
  if (xtal < 1000 || xtal > 30000) {
    *error = "cc1010 crystal out of range: " + std::to_string(xtal) + " kHz";
    return false;
  }
  config.xtalKhz = static_cast<uint32_t>(xtal);
  config.signature[4] = static_cast<uint8_t>(chip);
  config.signature[5] = static_cast<uint8_t>(revision);
  auto chipModel = std::make_unique<Cc1010>(config);
  chipModel->SetLockBits(static_cast<uint8_t>(lock));
  a->Part<SpiPort>().AttachCc1010(std::move(chipModel));
  return true;
}

bool BenchCc85xxLine(Bench& bench, const BenchLine& line, std::string* error) {
  Adapter* a = TargetAdapter(bench, line, error);
  Cc85xxConfig config;
  long mcu = 0, chip = 0, revision = 0, id = 0, stuck = 0, mask = 0;
  if (!a || !line.Int("mcu", 0, &mcu, error) || !line.Int("chip", config.chipId, &chip, error) ||
      !line.Int("revision", config.revision, &revision, error) ||
      !line.Int("id", config.deviceId, &id, error) || !line.Int("stuck", 0, &stuck, error) ||
      !line.Int("stuckmask", 0, &mask, error)) {
    return false;
  }
  if (mcu != 0 && mcu != 1) {
    *error = "cc85xx mcu must be 0 (master) or 1 (slave)";
    return false;
  }
  config.chipId = static_cast<uint16_t>(chip);
  config.revision = static_cast<uint16_t>(revision);
  config.deviceId = static_cast<uint32_t>(id);
  auto chipModel = std::make_unique<Cc85xx>(config);
  if (mask != 0) {
    if (stuck < static_cast<long>(protocol::cc85xx::kFlashStart) ||
        stuck >= static_cast<long>(protocol::cc85xx::kFlashEnd)) {
      *error = "cc85xx stuck address outside flash";
      return false;
    }
    chipModel->StickBits(static_cast<uint32_t>(stuck), static_cast<uint8_t>(mask));
  }
  a->Part<SpiPort>().AttachCc85xx(static_cast<int>(mcu), std::move(chipModel));
  return true;
}

}  // namespace sim
