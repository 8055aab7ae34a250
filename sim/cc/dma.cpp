/*
 * Moves bytes through the two callbacks as an 8-byte descriptor directs. A write to DMAARM makes
 * Arm() decode the descriptor; after that a DMAREQ write or a matching Trigger() call leads to
 * Service(), which runs TransferOne() once or for the whole length. When the length is reached,
 * the interrupt flag is set and the channel re-arms or disarms.
 */
#include "sim/cc/dma.h"

#include "sim/core/cpu8051.h"

namespace sim::cc {

namespace {
// SRCINC and DESTINC codes: 0, +1, +2 and -1 units.
int Increment(int code) {
  return code == 3 ? -1 : code;
}
}  // namespace

DmaChannel0::DmaChannel0(core::Cpu8051& cpu, Read read, Write write)
    : cpu_(cpu), read_(std::move(read)), write_(std::move(write)) {}

void DmaChannel0::Attach() {
  cpu_.SetSfrHook(dmareg::kDmaArm, {[this] { return uint8_t(armed_ ? 1 : 0); },
                                    [this](uint8_t v) {
                                      // Bit 7 turns the write into an abort: 0x81 disarms channel
                                      // 0, 0x80 alone changes nothing, 0x01 arms it.
                                      if (v & 0x80) {
                                        if (v & 1) armed_ = false;
                                      } else if (v & 1) {
                                        Arm();
                                      }
                                    }});
  cpu_.SetSfrHook(dmareg::kDmaReq, {[] { return uint8_t{0}; },
                                    [this](uint8_t v) {
                                      if ((v & 1) && armed_) Service();
                                    }});
}

void DmaChannel0::Reset() {
  armed_ = false;
  paused = false;
  done_ = 0;
}

void DmaChannel0::Arm() {
  uint16_t at =
      static_cast<uint16_t>(cpu_.Sfr(dmareg::kDma0CfgH) << 8 | cpu_.Sfr(dmareg::kDma0CfgL));
  uint8_t d[8];
  for (int i = 0; i < 8; ++i) d[i] = read_(static_cast<uint16_t>(at + i));
  src_ = static_cast<uint16_t>(d[0] << 8 | d[1]);
  dst_ = static_cast<uint16_t>(d[2] << 8 | d[3]);
  len_ = static_cast<uint16_t>((d[4] & 0x1F) << 8 | d[5]);
  // Byte 6 packs three fields: 0x3F gives byte units, mode 1 (block) and trigger 31.
  word_ = (d[6] & 0x80) != 0;
  tmode_ = (d[6] >> 5) & 3;
  trig_ = d[6] & 0x1F;
  srcInc_ = Increment(d[7] >> 6);
  dstInc_ = Increment((d[7] >> 4) & 3);
  done_ = 0;
  // A zero length leaves the channel disarmed, so neither trigger path starts it.
  armed_ = len_ != 0;
}

void DmaChannel0::TransferOne() {
  int unit = word_ ? 2 : 1;
  for (int i = 0; i < unit; ++i)
    write_(static_cast<uint16_t>(dst_ + i), read_(static_cast<uint16_t>(src_ + i)));
  src_ = static_cast<uint16_t>(src_ + srcInc_ * unit);
  dst_ = static_cast<uint16_t>(dst_ + dstInc_ * unit);
  ++transfers;
  if (++done_ >= len_) {
    cpu_.Sfr(dmareg::kDmaIrq) |= 1;
    if (tmode_ & 2) {  // repeated modes re-arm with the same descriptor
      Arm();
    } else {
      armed_ = false;
    }
  }
}

void DmaChannel0::Service() {
  if (tmode_ & 1) {  // block modes move the whole length at once
    // The count is fixed before the loop because the last transfer of a repeated mode calls Arm(),
    // which sets done_ back to 0.
    for (int n = len_ - done_; n > 0; --n) TransferOne();
  } else {
    TransferOne();
  }
}

void DmaChannel0::Trigger(int trigger) {
  if (!armed_ || paused || trigger != trig_) return;
  Service();
}

}  // namespace sim::cc
