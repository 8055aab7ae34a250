/*
 * Turns decoded SPI programming commands into calls on the attached chip models and returns the
 * adapter time each one costs, which the caller has to spend. Reset changes arrive through a
 * follower registered on the target connector, while supply is pulled in by Sync, which has to run
 * before a command for the chips to see the present voltage. With no chip attached, commands still
 * cost their time and kept answers read 0xFF, like an undriven line.
 */
#include "sim/ports/spi_port.h"

#include <algorithm>

#include "sim/ports/target_port.h"

namespace sim {

SpiPort::SpiPort(Adapter& adapter) : SpiPort(adapter, adapter.Part<TargetPort>()) {}

SpiPort::SpiPort(Adapter& adapter, TargetPort& connector)
    : adapter_(adapter), connector_(connector) {
  // The follower holds a bare pointer to this port, so the port must still exist whenever the
  // connector passes on a reset change.
  connector_.resetFollowers.push_back(
      [this](bool active, uint64_t nowUs) { SetReset(active, nowUs); });
}

// The saver looks the chip up when it runs, so the path may be set before the chip is attached or
// replaced. An empty path just drops the earlier saver.
void SpiPort::SaveCc1010FlashTo(const std::string& path) {
  cc1010Saver_.reset();
  if (path.empty()) return;
  cc1010Saver_ = std::make_unique<FlashSaver>(
      path, [this]() { return cc1010_ ? &cc1010_->Flash() : nullptr; });
}

void SpiPort::SaveMcuFlashTo(int n, const std::string& path) {
  n &= 1;
  mcuSaver_[n].reset();
  if (path.empty()) return;
  mcuSaver_[n] = std::make_unique<FlashSaver>(
      path, [this, n]() { return mcu_[n] ? &mcu_[n]->Flash() : nullptr; },
      protocol::cc85xx::kFlashStart);
}

void SpiPort::Sync() {
  if (Empty()) return;
  const uint64_t now = adapter_.NowUs();
  // A broken supply line counts as 0 mV whatever supplyMv would report, so the chips lose power.
  SetSupply(connector_.unpowered ? 0 : connector_.supplyMv(now), now);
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
  // A divider of 0 is raised to 1; otherwise ByteUs would be 0 and SPI bytes would take no time.
  divider_ = std::max<uint8_t>(divider, 1);
  mode_ = mode;
  value_ = value;
  return 0;
}

uint64_t SpiPort::Instruction(const uint8_t* bytes, size_t count, int keepIndex, uint64_t nowUs,
                              std::vector<uint8_t>& keep) {
  // A 3-byte instruction keeps the fourth byte 0, and bytes past the fourth are ignored. Four byte
  // times are charged either way. keepIndex must stay below 4, since it indexes the answer
  // directly.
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
    // The low address bit picks the high or low byte of a program word. Address 0x0103 is odd, so
    // it uses the high-byte read with 0x0103 >> 7 = 2 as its second byte. The answer is the fourth
    // byte, and each read starts where the previous one ended in time.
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
  // The address moves on even without a chip, so successive writes continue where the last ended.
  // It wraps at 16 bits: 0x20 bytes from 0xFFF0 leave it at 0x0010.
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
  // The chip is given the time at which the hold ends, matching the time returned to the caller.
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

}  // namespace sim
