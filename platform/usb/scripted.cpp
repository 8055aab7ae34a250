/*
 * Plays the part of an adapter from a script while recording the traffic. Devices handed out by
 * Open keep no state of their own: they forward transfers to Out and In of the backend, which must
 * therefore outlive them. Out records the bytes and remembers the header of the last packet; In
 * takes the next queued answer and can stamp that header's sequence number into it. Both share the
 * queues, the record and the hook under one mutex.
 */
#include "platform/usb/scripted.h"

#include <algorithm>
#include <cstring>

#include "platform/os/clock.h"
#include "protocol/link.h"

namespace platform::usb {

class ScriptedDevice final : public Device {
 public:
  explicit ScriptedDevice(ScriptedBackend& backend) : backend_(backend) {}
  int BulkOut(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent,
              unsigned) override {
    return backend_.Out(endpoint, data, length, sent);
  }
  int BulkIn(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
             unsigned timeoutMs) override {
    return backend_.In(endpoint, data, length, received, timeoutMs);
  }
  int ClearHalt(uint8_t) override { return kUsbOk; }
  int Reset() override { return kUsbOk; }

 private:
  ScriptedBackend& backend_;
};

int ScriptedBackend::List(std::vector<DeviceInfo>* devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  *devices = devices_;
  return kUsbOk;
}

int ScriptedBackend::Open(const DeviceInfo& info, std::unique_ptr<Device>* device) {
  std::lock_guard<std::mutex> lock(mutex_);
  device->reset();
  for (const DeviceInfo& d : devices_) {
    // The vendor is checked on the stored entry, so a device of another vendor can be listed but
    // not opened.
    if (d.position == info.position && d.productId == info.productId &&
        d.vendorId == protocol::kVendorId) {
      *device = std::make_unique<ScriptedDevice>(*this);
      return kUsbOk;
    }
  }
  return kUsbErrNoDevice;
}

void ScriptedBackend::AddDevice(const DeviceInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.push_back(info);
}

void ScriptedBackend::QueueReply(const std::vector<uint8_t>& payload, size_t length) {
  Answer answer;
  // Byte 0 is kept free for the header that In fills in. A payload of 3 bytes with length 64 gives
  // 64 bytes, the payload in bytes 1 to 3 and zeros after it; a payload too long for `length`
  // enlarges the packet instead of being cut.
  answer.bytes.assign(std::max(length, payload.size() + 1), 0);
  std::copy(payload.begin(), payload.end(), answer.bytes.begin() + 1);
  answer.matchSequence = true;
  QueueAnswer(answer);
}

void ScriptedBackend::QueueAnswer(const Answer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedBackend::FailNextOut(int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  outFailures_.push_back(error);
}

void ScriptedBackend::OnTransfer(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<ScriptedBackend::Transfer> ScriptedBackend::Transfers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transfers_;
}

std::vector<std::vector<uint8_t>> ScriptedBackend::Outs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::vector<uint8_t>> outs;
  for (const Transfer& t : transfers_) {
    // Bit 7 of an endpoint address marks the IN direction.
    if (!(t.endpoint & 0x80)) outs.push_back(t.data);
  }
  return outs;
}

void ScriptedBackend::ClearTransfers() {
  std::lock_guard<std::mutex> lock(mutex_);
  transfers_.clear();
}

int ScriptedBackend::Out(uint8_t endpoint, const uint8_t* data, size_t length, size_t* sent) {
  std::function<void()> hook;
  int error = kUsbOk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    transfers_.push_back(Transfer{endpoint, std::vector<uint8_t>(data, data + length), 0});
    // The header of the transfer's last packet (the slot before the
    // transport's zero byte).
    if (length > 1)
      lastHeader_ = data[(length - 2) / protocol::kPacketSize * protocol::kPacketSize];
    // A transfer that is made to fail has still been recorded and has still updated the last
    // header.
    if (!outFailures_.empty()) {
      error = outFailures_.front();
      outFailures_.pop_front();
    }
    hook = hook_;
  }
  // Called on a copy and outside the lock, because the hook may call back into this backend and
  // the mutex is not recursive.
  if (hook) hook();
  *sent = error == kUsbOk ? length : 0;
  return error;
}

int ScriptedBackend::In(uint8_t endpoint, uint8_t* data, size_t length, size_t* received,
                        unsigned timeoutMs) {
  std::function<void()> hook;
  Answer answer;
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    transfers_.push_back(Transfer{endpoint, {}, length});
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
      scripted = true;
      // Stamped when the answer is read, not when it is queued, so a reply queued ahead of its
      // request still carries that request's sequence number.
      if (answer.matchSequence && !answer.bytes.empty()) {
        answer.bytes[0] =
            static_cast<uint8_t>(protocol::kReplyBase | (lastHeader_ & protocol::kSequenceMask));
      }
    }
    hook = hook_;
  }
  if (hook) hook();
  *received = 0;
  if (!scripted) {
    // Waits without holding the mutex, so other threads can use the backend meanwhile.
    os::CurrentClock().DelayMs(timeoutMs);
    return kUsbErrTimeout;
  }
  if (answer.error != kUsbOk) return answer.error;
  *received = std::min(length, answer.bytes.size());
  std::memcpy(data, answer.bytes.data(), *received);
  return kUsbOk;
}

}  // namespace platform::usb
