// DMA channel 0 of a CC chip: an 8-byte descriptor in XDATA (DMA0CFGH:L),
// armed through DMAARM and triggered by a peripheral (trigger 31 is the
// debug interface's burst write) or by DMAREQ. Transfers go through the
// chip's XDATA map, so a transfer into FWDATA programs flash.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/ccdebug.h"

namespace sim::core {
class Cpu8051;
}

namespace sim::cc {

namespace dmareg {
constexpr uint8_t kDmaIrq = 0xD1;
using protocol::ccdebug::reg::kDma0CfgH;
using protocol::ccdebug::reg::kDma0CfgL;
using protocol::ccdebug::reg::kDmaArm;
constexpr uint8_t kDmaReq = 0xD7;
}  // namespace dmareg

constexpr int kTriggerDebugBurst = 31;

class DmaChannel0 {
 public:
  using Read = std::function<uint8_t(uint16_t)>;
  using Write = std::function<void(uint16_t, uint8_t)>;

  DmaChannel0(core::Cpu8051& cpu, Read read, Write write);
  // Installs the SFR hooks of DMAARM and DMAREQ.
  void Attach();
  void Reset();
  // A peripheral trigger; moves data when channel 0 is armed for it.
  void Trigger(int trigger);
  bool Armed() const { return armed_; }
  bool paused = false;  // the debug configuration's DMA_PAUSE while halted
  uint32_t transfers = 0;

 private:
  void Arm();
  void TransferOne();
  void Service();

  core::Cpu8051& cpu_;
  Read read_;
  Write write_;
  bool armed_ = false;
  uint16_t src_ = 0, dst_ = 0, len_ = 0, done_ = 0;
  uint8_t trig_ = 0, tmode_ = 0;
  bool word_ = false;
  int srcInc_ = 0, dstInc_ = 0;
};

}  // namespace sim::cc
