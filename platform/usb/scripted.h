// A recording and scripted USB backend for tests: it lists the devices it
// is given, records every OUT transfer byte for byte, and answers IN
// transfers from a script. Golden-byte tests of packets and frames sit on
// it; it takes no simulated time except that a read with nothing scripted
// waits out its time-out on the process clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/usb/usb.h"

namespace platform::usb {

class ScriptedBackend final : public Backend {
 public:
  struct Transfer {
    uint8_t endpoint = 0;
    std::vector<uint8_t> data;  // OUT: the bytes sent
    size_t requested = 0;       // IN: the length asked for
  };
  // One scripted answer to an IN transfer.
  struct Answer {
    int error = kUsbOk;
    std::vector<uint8_t> bytes;
    // Byte 0 becomes 0x30 + the sequence number of the last packet sent.
    bool matchSequence = false;
  };

  const char* Name() const override { return "scripted"; }
  int List(std::vector<DeviceInfo>* devices) override;
  int Open(const DeviceInfo& info, std::unique_ptr<Device>* device) override;

  void AddDevice(const DeviceInfo& info);
  // A reply that belongs to the last request, with `payload` from byte 1,
  // in a packet of `length` bytes.
  void QueueReply(const std::vector<uint8_t>& payload, size_t length = 64);
  void QueueAnswer(const Answer& answer);
  // The next OUT transfer fails with `error`.
  void FailNextOut(int error);
  // Runs inside every transfer (tests look at the host's state there).
  void OnTransfer(std::function<void()> hook);

  std::vector<Transfer> Transfers() const;
  std::vector<std::vector<uint8_t>> Outs() const;
  void ClearTransfers();

 private:
  friend class ScriptedDevice;
  int Out(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent);
  int In(uint8_t endpoint, uint8_t* data, size_t length, size_t* received, unsigned timeoutMs);

  mutable std::mutex mutex_;
  std::vector<DeviceInfo> devices_;
  std::deque<Answer> answers_;
  std::deque<int> outFailures_;
  std::vector<Transfer> transfers_;
  std::function<void()> hook_;
  uint8_t lastHeader_ = 0;
};

}  // namespace platform::usb
